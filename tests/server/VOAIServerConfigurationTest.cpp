#include <VessaOpenApiCommon/VOAIServerConfiguration.h>

#include <VessaCore/VUrl.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

using VessaOpenApiCommon::VOAIServerConfiguration;
using VessaOpenApiCommon::VOAIServerVariable;

namespace {

using Variables = VMap<VString, VOAIServerVariable>;

// Gives the readable form, in which braces stay as written. The encoded form shows them as %7B and
// %7D, so the two can't be interchanged in expectations.
std::string text(const VUrl& url) {
    return url.toString().toStdString();
}

// With the default empty set any value is accepted, so variables made this way cause no warning
// when they are substituted.
VOAIServerVariable var(const char* value, VSet<VString> allowed = {}) {
    return VOAIServerVariable("", value, allowed);
}

// Builds new variable records on each call, so two results are equal in content without being
// copies of one another. Here region is limited to eu and us, while version takes any value.
VOAIServerConfiguration regional() {
    return VOAIServerConfiguration("https://{region}.example.com/{version}", "regional",
                                   Variables{{"region", var("eu", {"eu", "us"})}, {"version", var("v1")}});
}

// Substitution makes one pass per variable in the order of the map's keys, replacing each
// occurrence of that name. A value can therefore bring in a placeholder for a later name but not
// for an earlier one. With a = {b} and b = x, /{a} becomes /{b} and then /x. With b = {a}, the
// pass for a is already over when {a} appears, so it stays.
TEST(VOAIServerConfiguration, UrlSubstitutesEveryVariableInNameOrder) {
    struct Case {
        const char* what;
        const char* urlTemplate;
        Variables variables;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"host prefix and path",
         "https://{region}.example.com/{version}",
         {{"region", var("eu")}, {"version", var("v2")}},
         "https://eu.example.com/v2"},
        {"placeholder occurring twice",
         "http://{h}.example.com/{h}/x",
         {{"h", var("api")}},
         "http://api.example.com/api/x"},
        {"placeholder without a variable stays",
         "http://{host}.example.com/{missing}",
         {{"host", var("api")}},
         "http://api.example.com/{missing}"},
        {"variable without a placeholder has no effect",
         "http://example.com/",
         {{"unused", var("x")}},
         "http://example.com/"},
        {"names are case-sensitive",
         "http://{host}.example.com/",
         {{"Host", var("api")}},
         "http://{host}.example.com/"},
        {"value naming a later placeholder is expanded",
         "http://example.com/{a}",
         {{"a", var("{b}")}, {"b", var("x")}},
         "http://example.com/x"},
        {"value naming an earlier placeholder is not",
         "http://example.com/{b}",
         {{"a", var("y")}, {"b", var("{a}")}},
         "http://example.com/{a}"},
        // "B" sorts before "a" in code units, so the value of B is expanded by a.
        {"upper-case names come first",
         "http://example.com/{B}",
         {{"a", var("z")}, {"B", var("{a}")}},
         "http://example.com/z"},
        {"value inserted as it is, then parsed",
         "http://{host}/{path}",
         {{"host", var("example.com:8080")}, {"path", var("a/b")}},
         "http://example.com:8080/a/b"},
        {"value that is itself a placeholder of its own name",
         "http://example.com/{a}",
         {{"a", var("{a}")}},
         "http://example.com/{a}"},
    };
    for (const Case& c : cases) {
        VOAIServerConfiguration config(c.urlTemplate, "", c.variables);
        EXPECT_EQ(text(config.url()), c.expected) << c.what;
        // Read after url() has run, so a substitution that wrote its result back into the stored
        // template would be noticed here.
        EXPECT_EQ(config.urlTemplate(), VString(c.urlTemplate)) << c.what;
    }
}

TEST(VOAIServerConfiguration, ValuesAreInsertedUnencodedAndTheResultParsedTolerantly) {
    // An escape in a value survives as it is (not as %25...), and a space is encoded by the parse.
    VOAIServerConfiguration config("http://example.com/{path}", "", {{"path", var("a%2Fb c")}});
    // Compared in encoded form, because the readable form does not show which characters are
    // escaped.
    EXPECT_EQ(config.url().toEncoded(), VByteArray("http://example.com/a%2Fb%20c"));
    VOAIServerConfiguration braces("http://example.com/{gone}", "", {});
    // With no variable to replace it, {gone} reaches the parser, which accepts the braces and
    // percent-encodes them.
    EXPECT_EQ(braces.url().toEncoded(), VByteArray("http://example.com/%7Bgone%7D"));
}

