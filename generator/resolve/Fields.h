// Typed reads of an object's members. A member that is there but of the wrong kind is reported
// as a warning and read as absent, so that one odd value costs that value, not the document.
// Thread-safety: pure functions over immutable nodes.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/Schema.h"
#include "read/Node.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

// Any scalar's text (a YAML "version: 1.0" reads as "1.0"); "" when absent.
std::string stringField(const Node& object, std::string_view key, Diagnostics& diagnostics);
bool boolField(const Node& object, std::string_view key, bool fallback, Diagnostics& diagnostics);
// A whole number of zero or more.
std::optional<std::uint64_t> countField(const Node& object, std::string_view key, Diagnostics& diagnostics);
std::optional<Number> numberField(const Node& object, std::string_view key, Diagnostics& diagnostics);
// A sequence of scalars; items of another kind are reported and skipped.
std::vector<std::string> stringListField(const Node& object, std::string_view key, Diagnostics& diagnostics);
// The member when it is a mapping (a sequence); null when absent, null or of another kind.
const Node* mappingField(const Node& object, std::string_view key, Diagnostics& diagnostics);
const Node* sequenceField(const Node& object, std::string_view key, Diagnostics& diagnostics);

// A warning that a member was ignored: "ignored "minLength": it must be <what>".
void reportIgnored(const Node& value, std::string_view key, std::string_view what, Diagnostics& diagnostics);

} // namespace VessaOpenApiGen
