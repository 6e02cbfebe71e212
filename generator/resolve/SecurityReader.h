// Security schemes and requirements.
// Thread-safety: used by the thread that resolves.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/ApiModel.h"
#include "read/Node.h"

#include <optional>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

// The scheme defined at node (already followed past any $ref) under the given name; empty, with a
// warning, when its type is unknown or a field it needs is missing.
std::optional<SecurityScheme> readSecurityScheme(std::string_view name, const Node& node,
                                                 Diagnostics& diagnostics);

// A "security" list: each entry an alternative, each alternative the schemes it needs with their
// scopes. An alternative that names an unknown scheme is reported and left out.
std::vector<SecurityRequirement> readSecurityRequirements(const Node& list, const Components& components,
                                                          Diagnostics& diagnostics);

} // namespace VessaOpenApiGen
