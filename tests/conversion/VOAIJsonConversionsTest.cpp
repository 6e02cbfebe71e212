/*
 * Checks how C++ values turn into JSON values, how JSON values are read back into typed targets,
 * and how a JSON value becomes plain text. Three of the tests walk tables of rows, and the row's
 * name goes into the trace so that a failure names its case. For reading, a row holds a deferred
 * call that starts from a known target and gives back both the returned flag and the target as
 * text, since what a failed conversion leaves behind is checked too. The last test sends bytes
 * through Base64 in both directions, directly and by way of rendered document text.
 */
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include "conversion/ConversionTestModels.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace VessaOpenApiCommon;
using namespace conversiontest;

namespace {

// Starting targets for the date rows. They lie in 2001 while the JSON texts use 2024, so an
// untouched target can't be mistaken for a converted one. UTC keeps the expected text,
// 2001-02-03T04:05:06Z, independent of the machine's time zone.
const VDateTime kDateTime(VDate(2001, 2, 3), VTime(4, 5, 6), Vessa::UTC);
const VDate kDate(2001, 2, 3);
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// A number as a JSON body carries it, read by the platform's parser.
VJsonValue parsed(const char* numberText) {
    // The number is wrapped in a one-element array, so "3.5" is parsed as [3.5] and then taken out
    // at index 0. Going through the parser matters because a C++ literal would already fix int,
    // int64 or double by its own type.
    VJsonParseError error;
    const VJsonDocument document = VJsonDocument::fromJson(VByteArray("[") + numberText + "]", &error);
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can't be used in a function
    // that returns a value. The text is added so that a bad literal can be found.
    EXPECT_EQ(error.error, VJsonParseError::NoError) << numberText;
    return document.array().at(0);
}

// A model that answers with its own JSON object, to show that conversions reach the override.
class SelfDescribing : public VOAIObject {
public:
    // Copying the model into a plain VOAIObject on the way would lose this override, and the
    // "model override" row would no longer get {"from":"override"}.
    VJsonObject asJsonObject() const override { return objectOf("from", VJsonValue("override")); }
};

// Both values are computed while the table is being built, before any trace is set. Only the
// comparisons run under the row's name, unlike FromJsonRow, whose conversion is deferred.
struct ToJsonRow {
    const char* name;
    VJsonValue actual;
    VJsonValue expected;
};

TEST(ToJsonValue, EveryTypeGivesItsJsonForm) {
    // The literal row guards overload choice: C++ prefers turning a const char* into bool over
    // building a VString from it. The byte rows cover each Base64 remainder: "f" is 01100110,
    // split into 011001 (25, Z) and 10 filled up to 100000 (32, g), then padded to "Zg==".
    // 9007199254740993 is 2^53 + 1, the first positive integer a double can't hold. 0.1f shows the
    // float's own error once widened, so its expected value isn't 0.1.
    const ToJsonRow rows[] = {
        {"string", toJsonValue(VString(u"Zo\u00eb")), VJsonValue(VString(u"Zo\u00eb"))},
        {"literal is a string, not bool", toJsonValue("abc"), VJsonValue(VString("abc"))},
        {"date-time", toJsonValue(VDateTime(VDate(2024, 3, 5), VTime(6, 7, 8), Vessa::UTC)),
         VJsonValue(VString("2024-03-05T06:07:08Z"))},
        {"bytes are Base64", toJsonValue(bytesOf({0x00, 0x01, 0x02, 0xff})), VJsonValue(VString("AAEC/w=="))},
        {"bytes one left over", toJsonValue(VByteArray("f")), VJsonValue(VString("Zg=="))},
        {"bytes two left over", toJsonValue(VByteArray("fo")), VJsonValue(VString("Zm8="))},
        {"bytes none left over", toJsonValue(VByteArray("foobar")), VJsonValue(VString("Zm9vYmFy"))},
        {"bytes empty", toJsonValue(VByteArray()), VJsonValue(VString(""))},
        {"date", toJsonValue(VDate(2024, 3, 5)), VJsonValue(VString("2024-03-05"))},
        {"int", toJsonValue(-5), VJsonValue(-5)},
        {"int maximum", toJsonValue(std::numeric_limits<int>::max()), VJsonValue(2147483647)},
        {"int64 maximum", toJsonValue(kInt64Max), VJsonValue(kInt64Max)},
        {"int64 minimum", toJsonValue(kInt64Min), VJsonValue(kInt64Min)},
        {"int64 beyond double precision", toJsonValue(std::int64_t{9007199254740993}),
         VJsonValue(std::int64_t{9007199254740993})},
        {"bool true", toJsonValue(true), VJsonValue(true)},
        {"bool false", toJsonValue(false), VJsonValue(false)},
        {"float widened", toJsonValue(0.1f), VJsonValue(0.10000000149011612)},
        {"double", toJsonValue(0.1), VJsonValue(0.1)},
        {"model", toJsonValue(CountingModel(objectOf("a", VJsonValue(1)))),
         VJsonValue(objectOf("a", VJsonValue(1)))},
        {"model override", toJsonValue(SelfDescribing()),
         VJsonValue(objectOf("from", VJsonValue("override")))},
        {"enumeration", toJsonValue(Colour(Colour::Red)), VJsonValue(VString("red"))},
        {"enumeration unknown", toJsonValue(Colour()), VJsonValue(VJsonValue::Null)},
        {"JSON value copied", toJsonValue(VJsonValue(VJsonArray{VJsonValue(1), VJsonValue("a")})),
         VJsonValue(VJsonArray{VJsonValue(1), VJsonValue("a")})},
        {"JSON undefined copied", toJsonValue(VJsonValue(VJsonValue::Undefined)),
         VJsonValue(VJsonValue::Undefined)},
    };
    for (const ToJsonRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual.type(), row.expected.type());
        EXPECT_EQ(row.actual, row.expected);
        // 64-bit integers must stay integers, not take a detour through double.
        EXPECT_EQ(row.actual.isInteger(), row.expected.isInteger());
        // Comparing as integers shows a lost last digit, such as 9007199254740993 turning into
        // 9007199254740992.
        if (row.expected.isInteger()) {
            EXPECT_EQ(row.actual.toInteger(), row.expected.toInteger());
        }
    }
}

