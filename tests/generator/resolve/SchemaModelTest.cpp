// Schemas in one dialect: 3.0's nullable, boolean exclusive bounds and single example read the 3.1
// way, beside the 3.1 spellings of the same things; and the keywords a client generator needs.
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiGen;
using generatortest::joined;
using generatortest::resolveFile;

namespace {

TEST(SchemaModel, ThreeZeroAndThreeOneSpellingsGiveTheSameSchema) {
    for (const char* name : {"dialect-3.0.yaml", "dialect-3.1.yaml"}) {
        // Adds the file name to each failure inside the loop; without it a failed check would not
        // tell which dialect broke.
        SCOPED_TRACE(name);
        Diagnostics diagnostics;
        auto model = resolveFile(name, diagnostics);
        ASSERT_TRUE(model) << joined(diagnostics);
        EXPECT_EQ(diagnostics.all().size(), 0u) << joined(diagnostics);
        const Schema* bounded = model->components.schema("Bounded");
        ASSERT_NE(bounded, nullptr);
        EXPECT_EQ(bounded->types.single(), SchemaType::Integer);
        EXPECT_TRUE(bounded->types.nullable());
        EXPECT_TRUE(bounded->nullable);
        // In 3.0 the bound is "minimum: 1" with "exclusiveMinimum: true", in 3.1 it is
        // "exclusiveMinimum: 1". Both read as an exclusive bound of 1 with minimum left unset, so
        // a reader never has to combine the two fields.
        EXPECT_FALSE(bounded->minimum);
        ASSERT_TRUE(bounded->exclusiveMinimum);
        EXPECT_EQ(bounded->exclusiveMinimum->value, 1.0);
        ASSERT_TRUE(bounded->maximum);
        // This is 2^63 - 1. The nearest double is 2^63, one too many for a signed 64-bit integer,
        // so the bound has to be taken from text, not from value.
        EXPECT_EQ(bounded->maximum->text, "9223372036854775807"); // exact beyond a double
        EXPECT_FALSE(bounded->exclusiveMaximum);
        ASSERT_EQ(bounded->examples.size(), 1u);
        EXPECT_EQ(bounded->examples[0]->toInt64(), 5);
    }
}

TEST(SchemaModel, NullableWithoutATypeAndReferenceSiblingsFollowTheirVersion) {
    // Both documents report into the same diagnostics, so a failure message shows what either of
    // them gave.
    Diagnostics diagnostics;
    auto v30 = resolveFile("dialect-3.0.yaml", diagnostics);
    auto v31 = resolveFile("dialect-3.1.yaml", diagnostics);
    ASSERT_TRUE(v30 && v31) << joined(diagnostics);
    // 3.0: "nullable: true" beside allOf makes the schema nullable, with no type of its own.
    const Schema* nullableRef = v30->components.schema("NullableRef");
    EXPECT_TRUE(nullableRef->nullable);
    // With types empty, the field nullable is the only trace of the keyword; a reader that looks
    // at types alone would miss it.
    EXPECT_TRUE(nullableRef->types.isEmpty());
    EXPECT_EQ(nullableRef->allOf, std::vector<const Schema*>{v30->components.schema("Bounded")});
    // 3.0 ignores keywords beside a $ref; 3.1 makes a schema of its own that refers.
    EXPECT_EQ(v30->components.schema("Keywords"), v30->components.schema("Bounded"));
    const Schema* keywords = v31->components.schema("Keywords");
    // The target keeps its own bounds, and the 3.0 reading above is the target itself. Here the
    // minimum of 3 sits on the schema that refers, so both have to be read for the full set of
    // limits.
    EXPECT_EQ(keywords->reference, v31->components.schema("Bounded"));
    EXPECT_EQ(keywords->minimum->value, 3.0);
    // 3.1 tuples: prefixItems, then items: false.
    const Schema* tuple = v31->components.schema("Tuple");
    ASSERT_EQ(tuple->prefixItems.size(), 2u);
    EXPECT_EQ(tuple->prefixItems[1]->types.single(), SchemaType::Integer);
    ASSERT_NE(tuple->items, nullptr);
    // "items: false" is kept as a schema that accepts nothing, not as a null pointer, so a third
    // element of this tuple fits nowhere.
    EXPECT_EQ(tuple->items->booleanSchema, false);
}

TEST(SchemaModel, KeywordsAreReadWithWireNamesAndDocumentOrder) {
    const char* text = R"(openapi: 3.1.0
info: {title: t, version: '1'}
paths: {}
components:
  schemas:
    Thing:
      type: object
      title: A thing
      description: Described
      required: [zeta, "@type"]
      properties:
        zeta: {type: string, format: uuid, readOnly: true, pattern: "^[a-f0-9-]+$"}
        "@type": {const: thing}
        alpha: {type: [string, "null"], minLength: 1, maxLength: 2.0, default: x, deprecated: true}
        mode: {type: string, enum: [fast, slow, null], x-enum-varnames: [Fast, Slow, None]}
        list: {type: array, items: {type: integer}, minItems: 1, uniqueItems: true}
        free: {}
        bad: {minLength: -1, type: texty}
      additionalProperties: {type: integer}
      discriminator:
        propertyName: "@type"
        mapping: {thing: "#/components/schemas/Thing", other: Other, none: Nowhere}
      x-internal: true
    Other: {type: object, additionalProperties: false}
    Open: {type: object, additionalProperties: true}
)";
    Diagnostics diagnostics;
    auto model = generatortest::resolveText(text, "t.yaml", diagnostics);
    // Bad values cost only the keyword they stand in. In "bad" the type and minLength are ignored
    // with a warning each, and the schema and its property remain.
    ASSERT_TRUE(model);
    // Subschemas are read after the schema that holds them.
    EXPECT_EQ(
        joined(diagnostics),
        "t.yaml:22:76: warning: the discriminator value \"none\" names no schema: \"Nowhere\" "
        "[#/components/schemas/Thing/discriminator/mapping/none]\n"
        "t.yaml:18:36: warning: ignored \"type\": it must be one of null, boolean, integer, number, string, "
        "array, object [#/components/schemas/Thing/properties/bad/type]\n"
        "t.yaml:18:26: warning: ignored \"minLength\": it must be a whole number of zero or more "
        "[#/components/schemas/Thing/properties/bad/minLength]\n");
    const Schema& thing = *model->components.schema("Thing");
    std::vector<std::string> names;
    // Marks required properties with "!". The order is that of the document, with zeta before
    // alpha, and not that of the alphabet.
    for (const Property& property : thing.properties)
        names.push_back(property.name + (property.required ? "!" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"zeta!", "@type!", "alpha", "mode", "list", "free", "bad"}));
    EXPECT_EQ(thing.title, "A thing");
    // An extension is looked up by its full name, with the "x-" in front.
    EXPECT_EQ(thing.extension("x-internal")->toBool(), true);
    EXPECT_EQ(thing.extensions().size(), 1u);
    const Schema& zeta = *thing.property("zeta")->schema;
    EXPECT_EQ(zeta.format, "uuid");
    EXPECT_TRUE(zeta.readOnly);
    EXPECT_EQ(zeta.pattern, "^[a-f0-9-]+$");
    EXPECT_EQ(thing.property("@type")->schema->constValue->text(), "thing");
    const Schema& alpha = *thing.property("alpha")->schema;
    // A type list of string and "null" is the 3.1 way to say nullable.
    EXPECT_TRUE(alpha.nullable);
    EXPECT_EQ(alpha.minLength, 1u);
    // The document writes 2.0, which counts as a whole number and reads as 2. The -1 of "bad" is
    // refused because it is negative.
    EXPECT_EQ(alpha.maxLength, 2u);
    EXPECT_EQ(alpha.defaultValue->text(), "x");
    EXPECT_TRUE(alpha.deprecated);
    const Schema& mode = *thing.property("mode")->schema;
    ASSERT_TRUE(mode.hasEnum);
    // The null stays among the enum values and is not dropped in favour of nullable. The three
    // values therefore still line up by index with the three x-enum-varnames, as with slow and
    // Slow at index 1.
    ASSERT_EQ(mode.enumValues.size(), 3u);
    EXPECT_TRUE(mode.enumValues[2]->isNull());
    EXPECT_EQ(mode.extension("x-enum-varnames")->items()[1]->text(), "Slow");
    const Schema& list = *thing.property("list")->schema;
    EXPECT_EQ(list.items->types.single(), SchemaType::Integer);
    EXPECT_TRUE(list.uniqueItems);
    EXPECT_TRUE(thing.property("free")->schema->acceptsAnything());
    // The keyword has three readings: a schema for the further properties, false for none at all,
    // and true for any.
    EXPECT_EQ(thing.additionalProperties.kind, AdditionalProperties::Kind::Schema);
    EXPECT_EQ(model->components.schema("Other")->additionalProperties.kind,
              AdditionalProperties::Kind::Forbidden);
    EXPECT_EQ(model->components.schema("Open")->additionalProperties.kind,
              AdditionalProperties::Kind::Allowed);
    ASSERT_TRUE(thing.discriminator);
    EXPECT_EQ(thing.discriminator->propertyName, "@type");
    // Three values are mapped, but "none" leads to no schema and is left out. The first entry
    // names its schema by a pointer and the second by the bare component name Other; both end as
    // pointers to the schema.
    ASSERT_EQ(thing.discriminator->mapping.size(), 2u);
    EXPECT_EQ(thing.discriminator->mapping[0].second, &thing);
    EXPECT_EQ(thing.discriminator->mapping[1].first, "other");
    EXPECT_EQ(thing.discriminator->mapping[1].second, model->components.schema("Other"));
}

} // namespace
