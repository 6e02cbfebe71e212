// YAML 1.2 reading: how plain scalars read, anchors, aliases and merge keys, and input that must be
// refused with a located error (broken syntax, alias bombs, text that is not UTF-8).
#include "read/YamlReader.h"
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiGen;
using generatortest::dump;
using generatortest::joined;
using generatortest::parse;

namespace {

// Checks YAML reading at two levels: plainScalarType() alone, on bare scalar texts, and whole
// documents through parse(). The accepted documents show how quoting, tags, aliases, merge keys
// and empty values appear in the tree and in its locations. The refused ones must return null with
// a single error, and a stream of several documents gives a tree together with a warning.
TEST(YamlReader, PlainScalarsFollowTheCoreSchema) {
    using Type = Node::ScalarType;
    // Forms that YAML 1.1 gave a meaning, such as yes, on, 1_000, 0b101 and dates, are plain
    // strings here. Near misses like 0x, 1e and a lone dot also fall back to strings rather than
    // failing.
    const std::pair<const char*, Type> cases[] = {
        {"yes", Type::String},   {"on", Type::String},
        {"No", Type::String},    {"y", Type::String},
        {"true", Type::Bool},    {"FALSE", Type::Bool},
        {"~", Type::Null},       {"", Type::Null},
        {"Null", Type::Null},    {"nil", Type::String},
        {"0x1F", Type::Integer}, {"0o17", Type::Integer},
        {"012", Type::Integer},  {"-3", Type::Integer},
        {"+3", Type::Integer},   {"1_000", Type::String},
        {"3.0", Type::Float},    {"3.0.1", Type::String},
        {".5", Type::Float},     {"1e5", Type::Float},
        {"1.", Type::Float},     {"-.inf", Type::Float},
        {".NaN", Type::Float},   {"e5", Type::String},
        {"1e", Type::String},    {"2001-01-01", Type::String},
        {"0x", Type::String},    {"-", Type::String},
        {".", Type::String},     {"0b101", Type::String},
    };
    for (const auto& [text, type] : cases)
        EXPECT_EQ(plainScalarType(text), type) << text;
}

TEST(YamlReader, QuotedAndBlockScalarsAreStringsAndSayTheyWereQuoted) {
    Diagnostics diagnostics;
    auto document =
        parse("a: 'true'\nb: \"12\"\nc: |\n  line\nd: !!str 12\ne: ! 5\nf: on\n", Syntax::Yaml, diagnostics);
    ASSERT_TRUE(document) << joined(diagnostics);
    // The letter q marks text that was quoted or a block; the tags !! str and ! make 12 and 5
    // strings but leave them unquoted, hence s. The line break inside the expected text is the one
    // the block scalar ends with.
    EXPECT_EQ(dump(*document->root()), R"({a:q"true",b:q"12",c:q"line
",d:s"12",e:s"5",f:s"on",})");
}

TEST(YamlReader, KeysAreTextWhateverTheyLookLike) {
    Diagnostics diagnostics;
    auto document = parse("200: ok\ntrue: t\n~: n\n3.10: v\n", Syntax::Yaml, diagnostics);
    ASSERT_TRUE(document);
    // A key keeps its spelling: 3.10 is not shortened to 3.1, and ~ is no null.
    EXPECT_EQ(dump(*document->root()), R"({200:s"ok",true:s"t",~:s"n",3.10:s"v",})");
}

TEST(YamlReader, AliasesAreCopiesAndMergeKeysMerge) {
    Diagnostics diagnostics;
    // Here x occurs in base, in extra and in merged itself, so that the result shows which one
    // wins. Quoted, the << is an ordinary key and its alias an ordinary value.
    auto document = parse(R"(base: &base {type: object, x: 1}
extra: &extra {y: 2, x: 3}
use: *base
merged:
  <<: [*base, *extra]
  x: own
quotedKey:
  "<<": *extra
)",
                          Syntax::Yaml, diagnostics);
    ASSERT_TRUE(document) << joined(diagnostics);
    const Node& root = *document->root();
    EXPECT_EQ(dump(*root.find("use")), R"({type:s"object",x:i"1",})");
    // Own keys win over merged ones, and earlier sources over later ones.
    EXPECT_EQ(dump(*root.find("merged")), R"({type:s"object",y:i"2",x:s"own",})");
    EXPECT_EQ(dump(*root.find("quotedKey")), R"({<<:{y:i"2",x:i"3",},})");
    // A copy has a place of its own in the tree, and points back at the anchored text.
    const Node* copied = root.find("use")->find("x");
    EXPECT_EQ(copied->pointer(), "/use/x");
    // Equal offsets mean that a diagnostic about the copy leads to the text under the anchor,
    // while its pointer names the place of the alias.
    EXPECT_EQ(copied->offset(), root.find("base")->find("x")->offset());
    EXPECT_EQ(root.find("merged")->find("y")->pointer(), "/merged/y");
    // An x overridden in a merge is no duplicate key, so it brings no warning.
    EXPECT_EQ(diagnostics.all().size(), 0u);
}

