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

// Writes the lower-case form of a name already known to be a token (so ASCII) into `out`, in place.
void assignLowerName(std::string& out, VAnyStringView name) {
    if (name.isUtf16()) {
        const std::u16string_view units = name.utf16View();
        out.resize(units.size());
        for (std::size_t i = 0; i < units.size(); ++i)
            out[i] = static_cast<char>(units[i]);
    } else {
        out.assign(name.utf8View());
    }
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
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

// Builds the entry in place. When the vector must grow, the name and the value are copied first:
// they may be views of entries that growing moves.
void emplaceEntry(VList<std::pair<std::string, std::string>>& entries, VAnyStringView name,
                  VAnyStringView value) {
    // Requests and replies mostly carry a handful of fields: one allocation instead of four.
    if (entries.capacity() == 0)
        entries.reserve(8);
    if (entries.size() == entries.capacity()) {
        std::pair<std::string, std::string> entry;
        assignLowerName(entry.first, name);
        assignValue(entry.second, value);
        entries.push_back(std::move(entry));
        return;
    }
    auto& entry = entries.emplace_back();
    assignLowerName(entry.first, name);
    assignValue(entry.second, value);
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
    if (!validName(name) || !validValue(value))
        return false;
    emplaceEntry(m_entries, name, value);
    return true;
}

bool VHttpHeaders::replaceOrAppend(VAnyStringView name, VAnyStringView value) {
    if (!validName(name) || !validValue(value))
        return false;
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const auto& e) { return sameName(e.first, name); });
    if (it == m_entries.end()) {
        emplaceEntry(m_entries, name, value);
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
