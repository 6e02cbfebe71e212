#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "api/VOAIBaseApi_p.h"

#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestAccessManager.h>

namespace VessaOpenApiCommon {

VNetworkReply* sendRequest(VRestAccessManager& manager, const VString& method, const VNetworkRequest& request,
                           const VByteArray& body, VHttpMultiPart* multiPart) {
    // Methods are matched exactly, letter case included: "get" is a custom verb like "PATCH".
    if (method.view() == u"GET")
        return manager.get(request);
    if (method.view() == u"PUT")
        return multiPart ? manager.put(request, multiPart) : manager.put(request, body);
    if (method.view() == u"POST")
        return multiPart ? manager.post(request, multiPart) : manager.post(request, body);
    if (method.view() == u"HEAD")
        return manager.head(request);
    if (method.view() == u"DELETE") {
        // A DELETE whose operation has a body (GitHub's token and reviewer removals) sends it, as
        // other methods do; without one, or with a multipart body, it goes as the request alone.
        return multiPart || body.isEmpty() ? manager.deleteResource(request)
                                           : manager.sendCustomRequest(request, "DELETE", body);
    }
    const VByteArray verb = method.toLatin1();
    return multiPart ? manager.sendCustomRequest(request, verb, multiPart)
                     : manager.sendCustomRequest(request, verb, body);
}

VNetworkReply* VOAIBaseApi::execute(VOAIHttpRequestInput& input, VNetworkRequest& request, VByteArray& body) {
    VHttpMultiPart* multiPart = input.hasMultiPart() ? input.multiPart() : nullptr;
    VNetworkReply* reply = sendRequest(*d->restAccessManager, input.httpMethod(), request, body, multiPart);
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
