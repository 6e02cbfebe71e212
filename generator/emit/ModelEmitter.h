// ModelEmitter: the header and source of one model: an object class on VOAIModel with its
// properties as public members, an open enumeration on VOAIStringEnum or VOAIIntegerEnum, or a
// sum type on VOAIOneOf (on VOAIErasedOneOf when it has many alternatives) with its discriminator.
// Thread-safety: pure function of the plan.
#pragma once

#include "emit/GeneratedFile.h"
#include "plan/Plan.h"

#include <cstddef>
#include <vector>

namespace VessaOpenApiGen {

// groups: referenceGroups(plan.models), which says which headers include each other.
void emitModel(const Plan& plan, std::size_t index, const std::vector<std::size_t>& groups,
               std::vector<GeneratedFile>& out);

} // namespace VessaOpenApiGen
