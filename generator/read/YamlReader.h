// YAML reading through libfyaml's event parser: YAML 1.2 (the core schema decides what a plain
// scalar is), keys read as text, aliases expanded into copies under the builder's limit, and merge
// keys ("<<") applied.
// Thread-safety: reentrant.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/TreeBuilder.h"

namespace VessaOpenApiGen {

// Reads the builder's document as YAML (its first document; more are warned about). On failure
// reports a located error and returns false.
bool readYaml(TreeBuilder& builder, const SourceFile& file, Diagnostics& diagnostics);

// What a plain (unquoted) scalar's text is under YAML 1.2's core schema.
Node::ScalarType plainScalarType(std::string_view text);

} // namespace VessaOpenApiGen
