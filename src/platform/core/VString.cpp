/*
 * Stores text as UTF-16 units and converts it to and from UTF-8, Latin-1, UCS-4 and numbers.
 * Positions and lengths count units, so a character above 0xFFFF takes two. Ill-formed input does
 * not stop a conversion: the Unicode decoders put U+FFFD in its place. Searching, splitting and
 * replacing build on indexOf and mid, and ignoring case means comparing lowerOf of each unit.
 * Number parsing first narrows the text to ASCII and then uses the shared parsing helpers.
 */
#include <VessaCore/VString.h>

#include "platform/core/VNumberParsing_p.h"
#include "platform/core/VUtf_p.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// A negative size means that the data ends at a zero byte. The data must not be null; callers
// check that first.
std::ptrdiff_t lengthOf(const char* data, std::ptrdiff_t size) {
    return size < 0 ? static_cast<std::ptrdiff_t>(std::strlen(data)) : size;
}

// Simple one-to-one case mappings for the scripts most API texts use.
char16_t lowerOf(char16_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
    // Latin-1, Greek and Cyrillic capitals lie 32 below their small letters, so 0x410 becomes
    // 0x430. The multiplication sign 0xD7 and the unassigned 0x3A2 sit inside these ranges but
    // have no small form.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    // The small form of 0x178 lies outside its own block, so it is handled before the pair rule
    // below.
    if (c == 0x178)
        return 0xFF;
    // The excluded units have no partner next to them; the pair rule would turn them into
    // unrelated letters.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs: even upper/odd lower, except 0x139-0x148 and 0x179-0x17E, which are
        // odd/even.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // An even capital such as 0x100 becomes 0x101, while in the odd ranges 0x139 becomes
        // 0x13A.
        if (oddUpper ? (c % 2 == 1) : (c % 2 == 0))
            return static_cast<char16_t>(c + 1);
        return c;
    }
    return c;
}

// Mirrors lowerOf. Letters without a single-unit capital, such as 0xDF, come back unchanged, so
// the length never changes.
char16_t upperOf(char16_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 32);
    // Final sigma shares its capital with the ordinary small sigma. The way back differs:
    // lowerOf(0x3A3) gives 0x3C3, so a final sigma does not survive upper then lower.
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddUpper ? (c % 2 == 0) : (c % 2 == 1))
            return static_cast<char16_t>(c - 1);
    }
    return c;
}

bool equalUnits(char16_t a, char16_t b, Vessa::CaseSensitivity cs) {
    return cs == Vessa::CaseSensitive ? a == b : lowerOf(a) == lowerOf(b);
}

} // namespace

