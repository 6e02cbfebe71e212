/*
 * Writes a JSON sample value for a schema, by walking it recursively and appending to one output
 * string. Values the schema states itself (const, enum, default, example) are copied; otherwise a
 * value is built from the implied type and its bounds. Strings start from a format sample or a
 * plain word and are fitted to pattern and length, with regular expressions checking each guess.
 * Objects are first flattened over their references and allOf members, then written with what they
 * require. Recursion ends through a depth limit and a stack of the schemas being written.
 */
#include "plan/SampleValue.h"

#include "read/Node.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <regex>
#include <set>

namespace VessaOpenApiGen {

namespace {

// Deeper than this, a value ends in an empty object or array: required properties that nest
// without end (through a cycle or a machine-made chain) would make the sample as large.
constexpr int kMaxDepth = 8;

void writeString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // As a signed char, a UTF-8 byte above 0x7F would compare below 0x20 and be escaped as a
        // control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

// JSON's own spelling of a number: YAML's 0x1F, 1_000 or .inf are written again.
bool isJsonNumber(std::string_view text) {
    // The whole text has to match, so spellings such as "+5", "012" or "1." are refused too and go
    // through a double. The expression is compiled once.
    static const std::regex kNumber(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?)");
    return std::regex_match(text.begin(), text.end(), kNumber);
}

void writeDouble(std::string& out, double value) {
    // JSON has no spelling for infinity or NaN; they become 0.
    if (!std::isfinite(value))
        value = 0;
    // The shortest text that reads back as the same double needs at most 24 characters, so the
    // buffer suffices.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Copies a document node as compact JSON, with members and items in the order the node gives them.
void writeNode(std::string& out, const Node& node) {
    if (node.isMapping()) {
        out += '{';
        bool first = true;
        for (const Member& member : node.members()) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, member.key);
            out += ':';
            writeNode(out, *member.value);
        }
        out += '}';
        return;
    }
    if (node.isSequence()) {
        out += '[';
        bool first = true;
        for (const Node* item : node.items()) {
            if (!first)
                out += ',';
            first = false;
            writeNode(out, *item);
        }
        out += ']';
        return;
    }
    switch (node.scalarType()) {
    case Node::ScalarType::Null:
        out += "null";
        return;
    case Node::ScalarType::Bool:
        out += node.toBool().value_or(false) ? "true" : "false";
        return;
    case Node::ScalarType::Integer:
    case Node::ScalarType::Float:
        // A number already spelled as JSON keeps its own digits; going through a double could lose
        // some of a long integer.
        if (isJsonNumber(node.text()))
            out += node.text();
        else
            writeDouble(out, node.toDouble().value_or(0));
        return;
    case Node::ScalarType::String:
        writeString(out, node.text());
        return;
    }
}

// Strings of the formats OpenAPI and JSON Schema name.
std::string_view formatSample(std::string_view format) {
    static constexpr std::pair<std::string_view, std::string_view> kFormats[] = {
        {"date", "2024-01-01"},
        {"date-time", "2024-01-01T00:00:00Z"},
        {"time", "12:00:00"},
        {"duration", "P1D"},
        {"uuid", "123e4567-e89b-42d3-a456-426614174000"},
        {"email", "user@example.com"},
        {"idn-email", "user@example.com"},
        {"uri", "https://example.com/"},
        {"url", "https://example.com/"},
        {"iri", "https://example.com/"},
        {"uri-reference", "https://example.com/"},
        {"iri-reference", "https://example.com/"},
        {"uri-template", "https://example.com/"},
        {"hostname", "example.com"},
        {"idn-hostname", "example.com"},
        {"ipv4", "192.0.2.1"},
        {"ipv6", "2001:db8::1"},
        {"byte", "c2FtcGxl"},
        {"int32", "1"},
        {"int64", "1"},
    };
    // An unknown or absent format gives an empty view, which stringSample reads as "no format".
    for (const auto& [name, sample] : kFormats) {
        if (name == format)
            return sample;
    }
    return {};
}

// A search rather than a full match, because a JSON Schema pattern may match anywhere in the text
// unless it has anchors.
bool matchesPattern(const std::string& pattern, const std::string& text) {
    try {
        return std::regex_search(text, std::regex(pattern, std::regex::ECMAScript));
    } catch (const std::exception&) {
        // A pattern std::regex cannot read (or one too complex for it) leaves the text as it is.
        return true;
    }
}

// The shortest text a regular expression's common constructs spell: the first alternative of each
// choice, the first character of each class, each quantified part as few times as it allows.
// Anchors are left out; what it cannot read ends the text there (the caller checks the result).
class PatternWriter {
public:
    // Only a view is kept, so the pattern must outlive the writer.
    explicit PatternWriter(std::string_view pattern) : m_pattern(pattern) {}

