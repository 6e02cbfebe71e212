// UTF-8 <-> UTF-16 transcoding used inside the platform (strings, JSON). Appends to the output
// so that callers can build text without intermediate copies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vessa::detail {
// Malformed input becomes U+FFFD, one per maximal ill-formed subsequence.
void appendUtf8AsUtf16(std::u16string& out, const char* data, std::size_t size);
// Lone surrogates become U+FFFD.
void appendUtf16AsUtf8(std::string& out, std::u16string_view text);
} // namespace Vessa::detail