// Holding the target as text lets one table cover strings, dates, numbers and models alike,
// without a row type for each.
struct Outcome {
    bool result;
    VString target;
};

struct FromJsonRow {
    const char* name;
    // Runs the conversion when called, so that the loop can set up the trace and the message
    // capture first.
    std::function<Outcome()> run;
    bool result;
    VString target; // after the call (describe() form)
};

// T comes from the initial value and thereby picks the fromJsonValue overload: 7 tests int,
// std::int64_t{7} tests int64, 2.5f float and 2.5 double. Rows starting from "old" must name T, or
// it would be deduced as const char*. The lambda keeps its own copies of both arguments, as it
// runs after the table is built.
template <typename T> std::function<Outcome()> fromJson(VJsonValue json, T initial) {
    return [json, initial]() {
        T target = initial;
        // The target is described whatever the flag says, because rows that expect false also
        // state what must be left in it.
        const bool result = fromJsonValue(target, json);
        return Outcome{result, describe(target)};
    };
}

const VJsonValue kNull(VJsonValue::Null);
const VJsonValue kUndefined(VJsonValue::Undefined);
// The "keep" member shows whether a model was touched: it survives a JSON value of the wrong kind
// and gives way to "a" once an object is read. Rows work on copies, so calls counted in one don't
// carry over to the next.
const CountingModel kModel(objectOf("keep", VJsonValue(1)));
// Used for the row where the object is read, leaving {"a":1} in the target, and the conversion
// still returns false.
const CountingModel kInvalidModel(objectOf("keep", VJsonValue(1)), false);

