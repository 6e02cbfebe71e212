// OperationParts: reads what operations are made of, each part followed past its $refs:
// parameters (with the defaults their location implies), request bodies, responses, headers,
// media types with their encodings, and examples.
// Thread-safety: used by the thread that resolves.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/Operation.h"
#include "resolve/OpenApiVersion.h"
#include "resolve/References.h"
#include "resolve/SchemaBuilder.h"

#include <optional>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

class OperationParts {
public:
    // components: the root document's components mapping (or null), to name the parts taken
    // from it.
    OperationParts(References& references, SchemaBuilder& schemas, Diagnostics& diagnostics,
                   OpenApiVersion version, const Node* components);

    // Each returns empty after reporting why the part cannot be read (a failed reference, a
    // missing name, a location that is none of path, query, header, cookie, ...).
    std::optional<Parameter> parameter(const Node& node);
    std::optional<RequestBody> requestBody(const Node& node);
    std::optional<Response> response(const Node& node, const ResponseStatus& status);
    std::optional<Header> header(std::string_view name, const Node& node);
    // The "headers" of a response or an encoding; Content-Type is left out, as OpenAPI says.
    std::vector<Header> headers(const Node& object);
    std::vector<MediaType> content(const Node& object);
    std::vector<Example> examples(const Node& object);

private:
    // The node a part's $refs lead to, with 3.1's rule that a description beside the $ref wins.
    struct Followed {
        const Node* node = nullptr;
        std::string description; // the reference's own, "" if none
        std::string componentName;
    };
    std::optional<Followed> follow(const Node& node, std::string_view section);
    MediaType mediaType(const Member& member);
    Encoding encoding(const Member& member);

    References& m_references;
    SchemaBuilder& m_schemas;
    Diagnostics& m_diagnostics;
    OpenApiVersion m_version;
    const Node* m_components;
};

// Parses a "responses" key: "200", "2XX" (any case), "default".
std::optional<ResponseStatus> parseResponseStatus(std::string_view key);

} // namespace VessaOpenApiGen
