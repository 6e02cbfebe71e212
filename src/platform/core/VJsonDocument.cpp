#include <VessaCore/VJsonDocument.h>

#include <VessaCore/VLog.h>

#include "platform/core/VJson_p.h"
#include "platform/core/VUtf_p.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

using Vessa::detail::VJsonArrayData;
using Vessa::detail::VJsonObjectData;

// ---- Parsing with simdjson ---------------------------------------------------------------

namespace {

namespace dom = simdjson::dom;
namespace tape = simdjson::internal;
using Member = VJsonObject::Member;

// A parser per thread keeps its buffers between documents; one that grew for a huge document
// is dropped afterwards so that the memory goes back.
constexpr std::size_t kInitialCapacity = 64 * 1024;
constexpr std::size_t kRetainedCapacity = 16 * 1024 * 1024;

thread_local dom::parser t_parser;
thread_local bool t_parserReady = false;

// Null when the parser could not get its buffers.
dom::parser* threadParser() {
    if (!t_parserReady)
        t_parserReady = t_parser.allocate(kInitialCapacity, VJsonDocument::MaximumDepth) == simdjson::SUCCESS;
    return t_parserReady ? &t_parser : nullptr;
}

void dropThreadParserIfLarge() {
    if (t_parser.capacity() > kRetainedCapacity) {
        t_parser = dom::parser();
        t_parserReady = false;
    }
}

bool keyLess(std::string_view a, std::string_view b) {
    return Vessa::detail::compareKeys(a, b) < 0;
}

// Member::keyView() without the call into the exported class.
std::string_view keyOf(const Member& m) {
    return VJsonBuilder::stringView(VJsonBuilder::memberKey(m));
}

// The key order of a recent object, so that the many objects of one shape (the records of an
// array, the replies of one operation) are sorted once. The shape keeps copies of its keys: short
// ones as the bytes of their values, which are their whole content, long ones as text in
// longKeys.
struct Shape {
    std::size_t size = 0; // 0: unused
    std::vector<std::array<unsigned char, sizeof(VJsonValue)>> keys;
    std::string longKeys;
    std::vector<std::uint32_t> order; // member indexes in key order, duplicates dropped

    bool matches(const Member* members, std::size_t n) const;
    // Sorts the keys and remembers them with their order.
    void learn(const Member* members, std::size_t n);
};

bool Shape::matches(const Member* members, std::size_t n) const {
    if (size != n)
        return false;
    std::size_t longAt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const VJsonValue& key = VJsonBuilder::memberKey(members[i]);
        if (std::memcmp(VJsonBuilder::bytes(key), keys[i].data(), sizeof(VJsonValue)) == 0)
            continue;
        // Unequal bytes are a different key unless both are long keys of the same text.
        if (VJsonBuilder::repr(key) == VJsonBuilder::Repr::ShortString || keys[i][0] != 0xFF)
            return false;
        const std::string_view text = VJsonBuilder::stringView(key);
        if (longKeys.compare(longAt, text.size(), text) != 0)
            return false;
        longAt += text.size();
    }
    return longAt == longKeys.size();
}

void Shape::learn(const Member* members, std::size_t n) {
    keys.resize(n);
    longKeys.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const VJsonValue& key = VJsonBuilder::memberKey(members[i]);
        if (VJsonBuilder::repr(key) == VJsonBuilder::Repr::ShortString) {
            std::memcpy(keys[i].data(), VJsonBuilder::bytes(key), sizeof(VJsonValue));
        } else {
            keys[i].fill(0xFF); // never the bytes of a short key: its size byte is at most 14
            longKeys += VJsonBuilder::stringView(key);
        }
    }
    size = n;

    order.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    const auto less = [members](std::uint32_t a, std::uint32_t b) {
        return keyLess(keyOf(members[a]), keyOf(members[b]));
    };
    if (n <= 24) {
        for (std::size_t i = 1; i < n; ++i) {
            const std::uint32_t moving = order[i];
            std::size_t j = i;
            for (; j > 0 && less(moving, order[j - 1]); --j)
                order[j] = order[j - 1];
            order[j] = moving;
        }
    } else {
        std::stable_sort(order.begin(), order.end(), less);
    }
    // The sort is stable, so of a run of equal keys the last one is the text's last.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n && keyOf(members[order[i]]) == keyOf(members[order[i + 1]]))
            continue;
        order[kept++] = order[i];
    }
    order.resize(kept);
}

