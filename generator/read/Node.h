// Node: one value of a read document, the same for JSON and YAML: a mapping (members in the
// source's order), a sequence, or a scalar (its text, whether it was quoted, and how its text
// reads). Every node knows its file, byte offset and parent, so it can say where it is: a JSON
// pointer and a line and column.
// Thread-safety: nodes are immutable once their document is read; any thread may read them while
// their Document lives.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/SourceFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace VessaOpenApiGen {

class Node;

// A member of a mapping: its key (always text: YAML keys are read as strings) and its value.
struct Member {
    std::string_view key;
    const Node* value = nullptr;
    std::uint32_t keyOffset = 0; // byte offset of the key in the value's file
};

class Node {
public:
    enum class Kind : std::uint8_t { Scalar, Sequence, Mapping };
    // How a scalar's text reads: quoted scalars are always strings; plain ones follow JSON, or
    // YAML 1.2's core schema (so "yes" and "on" are strings, "~" is null, "0x1F" an integer).
    enum class ScalarType : std::uint8_t { String, Null, Bool, Integer, Float };

    Kind kind() const { return m_kind; }
    bool isScalar() const { return m_kind == Kind::Scalar; }
    bool isSequence() const { return m_kind == Kind::Sequence; }
    bool isMapping() const { return m_kind == Kind::Mapping; }

    // Scalars. text() is the decoded text (escapes and YAML folding applied); numbers keep their
    // source spelling, so "1.0" and 12345678901234567890 stay exact. Empty for collections.
    std::string_view text() const {
        return isScalar() ? std::string_view(static_cast<const char*>(m_data), m_size) : std::string_view();
    }
    bool isQuoted() const { return m_quoted; }
    ScalarType scalarType() const { return m_scalarType; }
    bool isNull() const { return isScalar() && m_scalarType == ScalarType::Null; }
    bool isString() const { return isScalar() && m_scalarType == ScalarType::String; }
    bool isBool() const { return isScalar() && m_scalarType == ScalarType::Bool; }
    bool isNumber() const {
        return isScalar() && (m_scalarType == ScalarType::Integer || m_scalarType == ScalarType::Float);
    }
    // The value when the scalar reads as that type, else empty. toDouble() also takes integers.
    std::optional<bool> toBool() const;
    std::optional<std::int64_t> toInt64() const;
    std::optional<double> toDouble() const;

    // Mappings: members in source order; find() gives a member's value or null. Sequences: items.
    // Both are empty for other kinds.
    std::span<const Member> members() const;
    const Node* find(std::string_view key) const;
    std::span<const Node* const> items() const;
    // Members or items.
    std::size_t size() const { return isScalar() ? 0 : m_size; }

    const SourceFile& file() const { return *m_file; }
    std::uint32_t offset() const { return m_offset; }
    // The mapping or sequence holding this node; null for a document's root.
    const Node* parent() const { return m_parent; }
    // This node's member or item index in its parent.
    std::uint32_t indexInParent() const { return m_index; }

    // The JSON pointer from the file's root to this node ("" for the root, "/paths/~1pets").
    std::string pointer() const;
    // File, line, column and pointer, for a diagnostic.
    Location location() const;

private:
    friend class TreeBuilder;
    Node() = default;

    const Node* m_parent = nullptr;
    const SourceFile* m_file = nullptr;
    // Scalar: its text. Mapping: a Member array, followed for large mappings by the members'
    // indexes sorted by key. Sequence: an array of node pointers.
    const void* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_offset = 0;
    std::uint32_t m_index = 0;
    Kind m_kind = Kind::Scalar;
    ScalarType m_scalarType = ScalarType::String;
    bool m_quoted = false;
};

// Location of a mapping member's key (for diagnostics about the key itself, e.g. a duplicate).
Location keyLocation(const Node& mapping, const Member& member);

// Escapes one reference token of a JSON pointer: "~" as "~0", "/" as "~1".
std::string escapePointerToken(std::string_view token);

// A mapping is searched with a sorted index from this many members on, linearly below.
inline constexpr std::uint32_t kIndexedMappingSize = 12;

} // namespace VessaOpenApiGen
