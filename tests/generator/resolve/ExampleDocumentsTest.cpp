// The feature documents of the npm package @readme/oas-examples (pinned in tools/): every 3.0 and
// 3.1 document, JSON and YAML, reads and resolves without an error, and names its schemas the
// same with its keys reordered; the 2.0 ones are refused with the clear message.
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VessaOpenApiGen;
using generatortest::joined;

namespace {

// Runs the resolver over a large set of published documents found on disk. documentsUnder() lists
// the files of one version's folder; the 3.x test resolves each of them, then resolves a copy with
// reversed keys and compares the schema names, while the 2.0 test expects a refusal. Both tests
// skip when the package is not installed.
std::filesystem::path examplesDir() {
    return generatortest::toolsModulesDir() / "@readme" / "oas-examples";
}

std::vector<std::filesystem::path> documentsUnder(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const auto extension = entry.path().extension();
        if (extension == ".json" || extension == ".yaml")
            out.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes runs and their failures come in
    // the same order everywhere.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ExampleDocuments, EveryThreeZeroAndThreeOneDocumentResolves) {
    // This has to come before documentsUnder(), because recursive_directory_iterator throws when
    // its directory does not exist.
    if (!std::filesystem::exists(examplesDir()))
        GTEST_SKIP() << "scripts/deps test installs @readme/oas-examples into tools/node_modules";
    std::size_t count = 0;
    for (const char* version : {"3.0", "3.1"}) {
        for (const auto& path : documentsUnder(examplesDir() / version)) {
            SCOPED_TRACE(path.string());
            Diagnostics diagnostics;
            auto model = resolveDocument(path, path.filename().string(), {}, diagnostics);
            ASSERT_TRUE(model) << joined(diagnostics);
            EXPECT_EQ(diagnostics.errorCount(), 0u) << joined(diagnostics);
            ++count;

            // The copy is made from the tree already read, so YAML documents are checked through
            // JSON too.
            const std::string reordered = generatortest::reversedJson(*model->documents().front()->root());
            Diagnostics again;
            auto copy = generatortest::resolveText(reordered, "reordered.json", again);
            ASSERT_TRUE(copy) << joined(again);
            EXPECT_EQ(generatortest::namesByPlace(*copy), generatortest::namesByPlace(*model));
        }
    }
    // Without a lower bound, an empty or half-installed package would pass with hardly a document
    // read.
    EXPECT_GE(count, 100u);
}

TEST(ExampleDocuments, SwaggerTwoDocumentsAreRefusedWithAHint) {
    if (!std::filesystem::exists(examplesDir()))
        GTEST_SKIP() << "scripts/deps test installs @readme/oas-examples into tools/node_modules";
    for (const auto& path : documentsUnder(examplesDir() / "2.0")) {
        SCOPED_TRACE(path.string());
        Diagnostics diagnostics;
        EXPECT_EQ(resolveDocument(path, path.filename().string(), {}, diagnostics), nullptr);
        ASSERT_EQ(diagnostics.errorCount(), 1u);
        // The match ends inside the hint, so the advice after "convert it" can be reworded without
        // touching this test.
        EXPECT_NE(joined(diagnostics)
                      .find("error: this is a Swagger \"2.0\" document; vessa-openapi-gen reads "
                            "OpenAPI 3.0 and 3.1 (hint: convert it"),
                  std::string::npos);
    }
}

} // namespace