    // Meant for one call per writer, as the read position is not reset. For "^[A-Z]{2}-\d+$" the
    // anchors add nothing, the class gives "A" twice, then come "-" and "1": "AA-1". A stray ")"
    // at the top level ends the text.
    std::string text() {
        std::string out;
        alternatives(out, 0);
        return out;
    }

private:
    // A choice: the first alternative is written, the others are skipped.
    void alternatives(std::string& out, int depth) {
        sequence(out, depth);
        while (m_at < m_pattern.size() && m_pattern[m_at] == '|') {
            ++m_at;
            // A skipped alternative is still parsed, since that is how the read position gets past
            // its nested groups and classes.
            std::string skipped;
            sequence(skipped, depth);
        }
    }

    // Stops in front of "|" or ")" without consuming it; the caller decides what it means.
    void sequence(std::string& out, int depth) {
        while (m_at < m_pattern.size() && m_pattern[m_at] != '|' && m_pattern[m_at] != ')') {
            std::string atom;
            if (!readAtom(atom, depth))
                return;
            const std::uint64_t times = readQuantifier();
            // The length is tested before each append, which keeps nested repetitions from growing
            // without bound.
            for (std::uint64_t i = 0; i < times && out.size() < 4096; ++i)
                out += atom;
        }
    }

    // Needs at least one character left, and consumes it, so the loop in sequence moves forward.
    // An anchor succeeds with an empty atom; false means the nesting went too deep and ends the
    // sequence.
    bool readAtom(std::string& atom, int depth) {
        const char c = m_pattern[m_at++];
        switch (c) {
        case '^':
        case '$':
            return true;
        case '.':
            atom = "a";
            return true;
        case '(':
            // Groups recurse through alternatives, so this bounds the call stack for a pattern of
            // many open parentheses.
            if (depth > 32)
                return false;
            // The prefix is stepped over so that its characters are not taken for text of the
            // group.
            if (m_pattern.substr(m_at, 2) == "?:" || m_pattern.substr(m_at, 2) == "?=")
                m_at += 2;
            alternatives(atom, depth + 1);
            // A group left open at the end of the pattern is accepted as if closed there.
            if (m_at < m_pattern.size() && m_pattern[m_at] == ')')
                ++m_at;
            return true;
        case '[':
            atom = readClass();
            return true;
        case '\\':
            atom = escaped();
            return true;
        default:
            atom = std::string(1, c);
            return true;
        }
    }

    // Called with the read position just after the backslash. Escapes without a case here stand
    // for the character itself, as "\." does for ".".
    std::string escaped() {
        if (m_at >= m_pattern.size())
            return {};
        const char c = m_pattern[m_at++];
        switch (c) {
        case 'd':
            return "1";
        case 'w':
            return "a";
        case 's':
            return " ";
        case 'D':
        case 'W':
        case 'S':
            // A dash is neither a digit, a word character nor white space, so it serves all three
            // negated classes.
            return "-";
        default:
            return std::string(1, c);
        }
    }

    // A class's first member, or for a negated class a letter or digit outside it.
    std::string readClass() {
        const bool negated = m_at < m_pattern.size() && m_pattern[m_at] == '^';
        if (negated)
            ++m_at;
        std::string members;
        std::string first;
        // A "]" in first place counts as a member; a later one closes the class.
        while (m_at < m_pattern.size() && (m_pattern[m_at] != ']' || members.empty())) {
            std::string member =
                m_pattern[m_at] == '\\' ? (++m_at, escaped()) : std::string(1, m_pattern[m_at++]);
            if (first.empty())
                first = member;
            members += member;
        }
        if (m_at < m_pattern.size())
            ++m_at;
        if (!negated)
            return first;
        // Ranges are held as their two ends and the dash, not expanded. For "[^a-z]" the members
        // are "a-z", so "a" is passed over and "1" is returned. The caller tests the finished text
        // against the pattern.
        for (const char candidate : std::string_view("a1A_")) {
            if (members.find(candidate) == std::string::npos)
                return std::string(1, candidate);
        }
        return "~";
    }

