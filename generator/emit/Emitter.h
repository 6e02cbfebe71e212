// The emit stage as one call: the plan → every file of the client, sorted by path: the base
// class, one header and source per API class and per model (models/), and CMakeLists.txt.
// Thread-safety: a pure function of the plan.
#pragma once

#include "emit/GeneratedFile.h"
#include "plan/Plan.h"

#include <vector>

namespace VessaOpenApiGen {

std::vector<GeneratedFile> emitClient(const Plan& plan);

} // namespace VessaOpenApiGen
