// Document: one read file, the owner of its text and of every node read from it.
// Thread-safety: immutable once read; see Node.
#pragma once

#include "read/Node.h"
#include "read/SourceFile.h"

#include <cstddef>
#include <memory>
#include <memory_resource>

namespace VessaOpenApiGen {

class Document {
public:
    explicit Document(std::unique_ptr<SourceFile> file)
        : m_file(std::move(file)), m_arena(std::make_unique<std::pmr::monotonic_buffer_resource>(1 << 16)) {}

    const SourceFile& file() const { return *m_file; }
    // The top-level value; never null once the document has been read.
    const Node* root() const { return m_root; }
    // How many nodes were read (alias copies included).
    std::size_t nodeCount() const { return m_nodeCount; }

private:
    friend class TreeBuilder;
    std::unique_ptr<SourceFile> m_file;
    // Nodes, member and item arrays, and decoded text live here until the document goes.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> m_arena;
    const Node* m_root = nullptr;
    std::size_t m_nodeCount = 0;
};

} // namespace VessaOpenApiGen
