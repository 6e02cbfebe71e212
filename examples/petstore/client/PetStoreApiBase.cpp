// Generated from the pet store description (openapi.yaml).
#include "PetStoreApiBase.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

// Supplies the server list that the API constructors register for each of their operations. The
// first entry is a template whose variables default to http, port 8080 and base path v2, with the
// scheme limited to two values; the second is fixed.
VList<VOAIServerConfiguration> PetStoreApiBase::defaultServers() {
    return {
        VOAIServerConfiguration(
            "{scheme}://{host}:{port}/{basePath}", "A configurable server",
            {{"scheme", VOAIServerVariable("The transfer protocol", "http", {"http", "https"})},
             {"host", VOAIServerVariable("", "127.0.0.1", {})},
             {"port", VOAIServerVariable("", "8080", {})},
             {"basePath", VOAIServerVariable("", "v2", {})}}),
        VOAIServerConfiguration("http://localhost:8080/v2", "The local development server", {}),
    };
}

} // namespace PetStore
