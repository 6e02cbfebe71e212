/*
 * Reads values out of parsed nodes: typed scalars, members and items, lookup by key, and a node's
 * place in its file. Scalars are converted from their text at each call, with nullopt when type or
 * range does not fit. Members and items share m_data and m_size, and the node's kind decides which
 * array that is. Pointers and locations are worked out on demand from m_parent, m_index and
 * m_offset.
 */
#include "read/Node.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <vector>

namespace VessaOpenApiGen {

namespace {

// Integers in YAML may be written 0x1F or 0o17, and with a leading "+"; JSON's are decimal.
std::optional<std::int64_t> parseInteger(std::string_view t) {
    // The sign is taken off first and the digits read unsigned, so a second sign is refused. 0x1F
    // gives 31 and 0o17 gives 15; a bare 0x stays in base 10 and fails at the x.
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o')) {
        base = t[1] == 'x' ? 16 : 8;
        t.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    if (ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The lowest int64 has a magnitude one above the highest, so it is returned directly:
        // negating it after the cast would overflow.
        if (magnitude > max + 1)
            return std::nullopt;
        return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max)
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

} // namespace

std::optional<bool> Node::toBool() const {
    if (!isBool())
        return std::nullopt;
    const char first = text().empty() ? 'f' : text()[0];
    return first == 't' || first == 'T';
}

std::optional<std::int64_t> Node::toInt64() const {
    if (!isScalar() || m_scalarType != ScalarType::Integer)
        return std::nullopt;
    return parseInteger(text());
}

std::optional<double> Node::toDouble() const {
    if (!isNumber())
        return std::nullopt;
    std::string_view t = text();
    // An integer beyond int64 is not refused: 9223372036854775808 falls through and is read as
    // floating point.
    if (m_scalarType == ScalarType::Integer) {
        if (auto integer = parseInteger(t))
            return static_cast<double>(*integer);
    }
    const bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '+' || t[0] == '-'))
        t.remove_prefix(1);
    if (t == ".inf" || t == ".Inf" || t == ".INF")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (t == ".nan" || t == ".NaN" || t == ".NAN")
        return std::numeric_limits<double>::quiet_NaN();
    double value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // 1e400 is matched to its end, so it passes this test and becomes infinity below; 12abc is
    // refused.
    if (end != t.data() + t.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) // from_chars leaves the value alone; strtod saturates
        value = std::strtod(std::string(t).c_str(), nullptr);
    else if (ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}

std::span<const Member> Node::members() const {
    if (!isMapping())
        return {};
    return {static_cast<const Member*>(m_data), m_size};
}

std::span<const Node* const> Node::items() const {
    if (!isSequence())
        return {};
    return {static_cast<const Node* const*>(m_data), m_size};
}

const Node* Node::find(std::string_view key) const {
    const std::span<const Member> all = members();
    if (all.size() < kIndexedMappingSize) {
        for (const Member& member : all) {
            if (member.key == key)
                return member.value;
        }
        return nullptr;
    }
    // From kIndexedMappingSize members on, one 32-bit position per member must lie directly behind
    // the member array, ordered by key. The search runs over these positions, so the members
    // themselves need not be sorted.
    const auto* index = reinterpret_cast<const std::uint32_t*>(all.data() + all.size());
    const auto* last = index + all.size();
    const auto* at = std::lower_bound(index, last, key,
                                      [&](std::uint32_t i, std::string_view k) { return all[i].key < k; });
    if (at != last && all[*at].key == key)
        return all[*at].value;
    return nullptr;
}

std::string escapePointerToken(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    // One pass over the input, so the ~ of a written ~1 is not escaped again: a/b~c becomes
    // a~1b~0c.
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string Node::pointer() const {
    // Gathers the nodes from this one up to, but without, the root, then writes them in reverse;
    // the root's own pointer is thus empty. An item adds its index, as in /tags/0.
    std::vector<const Node*> chain;
    for (const Node* n = this; n->m_parent; n = n->m_parent)
        chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Node* n = *it;
        out += '/';
        if (n->m_parent->isMapping())
            out += escapePointerToken(n->m_parent->members()[n->m_index].key);
        else
            out += std::to_string(n->m_index);
    }
    return out;
}

Location Node::location() const {
    const LineColumn at = m_file->lineColumn(m_offset);
    return {m_file->displayName(), at.line, at.column, pointer(), true};
}

// Line and column are the key's, while the pointer stays that of the value. mapping must be the
// one that holds member, as keyOffset is resolved in its file.
Location keyLocation(const Node& mapping, const Member& member) {
    const LineColumn at = mapping.file().lineColumn(member.keyOffset);
    Location location = member.value->location();
    location.line = at.line;
    location.column = at.column;
    return location;
}

} // namespace VessaOpenApiGen
