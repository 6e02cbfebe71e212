// TreeBuilder: builds a Document's nodes from the events of a reader (JSON or YAML), so that both
// syntaxes give the same tree under the same limits: nesting depth, nodes made by YAML aliases,
// and one value per key (a duplicate key warns and the last value is kept).
// Thread-safety: one builder per document being read.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/Document.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

class TreeBuilder {
public:
    // Levels of mappings and sequences a document may nest.
    static constexpr std::size_t kMaxDepth = 512;
    // Nodes that YAML aliases may add in all (each alias copies the node it names).
    static constexpr std::size_t kMaxAliasNodes = 2'000'000;

    TreeBuilder(Document& document, Diagnostics& diagnostics);

    // The next value goes into the innermost open collection, after a key() when that is a
    // mapping. Texts given must live as long as the document: the file's own text, copyText(), or
    // another node's text. Operations that return false have reported an error: reading stops.
    bool startMapping(std::uint32_t offset);
    bool startSequence(std::uint32_t offset);
    // mergeKey: a plain YAML "<<", whose mapping (or sequence of mappings) is merged in.
    void key(std::string_view text, std::uint32_t offset, bool mergeKey = false);
    const Node* scalar(std::string_view text, Node::ScalarType type, bool quoted, std::uint32_t offset);
    // Closes the innermost collection and returns it.
    const Node* end();
    // Places a copy of an already built node (a YAML alias at aliasOffset) as the next value.
    bool copy(const Node& node, std::uint32_t aliasOffset);

    std::string_view copyText(std::string_view text);
    // True when the innermost open collection is a mapping that waits for a key.
    bool expectsKey() const;
    std::size_t depth() const { return m_frames.size(); }
    // The root, once every collection is closed; null when nothing was read.
    const Node* finish();

    void error(std::uint32_t offset, std::string message);

private:
    struct Frame {
        Node* node;
        std::size_t first;      // first child in m_members or m_items
        std::size_t firstMerge; // first of this mapping's merge keys in m_mergeAt
    };

    Node* newNode(Node::Kind kind, std::uint32_t offset);
    // Links a new node to its parent (the innermost collection) and consumes the pending key.
    void place(Node* node);
    bool open(Node::Kind kind, std::uint32_t offset);
    void applyMergeKeys(Frame& frame);
    void removeDuplicateKeys(Frame& frame);
    void closeMapping(Frame& frame);
    // The pointer of the collection open at this depth (1 is the root), from the open frames.
    std::string pointerOf(std::size_t depth) const;
    Location locationAt(std::uint32_t offset, std::string pointer) const;

    Document& m_document;
    Diagnostics& m_diagnostics;
    std::vector<Frame> m_frames;
    std::vector<Member> m_members;
    std::vector<const Node*> m_items;
    std::vector<std::size_t> m_mergeAt; // indexes in m_members of members under a merge key
    std::string_view m_key;
    std::uint32_t m_keyOffset = 0;
    bool m_keyMerges = false;
    bool m_haveKey = false;
    const Node* m_root = nullptr;
    std::size_t m_aliasNodes = 0;
};

} // namespace VessaOpenApiGen
