// Number parsing and rendering shared by VString and VByteArray: C locale, std::from_chars and
// std::to_chars. Surrounding ASCII white space is accepted when parsing; a leading "+" is
// accepted; anything else that is not part of the number fails the conversion.
#pragma once

#include <VessaCore/VByteArray.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace Vessa::detail {

template <typename Int> Int parseInteger(std::string_view text, bool* ok, int base) {
    text = Vessa::asciiTrimmed(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    Int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    const bool good = !text.empty() && ec == std::errc() && end == text.data() + text.size();
    if (ok)
        *ok = good;
    return good ? value : 0;
}

template <typename Float> Float parseFloating(std::string_view text, bool* ok) {
    text = Vessa::asciiTrimmed(text);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    Float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out-of-range values fail, as do infinities and NaN written as text.
    const bool good =
        !text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
    if (ok)
        *ok = good;
    return good ? value : 0;
}

template <typename Number> std::string formatNumber(Number n) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, result.ptr);
}

// The shortest text that reads back to exactly the same double: the fewest significant digits,
// written in plain or exponent notation, whichever is shorter ("2147483648", "0.1", "1e+20").
// std::to_chars with chars_format::general would choose the layout as "%g" with precision 6
// does and write "2.147483648e+09".
inline std::string formatNumber(double d) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

} // namespace Vessa::detail
