#include <VessaNetwork/VHttpHeaders.h>

#include "platform/core/VUtf_p.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::array<std::string_view, 30> kWellKnownNames = {
    "accept",
    "accept-charset",
    "accept-encoding",
    "accept-language",
    "authorization",
    "cache-control",
    "connection",
    "content-disposition",
    "content-encoding",
    "content-length",
    "content-type",
    "cookie",
    "date",
    "etag",
    "expect",
    "host",
    "if-match",
    "if-modified-since",
    "if-none-match",
    "last-modified",
    "location",
    "origin",
    "proxy-authorization",
    "range",
    "referer",
    "server",
    "set-cookie",
    "transfer-encoding",
    "user-agent",
    "www-authenticate",
};
static_assert(kWellKnownNames.size() ==
              static_cast<std::size_t>(VHttpHeaders::WellKnownHeader::WWWAuthenticate) + 1);

// RFC 9110 section 5.6.2: tchar, as a table (names are checked on every header stored).
constexpr std::array<bool, 256> kTokenChars = [] {
    std::array<bool, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (char c : std::string_view("!#$%&'*+-.^_`|~"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isTokenChar(char16_t c) {
    return c < 0x100 && kTokenChars[c];
}

char16_t asciiLower(char16_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + ('a' - 'A')) : c;
}

template <typename View> bool validName(View name) {
    if (name.empty())
        return false;
    for (auto c : name)
        if (!isTokenChar(static_cast<char16_t>(static_cast<std::make_unsigned_t<decltype(c)>>(c))))
            return false;
    return true;
}

bool validName(VAnyStringView name) {
    return name.isUtf16() ? validName(name.utf16View()) : validName(name.utf8View());
}

// Each tchar mapped to its lower-case form and every other byte to 0, so that a name is checked
// and stored lower-case in one pass.
constexpr std::array<char, 256> kLowerTokenChars = [] {
    std::array<char, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        if (kTokenChars[c])
            table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return table;
}();

// The lower-case form of a name; empty when the name is not a non-empty token.
template <typename View> std::string lowerToken(View name) {
    std::string out(name.size(), '\0');
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto unit = static_cast<std::make_unsigned_t<typename View::value_type>>(name[i]);
        const char lower = unit < kLowerTokenChars.size() ? kLowerTokenChars[unit] : 0;
        if (lower == 0)
            return std::string();
        out[i] = lower;
    }
    return out;
}

std::string lowerToken(VAnyStringView name) {
    return name.isUtf16() ? lowerToken(name.utf16View()) : lowerToken(name.utf8View());
}

// Stored names are lower-case; the other side may be in any case.
template <typename View> bool sameName(const std::string& stored, View name) {
    if (stored.size() != name.size())
        return false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto c =
            static_cast<char16_t>(static_cast<std::make_unsigned_t<typename View::value_type>>(name[i]));
        if (c > 0x7f || asciiLower(c) != static_cast<unsigned char>(stored[i]))
            return false;
    }
    return true;
}

bool sameName(const std::string& stored, VAnyStringView name) {
    return name.isUtf16() ? sameName(stored, name.utf16View()) : sameName(stored, name.utf8View());
}

template <typename View> bool validValueUnits(View value) {
    for (auto c : value) {
        // One comparison for the usual printable unit.
        const auto u = static_cast<std::make_unsigned_t<decltype(c)>>(c);
        if (u <= '\r' && (u == '\r' || u == '\n' || u == 0))
            return false;
    }
    return true;
}

// Bytes eight at a time: a lane is flagged when it equals CR, LF or NUL (the classic zero-byte test
// applied to the word xor-ed with each of them).
bool validValueBytes(std::string_view value) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    auto hasZero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    std::size_t i = 0;
    for (; i + 8 <= value.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, value.data() + i, 8);
        if (hasZero(w) | hasZero(w ^ (kOnes * '\r')) | hasZero(w ^ (kOnes * '\n')))
            return false;
    }
    return validValueUnits(value.substr(i));
}

// UTF-16 text holds CR, LF or NUL exactly where its UTF-8 form does, so the check needs no conversion.
bool validValue(VAnyStringView value) {
    return value.isUtf16() ? validValueUnits(value.utf16View()) : validValueBytes(value.utf8View());
}