struct Scratch {
    Shape shapes[8];
    // Members on their way into key order.
    std::vector<std::array<std::uint64_t, sizeof(Member) / 8>> moving;
};
thread_local Scratch t_scratch;

// Builds our values straight from simdjson's tape: one 64-bit word per value, its kind in the
// top byte. A string's word gives its place in the string buffer (a 32-bit length, then the
// bytes); a number's value is the next word; an array's or object's word gives the index after
// its end and, up to a saturated maximum, how many elements or members it has (a member is a key
// word followed by the value's words). Depth is bounded by the parser's maximum depth, so the
// recursion is too.
class TapeBuilder {
public:
    TapeBuilder(const dom::document& document, Scratch& scratch, std::size_t textSize)
        : m_tape(document.tape.get()), m_strings(document.string_buf.get()), m_scratch(scratch),
          m_arena(textSize) {}

    // Builds the root value (the word after the root word).
    void buildRoot(VJsonValue& out) { build(out, 1); }

private:
    std::uint64_t word(std::size_t at) const { return m_tape[at]; }
    static char kind(std::uint64_t w) { return static_cast<char>(w >> 56); }
    static std::uint64_t payload(std::uint64_t w) { return w & tape::JSON_VALUE_MASK; }
    // Index after the array or object whose word is w.
    static std::size_t containerEnd(std::uint64_t w) { return static_cast<std::uint32_t>(w); }

    // The string's bytes; its buffer has room to read past them (see setPaddedString).
    std::string_view string(std::uint64_t w) const {
        const std::uint8_t* at = m_strings + payload(w);
        std::uint32_t length;
        std::memcpy(&length, at, sizeof length);
        return std::string_view(reinterpret_cast<const char*>(at + sizeof length), length);
    }

    // Index after the value at `at`.
    std::size_t skip(std::size_t at) const {
        const std::uint64_t w = word(at);
        switch (kind(w)) {
        case '[':
        case '{':
            return containerEnd(w);
        case 'l':
        case 'u':
        case 'd':
            return at + 2;
        default:
            return at + 1;
        }
    }

    // Elements of an array or members of an object starting at `at`.
    std::size_t count(std::size_t at) const {
        const std::uint64_t w = word(at);
        const auto n = static_cast<std::size_t>((payload(w) >> 32) & tape::JSON_COUNT_MASK);
        if (n < tape::JSON_COUNT_MASK)
            return n;
        // The count saturates: walk the items.
        const std::size_t end = containerEnd(w) - 1;
        const bool object = kind(w) == '{';
        std::size_t items = 0;
        for (std::size_t i = at + 1; i != end; i = skip(i + object))
            ++items;
        return items;
    }

    // Builds the value at `at` into `out`, which holds nothing, and returns the index after it.
    // Scalars are built in place, arrays and objects in calls of their own, which keeps the loops
    // over items small.
    std::size_t build(VJsonValue& out, std::size_t at);
    [[gnu::noinline]] std::size_t buildArray(VJsonValue& out, std::size_t at);
    [[gnu::noinline]] std::size_t buildObject(VJsonValue& out, std::size_t at);
    // Puts the n members into key order, dropping all but the last of equal keys.
    void sortMembers(VJsonObjectData& members);

    const std::uint64_t* m_tape;
    const std::uint8_t* m_strings;
    Scratch& m_scratch;
    Vessa::detail::VJsonArena m_arena;
};

inline std::size_t TapeBuilder::build(VJsonValue& out, std::size_t at) {
    const std::uint64_t w = word(at);
    switch (kind(w)) {
    case '[':
        return buildArray(out, at);
    case '{':
        return buildObject(out, at);
    case '"':
        VJsonBuilder::setPaddedString(out, string(w), &m_arena);
        return at + 1;
    case 'l':
        VJsonBuilder::setInteger(out, static_cast<std::int64_t>(word(at + 1)));
        return at + 2;
    case 'u':
        // Only written beyond the signed range.
        VJsonBuilder::setDouble(out, static_cast<double>(word(at + 1)));
        return at + 2;
    case 'd': {
        double d;
        const std::uint64_t bits = word(at + 1);
        std::memcpy(&d, &bits, sizeof d);
        VJsonBuilder::setDouble(out, d);
        return at + 2;
    }
    case 't':
        VJsonBuilder::setBool(out, true);
        return at + 1;
    case 'f':
        VJsonBuilder::setBool(out, false);
        return at + 1;
    default: // 'n'
        return at + 1;
    }
}

