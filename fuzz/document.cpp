// OpenAPI documents from arbitrary bytes, read as JSON or YAML (by their first character) and
// resolved: nothing crashes, hangs or recurses without bound, every node that was read knows its
// place (its parent holds it where it says, and a mapping finds each member by its key), and a
// failed read reports an error.
#include "FuzzInput.h"

#include "read/DocumentReader.h"
#include "resolve/DocumentSet.h"
#include "resolve/ModelBuilder.h"
#include "resolve/OpenApiVersion.h"

#include <vector>

using namespace VessaOpenApiGen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // A folder that does not exist, so that references to other files find nothing nearby.
    const std::filesystem::path path = "/nonexistent-vessa-fuzz/document";
    const Syntax syntax = detectSyntax(path, text);
    Diagnostics diagnostics;
    std::unique_ptr<Document> document =
        parseDocument(std::make_unique<SourceFile>("document", path, std::move(text), syntax), diagnostics);
    if (!document) {
        FUZZ_CHECK(diagnostics.hasErrors());
        return 0;
    }
    std::vector<const Node*> pending{document->root()};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        (void)node->location();
        const auto members = node->members();
        for (std::size_t i = 0; i < members.size(); ++i) {
            FUZZ_CHECK(members[i].value->parent() == node && members[i].value->indexInParent() == i);
            FUZZ_CHECK(node->find(members[i].key) == members[i].value);
            pending.push_back(members[i].value);
        }
        const auto items = node->items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            FUZZ_CHECK(items[i]->parent() == node && items[i]->indexInParent() == i);
            pending.push_back(items[i]);
        }
    }
    const auto version = detectOpenApiVersion(*document->root(), diagnostics);
    if (!version)
        return 0;
    DocumentSet documents(diagnostics);
    const Document* root = documents.add(std::move(document));
    ApiModel model;
    ModelBuilder(model, documents, diagnostics, *version, *root->root(), {}).build({});
    for (const Schema* schema : model.schemas())
        FUZZ_CHECK(!schema->name.empty() &&
                   model.graph.componentOf(*schema) < model.graph.components().size());
    return 0;
}
