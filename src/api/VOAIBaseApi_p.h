// The private record of VOAIBaseApi, shared by the source files of the class.
#pragma once

#include <VessaOpenApiCommon/VOAIBaseApi.h>

#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestAccessManager.h>

#include <unordered_map>

namespace VessaOpenApiCommon {

class VOAIBaseApiPrivate {
public:
    VMap<VString, std::int64_t> activeServerIndices;
    VMap<VString, VList<VOAIServerConfiguration>> operationServers;
    VMap<VString, VString> apiKeys;
    // Keys are replies in flight, compared by address; never dereferenced here. Hashed: a busy
    // client has many replies in flight, and each is looked up once.
    std::unordered_map<VNetworkReply*, VOAIBaseApi::VOAICallerInfo> callerInfos;
    VString bearerToken;
    VString username;
    VString password;
    VString workingDirectory;
    VRestAccessManager* restAccessManager = nullptr;
    VNetworkRequestFactory requestFactory;
    VOAIRetryPolicy retryPolicy;
    bool responseCompressionEnabled = false;
    bool requestCompressionEnabled = false;
    bool brotliAndZstdAccepted = false;
};

// Sends the request with the manager's operation for the HTTP method ("GET", "PUT", "POST", "HEAD",
// "DELETE"; any other text as a custom verb), with `multiPart` instead of `body` when given. The
// reply, or null; a multipart body stays the caller's.
VNetworkReply* sendRequest(VRestAccessManager& manager, const VString& method, const VNetworkRequest& request,
                           const VByteArray& body, VHttpMultiPart* multiPart);

} // namespace VessaOpenApiCommon
