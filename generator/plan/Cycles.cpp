/*
 * Finds which models reach each other through their types and breaks the by-value cycles with
 * boxes. The types of a model's properties, additional properties and alternatives become graph
 * edges, an iterative Tarjan walk assigns each model a component, and boxCycles then rewrites the
 * types inside cyclic components. Finding references and boxing follow different rules: references
 * are collected through lists and boxes, but boxing stops at both. The groups are therefore the
 * same before and after boxCycles.
 */
#include "plan/Cycles.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace VessaOpenApiGen {

namespace {

using Graph = std::vector<std::vector<std::size_t>>;

// Every model a type names.
void collectReferences(const CppType& type, std::vector<std::size_t>& out) {
    if (type.kind == CppType::Kind::Model)
        out.push_back(type.model);
    // A model named twice is listed twice; the repeated edge does not change the components.
    for (const CppType& element : type.element)
        collectReferences(element, out);
}

// Wraps each model held by value (not through a list or a box) whose group is `group` in a box.
void boxHeld(CppType& type, const std::vector<std::size_t>& groupOf, std::size_t group) {
    switch (type.kind) {
    case CppType::Kind::Model:
        // A model of another group stays held by value, since no path leads from it back to this
        // one. The wrap copies the type before the assignment replaces it.
        if (groupOf[type.model] == group)
            type = CppType::wrap(CppType::Kind::Box, type);
        break;
    case CppType::Kind::List:
    // Stopping at a box also keeps a second run from boxing the same model twice.
    case CppType::Kind::Box:
        break;
    // Optional, nullable and map types are searched inside, so an optional model becomes an
    // optional box of that model. Scalars have no element and pass through unchanged.
    default:
        for (CppType& element : type.element)
            boxHeld(element, groupOf, group);
    }
}

Graph referenceGraph(const std::vector<ModelPlan>& models) {
    Graph graph(models.size());
    for (std::size_t i = 0; i < models.size(); ++i) {
        for (const PropertyPlan& property : models[i].properties)
            collectReferences(property.type, graph[i]);
        if (models[i].additionalProperties)
            collectReferences(*models[i].additionalProperties, graph[i]);
        for (const CppType& alternative : models[i].alternatives)
            collectReferences(alternative, graph[i]);
    }
    return graph;
}

// Strongly connected components (Tarjan, iterative): each node's component, and whether that
// component holds a cycle (several nodes, or an edge of a node to itself).
struct Components {
    // Indexed by node, while cyclic is indexed by the component number stored here.
    std::vector<std::size_t> of;
    std::vector<bool> cyclic;
};

Components components(const Graph& graph) {
    constexpr std::size_t unvisited = std::numeric_limits<std::size_t>::max();
    const std::size_t n = graph.size();
    std::vector<std::size_t> index(n, unvisited), low(n, 0);
    std::vector<bool> onStack(n, false);
    std::vector<std::size_t> stack;
    Components out{std::vector<std::size_t>(n, 0), {}};
    std::size_t counter = 0;
    struct Frame {
        std::size_t node;
        std::size_t next;
    };
    for (std::size_t root = 0; root < n; ++root) {
        if (index[root] != unvisited)
            continue;
        std::vector<Frame> frames{{root, 0}};
        index[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = true;
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const std::size_t v = frame.node;
            if (frame.next < graph[v].size()) {
                // Reads and advances the cursor through frame while the reference is valid; the
                // push below may move the frames.
                const std::size_t w = graph[v][frame.next++];
                if (index[w] == unvisited) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = true;
                    frames.push_back({w, 0});
                } else if (onStack[w]) {
                    // Just nodes still on the stack count: the others are in a component that is
                    // already closed.
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            if (low[v] == index[v]) {
                // One entry is added to cyclic for each closed component, so its size is the next
                // free number.
                const std::size_t component = out.cyclic.size();
                std::size_t size = 0;
                std::size_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    out.of[w] = component;
                    ++size;
                } while (w != v);
                // A component of one node is a cycle only if the node names itself, as a tree node
                // with an optional child of its own type does.
                const bool selfEdge = std::find(graph[v].begin(), graph[v].end(), v) != graph[v].end();
                out.cyclic.push_back(size > 1 || selfEdge);
            }
            frames.pop_back();
            // Harmless when v has just closed a component: low[v] is then v's own index, which is
            // higher than the parent's.
            if (!frames.empty())
                low[frames.back().node] = std::min(low[frames.back().node], low[v]);
        }
    }
    return out;
}

} // namespace

std::vector<std::size_t> referenceGroups(const std::vector<ModelPlan>& models) {
    return components(referenceGraph(models)).of;
}

void boxCycles(std::vector<ModelPlan>& models) {
    // Computed once, before any type changes, and valid for the whole loop because a box still
    // refers to its model.
    const Components groups = components(referenceGraph(models));
    for (std::size_t i = 0; i < models.size(); ++i) {
        const std::size_t group = groups.of[i];
        if (!groups.cyclic[group])
            continue;
        ModelPlan& model = models[i];
        // If A has an optional B and B has a list of A, both share a group: A's member becomes an
        // optional box of B, and B's list stays as it is.
        for (PropertyPlan& property : model.properties)
            boxHeld(property.type, groups.of, group);
        if (model.additionalProperties)
            boxHeld(*model.additionalProperties, groups.of, group);
        for (CppType& alternative : model.alternatives)
            boxHeld(alternative, groups.of, group);
    }
}

} // namespace VessaOpenApiGen
