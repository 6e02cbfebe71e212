// One document model for both syntaxes: the same tree from JSON and YAML, in the source's order,
// with locations, lookups and scalar conversions.
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VessaOpenApiGen;
using generatortest::dump;
using generatortest::parse;

namespace {

// Parses small texts into documents and checks the node tree that comes out: its shape through
// dump(), its places through pointer() and location(), its values through find() and the to…
// conversions. kJson and kYaml spell the same data, so the first two tests read both and expect
// equal results from each. The later tests build their own text, for wide characters, a mapping of
// 300 keys and number forms. Nodes are reached from root() of a parsed document, which each test
// keeps in a local for as long as it uses them.
const char* kJson = R"({
  "zeta": {"b": 1, "a": [true, null, 1.0, "x"]},
  "alpha": "text",
  "big": 12345678901234567890,
  "nested": {"k~ey/x": {"inner": -5}}
})";

const char* kYaml = R"(zeta:
  b: 1
  a: [true, null, 1.0, "x"]
alpha: text
big: 12345678901234567890
nested:
  k~ey/x:
    inner: -5
)";

TEST(DocumentTree, JsonAndYamlGiveTheSameTreeInSourceOrder) {
    Diagnostics diagnostics;
    auto json = parse(kJson, Syntax::Json, diagnostics);
    auto yaml = parse(kYaml, Syntax::Yaml, diagnostics);
    ASSERT_TRUE(json && yaml) << generatortest::joined(diagnostics);
    const std::string expected =
        R"({zeta:{b:i"1",a:[b"true",n"null",f"1.0",q"x",],},alpha:s"text",big:i"12345678901234567890",)"
        R"(nested:{k~ey/x:{inner:i"-5",},},})";
    // JSON strings are quoted, YAML's plain "text" is not: the only difference allowed.
    EXPECT_EQ(dump(*yaml->root()), expected);
    // dump() marks a scalar's kind by a letter, s for plain and q for quoted text, so turning that
    // one s into q gives the JSON tree.
    std::string jsonExpected = expected;
    jsonExpected.replace(jsonExpected.find("s\"text\""), 1, "q");
    EXPECT_EQ(dump(*json->root()), jsonExpected);
    // The big number exceeds a signed 64-bit integer, yet it stays an integer with its full text
    // and raises no diagnostic.
    EXPECT_EQ(diagnostics.all().size(), 0u);
}

TEST(DocumentTree, NodesKnowTheirPointerLineAndColumn) {
    Diagnostics diagnostics;
    auto json = parse(kJson, Syntax::Json, diagnostics, "api.json");
    auto yaml = parse(kYaml, Syntax::Yaml, diagnostics, "api.yaml");
    ASSERT_TRUE(json && yaml);
    for (const auto* document : {json.get(), yaml.get()}) {
        // The key holds both characters a JSON pointer must escape: ~ becomes ~0 and / becomes ~1,
        // while find() takes the key as written.
        const Node* inner = document->root()->find("nested")->find("k~ey/x")->find("inner");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->pointer(), "/nested/k~0ey~1x/inner");
        const Node* item = document->root()->find("zeta")->find("a")->items()[3];
        EXPECT_EQ(item->pointer(), "/zeta/a/3");
        // Two steps up from the item is the zeta mapping, the root's first member in both texts,
        // hence index 0.
        EXPECT_EQ(item->parent()->parent()->indexInParent(), 0u);
    }
    const Location jsonAt = json->root()->find("nested")->find("k~ey/x")->find("inner")->location();
    EXPECT_EQ(jsonAt.position(), "api.json:5:34");
    const Location yamlAt = yaml->root()->find("nested")->find("k~ey/x")->find("inner")->location();
    EXPECT_EQ(yamlAt.position(), "api.yaml:8:12");
    EXPECT_EQ(formatDiagnostic({Severity::Warning, yamlAt, "m"}),
              "api.yaml:8:12: warning: m [#/nested/k~0ey~1x/inner]");
}

TEST(DocumentTree, ColumnsCountCharactersNotBytes) {
    Diagnostics diagnostics;
    auto yaml = parse("title: \"\xC3\xA9t\xC3\xA9\"\nx: {\xE2\x82\xAC: 1, k: 2}\n", Syntax::Yaml, diagnostics,
                      "u.yaml");
    ASSERT_TRUE(yaml);
    // The euro sign takes three bytes but one column; counting bytes would give 16 instead of 14.
    EXPECT_EQ(yaml->root()->find("x")->find("k")->location().position(), "u.yaml:2:14");
}

TEST(DocumentTree, LargeMappingsAreSearchedByKey) {
    std::string json = "{";
    // Keys run down while values run up, k299 with 0 to k0 with 299, so a lookup that returned the
    // wrong member would show a wrong number.
    for (int i = 0; i < 300; ++i)
        json += (i ? "," : "") + std::string("\"k") + std::to_string(299 - i) + "\":" + std::to_string(i);
    json += "}";
    Diagnostics diagnostics;
    auto document = parse(json, Syntax::Json, diagnostics);
    ASSERT_TRUE(document);
    const Node& root = *document->root();
    ASSERT_EQ(root.size(), 300u);
    EXPECT_EQ(root.members()[0].key, "k299"); // source order kept beside the index
    for (int i = 0; i < 300; ++i) {
        const Node* value = root.find("k" + std::to_string(i));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value->toInt64(), 299 - i);
    }
    EXPECT_EQ(root.find("k300"), nullptr);
    EXPECT_EQ(root.find(""), nullptr);
}

TEST(DocumentTree, ScalarConversions) {
    Diagnostics diagnostics;
    // The fifth number is 2^63, one more than the largest signed 64-bit integer, and a double
    // holds it exactly, so the comparison below needs no tolerance.
    auto yaml = parse("[0x1F, 0o17, +12, -9223372036854775808, 9223372036854775808, 1.5e3, -.inf, true, "
                      "False, \"12\", 2.]",
                      Syntax::Yaml, diagnostics);
    ASSERT_TRUE(yaml);
    const auto items = yaml->root()->items();
    EXPECT_EQ(items[0]->toInt64(), 31);
    EXPECT_EQ(items[1]->toInt64(), 15);
    EXPECT_EQ(items[2]->toInt64(), 12);
    EXPECT_EQ(items[3]->toInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(items[4]->toInt64(), std::nullopt); // beyond 64 bits: only as a double
    EXPECT_EQ(items[4]->toDouble(), 9223372036854775808.0);
    EXPECT_EQ(items[5]->toDouble(), 1500.0);
    EXPECT_EQ(items[6]->toDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(items[7]->toBool(), true);
    EXPECT_EQ(items[8]->toBool(), false);
    EXPECT_EQ(items[9]->toInt64(), std::nullopt); // quoted: a string
    EXPECT_EQ(items[10]->toDouble(), 2.0);
    // A conversion to another kind yields nullopt; a nonzero number does not count as true.
    EXPECT_EQ(items[5]->toBool(), std::nullopt);
}

} // namespace
