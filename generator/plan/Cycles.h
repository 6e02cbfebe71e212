// Cycles: models that refer to each other, through any path of members, map values, list items
// and alternatives, form a group. Inside a group that has a cycle, each model that another holds
// by value (a member, an optional or nullable member, a map's value, a sum type's alternative)
// becomes an owning indirection (VOAIBox); lists hold their items on the heap already. Then no
// class of the group needs another one of it complete: each header declares the others, defines
// its class, and includes their headers after it, in whatever order they are read.
// Thread-safety: pure functions over the plan's models.
#pragma once

#include "plan/Plan.h"

#include <vector>

namespace VessaOpenApiGen {

void boxCycles(std::vector<ModelPlan>& models);

// The group of each model: models refer to each other, through any type, exactly when they are in
// one group. Their headers cannot all include each other first.
std::vector<std::size_t> referenceGroups(const std::vector<ModelPlan>& models);

} // namespace VessaOpenApiGen
