/*
 * Builds the node tree from a reader's events. m_members and m_items serve as stacks that hold the
 * children of the open collections, innermost last, and a Frame records where a collection's own
 * children begin. place() appends a value to the stack of the innermost collection; end() copies
 * that collection's children into the document's arena as one array and cuts the stack back to
 * where it was. A mapping has its merge keys applied and then its duplicates removed before its
 * array is written. In a mapping, key() has to come before the value it names.
 */
#include "read/TreeBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

namespace VessaOpenApiGen {

TreeBuilder::TreeBuilder(Document& document, Diagnostics& diagnostics)
    : m_document(document), m_diagnostics(diagnostics) {}

Node* TreeBuilder::newNode(Node::Kind kind, std::uint32_t offset) {
    void* memory = m_document.m_arena->allocate(sizeof(Node), alignof(Node));
    Node* node = new (memory) Node();
    node->m_kind = kind;
    node->m_file = m_document.m_file.get();
    node->m_offset = offset;
    ++m_document.m_nodeCount;
    return node;
}

void TreeBuilder::place(Node* node) {
    if (m_frames.empty()) {
        m_root = node;
        return;
    }
    Frame& top = m_frames.back();
    node->m_parent = top.node;
    if (top.node->isMapping()) {
        // This index is provisional, since merging and dropping can move members; closeMapping()
        // numbers them again. Until then pointerOf() uses it to find the key in m_members.
        node->m_index = static_cast<std::uint32_t>(m_members.size() - top.first);
        if (m_keyMerges)
            m_mergeAt.push_back(m_members.size());
        m_members.push_back({m_key, node, m_keyOffset});
        m_haveKey = false;
    } else {
        node->m_index = static_cast<std::uint32_t>(m_items.size() - top.first);
        m_items.push_back(node);
    }
}

bool TreeBuilder::open(Node::Kind kind, std::uint32_t offset) {
    if (m_frames.size() >= kMaxDepth) {
        error(offset, "the document nests deeper than " + std::to_string(kMaxDepth) + " levels");
        return false;
    }
    Node* node = newNode(kind, offset);
    // The node is placed before its frame is pushed: place() links to the top frame, so the other
    // order would make the node its own parent. It also puts the node's own entry below its
    // children: a mapping that is the root's first member sits at position 0 and its members start
    // at 1.
    place(node);
    m_frames.push_back(
        {node, kind == Node::Kind::Mapping ? m_members.size() : m_items.size(), m_mergeAt.size()});
    return true;
}

bool TreeBuilder::startMapping(std::uint32_t offset) {
    return open(Node::Kind::Mapping, offset);
}

bool TreeBuilder::startSequence(std::uint32_t offset) {
    return open(Node::Kind::Sequence, offset);
}

void TreeBuilder::key(std::string_view text, std::uint32_t offset, bool mergeKey) {
    m_key = text;
    m_keyOffset = offset;
    m_keyMerges = mergeKey;
    m_haveKey = true;
}

const Node* TreeBuilder::scalar(std::string_view text, Node::ScalarType type, bool quoted,
                                std::uint32_t offset) {
    Node* node = newNode(Node::Kind::Scalar, offset);
    // The node points at the given text without copying it, which is why the text has to outlive
    // the document.
    node->m_data = text.data();
    node->m_size = static_cast<std::uint32_t>(text.size());
    node->m_scalarType = type;
    node->m_quoted = quoted;
    place(node);
    return node;
}

std::string_view TreeBuilder::copyText(std::string_view text) {
    if (text.empty())
        return {};
    char* memory = static_cast<char*>(m_document.m_arena->allocate(text.size(), 1));
    std::memcpy(memory, text.data(), text.size());
    return {memory, text.size()};
}

bool TreeBuilder::expectsKey() const {
    // One m_haveKey flag serves every depth, because place() clears it when a nested mapping is
    // linked, before that mapping's frame is pushed.
    return !m_frames.empty() && m_frames.back().node->isMapping() && !m_haveKey;
}

std::string TreeBuilder::pointerOf(std::size_t depth) const {
    std::string out;
    // Frame 0 is the root and adds nothing, so depth 1 gives "". With "paths" and then "/pets"
    // open below the root, depth 3 gives "/paths/~1pets". The keys come from m_members because the
    // open mappings have no array in the arena yet.
    for (std::size_t i = 1; i < depth; ++i) {
        const Frame& parent = m_frames[i - 1];
        const std::uint32_t index = m_frames[i].node->m_index;
        out += '/';
        if (parent.node->isMapping())
            out += escapePointerToken(m_members[parent.first + index].key);
        else
            out += std::to_string(index);
    }
    return out;
}

Location TreeBuilder::locationAt(std::uint32_t offset, std::string pointer) const {
    const LineColumn at = m_document.file().lineColumn(offset);
    return {m_document.file().displayName(), at.line, at.column, std::move(pointer), true};
}

void TreeBuilder::error(std::uint32_t offset, std::string message) {
    // The pointer names the innermost open collection, while line and column come from the offset.
    m_diagnostics.error(locationAt(offset, pointerOf(m_frames.size())), std::move(message));
}

void TreeBuilder::applyMergeKeys(Frame& frame) {
    const auto merges = std::span<const std::size_t>(m_mergeAt).subspan(frame.firstMerge);
    // Keys written in the mapping itself are gathered first, so they win over merged ones wherever
    // the "<<" stands; among merged sources the first to bring a key wins. {<<: {a: 2, b: 3}, a:
    // 1} becomes b: 3, a: 1. Keys written twice both stay here, for removeDuplicateKeys() to
    // settle.
    std::unordered_set<std::string_view> present;
    for (std::size_t i = frame.first; i < m_members.size(); ++i) {
        if (std::find(merges.begin(), merges.end(), i) == merges.end())
            present.insert(m_members[i].key);
    }
    // The result is built apart, because m_members is still being read and may grow when one "<<"
    // brings in several members.
    std::vector<Member> merged;
    auto mergeFrom = [&](const Node& source) {
        for (const Member& member : source.members()) {
            if (present.insert(member.key).second)
                merged.push_back(member);
        }
    };
    for (std::size_t i = frame.first; i < m_members.size(); ++i) {
        const Member& member = m_members[i];
        const bool isMerge = std::find(merges.begin(), merges.end(), i) != merges.end();
        if (isMerge && member.value->isMapping()) {
            mergeFrom(*member.value);
        } else if (isMerge && member.value->isSequence() &&
                   std::all_of(member.value->items().begin(), member.value->items().end(),
                               [](const Node* item) { return item->isMapping(); })) {
            for (const Node* source : member.value->items())
                mergeFrom(*source);
        } else {
            if (isMerge) {
                m_diagnostics.warning(locationAt(member.keyOffset, pointerOf(m_frames.size()) + "/<<"),
                                      "a merge key \"<<\" needs a mapping or a sequence of mappings; "
                                      "it is kept as an ordinary key");
            }
            merged.push_back(member);
        }
    }
    m_members.resize(frame.first);
    m_members.insert(m_members.end(), merged.begin(), merged.end());
    // Only this mapping's merge positions are dropped; those of enclosing mappings lie before
    // firstMerge and are still needed.
    m_mergeAt.resize(frame.firstMerge);
}

void TreeBuilder::removeDuplicateKeys(Frame& frame) {
    const std::size_t count = m_members.size() - frame.first;
    if (count < 2)
        return;
    Member* members = m_members.data() + frame.first;
    // A member is dropped when a later one has its key; small mappings are checked pair by pair,
    // large ones through their positions sorted by key.
    std::vector<bool> dropped;
    auto drop = [&](std::size_t earlier, const Member& later) {
        // The flags are allocated at the first duplicate, so an empty vector means that nothing
        // was dropped.
        if (dropped.empty())
            dropped.assign(count, false);
        dropped[earlier] = true;
        m_diagnostics.warning(
            locationAt(later.keyOffset, pointerOf(m_frames.size()) + '/' + escapePointerToken(later.key)),
            "duplicate key " + quoteText(later.key) + "; the last value is kept");
    };
    if (count < kIndexedMappingSize) {
        for (std::size_t i = 0; i + 1 < count; ++i) {
            for (std::size_t j = i + 1; j < count; ++j) {
                if (members[i].key == members[j].key) {
                    drop(i, members[j]);
                    // Stopping at the next equal key gives one warning per dropped member. With
                    // the same key at 0, 1 and 2, 1 drops 0 and 2 drops 1, so the last one stays.
                    break;
                }
            }
        }
    } else {
        std::vector<std::uint32_t> order(count);
        for (std::uint32_t i = 0; i < count; ++i)
            order[i] = i;
        // The sort has to be stable: equal keys stay in source order, so the earlier of two
        // neighbours is the one dropped, as in the pairwise check.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return members[a].key < members[b].key; });
        for (std::size_t i = 0; i + 1 < count; ++i) {
            if (members[order[i]].key == members[order[i + 1]].key)
                drop(order[i], members[order[i + 1]]);
        }
    }
    if (dropped.empty())
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!dropped[i])
            members[kept++] = members[i];
    }
    m_members.resize(frame.first + kept);
}

