#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "api/VOAIBaseApi_p.h"

#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestAccessManager.h>

namespace VessaOpenApiCommon {

VNetworkReply* VOAIBaseApi::execute(VOAIHttpRequestInput& input, VNetworkRequest& request, VByteArray& body) {
    VRestAccessManager* manager = d->restAccessManager;
    const bool multiPart = input.hasMultiPart();
    const VString method = input.httpMethod();
    VNetworkReply* reply = nullptr;

    // Methods are matched exactly, letter case included: "get" is a custom verb like "PATCH".
    if (method.view() == u"GET") {
        reply = manager->get(request);
    } else if (method.view() == u"PUT") {
        reply = multiPart ? manager->put(request, input.multiPart()) : manager->put(request, body);
    } else if (method.view() == u"POST") {
        reply = multiPart ? manager->post(request, input.multiPart()) : manager->post(request, body);
    } else if (method.view() == u"HEAD") {
        reply = manager->head(request);
    } else if (method.view() == u"DELETE") {
        // A DELETE whose operation has a body (GitHub's token and reviewer removals) sends it, as
        // other methods do; without one, or with a multipart body, it goes as the request alone.
        reply = multiPart || body.isEmpty() ? manager->deleteResource(request)
                                            : manager->sendCustomRequest(request, "DELETE", body);
    } else {
        const VByteArray verb = method.toLatin1();
        reply = multiPart ? manager->sendCustomRequest(request, verb, input.multiPart())
                          : manager->sendCustomRequest(request, verb, body);
    }

    // The multipart body lives exactly as long as the reply, whether it was sent or not.
    if (reply && multiPart) {
        if (VHttpMultiPart* taken = input.takeMultiPart())
            taken->setParent(reply);
    }
    return reply;
}

void VOAIBaseApi::setCallerInfo(VNetworkReply* reply, const VOAICallerInfo& info) {
    d->callerInfos.insert_or_assign(reply, info);
}

VOAIBaseApi::VOAICallerInfo VOAIBaseApi::takeCallerInfo(VNetworkReply* reply) {
    const auto it = d->callerInfos.find(reply);
    if (it == d->callerInfos.end())
        return {};
    VOAICallerInfo info = std::move(it->second);
    d->callerInfos.erase(it);
    return info;
}

} // namespace VessaOpenApiCommon
