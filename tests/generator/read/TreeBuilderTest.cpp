// Limits and rules that both syntaxes share: the nesting depth, and one value per key.
#include "read/TreeBuilder.h"
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiGen;
using generatortest::dump;
using generatortest::joined;
using generatortest::parse;

namespace {

// Checks the depth limit and the duplicate key rule on generated and hand-written texts. Each
// refused or doubtful input must leave exactly the expected diagnostics, and a document that was
// accepted must agree with itself in dump(), find() and pointer().
TEST(TreeBuilder, DeepNestingIsRefusedWithALocatedError) {
    const int levels = 100000;
    const std::pair<std::string, Syntax> cases[] = {
        {std::string(levels, '[') + std::string(levels, ']'), Syntax::Yaml},
        {[] {
             std::string block;
             // Block nesting comes from indentation: each line stands one space deeper than the
             // one before, so 600 lines make 600 nested mappings, past the limit of 512.
             for (int i = 0; i < 600; ++i)
                 block += std::string(static_cast<std::size_t>(i), ' ') + "a:\n";
             return block;
         }(),
         Syntax::Yaml},
    };
    for (const auto& [text, syntax] : cases) {
        Diagnostics diagnostics;
        EXPECT_EQ(parse(text, syntax, diagnostics, "deep.yaml"), nullptr);
        // One error for the whole document, however far the text goes on beyond the limit.
        ASSERT_EQ(diagnostics.errorCount(), 1u);
        EXPECT_NE(joined(diagnostics).find("error: the document nests deeper than 512 levels"),
                  std::string::npos)
            << joined(diagnostics).substr(0, 200);
    }
    // Exactly at the limit is fine.
    Diagnostics diagnostics;
    const auto limit = TreeBuilder::kMaxDepth;
    EXPECT_NE(parse(std::string(limit, '[') + std::string(limit, ']'), Syntax::Yaml, diagnostics), nullptr);
}

TEST(TreeBuilder, DuplicateKeysWarnAndTheLastValueIsKept) {
    std::string large = "{";
    for (int i = 0; i < 20; ++i)
        large += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    // The 20 entries before it fill 201 characters with the opening brace (10 of 9 and 10 of 11),
    // so the repeated key starts at column 202, where the warning points.
    large += "\"k3\": 99}";
    // The kept member stands where the last one was written: in the first case a moves behind b.
    // An empty tree text means that the dump is not compared.
    const std::tuple<std::string, Syntax, std::string, std::string> cases[] = {
        {R"({"a": 1, "b": {"x": 1}, "a": 2})", Syntax::Json, R"({b:{x:i"1",},a:i"2",})",
         "d:1:25: warning: duplicate key \"a\"; the last value is kept [#/a]\n"},
        {"a: 1\nb:\n  x: 1\n  x: [2]\n", Syntax::Yaml, R"({a:i"1",b:{x:[i"2",],},})",
         "d:4:3: warning: duplicate key \"x\"; the last value is kept [#/b/x]\n"},
        {large, Syntax::Json, "", "d:1:202: warning: duplicate key \"k3\"; the last value is kept [#/k3]\n"},
    };
    for (const auto& [text, syntax, tree, warnings] : cases) {
        Diagnostics diagnostics;
        auto document = parse(text, syntax, diagnostics, "d");
        ASSERT_TRUE(document);
        if (!tree.empty()) {
            EXPECT_EQ(dump(*document->root()), tree);
        }
        EXPECT_EQ(joined(diagnostics), warnings);
        // Lookups and pointers agree with what was kept.
        for (const Member& member : document->root()->members()) {
            EXPECT_EQ(document->root()->find(member.key), member.value);
            // The top-level keys here need no escaping, so the pointer is just a slash and the
            // key.
            EXPECT_EQ(member.value->pointer(), "/" + std::string(member.key));
        }
    }
    Diagnostics diagnostics;
    auto document = parse(large, Syntax::Json, diagnostics);
    // Of the 21 members written, the repeated k3 counts once.
    EXPECT_EQ(document->root()->size(), 20u);
    EXPECT_EQ(document->root()->find("k3")->toInt64(), 99);
}

} // namespace