    // Returns the lowest count the quantifier allows and moves past it. Without a quantifier it
    // returns 1 and consumes nothing.
    std::uint64_t readQuantifier() {
        if (m_at >= m_pattern.size())
            return 1;
        std::uint64_t times = 1;
        switch (m_pattern[m_at]) {
        case '?':
        case '*':
            times = 0;
            ++m_at;
            break;
        case '+':
            ++m_at;
            break;
        case '{': {
            const std::size_t end = m_pattern.find('}', m_at);
            // A brace that is not closed is no quantifier: it stays unread and becomes a literal
            // character of the next atom.
            if (end == std::string_view::npos)
                return 1;
            // from_chars stops at the comma, so "{2,5}" gives 2. It leaves the variable alone when
            // it finds no number, so "{,5}" gives 0.
            times = 0;
            const std::string_view count = m_pattern.substr(m_at + 1, end - m_at - 1);
            std::from_chars(count.data(), count.data() + count.size(), times);
            m_at = end + 1;
            break;
        }
        default:
            return 1;
        }
        // Lazy and possessive marks change nothing here.
        if (m_at < m_pattern.size() && (m_pattern[m_at] == '?' || m_pattern[m_at] == '+'))
            ++m_at;
        // Caps a huge count: "a{5000}" is written 1024 times.
        return std::min<std::uint64_t>(times, 1024);
    }