void TreeBuilder::closeMapping(Frame& frame) {
    // Merging comes first because m_mergeAt holds positions in m_members, which dropping a
    // duplicate would shift.
    if (m_mergeAt.size() > frame.firstMerge)
        applyMergeKeys(frame);
    removeDuplicateKeys(frame);
    const std::size_t count = m_members.size() - frame.first;
    Node* node = frame.node;
    node->m_size = static_cast<std::uint32_t>(count);
    if (count == 0)
        return;
    const bool indexed = count >= kIndexedMappingSize;
    // One block holds the members and, from 12 on, their sorted indexes right behind them. No
    // padding is needed between the two, since Member contains a std::uint32_t itself and is
    // aligned at least as strictly.
    const std::size_t bytes = count * sizeof(Member) + (indexed ? count * sizeof(std::uint32_t) : 0);
    auto* members = static_cast<Member*>(m_document.m_arena->allocate(bytes, alignof(Member)));
    std::uninitialized_copy(m_members.begin() + static_cast<std::ptrdiff_t>(frame.first), m_members.end(),
                            members);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Members merged in from elsewhere, and members that moved up after a duplicate was
        // dropped, get their place here.
        Node* value = const_cast<Node*>(members[i].value);
        // A merged value is relinked, not copied. When it came through an alias it belongs to the
        // copy that copy() made, so the anchored original keeps its parent.
        value->m_parent = node;
        value->m_index = i;
    }
    if (indexed) {
        auto* index = reinterpret_cast<std::uint32_t*>(members + count);
        for (std::uint32_t i = 0; i < count; ++i)
            index[i] = i;
        // Sorting indexes leaves the members in source order; the keys are distinct by now, so
        // stability does not matter.
        std::sort(index, index + count,
                  [&](std::uint32_t a, std::uint32_t b) { return members[a].key < members[b].key; });
    }
    node->m_data = members;
    m_members.resize(frame.first);
}

