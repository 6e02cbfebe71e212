// Whole parameters for generated operations: a path, query, header or cookie parameter written by
// its OpenAPI style and explode option, percent-encoded as its location asks, on top of the style
// pieces and serializer of VOAISerialization.h; and parameters described by `content` (JSON).
// Thread-safety: pure functions without state; callable from any number of threads at once.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VJsonValue.h>
#include <VessaCore/VString.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace VessaOpenApiCommon {

enum class VOAIParameterLocation : std::uint8_t { Path, Query, Header, Cookie };

enum class VOAIParameterStyle : std::uint8_t {
    Matrix,
    Label,
    Form,
    Simple,
    SpaceDelimited,
    PipeDelimited,
    DeepObject,
};

// The style's name as the getParamStyle* functions and serializeJsonValue read it ("matrix", ...,
// "deepObject").
VOAI_EXPORT std::string_view styleName(VOAIParameterStyle style);

// One parameter as it goes into its place in the request:
// - Path: the text that replaces "{name}": the style's prefix (";" matrix, "." label) and the
//   value, every character outside RFC 3986's unreserved set percent-encoded ("/" included).
// - Query: the parameter's "name=value" pieces, joined as the style joins them, without the "?"
//   or "&" in front; names and values percent-encoded. With `allowReserved` the RFC 3986 reserved
//   characters of values (":/?#[]@!$&'()*+,;=") and existing %XX escapes are kept as they are.
// - Header: the value alone (simple style), not percent-encoded.
// - Cookie: "name=value" (form style), the value percent-encoded; an exploded array or object
//   gives one pair per item or member, joined by "; " as a Cookie header joins its pairs.
// A null value is written as the empty text ("name=", ";name" for matrix). spaceDelimited and
// pipeDelimited with explode are written as exploded form. deepObject writes objects as
// name[key]=value, nested objects as name[key][inner]=value and arrays as one pair per item with
// the same key (OpenAPI leaves nesting open); other values as exploded form.
// Empty when the parameter is left out: an undefined value (std::nullopt converted), and outside
// the path an empty array or object. In the path those give the empty text.
VOAI_EXPORT std::optional<VString> serializeParameter(VOAIParameterLocation location, const VString& name,
                                                      const VJsonValue& value, VOAIParameterStyle style,
                                                      bool explode, bool allowReserved = false);

// A parameter described by `content` with a JSON media type: its compact JSON text, in the path
// percent-encoded, in the query and in a cookie as "name=" and the percent-encoded text (with
// `allowReserved`, in the query, reserved characters kept), in a header as it is. Empty for an
// undefined value.
VOAI_EXPORT std::optional<VString> serializeJsonContentParameter(VOAIParameterLocation location,
                                                                 const VString& name, const VJsonValue& value,
                                                                 bool allowReserved = false);

} // namespace VessaOpenApiCommon
