// Operation and what it is made of: parameters, request body, responses with their media types,
// headers and encodings. Everything is resolved: path-level parameters are merged in, defaults
// that depend on a parameter's location are applied, and security and servers are the effective
// ones (the operation's own, else the path's or the document's).
// Thread-safety: immutable once the model is built.
#pragma once

#include "model/ModelObject.h"
#include "model/Schema.h"
#include "model/Security.h"
#include "model/Server.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

enum class HttpMethod { Get, Put, Post, Delete, Options, Head, Patch, Trace };
// "get", "put", ... as the document writes them; "GET", ... for the wire.
std::string_view methodKey(HttpMethod method);
std::string_view methodName(HttpMethod method);
std::optional<HttpMethod> methodFromKey(std::string_view key);

enum class ParameterLocation { Path, Query, Header, Cookie };
enum class ParameterStyle { Matrix, Label, Form, Simple, SpaceDelimited, PipeDelimited, DeepObject };
// "path", "query", ...; "matrix", "label", "form", ...
std::string_view parameterLocationName(ParameterLocation location);
std::string_view parameterStyleName(ParameterStyle style);

struct Example : ModelObject {
    std::string name; // its key under "examples"
    std::string summary;
    std::string description;
    const Node* value = nullptr;
    std::string externalValue;
};

struct Header;

// How one property of a url-encoded or multipart body is written.
struct Encoding : ModelObject {
    std::string property;
    std::string contentType; // "" when not given (the default follows from the property's schema)
    ParameterStyle style = ParameterStyle::Form;
    bool explode = true; // default: true for form, else false
    bool allowReserved = false;
    std::vector<Header> headers;
};

struct MediaType : ModelObject {
    std::string mediaType;          // the key as written: "application/json", "image/*", ...
    const Schema* schema = nullptr; // null when none was given
    const Node* example = nullptr;
    std::vector<Example> examples;
    std::vector<Encoding> encodings; // document order
};

struct Header : ModelObject {
    std::string name;
    std::string description;
    bool required = false;
    bool deprecated = false;
    ParameterStyle style = ParameterStyle::Simple;
    bool explode = false;
    const Schema* schema = nullptr; // null when content is used instead
    std::vector<MediaType> content;
};

struct Parameter : ModelObject {
    std::string name; // the wire name, exactly
    ParameterLocation in = ParameterLocation::Query;
    std::string description;
    bool required = false; // always true for path parameters
    bool deprecated = false;
    bool allowEmptyValue = false;
    // Defaults applied: form for query and cookie, simple for path and header; explode is true for
    // form, else false.
    ParameterStyle style = ParameterStyle::Form;
    bool explode = true;
    bool allowReserved = false;
    // One of the two: a schema, or content with a single media type. Both empty (and a warning
    // reported) when the document gave neither: read the value as a string.
    const Schema* schema = nullptr;
    std::vector<MediaType> content;
    const Node* example = nullptr;
    std::vector<Example> examples;
    // The key under components/parameters when the parameter came from there, else "".
    std::string componentName;
};

struct RequestBody : ModelObject {
    std::string description;
    bool required = false;
    std::vector<MediaType> content; // document order
    std::string componentName;
};

struct ResponseStatus {
    enum class Kind { Code, Range, Default };
    Kind kind = Kind::Default;
    int code = 0;     // 200 for "200"; the class for a range (2 for "2XX"); 0 for default
    std::string text; // the key as written
};

struct Response : ModelObject {
    ResponseStatus status;
    std::string description;
    std::vector<Header> headers;    // document order; Content-Type is left out, as OpenAPI says
    std::vector<MediaType> content; // document order
    std::string componentName;
};

struct Operation : ModelObject {
    HttpMethod method = HttpMethod::Get;
    std::string path;        // the template as written: "/pets/{petId}"
    std::string operationId; // "" when the document has none
    // A stable base for names: {operationId}, else the method and the path's segments, with
    // "by" before each template variable: {"get", "pets", "by", "petId"}.
    std::vector<std::string> nameParts;
    std::vector<std::string> tags;
    std::string summary;
    std::string description;
    bool deprecated = false;
    std::vector<Parameter> parameters; // path-level first (in their order), then the operation's
    std::optional<RequestBody> requestBody;
    std::vector<Response> responses; // document order
    std::vector<SecurityRequirement> security;
    bool ownSecurity = false; // the operation declares its own security (else the document's applies)
    std::vector<Server> servers;
    enum class ServerLevel { Document, Path, Operation } serverLevel = ServerLevel::Document;
    const Node* pathItem = nullptr; // the path item it belongs to
};

} // namespace VessaOpenApiGen
