/*
 * Implements a byte string on top of one std::string: slicing, searching, ASCII case changes,
 * number conversion, and Base64, percent and hex coding. Most operations build a new array and
 * leave the source untouched, while a few edit it in place. Sizes and positions are signed, so
 * that a negative value can mean "not found" or "up to the end", and they are brought into range
 * before the cast to an unsigned type. Bytes are handled one at a time, without regard to any text
 * encoding.
 */
#include <VessaCore/VByteArray.h>

#include "platform/core/VNumberParsing_p.h"

#include <algorithm>
#include <charconv>
#include <cstring>

VByteArray::VByteArray(const char* data, std::ptrdiff_t size) {
    if (!data)
        return;
    // A negative size means that the data ends at its first null byte; with a size given, null
    // bytes inside the data are kept.
    if (size < 0)
        m_data.assign(data);
    else
        m_data.assign(data, static_cast<std::size_t>(size));
}

void VByteArray::chop(std::ptrdiff_t n) {
    // The count is capped at the size, so chopping 5 bytes off 3 erases from position 0 and leaves
    // an empty array.
    if (n > 0)
        m_data.erase(m_data.size() - static_cast<std::size_t>(std::min(n, size())));
}

void VByteArray::truncate(std::ptrdiff_t n) {
    // The upper bound matters because resize would otherwise lengthen the array with null bytes.
    if (n >= 0 && n < size())
        m_data.resize(static_cast<std::size_t>(n));
}

VByteArray VByteArray::left(std::ptrdiff_t n) const {
    // A negative count must become 0 here, since mid takes it to mean everything up to the end.
    return mid(0, n < 0 ? 0 : n);
}

VByteArray VByteArray::right(std::ptrdiff_t n) const {
    if (n <= 0)
        return {};
    if (n >= size())
        return *this;
    return VByteArray(std::string_view(m_data).substr(m_data.size() - static_cast<std::size_t>(n)));
}

VByteArray VByteArray::mid(std::ptrdiff_t pos, std::ptrdiff_t n) const {
    // A negative position moves to 0 without shortening the count: mid(-2, 3) returns the first
    // three bytes, not one.
    if (pos < 0)
        pos = 0;
    if (pos >= size())
        return {};
    const std::size_t count = n < 0 ? std::string::npos : static_cast<std::size_t>(n);
    return VByteArray(std::string_view(m_data).substr(static_cast<std::size_t>(pos), count));
}