// Two kinds of failure are told apart. JSON of the wrong kind keeps the old target, so a number
// read as bytes leaves "old", hex 6f6c64. Text that is a string but can't be converted overwrites
// it: 2024-02-30 leaves an invalid date, described as "", and "!!!" leaves empty bytes.
// Enumerations differ from both, as null or a number gives true and an empty description.
TEST(FromJsonValue, EveryTypeChecksTheKindThenConverts) {
    // Integers are accepted by value and not by spelling: 3e0 and -0.0 pass, 3.5 doesn't, and a
    // number out of range keeps the 7. 2^63 as a double needs its own row because the int64
    // maximum, 2^63 - 1, rounds up to exactly 2^63 as a double, so a bounds check done in double
    // could let it through. For bytes, " Zm 9v\n!" reduces to "Zm9v", which is 66 6f 6f.
    const std::vector<FromJsonRow> rows = {
        {"string", fromJson<VString>(VJsonValue("abc"), "old"), true, "abc"},
        {"string from a number", fromJson<VString>(VJsonValue(5), "old"), false, "old"},
        {"string from null", fromJson<VString>(kNull, "old"), false, "old"},

        {"date-time", fromJson(VJsonValue("2024-03-05T06:07:08Z"), kDateTime), true, "2024-03-05T06:07:08Z"},
        {"date-time wrong format leaves it invalid", fromJson(VJsonValue("05.03.2024"), kDateTime), false,
         ""},
        {"date-time from null", fromJson(kNull, kDateTime), false, "2001-02-03T04:05:06Z"},
        {"date-time from undefined", fromJson(kUndefined, kDateTime), false, "2001-02-03T04:05:06Z"},
        {"date-time from a number", fromJson(VJsonValue(20240305), kDateTime), false, "2001-02-03T04:05:06Z"},

        {"bytes", fromJson<VByteArray>(VJsonValue("AAEC/w=="), "old"), true, "hex:000102ff"},
        {"bytes skip characters outside the alphabet", fromJson<VByteArray>(VJsonValue(" Zm 9v\n!"), "old"),
         true, "hex:666f6f"},
        {"bytes from the empty string are emptied", fromJson<VByteArray>(VJsonValue(""), "old"), false,
         "hex:"},
        {"bytes from text with no Base64", fromJson<VByteArray>(VJsonValue("!!!"), "old"), false, "hex:"},
        {"bytes from a number", fromJson<VByteArray>(VJsonValue(1), "old"), false, "hex:6f6c64"},
        {"bytes from null", fromJson<VByteArray>(kNull, "old"), false, "hex:6f6c64"},

        {"date", fromJson(VJsonValue("2024-03-05"), kDate), true, "2024-03-05"},
        {"date thirtieth of February leaves it invalid", fromJson(VJsonValue("2024-02-30"), kDate), false,
         ""},
        {"date from the empty string", fromJson(VJsonValue(""), kDate), false, ""},
        {"date from a number", fromJson(VJsonValue(2024), kDate), false, "2001-02-03"},

        {"int 3", fromJson(parsed("3"), 7), true, "3"},
        {"int 3.5", fromJson(parsed("3.5"), 7), false, "7"},
        {"int 0.0", fromJson(parsed("0.0"), 7), true, "0"},
        {"int -0.0", fromJson(parsed("-0.0"), 7), true, "0"},
        {"int 3e0", fromJson(parsed("3e0"), 7), true, "3"},
        {"int maximum", fromJson(parsed("2147483647"), 7), true, "2147483647"},
        {"int minimum", fromJson(parsed("-2147483648"), 7), true, "-2147483648"},
        {"int 2147483648", fromJson(parsed("2147483648"), 7), false, "7"},
        {"int -2147483649", fromJson(parsed("-2147483649"), 7), false, "7"},
        {"int 2147483648 as double", fromJson(VJsonValue(2147483648.0), 7), false, "7"},
        {"int huge", fromJson(parsed("1e300"), 7), false, "7"},
        {"int string 3", fromJson(VJsonValue("3"), 7), false, "7"},
        {"int bool", fromJson(VJsonValue(true), 7), false, "7"},
        {"int null", fromJson(kNull, 7), false, "7"},
        {"int undefined", fromJson(kUndefined, 7), false, "7"},

        {"int64 2147483648", fromJson(parsed("2147483648"), std::int64_t{7}), true, "2147483648"},
        {"int64 maximum", fromJson(parsed("9223372036854775807"), std::int64_t{7}), true,
         "9223372036854775807"},
        {"int64 minimum", fromJson(parsed("-9223372036854775808"), std::int64_t{7}), true,
         "-9223372036854775808"},
        {"int64 beyond double precision stays exact", fromJson(parsed("9007199254740993"), std::int64_t{7}),
         true, "9007199254740993"},
        {"int64 2^53 as double", fromJson(VJsonValue(9007199254740992.0), std::int64_t{7}), true,
         "9007199254740992"},
        {"int64 one past maximum", fromJson(parsed("9223372036854775808"), std::int64_t{7}), false, "7"},
        {"int64 2^63 as double", fromJson(VJsonValue(9223372036854775808.0), std::int64_t{7}), false, "7"},
        {"int64 huge", fromJson(parsed("18446744073709551616"), std::int64_t{7}), false, "7"},
        {"int64 3.5", fromJson(parsed("3.5"), std::int64_t{7}), false, "7"},
        {"int64 0.0", fromJson(parsed("0.0"), std::int64_t{7}), true, "0"},
        {"int64 string", fromJson(VJsonValue("5"), std::int64_t{7}), false, "7"},

        {"bool true", fromJson(VJsonValue(true), false), true, "true"},
        {"bool false", fromJson(VJsonValue(false), true), true, "false"},
        {"bool from 1", fromJson(VJsonValue(1), false), false, "false"},
        {"bool from the string true", fromJson(VJsonValue("true"), false), false, "false"},
        {"bool from null", fromJson(kNull, true), false, "true"},

        {"float one tenth", fromJson(parsed("0.1"), 2.5f), true, "0.10000000149011612"},
        {"float from an integer", fromJson(parsed("3"), 2.5f), true, "3"},
        {"float from a string", fromJson(VJsonValue("1"), 2.5f), false, "2.5"},
        {"float from null", fromJson(kNull, 2.5f), false, "2.5"},

        {"double one tenth", fromJson(parsed("0.1"), 2.5), true, "0.1"},
        {"double from a large integer rounds", fromJson(parsed("9007199254740993"), 2.5), true,
         "9007199254740992"},
        {"double from a string", fromJson(VJsonValue("0.1"), 2.5), false, "2.5"},
        {"double from bool", fromJson(VJsonValue(true), 2.5), false, "2.5"},

        {"model object", fromJson(VJsonValue(objectOf("a", VJsonValue(1))), kModel), true,
         R"(fromJson×0 fromJsonObject×1 {"a":1})"},
        {"model from an array", fromJson(VJsonValue(VJsonArray{VJsonValue(1)}), kModel), false,
         R"(fromJson×0 fromJsonObject×0 {"keep":1})"},
        {"model from a string", fromJson(VJsonValue("{}"), kModel), false,
         R"(fromJson×0 fromJsonObject×0 {"keep":1})"},
        {"model from null", fromJson(kNull, kModel), false, R"(fromJson×0 fromJsonObject×0 {"keep":1})"},
        {"model that is not valid", fromJson(VJsonValue(objectOf("a", VJsonValue(1))), kInvalidModel), false,
         R"(fromJson×0 fromJsonObject×1 {"a":1})"},

        {"enumeration", fromJson(VJsonValue("green"), Colour(Colour::Red)), true, "green"},
        {"enumeration from null", fromJson(kNull, Colour(Colour::Red)), true, ""},
        {"enumeration from a number", fromJson(VJsonValue(5), Colour(Colour::Red)), true, ""},

        {"JSON value", fromJson(VJsonValue(VJsonArray{VJsonValue(1), VJsonValue("a")}), kNull), true,
         R"([1,"a"])"},
        {"JSON value undefined", fromJson(kUndefined, VJsonValue(1)), true, "undefined:"},
    };
    for (const FromJsonRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh capture for each row, made before the conversion runs, ties a logged message to
        // the row that caused it.
        MessageCapture capture;
        const Outcome outcome = row.run();
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_EQ(outcome.target, row.target);
        EXPECT_TRUE(capture.empty()) << "the JSON family logs nothing";
    }
}

