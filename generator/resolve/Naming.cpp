/*
 * Builds names for operations and schemas out of where they stand in their document. nameSchemas
 * turns each schema's node into the list of steps that lead to it from the file's root, and
 * partsFor chooses how those steps become name parts: from a named schema around it, from the
 * component or operation that holds it, or from the plain path. The helpers share an index into
 * the steps: each consumes what it recognises and passes the rest on, and addSchemaSteps takes the
 * remainder. Equal names are told apart in a second pass, once every first name is known.
 */
#include "resolve/Naming.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace VessaOpenApiGen {

// The path is cut at its slashes, and a segment counts as a variable only when the braces enclose
// all of it: "/files/{id}.json" gives {"get", "files", "{id}.json"}, without "by".
std::vector<std::string> operationNameParts(std::string_view operationId, HttpMethod method,
                                            std::string_view path) {
    if (!operationId.empty())
        return {std::string(operationId)};
    std::vector<std::string> parts{std::string(methodKey(method))};
    std::size_t start = 0;
    // A search that finds no further slash is clamped to the path's size, so the last segment is
    // still handled; start then becomes size + 1, which ends the loop.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        std::string_view segment = path.substr(start, slash - start);
        if (segment.size() > 2 && segment.front() == '{' && segment.back() == '}') {
            parts.emplace_back("by");
            segment = segment.substr(1, segment.size() - 2);
        }
        if (!segment.empty())
            parts.emplace_back(segment);
        start = slash + 1;
    }
    if (parts.size() == 1)
        parts.emplace_back("root");
    return parts;
}

namespace {

// One step from the file's root down to a schema: the member's key ("" for a sequence's item) and
// the node it leads to.
struct Step {
    std::string_view key;
    const Node* node;

