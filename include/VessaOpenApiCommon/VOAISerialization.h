// Parameter serialization by the OpenAPI style rules: the pieces of text a style gives (prefix,
// name part, delimiter, assign operator) and the serializer that lays a JSON value out between them.
// Thread-safety: pure functions without state; callable from any number of threads at once.
#pragma once

#include <VessaCore/VFlags.h>
#include <VessaCore/VString.h>
#include <VessaOpenApiCommon/VOAIExport.h>

#include <cstdint>
#include <string_view>

class VJsonValue;

namespace VessaOpenApiCommon {

enum class SerializationFlag : std::uint32_t {
    // Array items and object members are written as separate entries.
    Explode = 0x1,
    // The value is an object, written as key and value pairs (shapes the pieces only).
    ObjectValue = 0x2,
    // The serializer percent-encodes keys and values.
    PercentEncode = 0x4,
};
using SerializationFlags = VFlags<SerializationFlag>;
VESSA_DECLARE_OPERATORS_FOR_FLAGS(SerializationFlag)

// Filled by the caller, usually from the getParamStyle* functions, and read by serializeJsonValue.
struct SerializationOptions {
    // The style name, e.g. "deepObject"; the text must outlive the call.
    std::string_view style;
    // The name part: the text the serialized value starts with.
    VString suffix;
    // Between an object member's key and its value.
    VString assignOperator;
    // Between array items and between object members.
    VString delimiter;
    // Explode and PercentEncode are read by the serializer.
    SerializationFlags flags;
};

// Styles are told apart by the length of their name (4 form, 5 label, 6 matrix when the text is
// "matrix" and simple otherwise, 13 pipeDelimited, 14 spaceDelimited); any other length, such as
// deepObject's, takes the default row.

// Written once in front of the whole parameter: ";" matrix, "." label, "" simple, "?" otherwise.
VOAI_EXPORT VString getParamStylePrefix(std::string_view style);
// The name part written in front of the value (and, for exploded form and matrix arrays, of each item).
VOAI_EXPORT VString getParamStyleSuffix(std::string_view style, const VString& name,
                                        SerializationFlags flags);
// Written between array items and between object members.
VOAI_EXPORT VString getParamStyleDelimiter(std::string_view style, SerializationFlags flags);
// Written between an object member's key and its value; empty unless ObjectValue is set.
VOAI_EXPORT VString getParamStyleAssignOperator(std::string_view style, SerializationFlags flags);

// The value laid out between the pieces of `options`, without the style's prefix. A null or
// undefined value, an empty array or an empty object gives a warning and the text described at
// each case (the name part alone, or the empty string for an empty object).
VOAI_EXPORT VString serializeJsonValue(const VJsonValue& value, const SerializationOptions& options);

} // namespace VessaOpenApiCommon
