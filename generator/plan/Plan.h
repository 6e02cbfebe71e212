// Plan: everything a generated client is made of, decided before any text is written: the
// namespace, the base class with its servers and security schemes, one model per schema that
// needs a class, and one API class per tag with its operations. Every C++ name in it is final and
// unique in its scope; every wire name is kept beside it, exactly as the document writes it.
// Every list is in an order that the order of the document's keys cannot move.
// Thread-safety: a plain value.
#pragma once

#include "model/Operation.h"
#include "model/Schema.h"
#include "plan/CppType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VessaOpenApiGen {

struct PropertyPlan {
    std::string name;     // the member
    std::string wireName; // the JSON member
    CppType type;         // as declared: T, std::optional<T>, VOAINullable<T>, boxed where a cycle needs it
    bool required = false;
    // The value a member starts with (a const, or the default of a required property): a C++
    // literal, or for an enumeration the wire value of one of its known values; "" for none.
    std::string initializer;
    std::string initialEnumValue;
    std::string comment;
};

struct EnumValuePlan {
    std::string name; // the enumerator
    std::string wire; // the string (UTF-8) or the integer's decimal text
};

struct ModelPlan {
    enum class Kind { Object, StringEnum, IntegerEnum, OneOf };
    Kind kind = Kind::Object;
    std::string className;
    const Schema* schema = nullptr;
    std::string comment;

    // Object: the properties sorted by wire name, and the map of the others when declared.
    std::vector<PropertyPlan> properties;
    std::optional<CppType> additionalProperties;

    // Enumerations: the known values in the document's order.
    std::vector<EnumValuePlan> values;

    // Sum types: the distinct alternatives, and the discriminator with its values sorted.
    std::vector<CppType> alternatives;
    std::string discriminatorProperty; // "" without one
    std::vector<std::pair<std::string, int>> mapping;
};

struct ServerVariablePlan {
    std::string name;
    std::string description;
    std::string defaultValue;
    std::vector<std::string> enumValues;
};

struct ServerPlan {
    std::string url;
    std::string description;
    std::vector<ServerVariablePlan> variables; // sorted by name
};

struct SecuritySchemePlan {
    enum class Kind { ApiKey, Basic, Bearer };
    std::string name;     // the member of the base's Security struct
    std::string wireName; // the key under securitySchemes
    Kind kind = Kind::Bearer;
    ParameterLocation location = ParameterLocation::Header; // apiKey
    std::string parameterName;                              // apiKey
};

struct ParameterPlan {
    std::string name; // the C++ parameter
    std::string wireName;
    ParameterLocation in = ParameterLocation::Query;
    ParameterStyle style = ParameterStyle::Form;
    bool explode = true;
    bool allowReserved = false;
    bool jsonContent = false; // described by content with a JSON media type
    CppType type;             // the value's type, without std::optional
    bool required = false;
    std::string comment;
};

// One form field or multipart part of a body written from an object schema's properties.
struct BodyFieldPlan {
    enum class Kind { Field, File, Files, JsonPart };
    Kind kind = Kind::Field;
    std::string name; // the C++ parameter
    std::string wireName;
    CppType type; // without std::optional
    bool required = false;
    // Url-encoded fields: the encoding's style. Multipart parts: the encoding's content type.
    ParameterStyle style = ParameterStyle::Form;
    bool explode = true;
    bool allowReserved = false;
    std::string contentType;
};

// The fields of one alternative of a form body's sum type: its model's members, by their names.
struct BodyAlternativePlan {
    std::vector<BodyFieldPlan> fields; // `type` as the member is declared (optional, boxed, ...)
};

struct BodyPlan {
    enum class Kind { Json, Text, Binary, Form, Multipart };
    Kind kind = Kind::Json;
    std::string mediaType;
    bool required = false;
    // Json, Text and Binary bodies are one parameter; Form and Multipart ones one per property, or
    // one of a sum type whose alternatives are objects: then the fields are those of the alternative
    // it holds, listed in the order of the sum's alternatives.
    std::string name;
    CppType type;
    std::vector<BodyFieldPlan> fields;
    std::vector<BodyAlternativePlan> alternatives;
};

enum class BodyFormat { None, Json, Text, Binary, File };

struct ResponseCasePlan {
    std::string status; // "200", "2XX", "default"
    BodyFormat format = BodyFormat::None;
    bool success = false;
    int alternative = 0; // in the value or error variant, when there are several types
};

struct OperationPlan {
    const Operation* source = nullptr;
    std::string methodName;
    std::string resultName; // the nested alias of VOAIResult
    std::string signalName;
    // The aliases of the std::variant of the success and error types, when there are several.
    std::string valueName;
    std::string errorName;
    std::string httpMethod; // "GET", ...
    std::string path;
    std::string comment;
    std::vector<ParameterPlan> parameters; // the document's order
    std::optional<BodyPlan> body;
    // Alternatives of schemes used together, as indexes into Plan::securitySchemes.
    std::vector<std::vector<std::size_t>> security;
    std::vector<CppType> valueTypes; // distinct; none: VOAINoContent; several: std::variant
    std::vector<CppType> errorTypes;
    std::vector<ResponseCasePlan> responses;
    std::string accept;
    // The operation's or its path's own servers; empty when the base's servers apply.
    std::vector<ServerPlan> servers;
    bool deprecated = false;
};

struct ApiClassPlan {
    std::string className;
    std::string tag; // "" for the operations without a tag
    // For the operations without a tag of a large document: the path they start with
    // ("/v1/accounts"), as grouped by groupUntagged.
    std::string resource;
    std::string comment;
    std::vector<OperationPlan> operations; // sorted by path, then method
};

struct Plan {
    std::string title;
    std::string version;
    std::string namespaceName; // may hold "::"
    std::string baseClassName;
    std::string libraryName; // the CMake target
    std::string comment;
    std::vector<ServerPlan> servers;
    std::vector<SecuritySchemePlan> securitySchemes; // sorted by wire name
    std::vector<ModelPlan> models;                   // sorted by class name
    std::vector<ApiClassPlan> apis;                  // sorted by class name
};

} // namespace VessaOpenApiGen
