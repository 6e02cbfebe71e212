// Percent-encoding of URL components, shared by VUrl and VUrlQuery.
#pragma once

#include <VessaCore/VUrl.h>

#include <string>
#include <string_view>

namespace Vessa::detail {

// Which characters may stand unescaped, besides the unreserved ones and valid escapes.
enum class UrlPart {
    UserInfo,       // sub-delims ":"
    UserName,       // sub-delims
    Host,           // sub-delims
    Path,           // sub-delims ":" "@" "/"
    Query,          // sub-delims ":" "@" "/" "?"
    QueryItemName,  // as Query, without "&" "="
    QueryItemValue, // as Query, without "&"
};

// Appends `in` (UTF-8) to `out` in encoded form. Tolerant: disallowed bytes are escaped, a "%"
// that starts no escape becomes %25. Strict: returns false at the first disallowed byte (out is
// then unspecified). Decoded: every "%" is data.
bool encodeUrlPart(std::string_view in, UrlPart part, VUrl::ParsingMode mode, std::string& out);
// Encoded text to text, decoding only escapes that carry no meaning (see VUrl::PrettyDecoded).
VString prettyDecodeUrlPart(std::string_view encoded);
// Every escape decoded, the bytes read as UTF-8.
VString fullyDecodeUrlPart(std::string_view encoded);
VString formatUrlPart(std::string_view encoded, VUrl::ComponentFormat format);

} // namespace Vessa::detail