std::size_t TapeBuilder::buildArray(VJsonValue& out, std::size_t at) {
    const std::size_t n = count(at);
    auto* r = Vessa::detail::createRecord<VJsonArrayData>(n, &m_arena);
    VJsonBuilder::adoptArray(out, r);
    VJsonValue* values = VJsonBuilder::nullItems(*r, n);
    std::size_t i = at + 1;
    for (std::size_t k = 0; k < n; ++k)
        i = build(values[k], i);
    return i + 1; // past the ']'
}

std::size_t TapeBuilder::buildObject(VJsonValue& out, std::size_t at) {
    const std::size_t n = count(at);
    auto* r = Vessa::detail::createRecord<VJsonObjectData>(n, &m_arena);
    VJsonBuilder::adoptObject(out, r);
    Member* members = VJsonBuilder::nullItems(*r, n);
    // The keys first, in text order, each member's value slot holding where its value starts.
    std::size_t i = at + 1;
    for (std::size_t k = 0; k < n; ++k) {
        VJsonBuilder::setPaddedString(VJsonBuilder::memberKey(members[k]), string(word(i)), &m_arena);
        VJsonBuilder::setInteger(VJsonBuilder::memberValue(members[k]), static_cast<std::int64_t>(i + 1));
        i = skip(i + 1);
    }
    if (n > 1)
        sortMembers(*r);
    for (Member& m : *r) {
        VJsonValue& value = VJsonBuilder::memberValue(m);
        const auto valueAt = static_cast<std::size_t>(VJsonBuilder::integer(value));
        VJsonBuilder::setNull(value);
        build(value, valueAt);
    }
    return i + 1; // past the '}'
}

void TapeBuilder::sortMembers(VJsonObjectData& record) {
    Member* members = record.begin();
    const std::size_t n = record.size();
    if (keyLess(keyOf(members[0]), keyOf(members[1]))) {
        bool ordered = true;
        for (std::size_t i = 2; i < n && ordered; ++i)
            ordered = keyLess(keyOf(members[i - 1]), keyOf(members[i]));
        if (ordered)
            return;
    }
    const std::string_view first = keyOf(members[0]), last = keyOf(members[n - 1]);
    Shape& shape = m_scratch.shapes[(n * 7 + first.size() * 3 + last.size() +
                                     static_cast<unsigned char>(first.empty() ? 0 : first[0])) &
                                    7];
    if (!shape.matches(members, n))
        shape.learn(members, n);
    // The members hold only their keys yet (their values are tape indexes), so they move as
    // plain bytes.
    auto& moving = m_scratch.moving;
    if (moving.size() < n)
        moving.resize(n);
    std::memcpy(static_cast<void*>(moving.data()), members, n * sizeof(Member));
    const std::vector<std::uint32_t>& order = shape.order;
    for (std::size_t k = 0; k < order.size(); ++k)
        std::memcpy(static_cast<void*>(members + k), &moving[order[k]], sizeof(Member));
    if (order.size() < n) {
        // Duplicates were dropped: release their keys, which are not among the kept ones.
        std::vector<bool> kept(n);
        for (const std::uint32_t k : order)
            kept[k] = true;
        for (std::size_t k = 0; k < n; ++k) {
            if (kept[k])
                continue;
            Member dropped;
            std::memcpy(static_cast<void*>(&dropped), &moving[k], sizeof(Member));
        }
        record.count = order.size();
    }
}

// ---- Our own parser ----------------------------------------------------------------------
// simdjson refuses a few valid texts (integers beyond 64 bits, escaped lone surrogates) and
// does not say where a fault is. When it fails, this plain recursive-descent parser reads the
// text again: it either builds the document or reports the kind and offset of the fault.

class TextParser {
public:
    TextParser(const char* data, std::size_t size) : m_begin(data), m_p(data), m_end(data + size) {}

    bool parseDocument(VJsonValue& root) {
        skipSpace();
        if (m_p == m_end)
            return fail(VJsonParseError::EmptyDocument);
        const char* start = m_p;
        if (!parseValue(root, 0))
            return false;
        skipSpace();
        if (m_p != m_end)
            return fail(VJsonParseError::GarbageAtEnd);
        if (!root.isArray() && !root.isObject()) {
            m_p = start;
            return fail(VJsonParseError::TopLevelScalar);
        }
        return true;
    }

