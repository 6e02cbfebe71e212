// Which OpenAPI version a document is written in, decided before anything else is read from it:
// Swagger 2.0 and versions other than 3.0.x and 3.1.x are refused with a clear, located message.
// Thread-safety: pure functions.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/Node.h"

#include <optional>

namespace VessaOpenApiGen {

enum class OpenApiVersion { V3_0, V3_1 };

// The version of the document whose root is given, or empty after reporting why it cannot be read.
std::optional<OpenApiVersion> detectOpenApiVersion(const Node& root, Diagnostics& diagnostics);

} // namespace VessaOpenApiGen
