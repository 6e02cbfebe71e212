/*
 * Flattens the links between schemas into one edge array and finds the strongly connected
 * components over it, all in the constructor. Edges are gathered first, schema by schema, so that
 * the edges of one schema form a contiguous slice; the walk then runs over those slices, and a
 * last pass uses the finished component numbers to mark the cyclic ones. All steps rest on a
 * schema's index being its position in the span, because an edge's target is looked up by that
 * index.
 */
#include "model/SchemaGraph.h"

#include <algorithm>
#include <limits>

namespace VessaOpenApiGen {

namespace {

void addEdges(const Schema& schema, std::vector<SchemaEdge>& edges) {
    using Kind = SchemaEdge::Kind;
    // A null target adds no edge, so absent keywords need no test at the calls. Edges keep a
    // pointer to the schema and a view of the label, not copies, so the schemas must outlive the
    // graph.
    auto add = [&](Kind kind, const Schema* to, std::string_view label = {}, std::size_t index = 0) {
        if (to)
            edges.push_back({kind, &schema, to, label, index});
    };
    for (const Property& property : schema.properties)
        add(Kind::Property, property.schema, property.name);
    add(Kind::AdditionalProperties, schema.additionalProperties.schema);
    for (std::size_t i = 0; i < schema.prefixItems.size(); ++i)
        add(Kind::PrefixItem, schema.prefixItems[i], {}, i);
    add(Kind::Items, schema.items);
    for (std::size_t i = 0; i < schema.allOf.size(); ++i)
        add(Kind::AllOf, schema.allOf[i], {}, i);
    for (std::size_t i = 0; i < schema.oneOf.size(); ++i)
        add(Kind::OneOf, schema.oneOf[i], {}, i);
    for (std::size_t i = 0; i < schema.anyOf.size(); ++i)
        add(Kind::AnyOf, schema.anyOf[i], {}, i);
    add(Kind::Not, schema.notSchema);
    add(Kind::Reference, schema.reference);
    if (schema.discriminator) {
        for (const auto& [value, target] : schema.discriminator->mapping)
            add(Kind::DiscriminatorMapping, target, value);
    }
}

} // namespace

SchemaGraph::SchemaGraph(std::span<const Schema* const> schemas) {
    const std::size_t count = schemas.size();
    m_firstEdge.reserve(count + 1);
    for (const Schema* schema : schemas) {
        // Taken before the schema's own edges are added: two schemas with 2 and 3 edges give the
        // offsets 0, 2 and, from the push after the loop, 5. That closing offset lets the last
        // schema find its end like the others.
        m_firstEdge.push_back(m_edges.size());
        addEdges(*schema, m_edges);
    }
    m_firstEdge.push_back(m_edges.size());

    // Tarjan's algorithm with an explicit stack of (schema, next edge) frames.
    constexpr std::size_t unvisited = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> order(count, unvisited), low(count, 0);
    std::vector<bool> onStack(count, false);
    std::vector<std::size_t> stack;
    struct Frame {
        std::size_t schema;
        std::size_t nextEdge;
    };
    std::vector<Frame> frames;
    std::size_t counter = 0;
    m_componentOf.assign(count, 0);
    for (std::size_t root = 0; root < count; ++root) {
        if (order[root] != unvisited)
            continue;
        frames.push_back({root, m_firstEdge[root]});
        order[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = true;
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const std::size_t v = frame.schema;
            if (frame.nextEdge < m_firstEdge[v + 1]) {
                // The cursor moves on before a push can reallocate the frames, so the parent later
                // resumes at its next edge.
                const std::size_t w = m_edges[frame.nextEdge++].to->index;
                if (order[w] == unvisited) {
                    order[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = true;
                    frames.push_back({w, m_firstEdge[w]}); // invalidates `frame`
                } else if (onStack[w]) {
                    // A visited schema that has left the stack belongs to a finished component and
                    // must not lower v.
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            frames.pop_back();
            // Stands in for the return from a recursive call: the parent inherits how far back its
            // child could reach.
            if (!frames.empty())
                low[frames.back().schema] = std::min(low[frames.back().schema], low[v]);
            // v can reach an earlier schema, so it stays on the stack until that component's first
            // schema closes it.
            if (low[v] != order[v])
                continue;
            std::vector<const Schema*>& component = m_components.emplace_back();
            std::size_t w;
            do {
                w = stack.back();
                stack.pop_back();
                onStack[w] = false;
                m_componentOf[w] = m_components.size() - 1;
                component.push_back(schemas[w]);
            } while (w != v);
            // Popping yields the latest discovery first; reversed, the component starts with v and
            // follows the order of the walk.
            std::reverse(component.begin(), component.end());
        }
    }
    m_recursive.assign(m_components.size(), false);
    for (const SchemaEdge& edge : m_edges) {
        const std::size_t c = m_componentOf[edge.from->index];
        if (c == m_componentOf[edge.to->index] && (m_components[c].size() > 1 || edge.from == edge.to))
            m_recursive[c] = true;
    }
}

std::span<const SchemaEdge> SchemaGraph::edgesFrom(const Schema& schema) const {
    return std::span<const SchemaEdge>(m_edges).subspan(
        m_firstEdge[schema.index], m_firstEdge[schema.index + 1] - m_firstEdge[schema.index]);
}

} // namespace VessaOpenApiGen