bool Vessa::isSpace(char16_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Appends to out and keeps what is there. Overlong forms, encoded surrogates and values above
// 0x10FFFF count as ill-formed, and embedded zero bytes are kept as characters.
void Vessa::detail::appendUtf8AsUtf16(std::u16string& out, const char* data, std::size_t size) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const std::size_t n = size;
    std::size_t i = 0;
    // UTF-16 never needs more units than UTF-8 has bytes, as four bytes give at most two units, so
    // one reservation is enough.
    out.reserve(out.size() + n);
    while (i < n) {
        const unsigned char b0 = s[i];
        if (b0 < 0x80) {
            // ASCII runs are by far the most common: copy them without branching per sequence kind.
            std::size_t j = i + 1;
            while (j < n && s[j] < 0x80)
                ++j;
            const std::size_t old = out.size();
            out.resize(old + (j - i));
            char16_t* dst = out.data() + old;
            for (std::size_t k = i; k < j; ++k)
                *dst++ = s[k];
            i = j;
            continue;
        }
        int needed = 0;
        char32_t cp = 0;
        // The range allowed for the next continuation byte. Only the first one is ever narrowed;
        // the loop below resets the range after it.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            needed = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            needed = 2;
            cp = b0 & 0x0F;
            // After 0xE0 a byte below 0xA0 would be an overlong form, and after 0xED a byte above
            // 0x9F would encode a surrogate.
            if (b0 == 0xE0)
                lo = 0xA0;
            else if (b0 == 0xED)
                hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            needed = 3;
            cp = b0 & 0x07;
            // After 0xF0 a byte below 0x90 would be overlong, and after 0xF4 a byte above 0x8F
            // would exceed 0x10FFFF.
            if (b0 == 0xF0)
                lo = 0x90;
            else if (b0 == 0xF4)
                hi = 0x8F;
        } else {
            // A stray continuation byte or one that can never start a sequence (0xC0, 0xC1, 0xF5
            // and up) costs one replacement each.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool good = true;
        for (int k = 0; k < needed; ++k, ++j) {
            if (j >= n || s[j] < lo || s[j] > hi) {
                good = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        // For E2 82 41 the loop stops with j at 41, giving one U+FFFD followed by "A".
        if (!good) {
            // One replacement for the maximal ill-formed subsequence; the offending byte starts anew.
            out.push_back(kReplacement);
            i = j;
            continue;
        }
        if (cp >= 0x10000) {
            // 0x1F600 leaves 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten 0x200
            // give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i = j;
    }
}

void Vessa::detail::appendUtf16AsUtf8(std::string& out, std::u16string_view text) {
    out.reserve(out.size() + text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Joins a high surrogate with the low one after it: 0xD83D and 0xDE00 give 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. The extra step of i keeps the low half from being read again
        // as a lone surrogate.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement; // lone surrogate
        }
        appendUtf8(out, c);
    }
}

VString::VString(const char* utf8) {
    if (utf8)
        Vessa::detail::appendUtf8AsUtf16(m_data, utf8, std::strlen(utf8));
}

VString VString::fromUtf8(const char* data, std::ptrdiff_t size) {
    VString s;
    if (data)
        Vessa::detail::appendUtf8AsUtf16(s.m_data, data, static_cast<std::size_t>(lengthOf(data, size)));
    return s;
}

VString VString::fromLatin1(const char* data, std::ptrdiff_t size) {
    VString s;
    if (!data)
        return s;
    const auto n = static_cast<std::size_t>(lengthOf(data, size));
    s.m_data.resize(n);
    // Latin-1 bytes equal their code points. Without the unsigned cast, 0xE9 would be
    // sign-extended to 0xFFE9 where char is signed.
    for (std::size_t i = 0; i < n; ++i)
        s.m_data[i] = static_cast<unsigned char>(data[i]);
    return s;
}

// Units are taken as they are, so lone surrogates stay in the string until toUtf8 or toUcs4
// replaces them.
VString VString::fromUtf16(const char16_t* data, std::ptrdiff_t size) {
    if (!data)
        return {};
    return size < 0 ? VString(std::u16string(data))
                    : VString(std::u16string(data, static_cast<std::size_t>(size)));
}

// With a negative size the text ends at the first zero value; with a given size, zeros inside it
// are kept. Surrogates and values above 0x10FFFF become U+FFFD.
VString VString::fromUcs4(const char32_t* data, std::ptrdiff_t size) {
    VString s;
    if (!data)
        return s;
    std::size_t n = 0;
    if (size < 0) {
        while (data[n])
            ++n;
    } else {
        n = static_cast<std::size_t>(size);
    }
    s.m_data.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = data[i];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = kReplacement;
        if (c >= 0x10000) {
            c -= 0x10000;
            s.m_data.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            s.m_data.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            s.m_data.push_back(static_cast<char16_t>(c));
        }
    }
    return s;
}

VByteArray VString::toUtf8() const {
    std::string out;
    Vessa::detail::appendUtf16AsUtf8(out, m_data);
    return VByteArray(std::move(out));
}

VByteArray VString::toLatin1() const {
    std::string out(m_data.size(), '\0');
    for (std::size_t i = 0; i < m_data.size(); ++i)
        out[i] = m_data[i] < 0x100 ? static_cast<char>(m_data[i]) : '?';
    return VByteArray(std::move(out));
}

std::u32string VString::toUcs4() const {
    std::u32string out;
    out.reserve(m_data.size());
    for (std::size_t i = 0; i < m_data.size(); ++i) {
        char32_t c = m_data[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < m_data.size() && m_data[i + 1] >= 0xDC00 &&
            m_data[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (m_data[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        out.push_back(c);
    }
    return out;
}

// Removing more units than there are empties the string; zero or a negative count changes nothing.
void VString::chop(std::ptrdiff_t n) {
    if (n > 0)
        m_data.erase(m_data.size() - static_cast<std::size_t>(std::min(n, size())));
}

void VString::truncate(std::ptrdiff_t n) {
    if (n >= 0 && n < size())
        m_data.resize(static_cast<std::size_t>(n));
}

// A negative count must become 0 here, because mid reads it as "up to the end".
VString VString::left(std::ptrdiff_t n) const {
    return mid(0, n < 0 ? 0 : n);
}

VString VString::right(std::ptrdiff_t n) const {
    if (n <= 0)
        return {};
    if (n >= size())
        return *this;
    return VString(view().substr(m_data.size() - static_cast<std::size_t>(n)));
}

// A negative pos moves to 0 without shortening n, so mid(-2, 3) gives the first three units. The
// check against size() also keeps substr from throwing for a position past the end.
VString VString::mid(std::ptrdiff_t pos, std::ptrdiff_t n) const {
    if (pos < 0)
        pos = 0;
    if (pos >= size())
        return {};
    const std::size_t count = n < 0 ? std::u16string::npos : static_cast<std::size_t>(n);
    return VString(view().substr(static_cast<std::size_t>(pos), count));
}

std::ptrdiff_t VString::indexOf(const VString& s, std::ptrdiff_t from, Vessa::CaseSensitivity cs) const {
    if (from < 0)
        from = 0;
    if (cs == Vessa::CaseSensitive) {
        const auto at = m_data.find(s.m_data, static_cast<std::size_t>(from));
        return at == std::u16string::npos ? -1 : static_cast<std::ptrdiff_t>(at);
    }
    // The start is clamped because an iterator beyond end() would be undefined.
    const auto it =
        std::search(m_data.begin() + std::min<std::ptrdiff_t>(from, size()), m_data.end(), s.m_data.begin(),
                    s.m_data.end(), [](char16_t a, char16_t b) { return lowerOf(a) == lowerOf(b); });
    // std::search returns end() for no match, but also for an empty text searched from the end,
    // which does count as found.
    if (it == m_data.end() && !s.isEmpty())
        return -1;
    return it - m_data.begin();
}

std::ptrdiff_t VString::indexOf(char16_t c, std::ptrdiff_t from) const {
    const auto at = m_data.find(c, static_cast<std::size_t>(std::max<std::ptrdiff_t>(from, 0)));
    return at == std::u16string::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

std::ptrdiff_t VString::lastIndexOf(char16_t c) const {
    const auto at = m_data.rfind(c);
    return at == std::u16string::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

bool VString::startsWith(const VString& s, Vessa::CaseSensitivity cs) const {
    if (s.size() > size())
        return false;
    // This form of std::equal does not check the second range, so the length test above keeps it
    // inside the string. An empty s always matches.
    return std::equal(s.m_data.begin(), s.m_data.end(), m_data.begin(),
                      [cs](char16_t a, char16_t b) { return equalUnits(a, b, cs); });
}

bool VString::endsWith(const VString& s, Vessa::CaseSensitivity cs) const {
    if (s.size() > size())
        return false;
    return std::equal(s.m_data.begin(), s.m_data.end(), m_data.end() - s.size(),
                      [cs](char16_t a, char16_t b) { return equalUnits(a, b, cs); });
}

// An empty s is found at 0 and therefore counts as contained.
bool VString::contains(const VString& s, Vessa::CaseSensitivity cs) const {
    return indexOf(s, 0, cs) >= 0;
}

VString VString::toLower() const {
    VString out(*this);
    for (auto& c : out.m_data)
        c = lowerOf(c);
    return out;
}

VString VString::toUpper() const {
    VString out(*this);
    for (auto& c : out.m_data)
        c = upperOf(c);
    return out;
}

VString VString::trimmed() const {
    std::size_t begin = 0;
    std::size_t end = m_data.size();
    while (begin < end && Vessa::isSpace(m_data[begin]))
        ++begin;
    // Testing against begin stops the scan in a string of nothing but white space, which gives an
    // empty result.
    while (end > begin && Vessa::isSpace(m_data[end - 1]))
        --end;
    return VString(view().substr(begin, end - begin));
}

// "a,,b" split at "," gives "a", "" and "b", or just "a" and "b" when empty parts are skipped. A
// separator at the end leaves a last empty part, and an empty separator gives the whole string as
// one part.
VStringList VString::split(const VString& separator, Vessa::SplitBehavior behavior,
                           Vessa::CaseSensitivity cs) const {
    VStringList parts;
    std::ptrdiff_t start = 0;
    if (separator.isEmpty()) {
        parts.push_back(*this);
        return parts;
    }
    while (true) {
        const std::ptrdiff_t at = indexOf(separator, start, cs);
        // Without a further separator the count is -1, which makes mid take the rest.
        const VString part = mid(start, at < 0 ? -1 : at - start);
        if (behavior == Vessa::KeepEmptyParts || !part.isEmpty())
            parts.push_back(part);
        if (at < 0)
            return parts;
        start = at + separator.size();
    }
}

VStringList VString::split(char16_t separator, Vessa::SplitBehavior behavior) const {
    return split(VString(separator), behavior);
}

VString& VString::replace(const VString& before, const VString& after, Vessa::CaseSensitivity cs) {
    if (before.isEmpty())
        return *this;
    // The result is built apart and m_data stays untouched until the end, so before and after may
    // refer to this same string. Inserted text is not searched again, so replacing "a" with "aa"
    // ends.
    std::u16string out;
    out.reserve(m_data.size());
    std::ptrdiff_t start = 0;
    while (true) {
        const std::ptrdiff_t at = indexOf(before, start, cs);
        if (at < 0)
            break;
        out.append(m_data, static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
        out.append(after.m_data);
        start = at + before.size();
    }
    out.append(m_data, static_cast<std::size_t>(start), std::u16string::npos);
    m_data = std::move(out);
    return *this;
}

VString& VString::replace(char16_t before, char16_t after) {
    std::replace(m_data.begin(), m_data.end(), before, after);
    return *this;
}

// Orders by unit value, not by language rules, and a string sorts before a longer one that starts
// with it. Surrogates lie below 0xE000, so characters above 0xFFFF sort before those from 0xE000
// to 0xFFFF.
int VString::compare(const VString& other, Vessa::CaseSensitivity cs) const {
    const std::size_t n = std::min(m_data.size(), other.m_data.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t a = cs == Vessa::CaseSensitive ? m_data[i] : lowerOf(m_data[i]);
        const char16_t b = cs == Vessa::CaseSensitive ? other.m_data[i] : lowerOf(other.m_data[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_data.size() == other.m_data.size())
        return 0;
    return m_data.size() < other.m_data.size() ? -1 : 1;
}

// Markers run from %1 to %99, and 100 stands for none found, in which case the text comes back
// unchanged. On "%2 of %1" the first call fills %1 and the next fills %2, whatever their order in
// the text.
VString VString::arg(const VString& a) const {
    // Find the lowest place marker number present, then replace every occurrence of it.
    int lowest = 100;
    for (std::size_t i = 0; i + 1 < m_data.size(); ++i) {
        if (m_data[i] != '%' || m_data[i + 1] < '0' || m_data[i + 1] > '9')
            continue;
        int number = m_data[i + 1] - '0';
        // A second digit always belongs to the marker, so "%12" is number 12 and not %1 followed
        // by "2".
        if (i + 2 < m_data.size() && m_data[i + 2] >= '0' && m_data[i + 2] <= '9')
            number = number * 10 + (m_data[i + 2] - '0');
        // "%0" and "%00" are not markers and stay in the text.
        if (number > 0 && number < lowest)
            lowest = number;
    }
    if (lowest == 100)
        return *this;
    std::u16string out;
    out.reserve(m_data.size() + static_cast<std::size_t>(a.size()));
    for (std::size_t i = 0; i < m_data.size(); ++i) {
        if (m_data[i] == '%' && i + 1 < m_data.size() && m_data[i + 1] >= '0' && m_data[i + 1] <= '9') {
            int number = m_data[i + 1] - '0';
            std::size_t width = 2;
            if (i + 2 < m_data.size() && m_data[i + 2] >= '0' && m_data[i + 2] <= '9') {
                number = number * 10 + (m_data[i + 2] - '0');
                width = 3;
            }
            // Numbers are compared rather than spellings, so "%1" and "%01" are filled by the same
            // call. The loop itself adds the last step past the marker.
            if (number == lowest) {
                out.append(a.m_data);
                i += width - 1;
                continue;
            }
        }
        out.push_back(m_data[i]);
    }
    return VString(std::move(out));
}

VString VString::arg(std::int64_t n) const {
    return arg(number(n));
}

namespace {
// Numbers are ASCII: anything else in the text makes the conversion fail.
std::string asciiOf(std::u16string_view text, bool& ascii) {
    std::string out(text.size(), '\0');
    ascii = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Checked before narrowing: cut to a byte, 0x131 would become 0x31 and pass for the digit
        // "1".
        if (text[i] >= 0x80) {
            ascii = false;
            return {};
        }
        out[i] = static_cast<char>(text[i]);
    }
    return out;
}

template <typename Result, typename Parse>
Result parseAscii(std::u16string_view text, bool* ok, Parse parse) {
    // Text with any other character fails here with ok false and result 0; otherwise parse sets ok
    // itself.
    bool ascii = false;
    const std::string bytes = asciiOf(text, ascii);
    if (!ascii) {
        if (ok)
            *ok = false;
        return 0;
    }
    return parse(bytes);
}
} // namespace

// The whole text must be a number in the given base. A "0x" prefix is not understood, so "0x1F"
// fails even in base 16, and 2147483648 is out of range for a 32-bit int and gives 0 with ok
// false.
int VString::toInt(bool* ok, int base) const {
    return parseAscii<int>(
        m_data, ok, [&](const std::string& s) { return Vessa::detail::parseInteger<int>(s, ok, base); });
}

std::int64_t VString::toLongLong(bool* ok, int base) const {
    return parseAscii<std::int64_t>(m_data, ok, [&](const std::string& s) {
        return Vessa::detail::parseInteger<std::int64_t>(s, ok, base);
    });
}

float VString::toFloat(bool* ok) const {
    return parseAscii<float>(
        m_data, ok, [&](const std::string& s) { return Vessa::detail::parseFloating<float>(s, ok); });
}

// The decimal sign is a point whatever the locale, so "1,5" fails.
double VString::toDouble(bool* ok) const {
    return parseAscii<double>(
        m_data, ok, [&](const std::string& s) { return Vessa::detail::parseFloating<double>(s, ok); });
}

namespace {
// ASCII bytes mean the same in Latin-1, so the digits are widened directly without UTF-8 decoding.
VString asciiString(const std::string& s) {
    return VString::fromLatin1(s.data(), static_cast<std::ptrdiff_t>(s.size()));
}
} // namespace

VString VString::number(int n) {
    return asciiString(Vessa::detail::formatNumber(n));
}

VString VString::number(std::int64_t n) {
    return asciiString(Vessa::detail::formatNumber(n));
}

VString VString::number(std::uint64_t n) {
    return asciiString(Vessa::detail::formatNumber(n));
}

VString VString::number(double d) {
    return asciiString(Vessa::detail::formatNumber(d));
}

// The separator goes before each item but the first; an empty list gives an empty string.
VString VStringList::join(const VString& separator) const {
    VString out;
    for (std::size_t i = 0; i < size(); ++i) {
        if (i)
            out.append(separator);
        out.append((*this)[i]);
    }
    return out;
}

// An item must match as a whole: a list holding only "ab" does not contain "a".
bool VStringList::contains(const VString& s, Vessa::CaseSensitivity cs) const {
    return std::any_of(begin(), end(), [&](const VString& item) { return item.compare(s, cs) == 0; });
}