    VJsonParseError error() const { return m_error; }

private:
    bool fail(VJsonParseError::ParseError kind) {
        m_error.error = kind;
        m_error.offset = m_p - m_begin;
        return false;
    }
    bool failAt(const char* at, VJsonParseError::ParseError kind) {
        m_p = at;
        return fail(kind);
    }

    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool parseValue(VJsonValue& out, int depth) {
        if (m_p == m_end)
            return fail(VJsonParseError::UnexpectedEnd);
        switch (*m_p) {
        case '{':
            return parseObject(out, depth + 1);
        case '[':
            return parseArray(out, depth + 1);
        case '"': {
            std::string text;
            if (!parseString(text))
                return false;
            VJsonBuilder::setString(out, text);
            return true;
        }
        case 't':
            return parseLiteral("true", [&] { VJsonBuilder::setBool(out, true); });
        case 'f':
            return parseLiteral("false", [&] { VJsonBuilder::setBool(out, false); });
        case 'n':
            return parseLiteral("null", [&] { out = VJsonValue(); });
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
                return parseNumber(out);
            if (static_cast<unsigned char>(*m_p) >= 0x80 && utf8SequenceLength(m_p) == 0)
                return fail(VJsonParseError::IllegalUtf8);
            return fail(VJsonParseError::IllegalValue);
        }
    }

    template <typename Set> bool parseLiteral(std::string_view word, Set set) {
        const char* start = m_p;
        for (const char c : word) {
            if (m_p == m_end)
                return fail(VJsonParseError::UnexpectedEnd);
            if (*m_p != c)
                return failAt(start, VJsonParseError::IllegalValue);
            ++m_p;
        }
        set();
        return true;
    }

