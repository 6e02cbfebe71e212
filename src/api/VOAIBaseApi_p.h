// The private record of VOAIBaseApi, shared by the source files of the class.
#pragma once

#include <VessaOpenApiCommon/VOAIBaseApi.h>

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

} // namespace VessaOpenApiCommon
