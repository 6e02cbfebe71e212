// JSON reading: the platform's JSON parser checks the text (and locates its faults); the nodes,
// in the text's own member order and with their offsets, are then built from the checked text.
// Thread-safety: reentrant.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/TreeBuilder.h"

namespace VessaOpenApiGen {

// Reads the builder's document as JSON. On failure reports a located error and returns false.
bool readJson(TreeBuilder& builder, const SourceFile& file, Diagnostics& diagnostics);

} // namespace VessaOpenApiGen
