// Which response case a status selects, and how the selected body becomes a value of the types
// that are not read as JSON values.
#include <VessaOpenApiCommon/VOAIResult.h>

#include <gtest/gtest.h>

#include <vector>

using namespace VessaOpenApiCommon;

namespace {

TEST(ResponseCases, ExactCodesBeatRangesWhichBeatSuccessAndDefault) {
    static constexpr VOAIResponseCase cases[] = {
        {"default", VOAIBodyFormat::Json}, {"4xx", VOAIBodyFormat::Json}, {"404", VOAIBodyFormat::Text},
        {"201", VOAIBodyFormat::None},     {"2XX", VOAIBodyFormat::Json},
    };
    struct Expected {
        int status;
        const char* selected; // "" for none
    };
    const Expected table[] = {
        {404, "404"},     {400, "4xx"},     {201, "201"},   {200, "2XX"},
        {500, "default"}, {302, "default"}, {0, "default"},
    };
    for (const Expected& e : table) {
        const VOAIResponseCase* selected = matchResponse(cases, e.status);
        ASSERT_NE(selected, nullptr) << e.status;
        EXPECT_EQ(selected->status, e.selected) << e.status;
    }
    // A 2xx status the operation does not list reads as its first success case, before "default".
    static constexpr VOAIResponseCase listed[] = {{"default", VOAIBodyFormat::Json},
                                                  {"200", VOAIBodyFormat::Json}};
    EXPECT_EQ(matchResponse(listed, 204)->status, "200");
    static constexpr VOAIResponseCase errorsOnly[] = {{"404"}, {"5XX"}};
    EXPECT_EQ(matchResponse(errorsOnly, 200), nullptr);
    EXPECT_EQ(matchResponse(errorsOnly, 418), nullptr);
    // Malformed patterns match nothing.
    static constexpr VOAIResponseCase odd[] = {{"4X"}, {"40O"}, {"6XX"}, {" 404"}, {"404 "}};
    for (int status : {404, 400, 600})
        EXPECT_EQ(matchResponse(odd, status), nullptr) << status;
    // The slot follows the pattern unless the case says otherwise.
    EXPECT_EQ(VOAIResponseCase("2XX").slot, VOAIResponseCase::Value);
    EXPECT_EQ(VOAIResponseCase("default").slot, VOAIResponseCase::Error);
    EXPECT_EQ(VOAIResponseCase("default", VOAIBodyFormat::Json, VOAIResponseCase::Value).slot,
              VOAIResponseCase::Value);
}

TEST(ResponseBodies, TextBytesAndJsonValuesFollowTheCaseFormat) {
    const VByteArray body("caf\xC3\xA9");
    auto content = [&](const VOAIResponseCase& c) {
        VOAIResponseContent out;
        out.matched = &c;
        out.body = &body;
        return out;
    };
    const VOAIResponseCase text("200", VOAIBodyFormat::Text), binary("200", VOAIBodyFormat::Binary),
        json("200", VOAIBodyFormat::Json), file("200", VOAIBodyFormat::File);

    VString string;
    EXPECT_TRUE(decodeResponseBody(string, content(text)));
    EXPECT_EQ(string, VString::fromUtf8(body));
    VByteArray bytes;
    EXPECT_TRUE(decodeResponseBody(bytes, content(binary)));
    EXPECT_EQ(bytes, body);
    // A JSON case that did not parse is undefined: nothing fits it.
    VJsonValue value;
    EXPECT_FALSE(decodeResponseBody(value, content(json)));
    VOAIResponseContent parsed = content(json);
    parsed.json = VJsonValue("x");
    EXPECT_TRUE(decodeResponseBody(value, parsed));
    EXPECT_TRUE(decodeResponseBody(string, parsed));
    EXPECT_EQ(string, VString("x"));
    // A file case without a saved file does not fit a file element, nor text.
    VOAIHttpFileElement element;
    EXPECT_FALSE(decodeResponseBody(element, content(file)));
    EXPECT_FALSE(decodeResponseBody(string, content(file)));
    // A number read from a text body.
    int number = 0;
    const VByteArray digits("42");
    VOAIResponseContent numeric = content(text);
    numeric.body = &digits;
    EXPECT_TRUE(decodeResponseBody(number, numeric));
    EXPECT_EQ(number, 42);
}

} // namespace