struct ToTextRow {
    const char* name;
    VJsonValue json;
    VString expected;
};

// A string on its own comes out without quotes or escapes, while the same kind of string inside an
// array gets both. Null and undefined both become empty text, so the result can't tell them from
// an empty string.
TEST(ConvertJsonValueToString, ArraysAndObjectsAreCompactJsonAndScalarsTheirText) {
    VJsonObject nested;
    // "b" goes in before "a" on purpose: the expected text has "a" first, which shows that key
    // order decides and not insertion order.
    nested.insert(VString("b"), VJsonValue(VJsonArray{VJsonValue(true), VJsonValue(VJsonValue::Null)}));
    nested.insert(VString("a"), VJsonValue(objectOf("x", VJsonValue(1.5))));
    // 12345678901234567 is odd and above 2^53, so no double can hold it and its text is right only
    // if it stays an integer. The widened float prints as the double it has become, not as 0.1.
    const ToTextRow rows[] = {
        {"two-element array", VJsonValue(VJsonArray{VJsonValue(1), VJsonValue("a")}), R"([1,"a"])"},
        {"nested object in key order", VJsonValue(nested), R"({"a":{"x":1.5},"b":[true,null]})"},
        {"empty array", VJsonValue(VJsonArray()), "[]"},
        {"empty object", VJsonValue(VJsonObject()), "{}"},
        {"array escapes strings", VJsonValue(VJsonArray{VJsonValue(VString(u"a\"b\u00eb"))}),
         VString(u"[\"a\\\"b\u00eb\"]")},
        {"string is its own text", VJsonValue(VString(u"a\"b \u6771")), VString(u"a\"b \u6771")},
        {"true", VJsonValue(true), "true"},
        {"false", VJsonValue(false), "false"},
        {"null", kNull, ""},
        {"undefined", kUndefined, ""},
        {"integer", VJsonValue(-7), "-7"},
        {"int64 maximum", VJsonValue(kInt64Max), "9223372036854775807"},
        {"parsed integer", parsed("12345678901234567"), "12345678901234567"},
        {"double one tenth", VJsonValue(0.1), "0.1"},
        {"widened float one tenth", toJsonValue(0.1f), "0.10000000149011612"},
        {"double large", VJsonValue(1e21), "1e+21"},
    };
    for (const ToTextRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(convertJsonValueToString(row.json), row.expected);
    }
}

