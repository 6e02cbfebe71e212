/*
 * Turns document text into C++ source spellings. Strings are escaped byte by byte and so always
 * succeed, while numbers are parsed in full first and yield nothing when they do not fit. An
 * accepted integer is respelled from its value, whereas a floating number keeps its written digits
 * and gains just what C++ needs.
 */
#include "plan/CppLiteral.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace VessaOpenApiGen {

std::string cppStringLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; a negative value would spoil the range test and the octal
        // digits below.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '?':
            // Looks one byte ahead, so a run of three question marks becomes ?\?\? and no two stay
            // adjacent.
            out += i + 1 < text.size() && text[i + 1] == '?' ? "?\\" : "?";
            break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                // Three octal digits always: an escape cannot run on into the next character.
                out += '\\';
                // Byte 0xC3 (195) gives the digits 3, 0 and 3, so \303.
                out += static_cast<char>('0' + (c >> 6));
                out += static_cast<char>('0' + ((c >> 3) & 7));
                out += static_cast<char>('0' + (c & 7));
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::optional<std::string> cppIntegerLiteral(std::string_view text, bool int32) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow and empty text set the error; the end check refuses a partly read text such as
    // "1.5" or "12a".
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (int32 && (value < std::numeric_limits<std::int32_t>::min() ||
                  value > std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    // The most negative value has no literal of its own.
    if (value == std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    // Respelling drops leading zeros, which would make C++ read an octal number: "010" becomes 10.
    return std::to_string(value);
}

std::optional<std::string> cppFloatingLiteral(std::string_view text, bool isFloat) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which have no literal form.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    if (isFloat && std::abs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    std::string literal(text);
    // "2f" is not a valid literal, so "2" must become "2.0" before the suffix is added.
    if (literal.find_first_of(".eE") == std::string::npos)
        literal += ".0";
    if (literal.front() == '+')
        literal.erase(0, 1);
    if (isFloat)
        literal += 'f';
    return literal;
}

} // namespace VessaOpenApiGen
