// The schema graph: edges, cycles found by the strongly connected components, in dependency
// order, without recursion however long the chains.
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

#include <set>

using namespace VessaOpenApiGen;
using generatortest::joined;

namespace {

// Gives the names as a set, so the tests do not depend on the order of the schemas inside one
// component.
std::set<std::string> namesOf(const std::vector<const Schema*>& component) {
    std::set<std::string> out;
    for (const Schema* schema : component)
        out.insert(schema->name);
    return out;
}

TEST(SchemaGraph, CyclesAreComponentsAndComeAfterWhatTheyHold) {
    Diagnostics diagnostics;
    auto model = generatortest::resolveFile("cycles.yaml", diagnostics);
    ASSERT_TRUE(model) << joined(diagnostics);
    const SchemaGraph& graph = model->graph;
    const Schema& tree = *model->components.schema("TreeNode");
    const Schema& person = *model->components.schema("Person");
    const Schema& company = *model->components.schema("Company");
    const Schema& address = *model->components.schema("Address");

    // TreeNode reaches itself through the array of its children. That array is a schema of its
    // own, so it belongs to the cycle and shows up as "TreeNode.children" below.
    EXPECT_TRUE(graph.isRecursive(tree));
    EXPECT_TRUE(graph.isRecursive(person));
    // The same component index means that each of the two reaches the other. Neither Person nor
    // Company can be put wholly before the other.
    EXPECT_EQ(graph.componentOf(person), graph.componentOf(company));
    EXPECT_FALSE(graph.isRecursive(address));
    EXPECT_EQ(namesOf(graph.components()[graph.componentOf(tree)]),
              (std::set<std::string>{"TreeNode", "TreeNode.children"}));
    EXPECT_EQ(namesOf(graph.components()[graph.componentOf(person)]),
              (std::set<std::string>{"Person", "Company", "Company.staff"}));
    // Dependency order: what a schema holds comes first.
    EXPECT_LT(graph.componentOf(address), graph.componentOf(company));
    EXPECT_LT(graph.componentOf(*tree.property("value")->schema), graph.componentOf(tree));

    std::vector<std::string> edges;
    // Collects the edges in the order of the graph and marks those that stay inside a cycle. Staff
    // leads through its array to Person and back to Company, while address leads out and never
    // returns.
    for (const SchemaEdge& edge : graph.edgesFrom(company))
        edges.push_back(std::string(edge.label) + (graph.isInCycle(edge) ? " cycle" : ""));
    EXPECT_EQ(edges, (std::vector<std::string>{"staff cycle", "address"}));
    const auto items = graph.edgesFrom(*company.property("staff")->schema);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, SchemaEdge::Kind::Items);
    EXPECT_EQ(items[0].to, &person);
    EXPECT_TRUE(graph.isInCycle(items[0]));
}

// A walk that called itself for each schema would nest 50000 calls deep on this ring and could run
// out of stack.
TEST(SchemaGraph, LongChainsAndRingsNeedNoRecursion) {
    // S0 -> S1 -> ... -> S49999 through properties, and the last one back to S0: one ring.
    const int count = 50000;
    std::string text = "openapi: 3.0.3\ninfo: {title: t, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n";
    for (int i = 0; i < count; ++i) {
        text += "    S" + std::to_string(i) +
                ": {type: object, properties: {next: {$ref: '#/components/schemas/S" +
                std::to_string((i + 1) % count) + "'}}}\n";
    }
    Diagnostics diagnostics;
    auto model = generatortest::resolveText(text, "ring.yaml", diagnostics);
    ASSERT_TRUE(model) << joined(diagnostics);
    // A property that is only a $ref adds no schema, so there are exactly as many schemas as S
    // names.
    ASSERT_EQ(model->schemas().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(model->graph.components().size(), 1u);
    // Every schema is in the ring, so any index would do for this check.
    EXPECT_TRUE(model->graph.isRecursive(*model->schemas()[123]));
}

} // namespace
