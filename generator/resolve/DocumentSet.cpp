/*
 * Reads each file at most once through load and remembers the outcome, good or bad, under its
 * normalised path. One vector owns the documents; two maps hold plain pointers to them, one keyed
 * by path for load, the other by the address of a document's SourceFile for documentOf. Calling
 * take clears both maps and hands the owning pointers to the caller.
 */
#include "resolve/DocumentSet.h"

#include "read/DocumentReader.h"

namespace VessaOpenApiGen {

namespace {

// Gives every spelling of a path one key: "specs/../pet.yaml" and "pet.yaml" must meet in
// m_byPath, or the file would be read twice.
std::filesystem::path normalised(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        absolute = std::filesystem::absolute(path).lexically_normal();
    return absolute;
}

} // namespace

const Document* DocumentSet::load(const std::filesystem::path& path, std::string& whyNot) {
    const std::filesystem::path key = normalised(path);
    if (auto found = m_byPath.find(key); found != m_byPath.end()) {
        whyNot = found->second.whyNot;
        return found->second.document;
    }
    std::error_code ec;
    std::filesystem::path shown = std::filesystem::proximate(key, ec);
    if (ec)
        shown = key;
    std::string whyNotOpened;
    std::unique_ptr<Document> document = readDocument(key, shown.string(), m_diagnostics, &whyNotOpened);
    const Document* loaded = document.get();
    whyNot = document ? std::string() : whyNotOpened.empty() ? "it is not valid JSON or YAML" : whyNotOpened;
    // A failure is stored too, with a null document, so a later request gets the same whyNot
    // without another read or a second report.
    m_byPath.emplace(key, Loaded{loaded, whyNot});
    if (document) {
        // Needs document before the next line moves it away; the Document itself stays put, so
        // both pointers remain valid.
        m_byFile.emplace(&document->file(), loaded);
        m_documents.push_back(std::move(document));
    }
    return loaded;
}

const Document* DocumentSet::add(std::unique_ptr<Document> document) {
    const Document* added = document.get();
    m_byPath.emplace(normalised(document->file().path()), Loaded{added, {}});
    m_byFile.emplace(&document->file(), added);
    m_documents.push_back(std::move(document));
    return added;
}

const Document* DocumentSet::documentOf(const SourceFile& file) const {
    const auto found = m_byFile.find(&file);
    return found == m_byFile.end() ? nullptr : found->second;
}

std::vector<std::unique_ptr<Document>> DocumentSet::take() {
    m_byPath.clear();
    m_byFile.clear();
    return std::move(m_documents);
}

} // namespace VessaOpenApiGen
