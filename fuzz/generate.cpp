// OpenAPI documents from arbitrary bytes, read, resolved, planned and emitted as a client: nothing
// crashes, hangs or recurses without bound, and every file the client would have stays inside its
// folder under a name of its own, whatever names the document holds.
#include "FuzzInput.h"

#include "emit/Emitter.h"
#include "plan/Planner.h"
#include "read/DocumentReader.h"
#include "resolve/DocumentSet.h"
#include "resolve/ModelBuilder.h"
#include "resolve/OpenApiVersion.h"

#include <cctype>
#include <set>

using namespace VessaOpenApiGen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // A folder that does not exist, so that references to other files find nothing nearby.
    const std::filesystem::path path = "/nonexistent-vessa-fuzz/document";
    const Syntax syntax = detectSyntax(path, text);
    Diagnostics diagnostics;
    std::unique_ptr<Document> document =
        parseDocument(std::make_unique<SourceFile>("document", path, std::move(text), syntax), diagnostics);
    if (!document)
        return 0;
    const auto version = detectOpenApiVersion(*document->root(), diagnostics);
    if (!version)
        return 0;
    DocumentSet documents(diagnostics);
    const Document* root = documents.add(std::move(document));
    ApiModel model;
    ModelBuilder(model, documents, diagnostics, *version, *root->root(), {}).build({});
    // Names of their own even where letter case does not count (Windows, macOS).
    std::set<std::string> paths;
    for (const GeneratedFile& file : emitClient(planClient(model, {}, diagnostics))) {
        FUZZ_CHECK(!file.path.empty() && file.path.front() != '/' &&
                   file.path.find("..") == std::string::npos);
        FUZZ_CHECK(file.path.find_first_of("\\:\n") == std::string::npos);
        std::string folded = file.path;
        for (char& c : folded)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        FUZZ_CHECK(paths.insert(folded).second);
    }
    return 0;
}