    std::string_view m_pattern;
    std::size_t m_at = 0;
};

// Returns the string already quoted. The order is format, then pattern, then length, each step
// starting from the text of the one before. If no candidate fits the pattern, the first text
// stays.
std::string stringSample(const Schema& schema) {
    std::string text(formatSample(schema.format));
    const bool formatted = !text.empty();
    if (!formatted)
        text = "sample";
    if (!schema.pattern.empty() && !matchesPattern(schema.pattern, text)) {
        // The text spelled from the pattern is tried first; the fixed words cover patterns the
        // writer reads only in part.
        std::vector<std::string> candidates{PatternWriter(schema.pattern).text()};
        candidates.insert(candidates.end(), {"1", "a", "A", "sample1", "abc123", "ABC", "2024-01-01", "a-b"});
        for (const std::string& candidate : candidates) {
            if (matchesPattern(schema.pattern, candidate)) {
                text = candidate;
                break;
            }
        }
    }
    // Text from a format is neither lengthened nor cut, since either would spoil the format.
    if (!formatted && schema.minLength && text.size() < *schema.minLength) {
        // Longer by its last character, which a pattern's last part more likely takes again.
        std::string longer = text;
        // With minLength 8, "sample" gets two more "e" and becomes "sampleee". The lengthened text
        // replaces the old one only if it still fits the pattern.
        longer.append(static_cast<std::size_t>(std::min<std::uint64_t>(*schema.minLength, 4096)) -
                          text.size(),
                      text.empty() ? 'a' : text.back());
        if (schema.pattern.empty() || matchesPattern(schema.pattern, longer))
            text = std::move(longer);
    }
    // With maxLength 3, "sample" becomes "sam".
    if (!formatted && schema.maxLength && text.size() > *schema.maxLength)
        text.resize(static_cast<std::size_t>(*schema.maxLength));
    std::string out;
    writeString(out, text);
    return out;
}

// 1 when the bounds allow it, else the nearest bound; a multipleOf rounds it up.
double numberSample(const Schema& schema, bool integer) {
    double low = -INFINITY, high = INFINITY;
    if (schema.minimum)
        low = schema.minimum->value;
    // An exclusive bound is moved inwards to a value that is allowed: by 1 for integers, by 0.5
    // otherwise. An exclusive minimum of 5 gives 6 or 5.5.
    if (schema.exclusiveMinimum)
        low = std::max(low, schema.exclusiveMinimum->value + (integer ? 1 : 0.5));
    if (schema.maximum)
        high = schema.maximum->value;
    if (schema.exclusiveMaximum)
        high = std::min(high, schema.exclusiveMaximum->value - (integer ? 1 : 0.5));
    // std::clamp requires low <= high, so contradictory bounds fall back to the lower one. A
    // minimum of 5 gives 5, a maximum of -3 gives -3.
    double value = std::clamp(1.0, low, std::max(low, high));
    // An integer with a fractional minimum is rounded into the range: 2.5 gives 3.
    if (integer)
        value = std::ceil(value);
    // A minimum of 5 with a multipleOf of 3 gives ceil(5 / 3) * 3 = 6. The test for a positive
    // step rules out a division by zero.
    if (schema.multipleOf && schema.multipleOf->value > 0)
        value = std::ceil(value / schema.multipleOf->value) * schema.multipleOf->value;
    return value;
}

// The type a value takes: the first one given besides null, else what the keywords or the
// allOf members (and a 3.1 $ref beside other keywords) imply.
std::optional<SchemaType> impliedType(const Schema& schema, int depth) {
    for (const SchemaType type : schema.types.types()) {
        if (type != SchemaType::Null)
            return type;
    }
    if (!schema.properties.empty() || schema.additionalProperties.kind == AdditionalProperties::Kind::Schema)
        return SchemaType::Object;
    if (schema.items || !schema.prefixItems.empty())
        return SchemaType::Array;
    // allOf and references may lead back to the same schema; the limit ends that search without a
    // type.
    if (depth > kMaxDepth)
        return std::nullopt;
    std::vector<const Schema*> members = schema.allOf;
    // The reference may be null, as may an allOf entry; the loop skips both.
    members.push_back(schema.reference);
    for (const Schema* member : members) {
        if (!member)
            continue;
        if (const std::optional<SchemaType> type = impliedType(*member, depth + 1))
            return type;
    }
    return std::nullopt;
}

// With no hint at all the sample is a string, or null when the schema allows null.
SchemaType typeOf(const Schema& schema) {
    if (const std::optional<SchemaType> type = impliedType(schema, 0))
        return *type;
    return schema.types.nullable() ? SchemaType::Null : SchemaType::String;
}

// The properties and required names of an object schema and its allOf members.
void collectObject(const Schema& schema, std::vector<const Property*>& properties,
                   std::set<std::string>& required, const Discriminator*& discriminator,
                   std::set<const Schema*>& seen) {
    // Ends cycles through references and allOf, and takes a schema reached by two routes just
    // once.
    if (!seen.insert(&schema).second)
        return;
    // The first discriminator met wins, so one on the outer schema takes precedence over an
    // inherited one.
    if (schema.discriminator && !discriminator)
        discriminator = &*schema.discriminator;
    // Inherited properties are collected before the schema's own, so that a property declared
    // again here replaces the inherited one below.
    if (schema.reference)
        collectObject(*schema.reference, properties, required, discriminator, seen);
    for (const Schema* member : schema.allOf) {
        if (member)
            collectObject(*member, properties, required, discriminator, seen);
    }
    for (const Property& property : schema.properties) {
        const auto same = [&](const Property* p) { return p->name == property.name; };
        // The replacement keeps the inherited property's place in the list. It has to run before
        // the none_of test, which then finds the name and does not add it twice.
        std::replace_if(properties.begin(), properties.end(), same, &property);
        if (std::none_of(properties.begin(), properties.end(), same))
            properties.push_back(&property);
    }
    required.insert(schema.required.begin(), schema.required.end());
}

// The value a discriminator gives `schema`: its mapping entry, else its component's name.
std::string discriminatorValue(const Discriminator& discriminator, const Schema& schema) {
    // Targets are compared by address, so the same schema object must be passed as the one the
    // mapping points to. Of several values for one schema, the first is taken.
    for (const auto& [value, target] : discriminator.mapping) {
        if (target == &schema)
            return value;
    }
    return schema.componentName.empty() ? schema.name : schema.componentName;
}

// The discriminator property an object must carry, and its value.
struct Tag {
    // Empty when no discriminator value was handed down; writeObject then looks for an inherited
    // one.
    std::string property;
    std::string value;
};

// Writes one schema recursively: write settles stated values and recursion limits, writeComposed
// picks an alternative or the type, and the array and object writers call write again for their
// parts.
class Sampler {
public:
    // `memberAtTop`: an object at the top has at least one member (see sampleFieldJson).
    explicit Sampler(bool memberAtTop = false) : m_memberAtTop(memberAtTop) {}