    bool parseArray(VJsonValue& out, int depth) {
        if (depth > VJsonDocument::MaximumDepth)
            return fail(VJsonParseError::DeepNesting);
        ++m_p; // [
        VJsonBuilder::adoptArray(out, Vessa::detail::createRecord<VJsonArrayData>(0));
        Vessa::detail::VJsonShared* holder = VJsonBuilder::array(out);
        skipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            VJsonArrayData* r = Vessa::detail::ownRecord<VJsonArrayData>(holder, 1);
            VJsonBuilder::adoptArray(out, r); // the record may have moved
            VJsonValue* v = new (r->end()) VJsonValue(nullptr);
            ++r->count;
            if (!parseValue(*v, depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return fail(VJsonParseError::UnexpectedEnd);
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return fail(VJsonParseError::MissingValueSeparator);
            ++m_p;
        }
    }

    bool parseObject(VJsonValue& out, int depth) {
        if (depth > VJsonDocument::MaximumDepth)
            return fail(VJsonParseError::DeepNesting);
        ++m_p; // {
        VJsonBuilder::adoptObject(out, Vessa::detail::createRecord<VJsonObjectData>(0));
        Vessa::detail::VJsonShared* holder = VJsonBuilder::object(out);
        skipSpace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        std::string key;
        for (;;) {
            skipSpace();
            if (m_p == m_end)
                return fail(VJsonParseError::UnexpectedEnd);
            if (*m_p != '"')
                return fail(VJsonParseError::MissingMemberName);
            key.clear();
            if (!parseString(key))
                return false;
            skipSpace();
            if (m_p == m_end)
                return fail(VJsonParseError::UnexpectedEnd);
            if (*m_p != ':')
                return fail(VJsonParseError::MissingNameSeparator);
            ++m_p;
            skipSpace();
            VJsonObjectData* r = Vessa::detail::ownRecord<VJsonObjectData>(holder, 1);
            VJsonBuilder::adoptObject(out, r); // the record may have moved
            auto* m = new (r->end()) VJsonObject::Member;
            ++r->count;
            VJsonBuilder::setString(VJsonBuilder::memberKey(*m), key);
            if (!parseValue(VJsonBuilder::memberValue(*m), depth))
                return false;
            skipSpace();
            if (m_p == m_end)
                return fail(VJsonParseError::UnexpectedEnd);
            if (*m_p == '}') {
                ++m_p;
                VJsonBuilder::sortMembers(*VJsonBuilder::object(out));
                return true;
            }
            if (*m_p != ',')
                return fail(VJsonParseError::MissingValueSeparator);
            ++m_p;
        }
    }

    // Length of the well-formed UTF-8 sequence at p, or 0.
    std::size_t utf8SequenceLength(const char* at) const {
        return Vessa::detail::utf8SequenceLength(reinterpret_cast<const unsigned char*>(at),
                                                 static_cast<std::size_t>(m_end - at));
    }

    // Four hex digits after "\u" at m_p; -1 with the error set on failure.
    long readHex4() {
        long unit = 0;
        for (int k = 0; k < 4; ++k) {
            if (m_p == m_end) {
                fail(VJsonParseError::UnexpectedEnd);
                return -1;
            }
            const int h = Vessa::asciiHexValue(*m_p);
            if (h < 0) {
                fail(VJsonParseError::IllegalEscapeSequence);
                return -1;
            }
            unit = unit * 16 + h;
            ++m_p;
        }
        return unit;
    }

    bool parseString(std::string& out) {
        ++m_p; // "
        for (;;) {
            const char* run = m_p;
            while (m_p != m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20 &&
                   static_cast<unsigned char>(*m_p) < 0x80)
                ++m_p;
            out.append(run, static_cast<std::size_t>(m_p - run));
            if (m_p == m_end)
                return fail(VJsonParseError::UnexpectedEnd);
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return fail(VJsonParseError::UnescapedControlCharacter);
            if (c >= 0x80) {
                const std::size_t n = utf8SequenceLength(m_p);
                if (n == 0) {
                    // A sequence cut short by the end of the text is a truncation.
                    return fail(truncatedUtf8() ? VJsonParseError::UnexpectedEnd
                                                : VJsonParseError::IllegalUtf8);
                }
                out.append(m_p, n);
                m_p += n;
                continue;
            }
            // Backslash.
            const char* escape = m_p;
            ++m_p;
            if (m_p == m_end)
                return fail(VJsonParseError::UnexpectedEnd);
            switch (*m_p++) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                const long unit = readHex4();
                if (unit < 0)
                    return false;
                char32_t cp = static_cast<char32_t>(unit);
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A high surrogate pairs with an escaped low surrogate right after it.
                    if (m_end - m_p >= 2 && m_p[0] == '\\' && m_p[1] == 'u') {
                        const char* save = m_p;
                        m_p += 2;
                        const long low = readHex4();
                        if (low < 0)
                            return false;
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                 (static_cast<char32_t>(low) - 0xDC00);
                        } else {
                            cp = 0xFFFD;
                            m_p = save;
                        }
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    cp = 0xFFFD; // lone low surrogate
                }
                Vessa::detail::appendUtf8(out, cp);
                break;
            }
            default:
                return failAt(escape, VJsonParseError::IllegalEscapeSequence);
            }
        }
    }

    // The bytes from m_p to the end are a proper beginning of a UTF-8 sequence.
    bool truncatedUtf8() const {
        const auto* s = reinterpret_cast<const unsigned char*>(m_p);
        const std::size_t left = static_cast<std::size_t>(m_end - m_p);
        const unsigned char b = s[0];
        const std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (length == 0 || left >= length)
            return false;
        for (std::size_t k = 1; k < left; ++k) {
            if (s[k] < 0x80 || s[k] > 0xBF)
                return false;
        }
        return true;
    }

    bool parseNumber(VJsonValue& out) {
        const char* start = m_p;
        auto digits = [&] {
            const char* from = m_p;
            while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            return m_p - from;
        };
        if (*m_p == '-')
            ++m_p;
        if (m_p == m_end)
            return fail(VJsonParseError::UnexpectedEnd);
        if (*m_p == '0') {
            ++m_p;
        } else if (digits() == 0) {
            return failAt(start, VJsonParseError::IllegalNumber);
        }
        const char* integerEnd = m_p;
        bool integral = true;
        const char* fraction = nullptr;
        const char* fractionEnd = nullptr;
        long exponent = 0;
        if (m_p != m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p == m_end)
                return fail(VJsonParseError::UnexpectedEnd);
            fraction = m_p;
            if (digits() == 0)
                return failAt(start, VJsonParseError::IllegalNumber);
            fractionEnd = m_p;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            bool negative = false;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                negative = *m_p++ == '-';
            if (m_p == m_end)
                return fail(VJsonParseError::UnexpectedEnd);
            const char* from = m_p;
            if (digits() == 0)
                return failAt(start, VJsonParseError::IllegalNumber);
            for (const char* q = from; q != m_p && exponent < 100000000; ++q)
                exponent = exponent * 10 + (*q - '0');
            if (negative)
                exponent = -exponent;
        }
        if (m_p != m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E' || *m_p == '+' || *m_p == '-' ||
                             (*m_p >= '0' && *m_p <= '9')))
            return failAt(start, VJsonParseError::IllegalNumber);
        if (integral) {
            std::int64_t n = 0;
            const auto r = std::from_chars(start, m_p, n);
            if (r.ec == std::errc() && r.ptr == m_p) {
                VJsonBuilder::setInteger(out, n);
                return true;
            }
            // Beyond 64 bits: kept as the nearest double.
        }
        double d = 0;
        const auto r = std::from_chars(start, m_p, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Too small to represent reads as zero; too large is refused. The decimal magnitude
            // tells which: the place of the first nonzero digit, moved by the exponent.
            const char* digit = *start == '-' ? start + 1 : start;
            long magnitude = 0;
            while (digit != integerEnd && *digit == '0')
                ++digit;
            if (digit != integerEnd) {
                magnitude = static_cast<long>(integerEnd - digit) - 1;
            } else {
                const char* f = fraction;
                while (f && f != fractionEnd && *f == '0')
                    ++f;
                magnitude = f ? -static_cast<long>(f - fraction) - 1 : 0;
            }
            if (magnitude + exponent < 0) {
                VJsonBuilder::setDouble(out, *start == '-' ? -0.0 : 0.0);
                return true;
            }
            return failAt(start, VJsonParseError::NumberOutOfRange);
        }
        if (r.ec != std::errc() || r.ptr != m_p)
            return failAt(start, VJsonParseError::IllegalNumber);
        VJsonBuilder::setDouble(out, d);
        return true;
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    VJsonParseError m_error;
};