// Deterministic pseudo-random bytes, so that every byte value shows up in every position.
VByteArray pseudoRandomBytes(std::size_t length, std::uint32_t seed) {
    VByteArray bytes;
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < length; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined and gives the same sequence
        // on every platform.
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. With seed 2 the first state is 1017233273, and shifting it by 24 gives 60, byte
        // 3c.
        bytes.append(static_cast<char>(state >> 24));
    }
    return bytes;
}

bool isBase64Text(std::string_view text) {
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // For "Zg==" the last other character is at index 1, so 4 - 1 - 1 = 2. When there is none, as
    // in empty text, npos is the largest size_t and the sum wraps round to text.size(): 0 for
    // empty text, 4 for "====", which the next check rejects.
    const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
    if (text.size() % 4 != 0 || padding > 2)
        return false;
    // An equals sign before the trailing padding fails here, since it isn't in the alphabet:
    // "Z=g=" has padding 1 and leaves "Z=g".
    return text.substr(0, text.size() - padding).find_first_not_of(alphabet) == std::string_view::npos;
}

TEST(Base64ThroughJson, ArbitraryBytesRoundTripThroughValueAndDocumentText) {
    std::vector<VByteArray> samples;
    // Samples start at one byte. Empty bytes would fail the assertions below, because reading the
    // empty string returns false.
    for (int b = 0; b < 256; ++b)
        samples.push_back(VByteArray(1, static_cast<char>(b)));
    VByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(static_cast<char>(b));
    samples.push_back(everyByte);
    // Lengths 2 to 300 meet all three remainders of division by 3, and so padding of none, one and
    // two. Using the length as seed gives reproducible bytes that differ from one sample to the
    // next.
    for (std::size_t length = 2; length <= 300; ++length)
        samples.push_back(pseudoRandomBytes(length, static_cast<std::uint32_t>(length)));

    for (const VByteArray& bytes : samples) {
        // Hex keeps the trace readable when the sample has zero or unprintable bytes.
        SCOPED_TRACE(bytes.toHex().toStdString());
        const VJsonValue json = toJsonValue(bytes);
        ASSERT_TRUE(json.isString());
        const std::string_view text = json.stringView();
        // Base64 writes four characters for each started group of three bytes: 1 byte gives 3 / 3
        // * 4 = 4, and 4 bytes give 6 / 3 * 4 = 8. The integer division must come before the
        // multiplication.
        EXPECT_EQ(text.size(), (static_cast<std::size_t>(bytes.size()) + 2) / 3 * 4);
        EXPECT_TRUE(isBase64Text(text));

        VByteArray direct;
        ASSERT_TRUE(fromJsonValue(direct, json));
        EXPECT_EQ(direct, bytes);

        // The same through a rendered and re-parsed body.
        const VByteArray body = VJsonDocument(objectOf("data", json)).toJson(VJsonDocument::Compact);
        VByteArray throughBody;
        // The characters '/', '+' and '=' have to survive rendering and parsing as well; the
        // single byte ff, for instance, travels as "/w==". ASSERT ends the whole test at the first
        // sample that can't be read.
        ASSERT_TRUE(
            fromJsonValue(throughBody, VJsonDocument::fromJson(body).object().value(VString("data"))));
        EXPECT_EQ(throughBody, bytes);
    }
}

} // namespace
