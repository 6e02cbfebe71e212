// Generated from the pet store description (openapi.yaml): the base of its API classes, with the
// description's servers and security schemes.
#pragma once

#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIOperation.h>
#include <VessaOpenApiCommon/VOAIResult.h>
#include <VessaOpenApiCommon/VOAISecurity.h>
#include <VessaOpenApiCommon/VOAIServerConfiguration.h>

#include <VessaCore/VContainers.h>

namespace PetStore {

class PetStoreApiBase : public VessaOpenApiCommon::VOAIBaseApi {
public:
    using VOAIBaseApi::VOAIBaseApi;

    // The description's servers, in its order; the operations that list none of their own use them.
    static VList<VessaOpenApiCommon::VOAIServerConfiguration> defaultServers();

protected:
    // The security schemes, by their names in the description.
    struct Security {
        static constexpr auto bearerAuth = VessaOpenApiCommon::VOAISecurityScheme::bearer("bearerAuth");
        static constexpr auto basicAuth = VessaOpenApiCommon::VOAISecurityScheme::basic("basicAuth");
        static constexpr auto api_key = VessaOpenApiCommon::VOAISecurityScheme::apiKey(
            "api_key", VessaOpenApiCommon::VOAIParameterLocation::Header, "api_key");
    };
};

} // namespace PetStore