void setError(VJsonParseError* error, VJsonParseError::ParseError kind, std::ptrdiff_t offset) {
    if (error) {
        error->error = kind;
        error->offset = offset;
    }
}

} // namespace

VJsonDocument VJsonDocument::fromJson(const VByteArray& json, VJsonParseError* error) {
    setError(error, VJsonParseError::NoError, 0);
    VJsonDocument document;
    dom::parser* parser = threadParser();
    if (!parser) {
        setError(error, VJsonParseError::DocumentTooLarge, 0);
        return document;
    }
    // simdjson reads past the end of the text; it copies the text first unless the byte array's
    // spare capacity gives it room.
    const simdjson::simdjson_result<dom::element> parsed = parser->parse(json.toStdString());
    if (parsed.error() == simdjson::SUCCESS) {
        const dom::element root = parsed.value_unsafe();
        const dom::element_type kind = root.type();
        if (kind == dom::element_type::ARRAY || kind == dom::element_type::OBJECT) {
            TapeBuilder builder(parser->doc, t_scratch, static_cast<std::size_t>(json.size()));
            builder.buildRoot(document.m_root);
        } else {
            std::ptrdiff_t at = 0;
            while (at < json.size() &&
                   (json[at] == ' ' || json[at] == '\t' || json[at] == '\n' || json[at] == '\r'))
                ++at;
            setError(error, VJsonParseError::TopLevelScalar, at);
        }
        dropThreadParserIfLarge();
        return document;
    }
    const simdjson::error_code code = parsed.error();
    dropThreadParserIfLarge();
    if (code == simdjson::CAPACITY || code == simdjson::MEMALLOC) {
        setError(error, VJsonParseError::DocumentTooLarge, 0);
        return document;
    }
    TextParser reader(json.constData(), static_cast<std::size_t>(json.size()));
    VJsonValue root;
    if (reader.parseDocument(root)) {
        document.m_root = std::move(root);
        return document;
    }
    if (error)
        *error = reader.error();
    return document;
}

bool VJsonDocument::isEmpty() const {
    if (m_root.isObject())
        return m_root.toObject().isEmpty();
    if (m_root.isArray())
        return m_root.toArray().isEmpty();
    return true;
}

VString VJsonParseError::errorString() const {
    switch (error) {
    case NoError:
        return VString("no error occurred");
    case EmptyDocument:
        return VString("the text holds no JSON value");
    case UnexpectedEnd:
        return VString("unexpected end of text");
    case IllegalValue:
        return VString("illegal value");
    case IllegalNumber:
        return VString("illegal number");
    case NumberOutOfRange:
        return VString("number out of range");
    case IllegalEscapeSequence:
        return VString("illegal escape sequence");
    case UnescapedControlCharacter:
        return VString("unescaped control character in string");
    case IllegalUtf8:
        return VString("invalid UTF-8");
    case MissingNameSeparator:
        return VString("missing name separator");
    case MissingValueSeparator:
        return VString("missing value separator");
    case MissingMemberName:
        return VString("member name must be a string");
    case GarbageAtEnd:
        return VString("garbage at the end of the document");
    case DeepNesting:
        return VString("too deeply nested document");
    case TopLevelScalar:
        return VString("the document holds neither an object nor an array");
    case DocumentTooLarge:
        return VString("document too large");
    }
    return VString("unknown error");
}

