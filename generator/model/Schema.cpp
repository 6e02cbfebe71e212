/*
 * Answers questions about a schema's type set and constraints. A TypeSet is a bit mask with one
 * bit per SchemaType, so its queries are bit operations.
 */
#include "model/Schema.h"

#include <bit>

namespace VessaOpenApiGen {

namespace {

constexpr SchemaType kAllTypes[] = {SchemaType::Null,   SchemaType::Boolean, SchemaType::Integer,
                                    SchemaType::Number, SchemaType::String,  SchemaType::Array,
                                    SchemaType::Object};

} // namespace

// Clears the Null bit, then requires exactly one bit left. Integer with Number is 4 | 8 = 12, two
// bits, so nullopt; Null alone leaves 0 and gives nullopt too.
std::optional<SchemaType> TypeSet::single() const {
    const std::uint8_t others =
        m_bits & static_cast<std::uint8_t>(~static_cast<std::uint8_t>(SchemaType::Null));
    if (std::popcount(others) != 1)
        return std::nullopt;
    return static_cast<SchemaType>(others);
}

std::vector<SchemaType> TypeSet::types() const {
    std::vector<SchemaType> out;
    for (SchemaType type : kAllTypes) {
        if (has(type))
            out.push_back(type);
    }
    return out;
}

std::string_view schemaTypeName(SchemaType type) {
    switch (type) {
    case SchemaType::Null:
        return "null";
    case SchemaType::Boolean:
        return "boolean";
    case SchemaType::Integer:
        return "integer";
    case SchemaType::Number:
        return "number";
    case SchemaType::String:
        return "string";
    case SchemaType::Array:
        return "array";
    case SchemaType::Object:
        return "object";
    }
    return "";
}

const Property* Schema::property(std::string_view name) const {
    for (const Property& p : properties) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

bool Schema::acceptsAnything() const {
    // Must come first: a false schema has its other keywords unset, so the test below would take
    // it for one that accepts anything.
    if (booleanSchema)
        return *booleanSchema;
    // hasEnum is tested rather than enumValues, so an empty enum still counts as a constraint.
    // Additional properties that are unspecified or explicitly allowed constrain nothing.
    return types.isEmpty() && !hasEnum && !constValue && properties.empty() && required.empty() &&
           additionalProperties.kind != AdditionalProperties::Kind::Forbidden &&
           additionalProperties.kind != AdditionalProperties::Kind::Schema && !items && prefixItems.empty() &&
           allOf.empty() && oneOf.empty() && anyOf.empty() && !notSchema && !reference && format.empty() &&
           pattern.empty() && !minimum && !maximum && !exclusiveMinimum && !exclusiveMaximum && !multipleOf &&
           !minLength && !maxLength && !minItems && !maxItems && !minProperties && !maxProperties;
}

} // namespace VessaOpenApiGen
