// The generator's output, byte for byte: every feature document of tests/generator/features, the
// feature documents of @readme/oas-examples (tests/generator/oas-examples) and the pet store example
// (examples/petstore/client) are generated again and compared with the committed copies, which the
// test build also compiles. The output is the same when generated twice and when the document's
// keys are in reverse order. VESSA_UPDATE_GOLDEN=1 writes the copies anew instead of comparing.
#include "emit/Emitter.h"
#include "generator/support/GeneratorTest.h"
#include "plan/Names.h"
#include "plan/Planner.h"
#include "write/OutputWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

using namespace VessaOpenApiGen;
using generatortest::joined;

namespace {

namespace fs = std::filesystem;

// Generates clients in memory and compares them with the committed folders, which are found from
// the repository root, three levels above the test documents. goldens() pairs each document with
// its folder and generate() plans and emits a resolved model into a map from path to content. The
// test resolves each document, compares both sets of files in both directions, then generates
// again from the same model and from a copy of the document with its keys reversed. In update mode
// the folder is written first, and the comparison then reads what was just written.
fs::path repositoryDir() {
    return generatortest::documentsDir().parent_path().parent_path().parent_path();
}

// `namespaceName` goes to the planner as it is; it is empty for the pet store and the feature
// documents and set for the oas-examples.
struct Golden {
    fs::path document;
    fs::path folder;
    std::string namespaceName;
};

std::vector<Golden> goldens() {
    std::vector<Golden> out{{repositoryDir() / "examples/petstore/openapi.yaml",
                             repositoryDir() / "examples/petstore/client", ""}};
    const fs::path features = repositoryDir() / "tests/generator/features";
    for (const auto& entry : fs::directory_iterator(features)) {
        // Documents and their output folders lie side by side here, so directories are skipped. A
        // document x.yaml has its committed client in the folder x.
        if (entry.is_regular_file())
            out.push_back({entry.path(), features / entry.path().stem(), ""});
    }
    const fs::path examples = generatortest::toolsModulesDir() / "@readme/oas-examples/3.0/json";
    for (const auto& entry : fs::directory_iterator(repositoryDir() / "tests/generator/oas-examples")) {
        // Here the committed folder decides which example is tested, and the document is found
        // from its name: a folder pet-id would read pet-id.json and use the namespace Oas::PetId.
        // An example without a folder is not tested.
        const std::string stem = entry.path().filename().string();
        out.push_back({examples / (stem + ".json"), entry.path(), "Oas::" + cppName(stem, NameStyle::Type)});
    }
    // Directory iteration has no specified order; sorting by folder keeps the order of the
    // failures the same between machines.
    std::sort(out.begin(), out.end(), [](const Golden& a, const Golden& b) { return a.folder < b.folder; });
    return out;
}

// The planner's diagnostics are dropped, so a warning does not fail a golden test; only a change
// in the files does.
std::map<std::string, std::string> generate(const ApiModel& model, const std::string& namespaceName) {
    Diagnostics diagnostics;
    std::map<std::string, std::string> files;
    for (GeneratedFile& file : emitClient(planClient(model, {namespaceName, {}}, diagnostics)))
        files.emplace(file.path, std::move(file.content));
    return files;
}

std::string readFile(const fs::path& path) {
    // Binary mode keeps line ends as they are on disk, which a byte for byte comparison needs.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first line where two texts differ, for a message that says where.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string left, right;
    for (int line = 1;; ++line) {
        // std::getline removes the line end, so "a\nb" and "a\nb\n" give equal lines and run out
        // together, which leads to the message about line ends.
        const bool more = static_cast<bool>(std::getline(a, left));
        const bool moreActual = static_cast<bool>(std::getline(b, right));
        if (!more && !moreActual)
            return "(they differ in their line ends)";
        if (left != right || more != moreActual)
            return "line " + std::to_string(line) + ":\n  committed: " + left + "\n  generated: " + right;
    }
}

TEST(GoldenOutput, EveryDocumentGivesItsCommittedClientTwiceAndWithKeysReversed) {
    const bool update = std::getenv("VESSA_UPDATE_GOLDEN") != nullptr;
    for (const Golden& golden : goldens()) {
        SCOPED_TRACE(golden.folder.string());
        // A missing document fails the test but lets the loop go on to the others; the ASSERT on
        // the model below ends the whole test instead.
        if (!fs::exists(golden.document)) {
            ADD_FAILURE() << golden.document
                          << " is missing (scripts/deps test installs @readme/oas-examples)";
            continue;
        }
        Diagnostics diagnostics;
        // The bare file name is passed here and again for the reversed text, so a difference
        // between the two outputs cannot come from the name.
        const auto model =
            resolveDocument(golden.document, golden.document.filename().string(), {}, diagnostics);
        ASSERT_TRUE(model) << joined(diagnostics);
        const std::map<std::string, std::string> files = generate(*model, golden.namespaceName);

        if (update) {
            std::vector<GeneratedFile> list;
            for (const auto& [path, content] : files)
                list.push_back({path, content});
            WriteSummary summary;
            Diagnostics written;
            EXPECT_TRUE(writeFiles(golden.folder, list, written, summary)) << joined(written);
        }
        std::map<std::string, std::string> committed;
        for (const auto& entry : fs::recursive_directory_iterator(golden.folder)) {
            // The manifest is not among the files generate() returns, so it would be reported as
            // no longer generated. The keys use forward slashes on every platform to match the
            // generated paths.
            if (entry.is_regular_file() && entry.path().filename() != kManifestName)
                committed.emplace(fs::relative(entry.path(), golden.folder).generic_string(),
                                  readFile(entry.path()));
        }
        for (const auto& [path, content] : files) {
            const auto found = committed.find(path);
            if (found == committed.end())
                ADD_FAILURE() << path << " is generated but not committed";
            else if (found->second != content)
                ADD_FAILURE() << path << " differs at " << firstDifference(found->second, content);
        }
        // The loop above finds new and changed files; this one finds leftovers that the generator
        // has stopped producing.
        for (const auto& [path, content] : committed) {
            if (!files.count(path))
                ADD_FAILURE() << path << " is committed but no longer generated";
        }

        // EXPECT_TRUE on the comparison keeps a failure short, where EXPECT_EQ would try to print
        // both maps with all their contents.
        EXPECT_TRUE(generate(*model, golden.namespaceName) == files) << "a second run gave other output";
        Diagnostics again;
        const auto reversed =
            generatortest::resolveText(generatortest::reversedJson(*model->documents().front()->root()),
                                       golden.document.filename().string(), again);
        ASSERT_TRUE(reversed) << joined(again);
        const std::map<std::string, std::string> reordered = generate(*reversed, golden.namespaceName);
        for (const auto& [path, content] : files) {
            const auto found = reordered.find(path);
            EXPECT_TRUE(found != reordered.end() && found->second == content)
                << path << " changes when the document's keys are reversed";
        }
        // The loop has shown that every file is present in `reordered`; equal sizes then rule out
        // additional ones.
        EXPECT_EQ(reordered.size(), files.size());
    }
}

} // namespace