// An empty map leaves the template to the URL parser alone, so an explicit port is still
// recognised as a port and an empty template gives an empty URL.
TEST(VOAIServerConfiguration, WithoutVariablesTheTemplateIsParsedUnchanged) {
    VOAIServerConfiguration config("http://{host}.example.com/base", "", {});
    EXPECT_EQ(text(config.url()), "http://{host}.example.com/base");
    VOAIServerConfiguration plain("https://example.com:8443/api", "", {});
    EXPECT_EQ(text(plain.url()), "https://example.com:8443/api");
    EXPECT_EQ(plain.url().port(), 8443);
    EXPECT_TRUE(VOAIServerConfiguration().url().isEmpty());
    EXPECT_TRUE(VOAIServerConfiguration().urlTemplate().isEmpty());
}

// The constructor accepts a value outside the allowed set, and url() is where it comes to light:
// mars is still inserted, and a warning names both the variable and the value.
TEST(VOAIServerConfiguration, InvalidValueIsSubstitutedWithOneWarningPerCall) {
    VOAIServerConfiguration config("http://{region}.example.com/", "",
                                   Variables{{"region", VOAIServerVariable("", "mars", {"eu", "us"})}});
    // Created after the configuration, so the counts below come from the calls to url().
    MessageCapture capture;
    EXPECT_EQ(text(config.url()), "http://mars.example.com/");
    const std::vector<std::string> expected = {
        "The variable region in the server URL has an invalid value mars."};
    EXPECT_EQ(capture.warnings(), expected);
    for (const CapturedMessage& m : capture.messages()) {
        EXPECT_EQ(m.category, "default");
        EXPECT_FALSE(m.hasSourceLocation);
    }
    // The warning is repeated on a second call, so nothing remembers that it was already given.
    // The total of messages equals the number of warnings, which rules out extra output at another
    // level.
    config.url();
    EXPECT_EQ(capture.warnings().size(), 2u);
    EXPECT_EQ(capture.messages().size(), 2u);
}

TEST(VOAIServerConfiguration, ValidValuesAndVariablesWithoutAllowedValuesWriteNothing) {
    MessageCapture capture;
    regional().url();
    VOAIServerConfiguration config = regional();
    // The variable version has no allowed values, so v9 is taken without a check.
    EXPECT_EQ(config.setVariableValue("version", "v9"), VOAIServerVariable::NoError);
    EXPECT_EQ(text(config.url()), "https://eu.example.com/v9");
    EXPECT_TRUE(capture.empty());
}

// Refusals are told through the return value alone: the capture stays empty, and url() after a
// refusal still gives the old address.
TEST(VOAIServerConfiguration, SetVariableValueReportsEachOutcome) {
    VOAIServerConfiguration config = regional();
    MessageCapture capture;
    // The value eu would be valid for region, so this refusal comes from the unknown name.
    EXPECT_EQ(config.setVariableValue("zone", "eu"), VOAIServerVariable::ServerVariableNotFound);
    EXPECT_EQ(config.setVariableValue("Region", "us"), VOAIServerVariable::ServerVariableNotFound);
    EXPECT_EQ(text(config.url()), "https://eu.example.com/v1");
    // Here the name is known and the value is not in {eu, us}, which gives the other error code.
    EXPECT_EQ(config.setVariableValue("region", "asia"), VOAIServerVariable::EnumValueNotFound);
    EXPECT_EQ(text(config.url()), "https://eu.example.com/v1");
    EXPECT_EQ(config.setVariableValue("region", "us"), VOAIServerVariable::NoError);
    EXPECT_EQ(text(config.url()), "https://us.example.com/v1");
    EXPECT_TRUE(capture.empty());
}

