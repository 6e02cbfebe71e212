/*
 * Looks a key up in a mapping node and converts the value to the C++ type the caller wants. Each
 * reader follows one path: find the member, return the empty result or fallback if it is absent,
 * convert it, and hand a value that does not fit to reportIgnored. The list and mapping readers
 * share collectionField, and stringListField builds on sequenceField.
 */
#include "resolve/Fields.h"

namespace VessaOpenApiGen {

void reportIgnored(const Node& value, std::string_view key, std::string_view what, Diagnostics& diagnostics) {
    diagnostics.warning(value.location(), "ignored " + quoteText(key) + ": it must be " + std::string(what));
}

std::string stringField(const Node& object, std::string_view key, Diagnostics& diagnostics) {
    // An explicit null reads as absent, without a warning.
    const Node* value = object.find(key);
    if (!value || value->isNull())
        return {};
    if (!value->isScalar()) {
        reportIgnored(*value, key, "a string", diagnostics);
        return {};
    }
    return std::string(value->text());
}

bool boolField(const Node& object, std::string_view key, bool fallback, Diagnostics& diagnostics) {
    const Node* value = object.find(key);
    if (!value)
        return fallback;
    if (const auto b = value->toBool())
        return *b;
    reportIgnored(*value, key, "true or false", diagnostics);
    return fallback;
}

std::optional<std::uint64_t> countField(const Node& object, std::string_view key, Diagnostics& diagnostics) {
    const Node* value = object.find(key);
    if (!value)
        return std::nullopt;
    // A value toInt64 refuses gets a second chance as a double. The range test must come before
    // the cast, because casting a double outside int64's range is undefined; 9.0e18 lies just
    // below 2^63. So 2.0 becomes 2, 2.5 fails because the cast gives 2, and -3 is turned away by
    // the sign test below.
    auto whole = value->toInt64();
    // 2.0 is a whole number too, as JSON Schema counts it.
    const auto d = value->toDouble();
    if (!whole && d && *d >= 0 && *d < 9.0e18 && *d == static_cast<double>(static_cast<std::int64_t>(*d)))
        whole = static_cast<std::int64_t>(*d);
    if (!whole || *whole < 0) {
        reportIgnored(*value, key, "a whole number of zero or more", diagnostics);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(*whole);
}

std::optional<Number> numberField(const Node& object, std::string_view key, Diagnostics& diagnostics) {
    const Node* value = object.find(key);
    if (!value)
        return std::nullopt;
    const auto d = value->toDouble();
    if (!d) {
        reportIgnored(*value, key, "a number", diagnostics);
        return std::nullopt;
    }
    // Keeps the text beside the double, so digits a double cannot hold are not lost.
    return Number{std::string(value->text()), *d};
}

std::vector<std::string> stringListField(const Node& object, std::string_view key, Diagnostics& diagnostics) {
    std::vector<std::string> out;
    const Node* list = sequenceField(object, key, diagnostics);
    if (!list)
        return out;
    // A bad item costs only itself: [a, {b: 1}, c] gives a and c, with one warning located at the
    // mapping.
    for (const Node* item : list->items()) {
        if (item->isScalar())
            out.emplace_back(item->text());
        else
            reportIgnored(*item, key, "a list of strings", diagnostics);
    }
    return out;
}

namespace {

const Node* collectionField(const Node& object, std::string_view key, Node::Kind kind,
                            Diagnostics& diagnostics) {
    const Node* value = object.find(key);
    if (!value || value->isNull())
        return nullptr;
    if (value->kind() != kind) {
        // The wording knows two kinds only, the ones mappingField and sequenceField pass; a third
        // would be reported as "a list".
        reportIgnored(*value, key, kind == Node::Kind::Mapping ? "a mapping" : "a list", diagnostics);
        return nullptr;
    }
    return value;
}

} // namespace

const Node* mappingField(const Node& object, std::string_view key, Diagnostics& diagnostics) {
    return collectionField(object, key, Node::Kind::Mapping, diagnostics);
}

const Node* sequenceField(const Node& object, std::string_view key, Diagnostics& diagnostics) {
    return collectionField(object, key, Node::Kind::Sequence, diagnostics);
}

} // namespace VessaOpenApiGen