    // The key, or the item's index.
    std::string text() const {
        // The node must have a parent, which holds for the steps pathTo makes: it stops before the
        // root. The index counts from 0 here, unlike the numbers given to oneOf and its like.
        return node->parent()->isSequence() ? std::to_string(node->indexInParent()) : std::string(key);
    }
};

// Climbs from the node to the root, then reverses. The root itself is no step, so a schema that is
// a whole file has an empty list, and steps[i] is the node i + 1 levels below the root.
std::vector<Step> pathTo(const Node& node) {
    std::vector<Step> steps;
    for (const Node* n = &node; n->parent(); n = n->parent()) {
        const Node& parent = *n->parent();
        steps.push_back(
            {parent.isMapping() ? parent.members()[n->indexInParent()].key : std::string_view(), n});
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

// The parts that the steps from `at` on add to a name, for the keywords inside schemas.
void addSchemaSteps(const std::vector<Step>& steps, std::size_t at, std::vector<std::string>& parts) {
    while (at < steps.size()) {
        const std::string_view key = steps[at].key;
        const bool hasNext = at + 1 < steps.size();
        // The keyword and the key after it are consumed together, so a property that is called
        // like a keyword stays a name: properties/items adds "items", not "Item". A container that
        // ends the path has no such key and falls through to the last branch.
        if ((key == "properties" || key == "$defs" || key == "definitions" || key == "patternProperties") &&
            hasNext) {
            parts.push_back(steps[at + 1].text());
            at += 2;
        } else if ((key == "allOf" || key == "oneOf" || key == "anyOf" || key == "prefixItems" ||
                    key == "items") &&
                   hasNext && steps[at].node->isSequence()) {
            // Reached only when the keyword holds a sequence, so "items" has two readings: a list
            // of schemas gives {"Item", "1"} for its first entry, while a single schema gives just
            // "Item" in the next branch.
            static const std::map<std::string, std::string, std::less<>> labels = {{"allOf", "AllOf"},
                                                                                   {"oneOf", "OneOf"},
                                                                                   {"anyOf", "AnyOf"},
                                                                                   {"prefixItems", "Item"},
                                                                                   {"items", "Item"}};
            parts.push_back(labels.find(key)->second);
            parts.push_back(std::to_string(steps[at + 1].node->indexInParent() + 1));
            at += 2;
        } else if (key == "items" || key == "additionalItems") {
            parts.emplace_back("Item");
            ++at;
        } else if (key == "additionalProperties") {
            parts.emplace_back("Value");
            ++at;
        } else if (key == "not") {
            parts.emplace_back("Not");
            ++at;
        } else {
            // Any other step adds its own text, so that schemas under different keywords still get
            // different names.
            parts.push_back(steps[at].text());
            ++at;
        }
    }
}

// Matches "content/<media type>/schema" at `at`: returns the index after "schema" (or `at` when
// the steps do not match), and the media type when the content has several.
std::size_t matchContent(const std::vector<Step>& steps, std::size_t at, std::string& mediaType) {
    // With a single media type, mediaType is left untouched and the name stays short. A second one
    // lengthens both names: "addPet.Request" becomes "addPet.Request.application/json".
    if (at + 2 < steps.size() && steps[at].key == "content" && steps[at + 2].key == "schema") {
        if (steps[at].node->size() > 1)
            mediaType = steps[at + 1].text();
        return at + 3;
    }
    return at;
}

// Adds the role ("Request", "Response", ...) and then the media type, if any.
std::size_t addContent(const std::vector<Step>& steps, std::size_t at, const std::string& role,
                       std::vector<std::string>& parts) {
    std::string mediaType;
    const std::size_t next = matchContent(steps, at, mediaType);
    // The role is added even when no content matched. The index then comes back unchanged and the
    // caller names the remaining steps one by one: components/responses/NotFound/headers/X/schema
    // gives {"NotFound", "Response", "headers", "X", "schema"}.
    parts.push_back(role);
    if (!mediaType.empty())
        parts.push_back(mediaType);
    return next;
}

// A parameter's name for parts: its "name", else its position.
std::string parameterName(const Step& step) {
    const Node* name = step.node->find("name");
    return name && name->isScalar() && !name->text().empty() ? std::string(name->text()) : step.text();
}

// Expects at least three steps, which partsFor checks: "components", the section, and the
// component's key. Naming of what lies inside starts at index 3.
std::vector<std::string> componentParts(const std::vector<Step>& steps) {
    static const std::map<std::string, std::string, std::less<>> roles = {{"responses", "Response"},
                                                                          {"requestBodies", "Request"},
                                                                          {"parameters", "Parameter"},
                                                                          {"headers", "Header"}};
    const std::string_view section = steps[1].key;
    std::vector<std::string> parts{steps[2].text()};
    std::size_t at = 3;
    if (const auto role = roles.find(section); role != roles.end()) {
        // "NotFoundResponse" is not named "NotFoundResponse.Response".
        if (at < steps.size() && steps[at].key == "schema") {
            if (!parts.back().ends_with(role->second))
                parts.push_back(role->second);
            ++at;
        } else {
            const std::size_t next = addContent(steps, at, role->second, parts);
            // addContent has just put the role at index 1, so parts[1] exists. Only that entry is
            // removed, and a media type after it stays: {"NotFoundResponse", "Response",
            // "text/plain"} becomes {"NotFoundResponse", "text/plain"}.
            if (parts[0].ends_with(role->second) && parts[1] == role->second)
                parts.erase(parts.begin() + 1);
            at = next;
        }
    } else if (section != "schemas") {
        // Sections without a role put their own name in front, which keeps their entries apart
        // from component schemas with the same key.
        parts.insert(parts.begin(), std::string(section));
    }
    addSchemaSteps(steps, at, parts);
    return parts;
}

// Expects steps[0] to be "paths", steps[1] the path template and steps[2] the method, as partsFor
// checks.
std::vector<std::string> operationParts(const std::vector<Step>& steps, HttpMethod method) {
    const Node& operation = *steps[2].node;
    const Node* operationId = operation.find("operationId");
    std::vector<std::string> parts =
        operationNameParts(operationId && operationId->isScalar() ? operationId->text() : std::string_view(),
                           method, steps[1].key);
    std::size_t at = 3;
    // Past the end this gives an empty key, which equals none of the keywords below, so they can
    // look ahead without bounds checks of their own.
    auto key = [&](std::size_t i) -> std::string_view {
        return i < steps.size() ? steps[i].key : std::string_view();
    };
    if (key(at) == "requestBody") {
        at = addContent(steps, at + 1, "Request", parts);
    } else if (key(at) == "responses" && at + 1 < steps.size()) {
        parts.push_back(steps[at + 1].text());
        // A response header's name goes between two labels: responses/200/headers/X-Rate/schema in
        // getPet gives {"getPet", "200", "Response", "X-Rate", "Header"}. The match on key(at + 4)
        // also proves that steps[at + 3] exists.
        if (key(at + 2) == "headers" && key(at + 4) == "schema") {
            parts.insert(parts.end(), {"Response", steps[at + 3].text(), "Header"});
            at += 5;
        } else {
            at = addContent(steps, at + 2, "Response", parts);
        }
    } else if (key(at) == "parameters" && at + 1 < steps.size()) {
        parts.push_back(parameterName(steps[at + 1]));
        at += 2;
        if (key(at) == "schema") {
            parts.emplace_back("Parameter");
            ++at;
        } else {
            at = addContent(steps, at, "Parameter", parts);
        }
    }
    addSchemaSteps(steps, at, parts);
    return parts;
}

// Schemas whose names are their component keys, by the node that defines them.
using NamedNodes = std::unordered_map<const Node*, std::string>;

std::vector<std::string> partsFor(const Schema& schema, const std::vector<Step>& steps,
                                  const SourceFile& rootFile, const NamedNodes& named) {
    // Named from the nearest named schema that holds it (itself included): the steps from the
    // holder at `depth` on add to its name.
    std::size_t depth = steps.size();
    // depth falls in step with the climb, so steps[depth] is always the first step below holder.
    // For components/schemas/Pet/properties/tag it starts at 5 and is 3 at Pet, which leaves
    // "properties" and "tag" to add to "Pet".
    for (const Node* holder = schema.source; holder; holder = holder->parent(), --depth) {
        if (const auto found = named.find(holder); found != named.end()) {
            std::vector<std::string> parts{found->second};
            addSchemaSteps(steps, depth, parts);
            return parts;
        }
        // Depth 0 is the file's root; stopping here keeps the unsigned counter from wrapping.
        if (depth == 0)
            break;
    }
    const bool inRoot = &schema.source->file() == &rootFile;
    if (steps.size() >= 3 && steps[0].key == "components")
        return componentParts(steps);
    // A key under a path that is not a method, such as "parameters", falls through to the plain
    // path: {"paths", "/pets", "parameters", "0", "schema"}.
    if (steps.size() >= 3 && steps[0].key == "paths") {
        if (const auto method = methodFromKey(steps[2].key))
            return operationParts(steps, *method);
    }
    std::vector<std::string> parts;
    if (!inRoot || steps.empty())
        parts.push_back(std::filesystem::path(schema.source->file().displayName()).stem().string());
    addSchemaSteps(steps, 0, parts);
    return parts;
}

// Different parts can join to one text, as {"a.b"} and {"a", "b"} do; nameSchemas therefore
// compares the joined names, not the parts.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty())
            out += '.';
        out += part;
    }
    return out;
}

} // namespace

