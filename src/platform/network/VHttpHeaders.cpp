#include <VessaNetwork/VHttpHeaders.h>

#include <algorithm>
#include <array>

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

// RFC 9110 section 5.6.2: tchar.
bool isTokenChar(char16_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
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

// Lower-case copy of a name already known to be a token (so ASCII).
std::string lowerName(VAnyStringView name) {
    std::string out;
    out.reserve(static_cast<std::size_t>(name.size()));
    if (name.isUtf16()) {
        for (char16_t c : name.utf16View())
            out.push_back(static_cast<char>(asciiLower(c)));
    } else {
        for (char c : name.utf8View())
            out.push_back(static_cast<char>(asciiLower(static_cast<unsigned char>(c))));
    }
    return out;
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

bool validValueBytes(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string valueBytes(VAnyStringView value) {
    if (value.isUtf16())
        return std::move(value.toUtf8()).toStdString();
    return std::string(value.utf8View());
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
    if (value.isUtf16())
        return value.utf16View().find_first_of(std::u16string_view(u"\r\n\0", 3)) ==
               std::u16string_view::npos;
    return validValueBytes(value.utf8View());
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
    if (!validName(name))
        return false;
    std::string bytes = valueBytes(value);
    if (!validValueBytes(bytes))
        return false;
    m_entries.emplace_back(lowerName(name), std::move(bytes));
    return true;
}

bool VHttpHeaders::replaceOrAppend(VAnyStringView name, VAnyStringView value) {
    if (!validName(name))
        return false;
    std::string bytes = valueBytes(value);
    if (!validValueBytes(bytes))
        return false;
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const auto& e) { return sameName(e.first, name); });
    if (it == m_entries.end()) {
        m_entries.emplace_back(lowerName(name), std::move(bytes));
        return true;
    }
    it->second = std::move(bytes);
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
