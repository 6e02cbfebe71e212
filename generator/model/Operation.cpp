/*
 * Converts the operation enums to and from their document spellings. Methods go through one table,
 * used by index in one direction and by search in the other; locations and styles use switches.
 */
#include "model/Operation.h"

namespace VessaOpenApiGen {

namespace {

struct MethodNames {
    HttpMethod method;
    std::string_view key;
    std::string_view name;
};

// The rows must stay in the order of HttpMethod, because methodKey and methodName index by the
// enum's value: Post is 2, so it reads the third row.
constexpr MethodNames kMethods[] = {
    {HttpMethod::Get, "get", "GET"},
    {HttpMethod::Put, "put", "PUT"},
    {HttpMethod::Post, "post", "POST"},
    {HttpMethod::Delete, "delete", "DELETE"},
    {HttpMethod::Options, "options", "OPTIONS"},
    {HttpMethod::Head, "head", "HEAD"},
    {HttpMethod::Patch, "patch", "PATCH"},
    {HttpMethod::Trace, "trace", "TRACE"},
};

} // namespace

std::string_view methodKey(HttpMethod method) {
    return kMethods[static_cast<int>(method)].key;
}

std::string_view methodName(HttpMethod method) {
    return kMethods[static_cast<int>(method)].name;
}

// The match is case-sensitive: "get" is found, "GET" is not. Any other key of a path item, such as
// "parameters", gives nullopt.
std::optional<HttpMethod> methodFromKey(std::string_view key) {
    for (const MethodNames& names : kMethods) {
        if (names.key == key)
            return names.method;
    }
    return std::nullopt;
}

std::string_view parameterLocationName(ParameterLocation location) {
    switch (location) {
    case ParameterLocation::Path:
        return "path";
    case ParameterLocation::Query:
        return "query";
    case ParameterLocation::Header:
        return "header";
    case ParameterLocation::Cookie:
        return "cookie";
    }
    return "";
}

std::string_view parameterStyleName(ParameterStyle style) {
    switch (style) {
    case ParameterStyle::Matrix:
        return "matrix";
    case ParameterStyle::Label:
        return "label";
    case ParameterStyle::Form:
        return "form";
    case ParameterStyle::Simple:
        return "simple";
    case ParameterStyle::SpaceDelimited:
        return "spaceDelimited";
    case ParameterStyle::PipeDelimited:
        return "pipeDelimited";
    case ParameterStyle::DeepObject:
        return "deepObject";
    }
    return "";
}

} // namespace VessaOpenApiGen