void assignValue(std::string& out, VAnyStringView value) {
    if (value.isUtf16()) {
        out.clear();
        Vessa::detail::appendUtf16AsUtf8(out, value.utf16View());
    } else {
        out.assign(value.utf8View());
    }
}

// Appends an entry of a checked, lower-case name. The value is copied before the vector may grow:
// it may be a view of an entry that growing moves.
void appendEntry(VList<std::pair<std::string, std::string>>& entries, std::string&& name,
                 VAnyStringView value) {
    // Requests and replies mostly carry a handful of fields: one allocation instead of four.
    if (entries.capacity() == 0)
        entries.reserve(8);
    std::string bytes;
    assignValue(bytes, value);
    entries.emplace_back(std::move(name), std::move(bytes));
}

} // namespace

std::string_view VHttpHeaders::wellKnownHeaderName(WellKnownHeader header) {
    const auto i = static_cast<std::size_t>(header);
    return i < kWellKnownNames.size() ? kWellKnownNames[i] : std::string_view();
}

bool VHttpHeaders::isValidName(VAnyStringView name) {
    return validName(name);
}

bool VHttpHeaders::isValidValue(VAnyStringView value) {
    return validValue(value);
}

bool VHttpHeaders::contains(VAnyStringView name) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto& e) { return sameName(e.first, name); });
}

VList<VByteArray> VHttpHeaders::values(VAnyStringView name) const {
    VList<VByteArray> out;
    for (const auto& e : m_entries)
        if (sameName(e.first, name))
            out.emplace_back(e.second);
    return out;
}

VByteArray VHttpHeaders::value(VAnyStringView name, const VByteArray& defaultValue) const {
    for (const auto& e : m_entries)
        if (sameName(e.first, name))
            return VByteArray(e.second);
    return defaultValue;
}

VByteArray VHttpHeaders::combinedValue(VAnyStringView name) const {
    std::string out;
    bool first = true;
    std::string_view separator = ", ";
    for (const auto& e : m_entries) {
        if (!sameName(e.first, name))
            continue;
        if (first) {
            if (e.first == kWellKnownNames[static_cast<std::size_t>(WellKnownHeader::Cookie)])
                separator = "; ";
            out = e.second;
            first = false;
        } else {
            out.append(separator).append(e.second);
        }
    }
    return VByteArray(std::move(out));
}

bool VHttpHeaders::append(VAnyStringView name, VAnyStringView value) {
    if (!validValue(value))
        return false;
    std::string lowerName = lowerToken(name);
    if (lowerName.empty())
        return false;
    appendEntry(m_entries, std::move(lowerName), value);
    return true;
}

void VHttpHeaders::appendEntryOf(const VHttpHeaders& other, std::ptrdiff_t i) {
    if (m_entries.capacity() == 0)
        m_entries.reserve(8);
    // Copied before the vector may grow: the entry may be one of this collection's own.
    std::pair<std::string, std::string> entry = other.m_entries[static_cast<std::size_t>(i)];
    m_entries.push_back(std::move(entry));
}

bool VHttpHeaders::replaceOrAppend(VAnyStringView name, VAnyStringView value) {
    if (!validValue(value))
        return false;
    std::string lowerName = lowerToken(name);
    if (lowerName.empty())
        return false;
    auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == lowerName; });
    if (it == m_entries.end()) {
        appendEntry(m_entries, std::move(lowerName), value);
        return true;
    }
    assignValue(it->second, value);
    const std::string& kept = it->first;
    m_entries.erase(
        std::remove_if(std::next(it), m_entries.end(), [&](const auto& e) { return e.first == kept; }),
        m_entries.end());
    return true;
}

void VHttpHeaders::removeAll(VAnyStringView name) {
    std::erase_if(m_entries, [&](const auto& e) { return sameName(e.first, name); });
}

VList<std::pair<VByteArray, VByteArray>> VHttpHeaders::toListOfPairs() const {
    VList<std::pair<VByteArray, VByteArray>> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries)
        out.emplace_back(VByteArray(e.first), VByteArray(e.second));
    return out;
}
