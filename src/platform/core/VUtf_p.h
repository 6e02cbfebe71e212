// UTF-8 <-> UTF-16 transcoding used inside the platform (strings, JSON). Appends to the output
// so that callers can build text without intermediate copies.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vessa::detail {
// Length (1 to 4) of the well-formed UTF-8 sequence at `s`, of which `available` bytes may be
// read; 0 when it is ill-formed or cut short (overlong forms, surrogates and code points past
// U+10FFFF included).
inline std::size_t utf8SequenceLength(const unsigned char* s, std::size_t available) {
    const unsigned char b = s[0];
    if (b < 0x80)
        return 1;
    std::size_t needed;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        needed = 2;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        needed = 3;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (available <= needed)
        return 0;
    for (std::size_t k = 1; k <= needed; ++k) {
        if (s[k] < lo || s[k] > hi)
            return 0;
        lo = 0x80;
        hi = 0xBF;
    }
    return needed + 1;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Malformed input becomes U+FFFD, one per maximal ill-formed subsequence.
void appendUtf8AsUtf16(std::u16string& out, const char* data, std::size_t size);
// Lone surrogates become U+FFFD.
void appendUtf16AsUtf8(std::string& out, std::u16string_view text);
} // namespace Vessa::detail
