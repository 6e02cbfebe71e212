/*
 * Runs the resolve stage in order: read the root document, detect its OpenAPI version, build the
 * model, then hand the documents over to it; a failure in either of the first two steps returns
 * null.
 */
#include "resolve/Resolver.h"

#include "read/DocumentReader.h"
#include "resolve/DocumentSet.h"

namespace VessaOpenApiGen {

std::unique_ptr<ApiModel> resolveDocument(const std::filesystem::path& path, const std::string& displayName,
                                          const std::vector<std::string>& tags, Diagnostics& diagnostics,
                                          const ProgressCallback& progress) {
    std::unique_ptr<Document> document =
        readDocument(std::filesystem::absolute(path).lexically_normal(), displayName, diagnostics);
    if (!document)
        return nullptr;
    const auto version = detectOpenApiVersion(*document->root(), diagnostics);
    if (!version)
        return nullptr;
    auto model = std::make_unique<ApiModel>();
    DocumentSet documents(diagnostics);
    const Document* root = documents.add(std::move(document));
    ModelBuilder(*model, documents, diagnostics, *version, *root->root(), tags).build(progress);
    // Schemas point at nodes inside these documents, so the model has to keep them once the local
    // set is gone.
    model->m_documents = documents.take();
    return model;
}

} // namespace VessaOpenApiGen
