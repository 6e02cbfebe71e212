// The resolve stage as one call: from a document's path to its ApiModel.
// Thread-safety: reentrant; one call per document.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/ApiModel.h"
#include "resolve/ModelBuilder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace VessaOpenApiGen {

// Reads the document at path (shown as displayName) and every file its references name, and
// resolves it. Null when the document cannot be read at all (unreadable, broken JSON or YAML,
// Swagger 2.0, not OpenAPI 3.0 or 3.1). Otherwise the model: what could not be resolved is left
// out and reported, so one run reports every problem; errors among them (a dangling reference,
// say) still mean the run fails. tags: keep only operations with one of these tags (all if empty).
std::unique_ptr<ApiModel> resolveDocument(const std::filesystem::path& path, const std::string& displayName,
                                          const std::vector<std::string>& tags, Diagnostics& diagnostics,
                                          const ProgressCallback& progress = {});

} // namespace VessaOpenApiGen
