// DocumentSet: the files of one run, the document and every file its references name, each read
// once (by absolute, normalised path) however many references point into it.
// Thread-safety: used by the thread that resolves.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/Document.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VessaOpenApiGen {

class DocumentSet {
public:
    explicit DocumentSet(Diagnostics& diagnostics) : m_diagnostics(diagnostics) {}

    // The document at path, read on first request. Null when it cannot be read: a file that cannot
    // be opened is explained in whyNot (each caller reports it where it named the file); one that
    // is not valid JSON or YAML is reported once, as an error.
    const Document* load(const std::filesystem::path& path, std::string& whyNot);
    // Adds a document read elsewhere (the root) under its path.
    const Document* add(std::unique_ptr<Document> document);
    // The document that holds a node's file.
    const Document* documentOf(const SourceFile& file) const;

    // The documents read, in the order they were read; the set is empty afterwards.
    std::vector<std::unique_ptr<Document>> take();

private:
    Diagnostics& m_diagnostics;
    std::vector<std::unique_ptr<Document>> m_documents;
    struct Loaded {
        const Document* document; // null: could not be read
        std::string whyNot;
    };
    std::map<std::filesystem::path, Loaded> m_byPath;
    std::map<const SourceFile*, const Document*> m_byFile;
};

} // namespace VessaOpenApiGen