    // Appends one complete JSON value. Const comes first, then enum, default and example, and only
    // then a built value; all of these are written even at the depth limit. A null schema, such as
    // missing array items, accepts anything and gets a string.
    void write(std::string& out, const Schema* schema, int depth, const Tag& tag = {}) {
        if (!schema || schema->booleanSchema) {
            out += "\"sample\"";
            return;
        }
        const Schema& s = *schema;
        if (s.constValue) {
            writeNode(out, *s.constValue);
            return;
        }
        if (s.hasEnum) {
            // The first value other than null shows more of the type; null is written when there
            // is no such value.
            const auto known = std::find_if(s.enumValues.begin(), s.enumValues.end(),
                                            [](const Node* value) { return !value->isNull(); });
            if (known != s.enumValues.end())
                writeNode(out, **known);
            else
                out += "null";
            return;
        }
        if (s.defaultValue && !s.defaultValue->isNull()) {
            writeNode(out, *s.defaultValue);
            return;
        }
        const SchemaType type = typeOf(s);
        // Objects are built from their properties: examples of whole objects are often partial.
        if (!s.examples.empty() && type != SchemaType::Object && !s.examples.front()->isNull()) {
            writeNode(out, *s.examples.front());
            return;
        }
        // The second test looks at the schemas that enclose this one, so a schema used twice side
        // by side is written in full both times, while one that contains itself is cut.
        if (depth > kMaxDepth || std::find(m_visiting.begin(), m_visiting.end(), &s) != m_visiting.end()) {
            out += type == SchemaType::Array ? "[]" : type == SchemaType::Object ? "{}" : "null";
            return;
        }
        // Push and pop must stay paired around the call, or a schema would later be taken for its
        // own ancestor.
        m_visiting.push_back(&s);
        writeComposed(out, s, type, depth, tag);
        m_visiting.pop_back();
    }

private:
    void writeComposed(std::string& out, const Schema& s, SchemaType type, int depth, const Tag& tag) {
        const std::vector<const Schema*>& alternatives = !s.oneOf.empty() ? s.oneOf : s.anyOf;
        // With properties of its own, the schema is written as an object instead, and writeObject
        // adds the first alternative to it.
        if (!alternatives.empty() && s.properties.empty()) {
            // The first alternative that is more than null, named by the discriminator when there is one.
            const auto chosen = std::find_if(alternatives.begin(), alternatives.end(), [](const Schema* a) {
                return a && !(a->types.nullable() && a->types.types().size() == 1);
            });
            // When each alternative is just null, the first is used; it may be a null pointer,
            // which write accepts.
            const Schema* alternative = chosen != alternatives.end() ? *chosen : alternatives.front();
            // Among scalars, a free string: in a path or a query "1" would match an integer and a
            // string alike, and a oneOf wants exactly one.
            const auto isScalar = [](const Schema* a) {
                return a && a->types.single() && *a->types.single() != SchemaType::Object &&
                       *a->types.single() != SchemaType::Array;
            };
            if (std::all_of(alternatives.begin(), alternatives.end(), isScalar)) {
                // The pointers need no test here, because isScalar has just held for every one of
                // them.
                const auto text = std::find_if(alternatives.begin(), alternatives.end(), [](const Schema* a) {
                    return a->types.single() == SchemaType::String && a->format.empty() && !a->hasEnum &&
                           a->pattern.empty();
                });
                if (text != alternatives.end())
                    alternative = *text;
            }
            // A tag from an enclosing schema is passed on unless this schema has its own
            // discriminator, which then names the chosen alternative.
            Tag chosenTag = tag;
            if (s.discriminator && alternative)
                chosenTag = {s.discriminator->propertyName,
                             discriminatorValue(*s.discriminator, *alternative)};
            write(out, alternative, depth + 1, chosenTag);
            return;
        }
        // A schema that merely wraps one other is sampled as that one, so the wrapped format,
        // pattern and bounds apply. Objects are excluded because writeObject merges allOf itself.
        if (s.properties.empty() && !s.reference && s.allOf.size() == 1 && type != SchemaType::Object) {
            write(out, s.allOf.front(), depth + 1, tag);
            return;
        }
        switch (type) {
        case SchemaType::Null:
            out += "null";
            return;
        case SchemaType::Boolean:
            out += "true";
            return;
        case SchemaType::Integer: {
            const double value = numberSample(s, true);
            // Below 9e15, just under 2^53, a double holds whole numbers exactly and the cast fits.
            // The digits are then written in full, where writeDouble may choose an exponent, as in
            // 1e+05 for 100000.
            if (std::fabs(value) < 9e15)
                out += std::to_string(static_cast<std::int64_t>(value));
            else
                writeDouble(out, value);
            return;
        }
        case SchemaType::Number:
            writeDouble(out, numberSample(s, false));
            return;
        case SchemaType::String:
            out += stringSample(s);
            return;
        case SchemaType::Array:
            writeArray(out, s, depth);
            return;
        case SchemaType::Object:
            writeObject(out, s, depth, tag);
            return;
        }
    }