// ---- Writing -----------------------------------------------------------------------------

namespace {

// Bytes that need an escape inside a JSON string: quote, backslash and control characters.
constexpr auto kEscapeTable = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// An output buffer written through a raw pointer; grows geometrically.
class Writer {
public:
    explicit Writer(std::string& out) : m_out(out) {
        m_size = out.size();
        if (m_out.size() < m_out.capacity())
            m_out.resize(m_out.capacity());
    }
    ~Writer() { m_out.resize(m_size); }

    char* reserve(std::size_t n) {
        if (m_out.size() - m_size < n) [[unlikely]]
            grow(n);
        return m_out.data() + m_size;
    }
    [[gnu::noinline]] void grow(std::size_t n) { m_out.resize(std::max(m_out.size() * 2, m_size + n + 256)); }
    void commit(char* end) { m_size = static_cast<std::size_t>(end - m_out.data()); }
    void put(char c) {
        char* p = reserve(1);
        *p = c;
        m_size += 1;
    }
    void put(std::string_view s) {
        char* p = reserve(s.size());
        std::memcpy(p, s.data(), s.size());
        m_size += s.size();
    }

    // Whether any of the eight bytes needs an escape: below 0x20, a quote or a backslash.
    static bool anySpecial(std::uint64_t w) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        const auto zeroByte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
        const std::uint64_t control = (w - ones * 0x20) & ~w & highs;
        return (control | zeroByte(w ^ (ones * '"')) | zeroByte(w ^ (ones * '\\'))) != 0;
    }

