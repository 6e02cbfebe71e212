// Security schemes of a description, as generated operations name them in their security
// requirements. Every scheme takes its credential from the API object: an apiKey from
// VOAIBaseApi::apiKey() under the scheme's name (the key of the description's securitySchemes,
// not the header or query parameter's name, so that two schemes using the same parameter name stay
// apart), HTTP basic from username() and password(), HTTP bearer, oauth2 and openIdConnect from
// bearerToken().
// Thread-safety: constant values, usable from any thread.
#pragma once

#include <VessaOpenApiCommon/VOAIParameters.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace VessaOpenApiCommon {

struct VOAISecurityScheme {
    enum Kind : std::uint8_t { ApiKey, HttpBasic, HttpBearer };

    Kind kind;
    // The scheme's name in the description (UTF-8); apiKey() is asked under this name.
    std::string_view name;
    // For an apiKey: where it goes (header, query or cookie) and under which parameter name.
    VOAIParameterLocation location = VOAIParameterLocation::Header;
    std::string_view parameterName;

    static constexpr VOAISecurityScheme apiKey(std::string_view name, VOAIParameterLocation location,
                                               std::string_view parameterName) {
        return {ApiKey, name, location, parameterName};
    }
    static constexpr VOAISecurityScheme basic(std::string_view name) {
        return {HttpBasic, name, VOAIParameterLocation::Header, {}};
    }
    // HTTP bearer, oauth2 and openIdConnect alike.
    static constexpr VOAISecurityScheme bearer(std::string_view name) {
        return {HttpBearer, name, VOAIParameterLocation::Header, {}};
    }
};

// One alternative of a security requirement: schemes that are all used together.
using VOAISecurityRequirement = std::initializer_list<VOAISecurityScheme>;

} // namespace VessaOpenApiCommon
