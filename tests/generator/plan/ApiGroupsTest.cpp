// The classes of the operations without a tag: one for a few, one per resource for many.
#include "plan/ApiGroups.h"

#include "generator/support/GeneratorTest.h"
#include "plan/Planner.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiGen;

namespace {

// Checks how groupUntagged divides operations and how planClient names the resulting classes. With
// kUntaggedClassLimit operations there is one group with an empty resource; beyond the limit the
// paths are grouped by the segment after the prefix they all share, and those without such a
// segment form a group of their own. operationsAt() builds plans that carry only a method and a
// path, manyPaths() supplies enough of them to pass the limit, and described() turns groups into
// text. The last test starts from a whole document instead.
std::vector<OperationPlan> operationsAt(const std::vector<std::string>& paths) {
    std::vector<OperationPlan> out;
    for (const std::string& path : paths) {
        OperationPlan& operation = out.emplace_back();
        operation.httpMethod = "GET";
        operation.path = path;
    }
    return out;
}

// "resource: path path ..." per group.
std::vector<std::string> described(const std::vector<ResourceGroup>& groups) {
    // A group with neither resource nor segment begins with " ():", which is how the operations
    // without a resource show up in the expected texts.
    std::vector<std::string> out;
    for (const ResourceGroup& group : groups) {
        std::string text = group.resource + " (" + group.segment + "):";
        for (const OperationPlan& operation : group.operations)
            text += " " + operation.path;
        out.push_back(text);
    }
    return out;
}

// Many operations at once: `count` paths under each resource, plus the `extra` ones.
std::vector<std::string> manyPaths(const std::string& prefix, const std::vector<std::string>& resources,
                                   std::size_t count, const std::vector<std::string>& extra) {
    // The extra paths come first, so a test can tell that a group keeps the order of its input:
    // /v1/accounts has to stand before /v1/accounts/{id0}.
    std::vector<std::string> out = extra;
    for (const std::string& resource : resources) {
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(prefix + "/" + resource + "/{id" + std::to_string(i) + "}");
    }
    return out;
}

TEST(ApiGroups, FewOperationsShareOneClassInTheirOrder) {
    std::vector<std::string> paths;
    // The paths count down, from the limit to /r1, so a group that had been sorted would not begin
    // with the first path given.
    for (std::size_t i = 0; i < kUntaggedClassLimit; ++i)
        paths.push_back("/r" + std::to_string(kUntaggedClassLimit - i));
    const auto groups = groupUntagged(operationsAt(paths));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].resource, "");
    ASSERT_EQ(groups[0].operations.size(), kUntaggedClassLimit);
    EXPECT_EQ(groups[0].operations.front().path, paths.front());
}

TEST(ApiGroups, ManyOperationsGoByTheSegmentAfterTheSharedPrefix) {
    // Every path starts with /v1; paths that end there, or go on with a parameter, have no resource.
    auto paths = manyPaths("/v1", {"charges", "accounts"}, 60, {"/v1", "/v1/{object}/x", "/v1/accounts"});
    // That makes 2 × 60 + 3 = 123 operations. /v1 is shared by all of them and so cannot tell them
    // apart; the next segment does.
    const auto groups = groupUntagged(operationsAt(paths));
    const auto text = described(groups);
    // The group without a resource comes first, then accounts before charges, although charges was
    // given first: the order of the groups does not follow the input.
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0], " (): /v1 /v1/{object}/x");
    EXPECT_TRUE(text[1].starts_with("/v1/accounts (accounts): /v1/accounts /v1/accounts/{id0} "));
    EXPECT_TRUE(text[2].starts_with("/v1/charges (charges): /v1/charges/{id0} /v1/charges/{id1} "));
    // Sixty generated paths and the extra /v1/accounts, which belongs to the resource it names.
    EXPECT_EQ(groups[1].operations.size(), 61u);
    EXPECT_EQ(groups[2].operations.size(), 60u);
}

TEST(ApiGroups, QueriesAndFragmentsInPathKeysAreNoSegments) {
    // One endpoint whose actions are told apart by a fragment: every operation stays in one class.
    std::vector<std::string> paths;
    // The `<=` gives one path more than the limit, and /?list adds another, so the single group
    // below cannot come from there being few operations.
    for (std::size_t i = 0; i <= kUntaggedClassLimit; ++i)
        paths.push_back("/#Action=Do" + std::to_string(i));
    paths.push_back("/?list");
    const auto groups = groupUntagged(operationsAt(paths));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].resource, "");
    EXPECT_EQ(groups[0].operations.size(), paths.size());
}

TEST(ApiGroups, NoSharedPrefixGroupsByTheFirstSegment) {
    // 2 × 51 = 102 operations, without a common first segment.
    const auto groups = groupUntagged(operationsAt(manyPaths("", {"pets", "users"}, 51, {})));
    ASSERT_EQ(groups.size(), 2u);
    // `resource` is the path up to and including the segment, with its leading slash; `segment` is
    // the bare name.
    EXPECT_EQ(groups[0].resource, "/pets");
    EXPECT_EQ(groups[1].resource, "/users");
    EXPECT_EQ(groups[1].segment, "users");
}

TEST(ApiGroups, ThePlanNamesAClassForEachResourceBesideTheTaggedOnes) {
    std::string paths = R"("/v1": {"get": {"responses": {"204": {"description": "ok"}}}},
        "/v1/tagged": {"get": {"tags": ["Admin"], "responses": {"204": {"description": "ok"}}}})";
    // Even numbers go to default and odd ones to pets. Together with the operation at /v1 this is
    // one untagged operation more than the limit, which is what causes the split; the tagged one
    // gets its class by its tag. The 50 expected for each resource holds for a limit of 100 and
    // has to follow if that changes.
    for (std::size_t i = 0; i < kUntaggedClassLimit; ++i) {
        paths += R"(, "/v1/)" + std::string(i % 2 ? "pets" : "default") + "/p" + std::to_string(i) +
                 R"(": {"get": {"responses": {"204": {"description": "ok"}}}})";
    }
    Diagnostics diagnostics;
    const auto model = generatortest::resolveText(
        R"({"openapi": "3.0.3", "info": {"title": "T", "version": "1"}, "paths": {)" + paths + "}}",
        "api.json", diagnostics);
    ASSERT_TRUE(model) << generatortest::joined(diagnostics);
    std::vector<std::string> classes;
    // Each class expected here has a tag, a resource or neither, so joining the two stays
    // unambiguous. With neither, two spaces remain, as in "DefaultApi  1".
    for (const ApiClassPlan& api : planClient(*model, {}, diagnostics).apis)
        classes.push_back(api.className + " " + api.tag + api.resource + " " +
                          std::to_string(api.operations.size()));
    // The resource named "default" does not take the name of the class without one.
    const std::vector<std::string> expected{"AdminApi Admin 1", "DefaultApi  1", "DefaultApi2 /v1/default 50",
                                            "PetsApi /v1/pets 50"};
    EXPECT_EQ(classes, expected);
}

} // namespace