// Covers copy construction and copy assignment, and changes made on either side. A record shared
// between copies and written in place would show up in the other URLs.
TEST(VOAIServerConfiguration, SetVariableValueOnACopyLeavesTheOriginalUnchanged) {
    VOAIServerConfiguration original = regional();
    VOAIServerConfiguration copy = original;
    VOAIServerConfiguration assigned;
    assigned = original;
    EXPECT_EQ(copy.setVariableValue("region", "us"), VOAIServerVariable::NoError);
    EXPECT_EQ(text(copy.url()), "https://us.example.com/v1");
    EXPECT_EQ(text(original.url()), "https://eu.example.com/v1");
    EXPECT_EQ(original.setVariableValue("version", "v3"), VOAIServerVariable::NoError);
    EXPECT_EQ(text(assigned.url()), "https://eu.example.com/v1");
    EXPECT_EQ(text(copy.url()), "https://us.example.com/v1");
}

TEST(VOAIServerConfiguration, VariableSharedByTwoConfigurationsChangesInOneOnly) {
    // The same variable record sits in both maps and in the caller's hands.
    VOAIServerVariable shared("", "eu", {"eu", "us"});
    VOAIServerConfiguration first("http://{region}.one.example/", "", {{"region", shared}});
    VOAIServerConfiguration second("http://{region}.two.example/", "", {{"region", shared}});
    // Changing one configuration must give it a record of its own first, as the second map and the
    // caller still refer to the old value.
    EXPECT_EQ(first.setVariableValue("region", "us"), VOAIServerVariable::NoError);
    EXPECT_EQ(text(first.url()), "http://us.one.example/");
    EXPECT_EQ(text(second.url()), "http://eu.two.example/");
    EXPECT_EQ(shared.value(), VString("eu"));
    // The opposite direction: a change through the caller's own variable must not reach a
    // configuration that was built from it.
    EXPECT_EQ(shared.setValue("us"), VOAIServerVariable::NoError);
    EXPECT_EQ(text(second.url()), "http://eu.two.example/");
}

TEST(VOAIServerConfiguration, MoveSwapAndSelfAssignment) {
    VOAIServerConfiguration a = regional();
    VOAIServerConfiguration moved(std::move(a));
    EXPECT_EQ(text(moved.url()), "https://eu.example.com/v1");
    // A moved-from configuration reads as a default-constructed one until it is assigned.
    EXPECT_TRUE(a.url().isEmpty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a, VOAIServerConfiguration());
    a = moved;
    EXPECT_EQ(a, moved);

    VOAIServerConfiguration b("http://b.example/", "", {});
    // Move assignment exchanges contents instead of clearing the source. The old contents of a,
    // equal to those of moved, are therefore found in b afterwards.
    a = std::move(b);
    EXPECT_EQ(a.urlTemplate(), VString("http://b.example/"));
    EXPECT_EQ(b.urlTemplate(), moved.urlTemplate()); // NOLINT(bugprone-use-after-move)
    a.swap(b);
    EXPECT_EQ(b.urlTemplate(), VString("http://b.example/"));
    // The member swap above put b.example into b, and the free function brings it back to a.
    swap(a, b);
    EXPECT_EQ(a.urlTemplate(), VString("http://b.example/"));

    // Self-copy and self-move go through a reference. An assignment that released its target
    // before reading the source would lose the template here.
    VOAIServerConfiguration& alias = a;
    a = alias;
    a = std::move(alias);
    EXPECT_EQ(a.urlTemplate(), VString("http://b.example/"));

    // After the two swaps b held the regional variables, so region was known to it. The move takes
    // them away, and the setter must then report an unknown name instead of reaching for a missing
    // record.
    VOAIServerConfiguration gone(std::move(b));
    EXPECT_EQ(b.setVariableValue("region", "eu"), VOAIServerVariable::ServerVariableNotFound);
}

