// Security: the schemes of components/securitySchemes and the requirements that operations
// name. A requirement list is an OR of ANDs: any one SecurityRequirement suffices, and it needs
// every scheme it lists; an empty requirement means the call may go without credentials.
// Thread-safety: immutable once the model is built.
#pragma once

#include "model/ModelObject.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VessaOpenApiGen {

enum class SecuritySchemeType { ApiKey, Http, OAuth2, OpenIdConnect, MutualTls };
enum class ApiKeyLocation { Header, Query, Cookie };

struct OAuthFlow : ModelObject {
    std::string authorizationUrl; // implicit and authorizationCode
    std::string tokenUrl;         // password, clientCredentials and authorizationCode
    std::string refreshUrl;
    std::vector<std::pair<std::string, std::string>> scopes; // name → description, document order
};

struct OAuthFlows {
    std::optional<OAuthFlow> implicit, password, clientCredentials, authorizationCode;
};

struct SecurityScheme : ModelObject {
    std::string name; // the key under components/securitySchemes
    SecuritySchemeType type = SecuritySchemeType::Http;
    std::string description;
    // apiKey: the header, query parameter or cookie name, and where it goes.
    std::string parameterName;
    ApiKeyLocation in = ApiKeyLocation::Header;
    // http: the scheme in lower case ("basic", "bearer", or another registered one).
    std::string scheme;
    std::string bearerFormat;
    // oauth2.
    OAuthFlows flows;
    // openIdConnect.
    std::string openIdConnectUrl;
};

struct SecurityRequirementItem {
    const SecurityScheme* scheme = nullptr;
    std::vector<std::string> scopes;
};

// All of these together.
using SecurityRequirement = std::vector<SecurityRequirementItem>;

} // namespace VessaOpenApiGen
