/*
 * Tells from the root's "swagger" and "openapi" fields whether a document can be read, and as
 * which version. The checks run in order and the first that fails reports one error, at the node
 * it concerns, and returns empty.
 */
#include "resolve/OpenApiVersion.h"

#include <string>

namespace VessaOpenApiGen {

std::optional<OpenApiVersion> detectOpenApiVersion(const Node& root, Diagnostics& diagnostics) {
    if (!root.isMapping()) {
        diagnostics.error(root.location(), "not an OpenAPI document: the top level is not a mapping");
        return std::nullopt;
    }
    // Looked for before "openapi", so a document that has both fields is refused as Swagger.
    if (const Node* swagger = root.find("swagger")) {
        diagnostics.error(swagger->location(),
                          "this is a Swagger " + quoteText(swagger->text()) +
                              " document; vessa-openapi-gen reads OpenAPI 3.0 and 3.1 (hint: convert it "
                              "to OpenAPI 3 first, with any Swagger 2.0 to OpenAPI 3 converter)");
        return std::nullopt;
    }
    const Node* openapi = root.find("openapi");
    if (!openapi) {
        diagnostics.error(root.location(), "not an OpenAPI document: it has no \"openapi\" version field");
        return std::nullopt;
    }
    const std::string_view text = openapi->text();
    // "3.0" and "3.1" without a patch number are common slips (a YAML float, often): read them
    // as the version they name.
    const bool minorOnly = text == "3.0" || text == "3.1";
    // The dot after the minor number matters: "3.10.0" begins with "3.1" but not with "3.1.", so
    // it is refused.
    if (openapi->isScalar() && (text.starts_with("3.0.") || text.starts_with("3.1.") || minorOnly)) {
        if (minorOnly) {
            diagnostics.warning(openapi->location(), "the version " + quoteText(text) +
                                                         " has no patch number; read as " +
                                                         std::string(text) + ".x");
        }
        // Only 3.0 and 3.1 texts get this far, so whatever is not 3.0 is 3.1.
        return text.starts_with("3.0") ? OpenApiVersion::V3_0 : OpenApiVersion::V3_1;
    }
    diagnostics.error(openapi->location(), "unsupported OpenAPI version " + quoteText(text) +
                                               ": vessa-openapi-gen reads 3.0.x and 3.1.x");
    return std::nullopt;
}

} // namespace VessaOpenApiGen