    void string(std::string_view s) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
        const std::size_t n = s.size();
        // Room for the plain case at once; escapes ask for more as they come.
        char* p = reserve(n + 2);
        *p++ = '"';
        m_size += 1;
        std::size_t i = 0;
        while (i < n) {
            std::size_t j = i;
            for (; j + 8 <= n; j += 8) {
                std::uint64_t w;
                std::memcpy(&w, bytes + j, 8);
                if (anySpecial(w))
                    break;
            }
            while (j < n && !kEscapeTable[bytes[j]])
                ++j;
            if (j > i) {
                p = reserve(j - i);
                std::memcpy(p, s.data() + i, j - i);
                m_size += j - i;
            }
            if (j == n)
                break;
            escape(bytes[j]);
            i = j + 1;
        }
        put('"');
    }

    void escape(unsigned char c) {
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\b':
            put("\\b");
            break;
        case '\f':
            put("\\f");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        default: {
            static const char hex[] = "0123456789abcdef";
            char* p = reserve(6);
            p[0] = '\\';
            p[1] = 'u';
            p[2] = '0';
            p[3] = '0';
            p[4] = hex[c >> 4];
            p[5] = hex[c & 0xF];
            m_size += 6;
        }
        }
    }

    void integer(std::int64_t n) {
        char* p = reserve(24);
        commit(std::to_chars(p, p + 24, n).ptr);
    }

    void real(double d) {
        if (!std::isfinite(d)) {
            put("null");
            return;
        }
        char* p = reserve(32);
        commit(formatDouble(p, d));
    }

    // The shortest digits that read back to d (std::to_chars), laid out as JSON texts usually
    // show numbers: plain decimals from 1e-6 up to 1e21, exponent form outside ("1e+21", "1e-7").
    // A whole number is written without a fraction only below 1e15: beyond 2^53 the digits of a
    // double's shortest form need not be its exact value, and a reader would take them for an
    // integer (1e16 is written "1e+16").
    static char* formatDouble(char* out, double d) {
        if (d == 0) {
            *out = '0';
            return out + 1;
        }
        char sci[40];
        const char* end = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific).ptr;
        const char* s = sci;
        if (*s == '-') {
            *out++ = '-';
            ++s;
        }
        char digits[24];
        int k = 0;
        for (; s != end && *s != 'e'; ++s) {
            if (*s != '.')
                digits[k++] = *s;
        }
        int exponent = 0;
        std::from_chars(s + 1 + (s[1] == '+'), end, exponent);
        const int n = exponent + 1; // position of the decimal point after the first digit run
        if (k <= n && n <= 15) {
            std::memcpy(out, digits, static_cast<std::size_t>(k));
            out += k;
            std::memset(out, '0', static_cast<std::size_t>(n - k));
            return out + (n - k);
        }
        if (k > n && 0 < n && n <= 21) {
            std::memcpy(out, digits, static_cast<std::size_t>(n));
            out += n;
            *out++ = '.';
            std::memcpy(out, digits + n, static_cast<std::size_t>(k - n));
            return out + (k - n);
        }
        if (-6 < n && n <= 0) {
            *out++ = '0';
            *out++ = '.';
            std::memset(out, '0', static_cast<std::size_t>(-n));
            out += -n;
            std::memcpy(out, digits, static_cast<std::size_t>(k));
            return out + k;
        }
        *out++ = digits[0];
        if (k > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<std::size_t>(k - 1));
            out += k - 1;
        }
        *out++ = 'e';
        *out++ = n - 1 < 0 ? '-' : '+';
        return std::to_chars(out, out + 8, n - 1 < 0 ? 1 - n : n - 1).ptr;
    }

    void newline(int depth) {
        char* p = reserve(1 + 4 * static_cast<std::size_t>(depth));
        *p++ = '\n';
        std::memset(p, ' ', 4 * static_cast<std::size_t>(depth));
        commit(p + 4 * depth);
    }

    template <bool Indented> void value(const VJsonValue& v, int depth) {
        using Repr = VJsonBuilder::Repr;
        switch (VJsonBuilder::repr(v)) {
        case Repr::Null:
        case Repr::Undefined:
            put("null");
            break;
        case Repr::Bool:
            put(VJsonBuilder::boolean(v) ? std::string_view("true") : std::string_view("false"));
            break;
        case Repr::Integer:
            integer(VJsonBuilder::integer(v));
            break;
        case Repr::Double:
            real(VJsonBuilder::real(v));
            break;
        case Repr::ShortString:
        case Repr::LongString:
        case Repr::ChunkString:
            string(VJsonBuilder::stringView(v));
            break;
        case Repr::Array: {
            const VJsonArrayData& values = *VJsonBuilder::array(v);
            put('[');
            if (values.empty()) {
                put(']');
                break;
            }
            bool first = true;
            for (const VJsonValue& element : values) {
                if (!first)
                    put(',');
                first = false;
                if constexpr (Indented)
                    newline(depth + 1);
                value<Indented>(element, depth + 1);
            }
            if constexpr (Indented)
                newline(depth);
            put(']');
            break;
        }
        case Repr::Object: {
            const VJsonObjectData& members = *VJsonBuilder::object(v);
            put('{');
            bool first = true;
            for (const VJsonObject::Member& m : members) {
                const VJsonValue& memberValue = m.value();
                if (memberValue.isUndefined())
                    continue;
                if (!first)
                    put(',');
                first = false;
                if constexpr (Indented)
                    newline(depth + 1);
                string(VJsonBuilder::stringView(VJsonBuilder::memberKey(m)));
                if constexpr (Indented)
                    put(": ");
                else
                    put(':');
                value<Indented>(memberValue, depth + 1);
            }
            if (!first && Indented)
                newline(depth);
            put('}');
            break;
        }
        }
    }

private:
    std::string& m_out;
    std::size_t m_size;
};

} // namespace

void Vessa::detail::writeJson(std::string& out, const VJsonValue& value, bool indented) {
    Writer writer(out);
    if (indented)
        writer.value<true>(value, 0);
    else
        writer.value<false>(value, 0);
}

VByteArray VJsonDocument::toJson(JsonFormat format) const {
    if (isNull())
        return VByteArray();
    std::string out;
    Vessa::detail::writeJson(out, m_root, format == Indented);
    if (format == Indented)
        out.push_back('\n');
    return VByteArray(std::move(out));
}

VDebug& operator<<(VDebug& debug, const VJsonDocument& document) {
    std::string text = "VJsonDocument(";
    if (!document.isNull())
        Vessa::detail::writeJson(
            text, document.isObject() ? VJsonValue(document.object()) : VJsonValue(document.array()), false);
    text += ')';
    return debug.writeItem(VString::fromUtf8(text));
}

VDebug& operator<<(VDebug&& debug, const VJsonDocument& document) {
    return debug << document;
}
