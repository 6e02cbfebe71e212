// Cycles: where one model holds another by value (a member, an optional or nullable member, a
// map's value, a sum type's alternative), a cycle of such holdings would make an infinite type.
// Lists hold their items on the heap and so break cycles by themselves. Every holding inside a
// strongly connected group of models becomes an owning indirection (VOAIBox): members and map
// values first, and only where that leaves a cycle of sum types, their alternatives.
// Thread-safety: pure function over the plan's models.
#pragma once

#include "plan/Plan.h"

#include <vector>

namespace VessaOpenApiGen {

void boxCycles(std::vector<ModelPlan>& models);

// The group of each model: models refer to each other, through any type, exactly when they are in
// one group. Their headers cannot all include each other first.
std::vector<std::size_t> referenceGroups(const std::vector<ModelPlan>& models);

} // namespace VessaOpenApiGen