std::ptrdiff_t VByteArray::indexOf(std::string_view needle, std::ptrdiff_t from) const {
    // A negative start searches from the beginning, and a start past the end finds nothing.
    const auto at = m_data.find(needle, static_cast<std::size_t>(std::max<std::ptrdiff_t>(from, 0)));
    return at == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

std::ptrdiff_t VByteArray::indexOf(char c, std::ptrdiff_t from) const {
    const auto at = m_data.find(c, static_cast<std::size_t>(std::max<std::ptrdiff_t>(from, 0)));
    return at == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

std::ptrdiff_t VByteArray::lastIndexOf(char c) const {
    const auto at = m_data.rfind(c);
    return at == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

bool Vessa::asciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because this form of std::equal reads as many bytes from b
    // as a holds.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// The result is a view into the caller's bytes and must not outlive them. Input made up of spaces
// alone ends as an empty view.
std::string_view Vessa::asciiTrimmed(std::string_view s) {
    while (!s.empty() && isAsciiSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isAsciiSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

namespace {
char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
} // namespace

VByteArray VByteArray::toLower() const {
    std::string out(m_data);
    std::transform(out.begin(), out.end(), out.begin(), Vessa::asciiLower);
    return VByteArray(std::move(out));
}

VByteArray VByteArray::toUpper() const {
    std::string out(m_data);
    std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
    return VByteArray(std::move(out));
}

VByteArray VByteArray::trimmed() const {
    return VByteArray(Vessa::asciiTrimmed(m_data));
}

VByteArrayList VByteArray::split(char separator) const {
    VByteArrayList parts;
    // Empty parts are kept: "a,,b" gives "a", "" and "b", a trailing separator adds an empty last
    // part, and an empty array gives one empty part.
    std::size_t start = 0;
    while (true) {
        const auto at = m_data.find(separator, start);
        if (at == std::string::npos) {
            parts.emplace_back(std::string_view(m_data).substr(start));
            return parts;
        }
        parts.emplace_back(std::string_view(m_data).substr(start, at - start));
        start = at + 1;
    }
}

VByteArray& VByteArray::replace(std::string_view before, std::string_view after) {
    // An empty search text would match at the start position again and again without moving it, so
    // the loop below would not end.
    if (before.empty())
        return *this;
    // Building the result apart from m_data means inserted text is not searched again, so
    // replacing "a" with "aa" ends.
    std::string out;
    out.reserve(m_data.size());
    std::size_t start = 0;
    while (true) {
        const auto at = m_data.find(before, start);
        if (at == std::string::npos)
            break;
        out.append(m_data, start, at - start);
        out.append(after);
        start = at + before.size();
    }
    out.append(m_data, start, std::string::npos);
    m_data = std::move(out);
    return *this;
}

int VByteArray::toInt(bool* ok, int base) const {
    return Vessa::detail::parseInteger<int>(m_data, ok, base);
}

std::int64_t VByteArray::toLongLong(bool* ok, int base) const {
    return Vessa::detail::parseInteger<std::int64_t>(m_data, ok, base);
}

float VByteArray::toFloat(bool* ok) const {
    return Vessa::detail::parseFloating<float>(m_data, ok);
}

double VByteArray::toDouble(bool* ok) const {
    return Vessa::detail::parseFloating<double>(m_data, ok);
}

VByteArray VByteArray::number(int n) {
    return VByteArray(Vessa::detail::formatNumber(n));
}

VByteArray VByteArray::number(std::int64_t n) {
    return VByteArray(Vessa::detail::formatNumber(n));
}

VByteArray VByteArray::number(std::uint64_t n) {
    return VByteArray(Vessa::detail::formatNumber(n));
}

VByteArray VByteArray::number(double d) {
    return VByteArray(Vessa::detail::formatNumber(d));
}

namespace {
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

constexpr char kUpperHex[] = "0123456789ABCDEF";
} // namespace

VByteArray VByteArray::toBase64() const {
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.resize((m_data.size() + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const unsigned char*>(m_data.data());
    const std::size_t n = m_data.size();
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // Three bytes form 24 bits, read as four 6-bit indexes from the top: "Man" is 77, 97, 110,
        // which becomes 19, 22, 5, 46 and so "TWFu".
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out[o++] = kBase64Alphabet[(v >> 18) & 63];
        out[o++] = kBase64Alphabet[(v >> 12) & 63];
        out[o++] = kBase64Alphabet[(v >> 6) & 63];
        out[o++] = kBase64Alphabet[v & 63];
    }
    // One or two bytes are left over. The missing ones count as zero bits and '=' fills the group
    // up to four characters, so "M" becomes "TQ==".
    if (i < n) {
        unsigned v = in[i] << 16;
        if (i + 1 < n)
            v |= in[i + 1] << 8;
        out[o++] = kBase64Alphabet[(v >> 18) & 63];
        out[o++] = kBase64Alphabet[(v >> 12) & 63];
        out[o++] = i + 1 < n ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return VByteArray(std::move(out));
}

VByteArray VByteArray::fromBase64(std::string_view base64) {
    std::string out;
    out.reserve(base64.size() / 4 * 3 + 3);
    unsigned accumulator = 0;
    int bits = 0;
    for (const char ch : base64) {
        const int v = base64Value(static_cast<unsigned char>(ch));
        // Characters outside the alphabet, such as line breaks and the '=' padding, are skipped,
        // so input without padding decodes too.
        if (v < 0)
            continue;
        // Old bits may shift out at the top, as only the lowest `bits` bits still count. For
        // "TQ==" 12 bits arrive, 8 of them give "M" and the last 4 are dropped.
        accumulator = (accumulator << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
        }
    }
    return VByteArray(std::move(out));
}

VByteArray VByteArray::toPercentEncoding(std::string_view exclude, std::string_view include) const {
    std::string out;
    out.reserve(m_data.size() + m_data.size() / 2);
    for (const char ch : m_data) {
        const auto c = static_cast<unsigned char>(ch);
        // `include` wins over both other rules: a byte listed there is encoded even if it is
        // unreserved or also in `exclude`.
        const bool keep = (isUnreserved(c) || exclude.find(ch) != std::string_view::npos) &&
                          include.find(ch) == std::string_view::npos;
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kUpperHex[c >> 4]);
            out.push_back(kUpperHex[c & 15]);
        }
    }
    return VByteArray(std::move(out));
}

VByteArray VByteArray::fromPercentEncoding(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // A '%' without two hex digits after it, as in "%zz" or a final "%4", is copied as it
        // stands, and the characters after it are read normally.
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            const int hi = Vessa::asciiHexValue(static_cast<unsigned char>(encoded[i + 1]));
            const int lo = Vessa::asciiHexValue(static_cast<unsigned char>(encoded[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(encoded[i]);
    }
    return VByteArray(std::move(out));
}

VByteArray VByteArray::toHex() const {
    std::string out;
    out.reserve(m_data.size() * 2);
    constexpr char lowerHex[] = "0123456789abcdef";
    for (const char ch : m_data) {
        // Without the cast, a byte above 127 could be negative where char is signed, and the shift
        // would give an index outside the table. Byte 0xE9 gives "e9".
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(lowerHex[c >> 4]);
        out.push_back(lowerHex[c & 15]);
    }
    return VByteArray(std::move(out));
}
