// ApiGroups: the API classes of the operations without a tag. Up to kUntaggedClassLimit of them
// share one class; more are grouped by resource, the first path segment after the literal
// segments all their paths share (accounts of /v1/accounts/{account} when every path starts with
// /v1), so that a large untagged document does not make one class whose header reads every model
// of the client.
// Thread-safety: a pure function.
#pragma once

#include "plan/Plan.h"

#include <cstddef>
#include <string>
#include <vector>

namespace VessaOpenApiGen {

inline constexpr std::size_t kUntaggedClassLimit = 100;

struct ResourceGroup {
    // The path the group's operations start with ("/v1/accounts"); empty for the class of the
    // operations that have no resource segment, or of all of them when they are few.
    std::string resource;
    std::string segment; // "accounts"
    std::vector<OperationPlan> operations;
};

// The groups sorted by resource (the one without first), each keeping its operations' order.
std::vector<ResourceGroup> groupUntagged(std::vector<OperationPlan> operations);

} // namespace VessaOpenApiGen
