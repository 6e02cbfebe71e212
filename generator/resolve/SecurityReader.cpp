/*
 * Turns the security nodes of an API description into model objects: one function builds a scheme
 * from its definition, the other builds the alternatives of a requirement list. Requirements find
 * their schemes by name, so the components have to hold the schemes before requirements are read.
 * A definition or alternative that cannot be used is reported to the diagnostics and dropped. The
 * results point back at source nodes and schemes, which therefore have to outlive them.
 */
#include "resolve/SecurityReader.h"

#include "resolve/Fields.h"

#include <algorithm>
#include <cctype>

namespace VessaOpenApiGen {

namespace {

std::string lowerCase(std::string text) {
    // std::tolower is undefined for negative values, and a plain char may be negative for bytes
    // above 127, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An absent flow gives an empty optional, so callers can tell it from a flow that is present but
// has blank fields.
std::optional<OAuthFlow> readFlow(const Node& flows, std::string_view key, Diagnostics& diagnostics) {
    const Node* node = mappingField(flows, key, diagnostics);
    if (!node)
        return std::nullopt;
    OAuthFlow flow;
    flow.source = node;
    flow.authorizationUrl = stringField(*node, "authorizationUrl", diagnostics);
    flow.tokenUrl = stringField(*node, "tokenUrl", diagnostics);
    flow.refreshUrl = stringField(*node, "refreshUrl", diagnostics);
    if (const Node* scopes = mappingField(*node, "scopes", diagnostics)) {
        for (const Member& scope : scopes->members())
            flow.scopes.emplace_back(std::string(scope.key), std::string(scope.value->text()));
    }
    return flow;
}

} // namespace

std::optional<SecurityScheme> readSecurityScheme(std::string_view name, const Node& node,
                                                 Diagnostics& diagnostics) {
    SecurityScheme scheme;
    scheme.source = &node;
    scheme.name = std::string(name);
    if (!node.isMapping()) {
        reportIgnored(node, name, "a security scheme (a mapping)", diagnostics);
        return std::nullopt;
    }
    scheme.description = stringField(node, "description", diagnostics);
    const std::string type = stringField(node, "type", diagnostics);
    // Warns and hands back std::nullopt, which converts to the function's result, so a branch can
    // report and leave in one statement.
    auto leftOut = [&](const std::string& why) {
        diagnostics.warning(node.location(),
                            "the security scheme " + quoteText(name) + " is left out: " + why);
        return std::nullopt;
    };
    // Type names are compared exactly, case included: "apikey" matches no branch and ends in the
    // last one.
    if (type == "apiKey") {
        scheme.type = SecuritySchemeType::ApiKey;
        scheme.parameterName = stringField(node, "name", diagnostics);
        const std::string in = stringField(node, "in", diagnostics);
        // The location is judged before the name, so a key with both wrong gets the location
        // warning alone.
        if (in == "header")
            scheme.in = ApiKeyLocation::Header;
        else if (in == "query")
            scheme.in = ApiKeyLocation::Query;
        else if (in == "cookie")
            scheme.in = ApiKeyLocation::Cookie;
        else
            return leftOut("an API key goes in a header, query or cookie, not in " + quoteText(in));
        if (scheme.parameterName.empty())
            return leftOut("an API key needs the \"name\" of its header, query parameter or cookie");
    } else if (type == "http") {
        scheme.type = SecuritySchemeType::Http;
        // HTTP authentication scheme names are case-insensitive, so "Bearer" and "bearer" are
        // stored alike and later code can compare with the lower-case form.
        scheme.scheme = lowerCase(stringField(node, "scheme", diagnostics));
        scheme.bearerFormat = stringField(node, "bearerFormat", diagnostics);
        if (scheme.scheme.empty())
            return leftOut("an http scheme needs its \"scheme\" (basic, bearer, ...)");
    } else if (type == "oauth2") {
        scheme.type = SecuritySchemeType::OAuth2;
        // Each flow has its own key, so one scheme can carry several flows at once; other keys
        // under "flows" are not read here.
        if (const Node* flows = mappingField(node, "flows", diagnostics)) {
            scheme.flows.implicit = readFlow(*flows, "implicit", diagnostics);
            scheme.flows.password = readFlow(*flows, "password", diagnostics);
            scheme.flows.clientCredentials = readFlow(*flows, "clientCredentials", diagnostics);
            scheme.flows.authorizationCode = readFlow(*flows, "authorizationCode", diagnostics);
        }
    } else if (type == "openIdConnect") {
        scheme.type = SecuritySchemeType::OpenIdConnect;
        scheme.openIdConnectUrl = stringField(node, "openIdConnectUrl", diagnostics);
    } else if (type == "mutualTLS") {
        scheme.type = SecuritySchemeType::MutualTls;
    } else {
        return leftOut("its type " + quoteText(type) +
                       " is none of apiKey, http, oauth2, openIdConnect and mutualTLS");
    }
    return scheme;
}

std::vector<SecurityRequirement> readSecurityRequirements(const Node& list, const Components& components,
                                                          Diagnostics& diagnostics) {
    std::vector<SecurityRequirement> out;
    if (!list.isSequence()) {
        reportIgnored(list, "security", "a list of requirements", diagnostics);
        return out;
    }
    // The outer list is a choice and each mapping a conjunction: [{a, b}, {c}] gives two
    // requirements, the first with two items and the second with one.
    for (const Node* alternative : list.items()) {
        if (!alternative->isMapping()) {
            reportIgnored(*alternative, "security", "a list of mappings from scheme names to scopes",
                          diagnostics);
            continue;
        }
        SecurityRequirement requirement;
        // Cleared by the first unknown name, which also ends the loop, so an alternative gets at
        // most one such warning. With {a, b} and only b unknown, the item for a is already in the
        // requirement and is thrown away with it.
        bool known = true;
        for (const Member& member : alternative->members()) {
            const SecurityScheme* scheme = components.securityScheme(member.key);
            if (!scheme) {
                diagnostics.warning(keyLocation(*alternative, member),
                                    "the security requirement names the unknown scheme " +
                                        quoteText(member.key) + "; this alternative is left out");
                known = false;
                break;
            }
            // This reference is valid until the next emplace_back may move the items, so it must
            // not be kept beyond this pass.
            SecurityRequirementItem& item = requirement.emplace_back();
            item.scheme = scheme;
            if (member.value->isSequence()) {
                for (const Node* scope : member.value->items())
                    item.scopes.emplace_back(scope->text());
            }
        }
        // An empty mapping never enters the loop above and is kept as a requirement without items,
        // which in OpenAPI means that access without credentials is allowed.
        if (known)
            out.push_back(std::move(requirement));
    }
    return out;
}

} // namespace VessaOpenApiGen
