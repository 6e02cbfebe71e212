/*
 * Splits operations into groups by the first path segment that can tell them apart. Paths are cut
 * into segments, the common literal prefix is measured over all of them, and the segment after it
 * names the group. A short list skips this and comes back as one group with an empty resource,
 * even when it holds no operations.
 */
#include "plan/ApiGroups.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace VessaOpenApiGen {

namespace {

// The path's segments without the query or fragment some documents put in their paths keys
// ("/#Action=DescribeInstances").
std::vector<std::string_view> segments(std::string_view path) {
    path = path.substr(0, path.find_first_of("?#"));
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        // Leading, trailing and doubled slashes give no segment: "/v1//pets/" yields v1 and pets.
        if (end > start)
            out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isLiteral(std::string_view segment) {
    return segment.find('{') == std::string_view::npos;
}

// How many literal segments every path starts with.
std::size_t sharedPrefix(const std::vector<std::vector<std::string_view>>& paths) {
    // Needs at least one path, since a path that ends or differs is what stops the loop. The
    // caller comes here with more than kUntaggedClassLimit of them.
    std::size_t shared = 0;
    while (true) {
        for (const auto& path : paths) {
            if (shared >= path.size() || !isLiteral(path[shared]) || path[shared] != paths.front()[shared])
                return shared;
        }
        ++shared;
    }
}

} // namespace

std::vector<ResourceGroup> groupUntagged(std::vector<OperationPlan> operations) {
    if (operations.size() <= kUntaggedClassLimit) {
        std::vector<ResourceGroup> out(1);
        out.front().operations = std::move(operations);
        return out;
    }
    std::vector<std::vector<std::string_view>> paths;
    for (const OperationPlan& operation : operations)
        paths.push_back(segments(operation.path));
    const std::size_t shared = sharedPrefix(paths);
    // The map gives the sorted result, with the empty key first.
    std::map<std::string, ResourceGroup> groups;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const auto& path = paths[i];
        std::string resource;
        std::string segment;
        // A path that ends at the shared prefix, or goes on with a parameter, keeps the empty
        // resource. With shared = 1, /v1/{id} lands there while /v1/pets/{id} goes to /v1/pets.
        if (shared < path.size() && isLiteral(path[shared])) {
            segment = path[shared];
            for (std::size_t s = 0; s <= shared; ++s)
                resource += "/" + std::string(path[s]);
        }
        ResourceGroup& group = groups[resource];
        group.resource = resource;
        group.segment = segment;
        // Moved last, because paths[i] holds views of this operation's path.
        group.operations.push_back(std::move(operations[i]));
    }
    std::vector<ResourceGroup> out;
    for (auto& [resource, group] : groups)
        out.push_back(std::move(group));
    return out;
}

} // namespace VessaOpenApiGen
