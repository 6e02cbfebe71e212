// The plan stage as one call: from the resolved model to the Plan of the client to emit.
// Thread-safety: reentrant; one call per model.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "model/ApiModel.h"
#include "plan/Plan.h"

#include <string>
#include <vector>

namespace VessaOpenApiGen {

struct PlanOptions {
    std::string namespaceName;     // "" for one made from the document's title
    std::vector<std::string> tags; // the tags asked for: only the models these operations use are kept
};

// Never fails: what cannot be generated is left out or kept as JSON, with a warning.
Plan planClient(const ApiModel& model, const PlanOptions& options, Diagnostics& diagnostics);

} // namespace VessaOpenApiGen
