// Schema: one resolved schema of the document, in one dialect whatever the document's version:
// OpenAPI 3.0's nullable, boolean exclusive bounds and single example are read the 3.1 way (null in
// the type set, numeric exclusive bounds, examples). References are resolved: a subschema is a
// pointer to the Schema it names, so schemas form a graph that may have cycles (see SchemaGraph).
// Thread-safety: immutable once the model is built.
#pragma once

#include "model/ModelObject.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VessaOpenApiGen {

struct Schema;

enum class SchemaType : std::uint8_t {
    Null = 1,
    Boolean = 2,
    Integer = 4,
    Number = 8,
    String = 16,
    Array = 32,
    Object = 64,
};

// The JSON types a value may have. Empty means no "type" was given: any type.
class TypeSet {
public:
    bool isEmpty() const { return m_bits == 0; }
    bool has(SchemaType type) const { return m_bits & static_cast<std::uint8_t>(type); }
    void add(SchemaType type) { m_bits |= static_cast<std::uint8_t>(type); }
    bool nullable() const { return has(SchemaType::Null); }
    // The one type besides null, when exactly one is given ("type: [string, 'null']" gives String).
    std::optional<SchemaType> single() const;
    // Every type, in the order of SchemaType.
    std::vector<SchemaType> types() const;
    friend bool operator==(TypeSet, TypeSet) = default;

private:
    std::uint8_t m_bits = 0;
};

// "null", "boolean", "integer", "number", "string", "array", "object".
std::string_view schemaTypeName(SchemaType type);

// A number of a bound, with its text as the document wrote it (integers beyond a double stay exact
// there).
struct Number {
    std::string text;
    double value = 0;
};

// source: the value under "properties" (the $ref itself when the property refers).
struct Property : ModelObject {
    std::string name;               // the wire name, exactly as written
    const Schema* schema = nullptr; // null only after a reported error: read as any value
    bool required = false;
    // The description written at the property beside a $ref; "" otherwise (the schema's applies).
    std::string description;
};

struct AdditionalProperties {
    enum class Kind {
        Unspecified, // not written: any extra property is allowed, implicitly
        Allowed,     // true: any extra property, explicitly
        Forbidden,   // false
        Schema,      // extra properties must match schema
    };
    Kind kind = Kind::Unspecified;
    const Schema* schema = nullptr;
};

struct Discriminator : ModelObject {
    std::string propertyName;
    // Explicit mapping entries in document order: wire value → schema. Values that name no schema
    // are reported and left out. Implicit values (a component's name) are not listed here.
    std::vector<std::pair<std::string, const Schema*>> mapping;
};

struct Schema : ModelObject {
    // Naming: a raw, unique name that stays the same when unrelated keys of the document move.
    // A component schema is named by its key; an inline schema by where it stands (nameParts such
    // as {"addPet", "Request"}, {"Pet", "tag"}, {"Pet", "OneOf", "2"}). The final C++ spelling is
    // the planner's. name is nameParts joined with ".".
    std::string name;
    std::vector<std::string> nameParts;
    // The key under components/schemas of the root document that names this schema: where it is
    // defined, or a component that is only a $ref straight to it (the first such key in code-unit
    // order); "" for other schemas.
    std::string componentName;
    // Position in ApiModel::schemas, for tables indexed by schema.
    std::size_t index = 0;

    // A boolean schema: true accepts anything, false nothing. Other keywords are then unset.
    std::optional<bool> booleanSchema;
    TypeSet types;
    // Null is allowed: "null" is in types, or 3.0's "nullable: true" was written, which also holds
    // where no type is given (as in the common "nullable: true, allOf: [$ref]").
    bool nullable = false;
    std::string format;
    std::string title;
    std::string description;
    bool deprecated = false;
    bool readOnly = false;
    bool writeOnly = false;

    // Values are document nodes (scalars, mappings or sequences), with their locations.
    bool hasEnum = false; // "enum: []" allows no value at all, which an empty list alone cannot say
    std::vector<const Node*> enumValues;
    const Node* constValue = nullptr;
    const Node* defaultValue = nullptr;
    std::vector<const Node*> examples;

    // Objects. properties are in document order; required lists the names as written (some may
    // belong to allOf members), and each Property says whether it is one of them.
    std::vector<Property> properties;
    std::vector<std::string> required;
    AdditionalProperties additionalProperties;
    std::optional<std::uint64_t> minProperties, maxProperties;

    // Arrays: items applies after the prefixItems (3.0's single "items" is items; an "items"
    // list, the older tuple form, is read as prefixItems).
    const Schema* items = nullptr;
    std::vector<const Schema*> prefixItems;
    std::optional<std::uint64_t> minItems, maxItems;
    bool uniqueItems = false;

    // Strings.
    std::optional<std::uint64_t> minLength, maxLength;
    std::string pattern;
    std::string contentEncoding;
    std::string contentMediaType;

    // Numbers: exclusive bounds are numbers, as in 3.1.
    std::optional<Number> minimum, maximum, exclusiveMinimum, exclusiveMaximum, multipleOf;

    // Composition.
    std::vector<const Schema*> allOf, oneOf, anyOf;
    const Schema* notSchema = nullptr;
    std::optional<Discriminator> discriminator;
    // 3.1: a $ref written beside other keywords (the value must match the target as well, like one
    // more allOf member). A $ref alone, or in 3.0 where its siblings are ignored, is no schema of
    // its own: its users point straight at the target.
    const Schema* reference = nullptr;

    const Property* property(std::string_view name) const;
    // Accepts anything: a true schema, or one without a single constraint.
    bool acceptsAnything() const;
};

} // namespace VessaOpenApiGen