void nameSchemas(std::deque<Schema>& schemas, const std::vector<NamedSchema>& components,
                 const SourceFile& rootFile) {
    NamedNodes named;
    for (const NamedSchema& component : components) {
        // One node can be listed under several keys. The smallest key wins whatever the order of
        // the list: "Pet" and "Animal" for the same node give "Animal".
        auto [at, added] = named.emplace(component.schema->source, component.name);
        if (!added && component.name < at->second)
            at->second = component.name;
    }
    std::unordered_map<std::string, std::vector<Schema*>> byName;
    byName.reserve(schemas.size());
    for (Schema& schema : schemas) {
        const std::vector<Step> steps = pathTo(*schema.source);
        if (const auto found = named.find(schema.source); found != named.end())
            schema.componentName = found->second;
        schema.nameParts = partsFor(schema, steps, rootFile, named);
        // An empty key names nothing; a name made of nothing else is its file's.
        std::erase(schema.nameParts, std::string());
        if (schema.nameParts.empty()) {
            const std::string stem =
                std::filesystem::path(schema.source->file().displayName()).stem().string();
            schema.nameParts.push_back(stem.empty() ? "schema" : stem);
        }
        schema.name = joined(schema.nameParts);
        byName[schema.name].push_back(&schema);
    }
    // The names several schemas came out with, told apart in an order of their own.
    std::vector<const std::string*> shared;
    for (const auto& [name, group] : byName) {
        if (group.size() > 1)
            shared.push_back(&name);
    }
    // The map's iteration order is unspecified, and a number given in one group can block it in
    // another, so the groups are handled in sorted order to keep the result repeatable.
    std::sort(shared.begin(), shared.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    std::unordered_set<std::string> assigned;
    for (const std::string* name : shared) {
        // Components first, then by file and pointer: an order the document's key order cannot move.
        std::vector<std::tuple<bool, std::string, std::string, Schema*>> ordered;
        for (Schema* schema : byName[*name]) {
            // false sorts before true, so schemas with a component name lead. The first entry
            // after sorting keeps its name.
            ordered.emplace_back(schema->componentName.empty(), schema->source->file().displayName(),
                                 schema->source->pointer(), schema);
        }
        std::sort(ordered.begin(), ordered.end());
        int next = 2;
        for (std::size_t i = 1; i < ordered.size(); ++i) {
            Schema& schema = *std::get<3>(ordered[i]);
            std::vector<std::string> parts;
            // A candidate must be free among all first-pass names and those given out here. With
            // three schemas named "Pet" and another already named "Pet.2", the result is "Pet",
            // "Pet.3" and "Pet.4".
            do {
                parts = schema.nameParts;
                parts.push_back(std::to_string(next++));
            } while (byName.count(joined(parts)) || assigned.count(joined(parts)));
            schema.nameParts = std::move(parts);
            schema.name = joined(schema.nameParts);
            assigned.insert(schema.name);
        }
    }
}

} // namespace VessaOpenApiGen
