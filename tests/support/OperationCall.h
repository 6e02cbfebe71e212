// Sends a request the way a generated operation does, for the tests that drive the library's call
// path against a loopback server. Thread-safety: the test's main thread only.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

namespace nettest {

// Builds the request from `input` with the API object's factory and compression settings and
// executes it; null when it could not be sent.
inline VNetworkReply* sendAsOperation(VessaOpenApiCommon::VOAIBaseApi& api,
                                      VessaOpenApiCommon::VOAIHttpRequestInput& input) {
    VByteArray body;
    VNetworkRequest request = VessaOpenApiCommon::VOAIHttpRequestWorker::getNetworkRequest(
        input, body, api.networkRequestFactory(), api.responseCompressionEnabled(),
        api.requestCompressionEnabled());
    return api.execute(input, request, body);
}

} // namespace nettest
