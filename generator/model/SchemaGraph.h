// SchemaGraph: the schemas of a model as a graph, with an edge for each place where one schema
// holds another (property, items, additionalProperties, allOf/oneOf/anyOf member, ...), and its
// strongly connected components. A component of several schemas, or one with an edge to itself,
// is a cycle: somewhere inside it an edge must become an owning indirection in C++.
// Thread-safety: immutable once built.
#pragma once

#include "model/Schema.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

struct SchemaEdge {
    enum class Kind {
        Property, // label: the property's name
        AdditionalProperties,
        Items,
        PrefixItem, // index
        AllOf,      // index
        OneOf,      // index
        AnyOf,      // index
        Not,
        Reference,            // a 3.1 $ref beside other keywords
        DiscriminatorMapping, // label: the discriminator value
    };
    Kind kind;
    const Schema* from;
    const Schema* to;
    std::string_view label;
    std::size_t index = 0;
};

class SchemaGraph {
public:
    SchemaGraph() = default;
    // schemas[i] must have index i (as ApiModel::schemas gives them). The components are found
    // by an iterative Tarjan walk: no recursion, whatever the depth of the schemas.
    explicit SchemaGraph(std::span<const Schema* const> schemas);

    // The edges out of a schema, in the order of its keywords.
    std::span<const SchemaEdge> edgesFrom(const Schema& schema) const;
    // Components in dependency order: each comes after every component it has edges to, so
    // emitting in this order defines what a schema holds before the schema.
    const std::vector<std::vector<const Schema*>>& components() const { return m_components; }
    std::size_t componentOf(const Schema& schema) const { return m_componentOf[schema.index]; }
    // On a cycle: its component has several schemas, or an edge to itself.
    bool isRecursive(const Schema& schema) const { return m_recursive[componentOf(schema)]; }
    // The edge stays inside one component, so it closes a cycle.
    bool isInCycle(const SchemaEdge& edge) const {
        return componentOf(*edge.from) == componentOf(*edge.to) && m_recursive[componentOf(*edge.from)];
    }

private:
    std::vector<SchemaEdge> m_edges;
    std::vector<std::size_t> m_firstEdge; // m_edges of schema i: [m_firstEdge[i], m_firstEdge[i + 1])
    std::vector<std::vector<const Schema*>> m_components;
    std::vector<std::size_t> m_componentOf;
    std::vector<bool> m_recursive; // by component
};

} // namespace VessaOpenApiGen