const Node* TreeBuilder::end() {
    // A collection has to be open here, as back() on an empty vector is undefined.
    Frame frame = m_frames.back();
    if (frame.node->isMapping()) {
        closeMapping(frame);
    } else {
        const std::size_t count = m_items.size() - frame.first;
        frame.node->m_size = static_cast<std::uint32_t>(count);
        if (count > 0) {
            auto* items = static_cast<const Node**>(
                m_document.m_arena->allocate(count * sizeof(const Node*), alignof(const Node*)));
            // Items keep the parent and index that place() gave them, since nothing removes or
            // moves a sequence's items.
            std::copy(m_items.begin() + static_cast<std::ptrdiff_t>(frame.first), m_items.end(), items);
            frame.node->m_data = items;
        }
        m_items.resize(frame.first);
    }
    // The frame is popped last because the warnings raised while closing a mapping take their
    // pointer from the open frames.
    m_frames.pop_back();
    return frame.node;
}

bool TreeBuilder::copy(const Node& source, std::uint32_t aliasOffset) {
    struct Step {
        const Node* node;
        std::size_t next;
    };
    // An explicit stack replaces recursion. The source is replayed through open(), key(), scalar()
    // and end(), so the copy meets the same depth limit, counted from where the alias stands.
    std::vector<Step> stack;
    auto emit = [&](const Node& node) {
        if (++m_aliasNodes > kMaxAliasNodes) {
            error(aliasOffset, "YAML aliases expand to more than " + std::to_string(kMaxAliasNodes) +
                                   " nodes (aliases inside aliases multiply); the document is refused");
            return false;
        }
        if (node.isScalar()) {
            scalar(node.text(), node.scalarType(), node.isQuoted(), node.offset());
            return true;
        }
        if (!open(node.kind(), node.offset()))
            return false;
        stack.push_back({&node, 0});
        return true;
    };
    if (!emit(source))
        return false;
    while (!stack.empty()) {
        // Both values are read out before emit() runs, because it may push onto the stack and move
        // its steps.
        const Node* node = stack.back().node;
        const std::size_t next = stack.back().next++;
        if (next == node->size()) {
            end();
            stack.pop_back();
            continue;
        }
        const Node* child;
        if (node->isMapping()) {
            const Member& member = node->members()[next];
            // The source's merge keys were applied when it was closed, so a "<<" still present is
            // replayed as an ordinary key.
            key(member.key, member.keyOffset);
            child = member.value;
        } else {
            child = node->items()[next];
        }
        if (!emit(*child))
            return false;
    }
    return true;
}

const Node* TreeBuilder::finish() {
    // With a collection still open, the document's root is left unset as well.
    if (!m_frames.empty())
        return nullptr;
    m_document.m_root = m_root;
    return m_root;
}

} // namespace VessaOpenApiGen
