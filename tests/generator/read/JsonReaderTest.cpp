// JSON reading through the platform's parser: escapes, exact number texts, and located errors.
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiGen;
using generatortest::dump;
using generatortest::joined;
using generatortest::parse;

namespace {

// Feeds JSON text through parse() and checks what reaches the tree or the diagnostics. Accepted
// input is compared by key, decoded text and dump(); refused input must give a null document and
// one error that says where the fault is.
TEST(JsonReader, StringsAreDecodedAndNumbersKeepTheirText) {
    Diagnostics diagnostics;
    auto document = parse(R"({"e\u00e9\n": "\ud83d\ude00 \ud800 \"q\" \\ \/",)"
                          R"( "n": [-0, 1E5, 0.10, 18446744073709551616]})",
                          Syntax::Json, diagnostics);
    ASSERT_TRUE(document) << joined(diagnostics);
    const Member& first = document->root()->members()[0];
    EXPECT_EQ(first.key, "e\xC3\xA9\n");
    // A lone surrogate becomes U+FFFD, as the platform's parser reads it.
    EXPECT_EQ(first.value->text(), "\xF0\x9F\x98\x80 \xEF\xBF\xBD \"q\" \\ /");
    // 1E5 is a float because of its exponent, though its value is whole. The last number is 2^64,
    // beyond any 64-bit integer, and is still kept digit for digit.
    EXPECT_EQ(dump(*document->root()->find("n")), R"([i"-0",f"1E5",f"0.10",i"18446744073709551616",])");
}

TEST(JsonReader, AByteOrderMarkIsSkipped) {
    Diagnostics diagnostics;
    auto document = parse("\xEF\xBB\xBF{\"a\": 1}", Syntax::Json, diagnostics, "bom.json");
    ASSERT_TRUE(document) << joined(diagnostics);
    // The mark is no part of the content but takes up one column: without it the value would stand
    // at column 7.
    EXPECT_EQ(document->root()->find("a")->location().position(), "bom.json:1:8");
}

TEST(JsonReader, RefusedInputGetsALocatedError) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\"a\": 1,\n \"b\": }", "bad.json:2:7: error: invalid JSON: "},
        {"{\"a\": [1, 2}", "bad.json:1:12: error: invalid JSON: "},
        {"{\"a\": \"\xFF\"}", "bad.json:1:"},
        {"", "bad.json:1:1: error: invalid JSON: "},
        {std::string(100000, '[') + std::string(100000, ']'), "levels)"},
    };
    for (const auto& [text, expected] : cases) {
        Diagnostics diagnostics;
        EXPECT_EQ(parse(text, Syntax::Json, diagnostics, "bad.json"), nullptr) << text.substr(0, 40);
        ASSERT_EQ(diagnostics.errorCount(), 1u);
        // Only a part of the message is compared, since what follows "invalid JSON: " varies with
        // the fault.
        EXPECT_NE(joined(diagnostics).find(expected), std::string::npos) << joined(diagnostics);
    }
}

} // namespace