TEST(YamlReader, RefusedInputGetsALocatedError) {
    const std::pair<const char*, const char*> cases[] = {
        {"a: 1\nb: [1, 2\nc: 3\n",
         "bad.yaml:4:1: error: invalid YAML: flow sequence without a closing bracket"},
        {"a: 1\nb: \"open\n",
         "bad.yaml:2:5: error: invalid YAML: double-quoted scalar without closing quote"},
        {"a: *nowhere\n", "bad.yaml:1:4: error: alias \"*nowhere\" names no anchor [#]"},
        {"a: &loop\n  b: *loop\n", "bad.yaml:2:6: error: alias \"*loop\" is inside the node it names [#/a]"},
        {"? [1, 2]\n: v\n", "bad.yaml:1:3: error: a mapping key must be a scalar [#]"},
        // A quoted scalar with escapes, then a fault: libfyaml 0.7 leaks what fy_token_get_text
        // decodes in this case (the leak check of the sanitizer build sees it).
        {"x: {a: [''''''''''''''''eu, us]}\n",
         "bad.yaml:1:25: error: invalid YAML: missing comma in flow sequence"},
        {"a: \"\xFF\"\n", "bad.yaml:1:5: error: the file is not UTF-8 text (YAML must be)"},
        {"a: \"\xED\xA0\x80\"\n", "bad.yaml:1:5: error: the file is not UTF-8 text (YAML must be)"},
    };
    for (const auto& [text, expected] : cases) {
        Diagnostics diagnostics;
        EXPECT_EQ(parse(text, Syntax::Yaml, diagnostics, "bad.yaml"), nullptr) << text;
        ASSERT_EQ(diagnostics.errorCount(), 1u) << text << joined(diagnostics);
        // The whole message is compared, wording and position included, so a change in how the
        // parser words its errors shows up here.
        EXPECT_EQ(formatDiagnostic(diagnostics.all()[0]), expected);
    }
}

TEST(YamlReader, AliasBombIsRefusedQuickly) {
    std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
    // Each level lists the one before it ten times, so the leaves grow tenfold: 10 in l0, a
    // million in l5, ten billion in l9. A text of under a kilobyte thus passes the limit at l6,
    // and the test can only end quickly if expansion stops there.
    for (int level = 1; level <= 9; ++level) {
        text += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i)
            text += (i ? ", *l" : "*l") + std::to_string(level - 1);
        text += "]\n";
    }
    Diagnostics diagnostics;
    EXPECT_EQ(parse(text, Syntax::Yaml, diagnostics, "bomb.yaml"), nullptr);
    ASSERT_EQ(diagnostics.errorCount(), 1u);
    EXPECT_NE(joined(diagnostics).find("YAML aliases expand to more than 2000000 nodes"), std::string::npos);
}

TEST(YamlReader, AnEmptyValueStandsAfterItsKey) {
    Diagnostics diagnostics;
    auto document = parse("a: 1\nlonger:\nlist:\n  -\n", Syntax::Yaml, diagnostics, "e.yaml");
    ASSERT_TRUE(document);
    // An empty value has no text to point at, so it gets the place of the sign before it: the
    // colon at column 7 here, the dash at column 3 below.
    EXPECT_EQ(document->root()->find("longer")->location().position(), "e.yaml:2:7");
    EXPECT_EQ(document->root()->find("list")->items()[0]->location().position(), "e.yaml:4:3");
}

TEST(YamlReader, OnlyTheFirstDocumentOfAStreamIsRead) {
    Diagnostics diagnostics;
    auto document = parse("a: 1\n---\nb: 2\n", Syntax::Yaml, diagnostics, "two.yaml");
    ASSERT_TRUE(document);
    EXPECT_EQ(dump(*document->root()), R"({a:i"1",})");
    // The warning stands at the --- that opens the second document; the first is still returned.
    EXPECT_EQ(joined(diagnostics),
              "two.yaml:2:1: warning: the file holds more than one YAML document; only the first is read\n");
}

} // namespace
