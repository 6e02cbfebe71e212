// Sample values of schemas, as the round-trip driver sends them: what the document offers first,
// else values built within the schema's bounds, formats and patterns; objects with what they
// require; cycles and discriminators.
#include "plan/SampleValue.h"

#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiGen;
using generatortest::joined;
using generatortest::resolveText;

namespace {

constexpr const char* kDocument = R"(openapi: 3.0.3
info: {title: Samples, version: "1"}
paths: {}
components:
  schemas:
    Bounded: {type: integer, minimum: 5, maximum: 50}
    BelowZero: {type: integer, maximum: 0, exclusiveMaximum: true}
    Multiple: {type: integer, minimum: 7, multipleOf: 5}
    Ratio: {type: number, maximum: 0.25}
    Long: {type: string, minLength: 8}
    Short: {type: string, maxLength: 3}
    Digits: {type: string, pattern: "^[0-9]+$"}
    SshKey: {type: string, pattern: "^ssh-(rsa|dss|ed25519) |^ecdsa-sha2-nistp(256|384|521) "}
    Base64: {type: string, pattern: "^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=|[A-Za-z0-9+/]{4})$"}
    Code: {type: string, pattern: "^[A-Z]{2}-\\d{2}[^0-9]$"}
    Either:
      type: object
      properties: {a: {type: string}, b: {type: integer}}
      anyOf: [{required: [b]}, {required: [a]}]
    Id:
      oneOf: [{type: integer}, {type: string}]
    When: {type: string, format: date-time}
    Choice: {type: string, enum: [b, a]}
    Fixed: {type: integer, default: 42}
    Named: {type: string, example: "Rex \"the dog\""}
    Pair: {type: array, minItems: 2, items: {type: boolean}}
    Nothing: {type: array, maxItems: 0, items: {type: string}}
    Entity:
      type: object
      required: [id, name]
      properties:
        id: {type: integer, readOnly: true}
        name: {type: string}
        note: {type: string}
    Dated:
      allOf:
        - $ref: "#/components/schemas/Entity"
        - {type: object, required: [on], properties: {on: {type: string, format: date}}}
    Pet:
      oneOf: [{$ref: "#/components/schemas/Cat"}, {$ref: "#/components/schemas/Dog"}]
      discriminator: {propertyName: kind, mapping: {cat: "#/components/schemas/Cat"}}
    Cat: {type: object, required: [kind, lives], properties: {kind: {type: string}, lives: {type: integer}}}
    Dog: {type: object, required: [kind], properties: {kind: {type: string}}}
    Chain:
      type: object
      required: [next]
      properties:
        next: {$ref: "#/components/schemas/Chain"}
    Settings:
      type: object
      properties:
        id: {type: string, readOnly: true}
        enabled: {type: boolean}
        nested: {type: object, properties: {depth: {type: integer}}}
)";

TEST(SampleValue, EachSchemaGivesAValueItAccepts) {
    Diagnostics diagnostics;
    auto model = resolveText(kDocument, "samples.yaml", diagnostics);
    ASSERT_TRUE(model) << joined(diagnostics);
    const std::pair<const char*, const char*> cases[] = {
        {"Bounded", "5"},
        {"BelowZero", "-1"},
        {"Multiple", "10"},
        {"Ratio", "0.25"},
        {"Long", R"("sampleee")"},
        {"Short", R"("sam")"},
        {"Digits", R"("0")"},
        // The shortest text the pattern spells: first alternatives, first class members, fewest repeats.
        {"SshKey", R"("ssh-rsa ")"},
        {"Base64", R"("AA==")"},
        {"Code", R"("AA-11a")"},
        {"When", R"("2024-01-01T00:00:00Z")"},
        {"Choice", R"("b")"},
        {"Fixed", "42"},
        {"Named", R"("Rex \"the dog\"")"},
        {"Pair", "[true,true]"},
        {"Nothing", "[]"},
        // Required properties only, the read-only one left out as a request leaves it.
        {"Entity", R"({"name":"sample"})"},
        {"Dated", R"({"name":"sample","on":"2024-01-01"})"},
        // The first alternative, carrying the discriminator's value for it.
        {"Pet", R"({"kind":"cat","lives":1})"},
        // Alternatives beside properties add what the first of them requires.
        {"Either", R"({"b":1})"},
        // Among scalar alternatives the free string, which no other matches.
        {"Id", R"("sample")"},
        // A cycle of required properties ends in an empty object.
        {"Chain", R"({"next":{}})"},
    };
    for (const auto& [name, expected] : cases) {
        const Schema* schema = model->components.schema(name);
        ASSERT_NE(schema, nullptr) << name;
        EXPECT_EQ(sampleJson(schema), expected) << name;
    }
    EXPECT_EQ(sampleJson(nullptr), R"("sample")");
}

// A form field or a parameter leaves an empty object out altogether: at its top an object gets
// the first member a request may set; deeper, and everywhere else, only what is required.
TEST(SampleValue, AFieldsObjectIsNeverEmptyAtItsTop) {
    Diagnostics diagnostics;
    auto model = resolveText(kDocument, "samples.yaml", diagnostics);
    ASSERT_TRUE(model) << joined(diagnostics);
    const Schema* settings = model->components.schema("Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(sampleJson(settings), "{}");
    EXPECT_EQ(sampleFieldJson(settings), R"({"enabled":true})");
    EXPECT_EQ(sampleFieldJson(model->components.schema("Entity")), R"({"name":"sample"})");
    EXPECT_EQ(sampleFieldJson(model->components.schema("Bounded")), "5");
}

} // namespace