    void writeArray(std::string& out, const Schema& s, int depth) {
        // One item by default, more for minItems, but no more than maxItems or 16: minItems 3
        // gives three items, maxItems 0 gives "[]".
        std::uint64_t count = std::max<std::uint64_t>(1, s.minItems.value_or(0));
        if (s.maxItems)
            count = std::min(count, *s.maxItems);
        count = std::min<std::uint64_t>(count, 16);
        out += '[';
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i)
                out += ',';
            // The leading positions use their own schemas and the rest share `items`; when that is
            // null, write puts a string there.
            const Schema* item = i < s.prefixItems.size() ? s.prefixItems[i] : s.items;
            write(out, item, depth + 1);
        }
        out += ']';
    }

    void writeObject(std::string& out, const Schema& s, int depth, Tag tag) {
        std::vector<const Property*> properties;
        std::set<std::string> required;
        const Discriminator* discriminator = nullptr;
        std::set<const Schema*> seen;
        collectObject(s, properties, required, discriminator, seen);
        // Alternatives beside properties ("anyOf: [{required: [a]}, {required: [b]}]") add what
        // the first of them requires.
        const std::vector<const Schema*>& alternatives = !s.oneOf.empty() ? s.oneOf : s.anyOf;
        // Sharing `seen` with the first pass keeps schemas already collected from being gathered
        // again.
        if (!alternatives.empty() && alternatives.front())
            collectObject(*alternatives.front(), properties, required, discriminator, seen);
        // A schema that inherits a discriminator through allOf names itself by it.
        if (tag.property.empty() && discriminator && !s.componentName.empty())
            tag = {discriminator->propertyName, discriminatorValue(*discriminator, s)};
        out += '{';
        bool first = true;
        const auto member = [&](std::string_view name) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, name);
            out += ':';
        };
        // The tag goes first, and the loop below skips the property of that name, so it appears
        // once.
        if (!tag.property.empty()) {
            member(tag.property);
            writeString(out, tag.value);
        }
        bool any = false;
        for (const Property* property : properties) {
            // Required properties are wanted; with minProperties above 0, an optional one is also
            // accepted as long as no property has been written.
            const bool wanted = required.count(property->name) || (!any && s.minProperties.value_or(0) > 0);
            if (!wanted || property->name == tag.property)
                continue;
            // Read-only properties belong to responses and are left out of the sample, even when
            // required.
            if (property->schema && property->schema->readOnly)
                continue;
            member(property->name);
            write(out, property->schema, depth + 1);
            any = true;
        }
        // Takes the first writable property when nothing but perhaps the tag was written. Nested
        // objects, at a depth above 0, may stay empty.
        if (!any && depth == 0 && m_memberAtTop) {
            const auto writable = std::find_if(properties.begin(), properties.end(), [&](const Property* p) {
                return p->name != tag.property && !(p->schema && p->schema->readOnly);
            });
            if (writable != properties.end()) {
                member((*writable)->name);
                write(out, (*writable)->schema, depth + 1);
            }
        }
        out += '}';
    }

    const bool m_memberAtTop;
    // The schemas being written, outermost first; the pointers are not owned.
    std::vector<const Schema*> m_visiting;
};

} // namespace

std::string sampleJson(const Schema* schema) {
    std::string out;
    Sampler().write(out, schema, 0);
    return out;
}

// Differs from sampleJson for an object without required properties: it writes one optional,
// writable property where sampleJson would give "{}".
std::string sampleFieldJson(const Schema* schema) {
    std::string out;
    Sampler(true).write(out, schema, 0);
    return out;
}

std::string nodeJson(const Node& node) {
    std::string out;
    writeNode(out, node);
    return out;
}

// Searches the schema with its reference and allOf members, where a redeclared property hides the
// inherited one; oneOf and anyOf are not searched. The result points into the schemas, not into
// the local list, and is null when the name is absent.
const Property* findProperty(const Schema& schema, std::string_view name) {
    std::vector<const Property*> properties;
    std::set<std::string> required;
    const Discriminator* discriminator = nullptr;
    std::set<const Schema*> seen;
    collectObject(schema, properties, required, discriminator, seen);
    const auto found = std::find_if(properties.begin(), properties.end(),
                                    [&](const Property* p) { return p->name == name; });
    return found != properties.end() ? *found : nullptr;
}

} // namespace VessaOpenApiGen