// Allowed values count as a set, so their order is irrelevant, while a differing description alone
// is enough to make two configurations unequal.
TEST(VOAIServerConfiguration, EqualityComparesTemplateDescriptionAndVariables) {
    struct Case {
        const char* what;
        VOAIServerConfiguration a;
        VOAIServerConfiguration b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"same contents in separate records", regional(), regional(), true},
        {"description only differs", VOAIServerConfiguration("http://a/", "one", {}),
         VOAIServerConfiguration("http://a/", "two", {}), false},
        {"template differs", VOAIServerConfiguration("http://a/", "", {}),
         VOAIServerConfiguration("http://b/", "", {}), false},
        {"no variables against an empty map", VOAIServerConfiguration(),
         VOAIServerConfiguration("", "", Variables{}), true},
        {"variable names differ", VOAIServerConfiguration("", "", {{"a", var("x")}}),
         VOAIServerConfiguration("", "", {{"b", var("x")}}), false},
        {"variable values differ", VOAIServerConfiguration("", "", {{"a", var("x")}}),
         VOAIServerConfiguration("", "", {{"a", var("y")}}), false},
        {"one more variable", VOAIServerConfiguration("", "", {{"a", var("x")}}),
         VOAIServerConfiguration("", "", {{"a", var("x")}, {"b", var("x")}}), false},
        {"allowed values in another order", VOAIServerConfiguration("", "", {{"a", var("x", {"x", "y"})}}),
         VOAIServerConfiguration("", "", {{"a", var("x", {"y", "x"})}}), true},
    };
    // Both argument orders are tried, so a comparison that looks only at the variables of its left
    // side would fail on the case with one more variable.
    for (const Case& c : cases) {
        EXPECT_EQ(comparesEqual(c.a, c.b), c.equal) << c.what;
        EXPECT_EQ(comparesEqual(c.b, c.a), c.equal) << c.what;
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.what;
    }

    VOAIServerConfiguration changed = regional();
    changed.setVariableValue("region", "us");
    EXPECT_NE(changed, regional());
    const VList<VOAIServerConfiguration> list = {regional(), VOAIServerConfiguration("http://b/", "", {})};
    EXPECT_EQ(list,
              (VList<VOAIServerConfiguration>{regional(), VOAIServerConfiguration("http://b/", "", {})}));
    EXPECT_NE(list, (VList<VOAIServerConfiguration>{changed, VOAIServerConfiguration("http://b/", "", {})}));
}

// The list type must be reachable by C++ type and by its qualified name under the same id, and the
// type-erased create and destroy must handle real list objects.
TEST(VOAIServerConfiguration, ListTypeIsRegisteredAndItsCopiesCompareEqual) {
    using List = VList<VOAIServerConfiguration>;
    const int id = VOAIServerConfiguration::listMetaTypeId();
    EXPECT_NE(id, 0);
    EXPECT_EQ(VMetaType::id<List>(), id);
    EXPECT_EQ(VMetaType::idFromName("VList<VessaOpenApiCommon::VOAIServerConfiguration>"), id);
    const List list = {regional()};
    const VMetaType type(id);
    // Copy-constructs a list behind an untyped pointer. It belongs to this test until destroy() is
    // called through the same meta type, since plain deletion would not know the type.
    void* copy = type.create(&list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(*static_cast<List*>(copy), list);
    // A write through the erased copy must not show in the source list, although both started from
    // the same configuration.
    static_cast<List*>(copy)->front().setVariableValue("region", "us");
    EXPECT_NE(*static_cast<List*>(copy), list);
    EXPECT_EQ(text(list.front().url()), "https://eu.example.com/v1");
    type.destroy(copy);
}

TEST(VOAIServerConfiguration, CopiesMayBeDestroyedAndChangedOnOtherThreads) {
    const VOAIServerConfiguration original = regional();
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // The capture copies original on the main thread, before the new thread runs, so the
            // threads never touch original itself. The lambda is mutable because it changes its
            // copy.
            threads.emplace_back([copy = original, t]() mutable {
                // Fifty further copies are made, changed and destroyed while seven other threads
                // do the same, which puts strain on whatever the copies share internally.
                std::vector<VOAIServerConfiguration> more(50, copy);
                for (VOAIServerConfiguration& c : more)
                    c.setVariableValue("region", t % 2 ? "us" : "eu");
                copy.setVariableValue("version", "v2");
            });
        }
        // Joined within the round, because destroying a std::thread that is still joinable ends
        // the program.
        for (std::thread& t : threads)
            t.join();
    }
    EXPECT_EQ(text(original.url()), "https://eu.example.com/v1");
}

} // namespace
