#include <VessaOpenApiCommon/VOAICall.h>

#include <VessaNetwork/VNetworkReply.h>

namespace VessaOpenApiCommon {

bool VOAICall::isActive() const {
    const VNetworkReply* reply = m_reply.data();
    return reply && !reply->isFinished();
}

void VOAICall::cancel() {
    VNetworkReply* reply = m_reply.data();
    if (reply && !reply->isFinished())
        reply->abort();
}

} // namespace VessaOpenApiCommon
