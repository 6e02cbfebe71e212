// Names of inline schemas: from where they stand, unique, and unmoved by the order of keys.
#include "resolve/Naming.h"
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

#include <fstream>

#include <set>

using namespace VessaOpenApiGen;
using generatortest::joined;
using generatortest::namesByPlace;
using generatortest::resolveFile;

namespace {

// Resolves documents and compares the name given to each schema, keyed by the place where it
// stands. The first test fixes the names for one file, the next two cover empty keys and
// operations without an id, and the last resolves reordered copies, whose names must equal the
// original's. namesByPlace() supplies the map that both comparisons rest on.
TEST(Naming, InlineSchemasAreNamedByWhereTheyStand) {
    Diagnostics diagnostics;
    auto model = resolveFile("naming.yaml", diagnostics);
    ASSERT_TRUE(model) << joined(diagnostics);
    // The maps are compared whole, so a schema too many fails as well as a wrong name. The addPet
    // request has two media types and carries them in its names; its 201 response has one and
    // leaves it out. OneOf counts from 1 where the pointer counts from 0, and NotFoundResponse
    // does not get a second "Response".
    const std::map<std::string, std::string> expected = {
        {"#/paths/~1pets/post/parameters/0/schema", "addPet.mode.Parameter"},
        {"#/paths/~1pets/post/requestBody/content/application~1json/schema",
         "addPet.Request.application/json"},
        {"#/paths/~1pets/post/requestBody/content/application~1json/schema/properties/name",
         "addPet.Request.application/json.name"},
        {"#/paths/~1pets/post/requestBody/content/application~1xml/schema", "addPet.Request.application/xml"},
        {"#/paths/~1pets/post/responses/201/content/application~1json/schema", "addPet.201.Response"},
        {"#/paths/~1pets/post/responses/201/content/application~1json/schema/properties/id",
         "addPet.201.Response.id"},
        {"#/paths/~1pets~1{petId}~1toys/get/parameters/0/schema", "get.pets.by.petId.toys.petId.Parameter"},
        {"#/paths/~1pets~1{petId}~1toys/get/responses/default/headers/X-Trace/schema",
         "get.pets.by.petId.toys.default.Response.X-Trace.Header"},
        {"#/paths/~1pets~1{petId}~1toys/get/responses/default/content/application~1json/schema",
         "get.pets.by.petId.toys.default.Response"},
        {"#/components/schemas/Pet", "Pet"},
        // The component "Pet.tag" keeps its name; the inline schema that would share it gets a "2".
        {"#/components/schemas/Pet.tag", "Pet.tag"},
        {"#/components/schemas/Pet/properties/tag", "Pet.tag.2"},
        {"#/components/schemas/Pet/properties/tag/properties/label", "Pet.tag.label"},
        {"#/components/schemas/Pet/properties/nicknames", "Pet.nicknames"},
        {"#/components/schemas/Pet/properties/nicknames/items", "Pet.nicknames.Item"},
        {"#/components/schemas/Pet/properties/extra", "Pet.extra"},
        {"#/components/schemas/Pet/properties/extra/additionalProperties", "Pet.extra.Value"},
        {"#/components/schemas/Pet/properties/kind", "Pet.kind"},
        {"#/components/schemas/Pet/properties/kind/oneOf/0", "Pet.kind.OneOf.1"},
        {"#/components/schemas/Pet/properties/kind/oneOf/1", "Pet.kind.OneOf.2"},
        {"#/components/responses/NotFoundResponse/content/application~1json/schema", "NotFoundResponse"},
        {"#/components/requestBodies/Upload/content/application~1octet-stream/schema", "Upload.Request"},
    };
    EXPECT_EQ(namesByPlace(*model), expected);
    EXPECT_EQ(model->components.schema("Pet.tag")->componentName, "Pet.tag");
    // An empty componentName tells an inline schema from a component, which the name alone cannot:
    // "Pet.tag.2" looks like any other.
    EXPECT_EQ(model->components.schema("Pet")->property("tag")->schema->componentName, "");
    // The parts are kept apart because a part may itself hold a dot, as a joined name could not
    // show.
    EXPECT_EQ(model->components.schema("Pet")->property("kind")->schema->oneOf[1]->nameParts,
              (std::vector<std::string>{"Pet", "kind", "OneOf", "2"}));
}

TEST(Naming, EmptyKeysAddNothingAndNoNameIsEmpty) {
    Diagnostics diagnostics;
    auto model =
        generatortest::resolveText("openapi: 3.1.0\ninfo: {title: t, version: '1'}\npaths: {}\ncomponents:\n"
                                   "  schemas:\n    '': {properties: {'': {type: string}, x: {}}}\n",
                                   "empty.yaml", diagnostics);
    ASSERT_TRUE(model);
    std::set<std::string> names;
    for (const Schema* schema : model->schemas())
        names.insert(schema->name);
    // The component and its first property both have an empty key and so come to the same name;
    // one of them takes the ".2". Under the unnamed component, x is simply "x".
    EXPECT_EQ(names, (std::set<std::string>{"empty", "empty.2", "x"}));
}

TEST(Naming, OperationsWithoutAnIdAreNamedByMethodAndPath) {
    // A segment that is one whole parameter becomes "by" and its name, so {id} gives by, id;
    // {x}.json is only partly a parameter and stays as it is. The empty segment in /a//b adds
    // nothing, and a path with no segments gives "root".
    const std::tuple<std::string, HttpMethod, std::string, std::vector<std::string>> cases[] = {
        {"listPets", HttpMethod::Get, "/pets", {"listPets"}},
        {"", HttpMethod::Get, "/", {"get", "root"}},
        {"", HttpMethod::Delete, "/pets/{id}", {"delete", "pets", "by", "id"}},
        {"", HttpMethod::Post, "/a//b/{x}.json", {"post", "a", "b", "{x}.json"}},
    };
    for (const auto& [id, method, path, expected] : cases)
        EXPECT_EQ(operationNameParts(id, method, path), expected) << path;
}

// Reordering every mapping of a document (the same document, written another way) names every
// schema the same.
TEST(Naming, NamesDoNotMoveWhenKeysAreReordered) {
    for (const char* name : {"naming.yaml", "operations.yaml", "cycles.yaml", "refs/api.yaml"}) {
        Diagnostics diagnostics;
        auto original = resolveFile(name, diagnostics);
        ASSERT_TRUE(original) << name;
        // Only the main document is reordered; files it refers to stay as they are.
        const std::string reordered = generatortest::reversedJson(*original->documents().front()->root());
        // Beside the original, so that references to other files still resolve.
        const auto path = generatortest::documentsDir() / name;
        const auto copy = path.parent_path() / ("reordered-" + path.filename().string() + ".json");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read back.
        std::ofstream(copy) << reordered;
        auto again = resolveDocument(copy, name, {}, diagnostics);
        // Removed before the assertion, because a failed ASSERT_TRUE leaves the test at once and
        // the copy would stay among the test documents.
        std::filesystem::remove(copy);
        ASSERT_TRUE(again) << joined(diagnostics);
        EXPECT_EQ(namesByPlace(*again), namesByPlace(*original)) << name;
    }
}

} // namespace
