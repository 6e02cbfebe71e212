// $ref resolution: local pointers with their escapes, other files (each read once), the 3.1 rule
// for keywords beside a $ref, reference loops, and references that lead nowhere.
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiGen;
using generatortest::joined;
using generatortest::resolveFile;

namespace {

// Most checks here compare pointers, not contents. Equal pointers mean that the references share
// one Schema object, which an equal copy would not satisfy.
TEST(References, LocalAndFileReferencesResolveToOneSchemaEach) {
    Diagnostics diagnostics;
    auto model = resolveFile("refs/api.yaml", diagnostics);
    ASSERT_TRUE(model) << joined(diagnostics);
    EXPECT_EQ(diagnostics.all().size(), 0u) << joined(diagnostics);
    // api.yaml, pet.json, parameters.yaml and "with space.yaml": each once, however often named.
    EXPECT_EQ(model->documents().size(), 4u);

    const Components& components = model->components;
    const Schema* pet = components.schema("Pet");
    ASSERT_NE(pet, nullptr);
    // A component that only refers is no schema of its own: it is the schema it names.
    EXPECT_EQ(pet->source->file().displayName().ends_with("pet.json"), true);
    EXPECT_EQ(pet->name, "Pet"); // from the component that names it straight away
    // A schema written inline has no component name, so it takes the name of its owner, a dot and
    // the property: "Pet.name".
    EXPECT_EQ(pet->property("name")->schema->name, "Pet.name");
    EXPECT_EQ(components.schema("Alias"), pet);
    // 3.1: a description beside a $ref leaves it a plain reference; other keywords make a schema.
    EXPECT_EQ(components.schema("Tagged"), pet);
    // The schema with keywords beside its $ref stays apart from its target. It points to pet
    // through reference, and its required list holds only its own "tag", with nothing merged in
    // from pet.
    const Schema* narrowed = components.schema("Narrowed");
    ASSERT_NE(narrowed, pet);
    EXPECT_EQ(narrowed->reference, pet);
    EXPECT_EQ(narrowed->required, std::vector<std::string>{"tag"});

    const Schema* escapes = components.schema("Escapes");
    ASSERT_NE(escapes, nullptr);
    // In a JSON pointer "~0" stands for a tilde and "~1" for a slash, so the key Odd~Name/With has
    // to be written Odd~0Name~1With. Without that unescaping the slash would split the key into
    // two steps.
    EXPECT_EQ(escapes->property("odd")->schema, components.schema("Odd~Name/With"));
    const Schema* owner = pet->property("owner")->schema;
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(escapes->property("spaced")->schema, owner); // percent-decoded, relative to each file
    // A pointer through a $ref goes on in its target.
    EXPECT_EQ(escapes->property("viaRef")->schema, pet->property("name")->schema);

    ASSERT_EQ(model->operations.size(), 1u);
    const Operation& get = model->operations[0];
    ASSERT_EQ(get.parameters.size(), 1u);
    EXPECT_EQ(get.parameters[0].name, "petId");
    EXPECT_EQ(get.parameters[0].schema->format, "int64");
    ASSERT_EQ(get.responses.size(), 2u);
    // The response leads to the very object that the component lookup gave, so references from
    // operations and from components meet in one schema.
    EXPECT_EQ(get.responses[0].content[0].schema, pet);
    EXPECT_EQ(get.responses[1].componentName, "Problem");
    EXPECT_EQ(get.responses[1].content[0].schema, owner);
}

TEST(References, LoopsOfReferencesAreErrorsReportedOncePerLoop) {
    Diagnostics diagnostics;
    auto model = resolveFile("ref-loop.json", diagnostics);
    // Errors in references do not cost the caller the model: it is returned, and the diagnostics
    // tell what went wrong.
    ASSERT_TRUE(model);
    // The whole text is compared, so this also proves that nothing else is reported. The loop of A
    // and B gives one error, placed at the $ref of A, and not a second one from B. Self is the
    // shortest loop, a reference straight to itself.
    EXPECT_EQ(
        joined(diagnostics),
        "ref-loop.json:7:21: error: the reference names itself through a cycle of references and nothing "
        "else: ref-loop.json#/components/schemas/A -> ref-loop.json#/components/schemas/B -> "
        "ref-loop.json#/components/schemas/A [#/components/schemas/A/$ref]\n"
        "ref-loop.json:9:24: error: the reference names itself through a cycle of references and nothing "
        "else: ref-loop.json#/components/schemas/Self -> ref-loop.json#/components/schemas/Self "
        "[#/components/schemas/Self/$ref]\n");
    // What leads into the loop reads as any value; the rest of the model stands.
    const Schema* user = model->components.schema("User");
    ASSERT_NE(user, nullptr);
    // The property itself is still there and only its schema is null, so code that walks
    // properties must be ready for that.
    EXPECT_EQ(user->property("a")->schema, nullptr);
}

// The sizes are chosen to make poor walks show. One call per reference would nest 40000 deep, and
// following each chain from its own start would take about 800 million steps (40000 * 39999 / 2).
// A ring reported once per member would give 1000 errors.
TEST(References, LongChainsAndRingsOfReferencesAreWalkedOnce) {
    // C0 -> C1 -> ... -> C39999 -> a string; R0 -> ... -> R999 -> R0.
    const int chain = 40000, ring = 1000;
    std::string text = "openapi: 3.0.3\ninfo: {title: t, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n";
    // Stops one short of the end, so the last reference is C39998 to C39999, and C39999 can be the
    // string that the chain ends in. The quotes are needed, as YAML takes a # after a space for
    // the start of a comment.
    for (int i = 0; i + 1 < chain; ++i)
        text +=
            "    C" + std::to_string(i) + ": {$ref: '#/components/schemas/C" + std::to_string(i + 1) + "'}\n";
    text += "    C" + std::to_string(chain - 1) + ": {type: string}\n";
    // The remainder closes the ring: for i = 999 it is (999 + 1) % 1000 = 0, so R999 points back
    // to R0.
    for (int i = 0; i < ring; ++i)
        text += "    R" + std::to_string(i) + ": {$ref: '#/components/schemas/R" +
                std::to_string((i + 1) % ring) + "'}\n";
    Diagnostics diagnostics;
    auto model = generatortest::resolveText(text, "chains.yaml", diagnostics);
    ASSERT_TRUE(model);
    // Only C39999 is a schema, as the other names just refer. All 40000 chain names still stand
    // among the components, while the 1000 names of the ring, which lead to no schema, are not
    // counted.
    EXPECT_EQ(model->schemas().size(), 1u);
    EXPECT_EQ(model->components.schemas.size(), static_cast<std::size_t>(chain));
    EXPECT_EQ(model->components.schema("C0"), model->components.schema("C39999"));
    ASSERT_EQ(diagnostics.errorCount(), 1u); // the ring, once
    EXPECT_NE(joined(diagnostics)
                  .find("chains.yaml#/components/schemas/R0 -> chains.yaml#/components/schemas/R1 ->"),
              std::string::npos);
}

TEST(References, DanglingReferencesAreErrorsAndRemoteOnesWarnings) {
    Diagnostics diagnostics;
    auto model = resolveFile("dangling.yaml", diagnostics);
    ASSERT_TRUE(model);
    // The broken references are counted as errors and the remote one is not, yet the model is
    // there in both cases.
    EXPECT_EQ(diagnostics.errorCount(), 2u);
    const std::string all = joined(diagnostics);
    // The message names the deepest place the pointer reached, "#/components/schemas", and the key
    // that was missing there.
    EXPECT_NE(
        all.find("dangling.yaml:11:30: error: dangling reference \"#/components/schemas/Nowhere\": there is "
                 "no \"Nowhere\" in \"dangling.yaml#/components/schemas\""),
        std::string::npos)
        << all;
    // The end of this text is the system's own wording for a file that does not exist.
    EXPECT_NE(
        all.find("dangling.yaml:16:30: error: dangling reference \"missing/file.yaml#/Thing\": cannot read "
                 "\"missing/file.yaml\": No such file or directory"),
        std::string::npos)
        << all;
    // Never fetched; warned about once per URL.
    EXPECT_EQ(diagnostics.warningCount(), 1u) << all;
    EXPECT_NE(all.find("dangling.yaml:20:13: warning: remote reference "
                       "\"https://example.com/schemas/remote.json#/Thing\" is not fetched"),
              std::string::npos)
        << all;
    const Schema* alsoRemote = model->components.schema("AlsoRemote");
    ASSERT_NE(alsoRemote, nullptr);
    // A reference that is not fetched leaves its property in place with a null schema, just as a
    // loop does.
    EXPECT_EQ(alsoRemote->property("again")->schema, nullptr);
}

TEST(References, ReferenceFormsThatCannotBeFollowed) {
    // Each pair is a reference and a part of its error. "0" under properties is looked up as a
    // key, since that is a map. Base requires only [a], so index 1 is past the end. "00" is no
    // index, as JSON pointers allow no leading zeros. "%7E" is decoded to "~" first, and "~s" is
    // no escape, so the name is looked for as "Ba~se".
    const std::pair<std::string, std::string> cases[] = {
        {"#/components/schemas/Base/properties/0",
         "there is no \"0\" in \"t.yaml#/components/schemas/Base/properties\""},
        {"#/components/schemas/Base/required/1",
         "there is no \"1\" in \"t.yaml#/components/schemas/Base/required\""},
        {"#/components/schemas/Base/required/00", "there is no \"00\""},
        {"#Base", "only JSON pointers are followed, not the anchor \"Base\""},
        {"#/components/schemas/Ba%7Ese", "there is no \"Ba~se\""},
    };
    for (const auto& [ref, expected] : cases) {
        const std::string text =
            "openapi: 3.1.0\ninfo: {title: t, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n"
            "    Base: {type: object, required: [a], properties: {a: {type: string}}}\n"
            "    User: {$ref: '" +
            ref + "'}\n";
        Diagnostics diagnostics;
        auto model = generatortest::resolveText(text, "t.yaml", diagnostics);
        ASSERT_TRUE(model);
        // Exactly one error: the failed reference causes no further ones in the schema that uses
        // it.
        EXPECT_EQ(diagnostics.errorCount(), 1u) << ref;
        EXPECT_NE(joined(diagnostics).find(expected), std::string::npos) << joined(diagnostics);
    }
}

} // namespace
