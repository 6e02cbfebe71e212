/*
 * Checks the text conversions of the API runtime with three tables: values to text, text to
 * values, and raw bytes to values. Rows of the first table hold text that is already converted,
 * while rows of the two parsing tables hold a deferred call built by fromText or fromBytes, which
 * runParseTable runs under a message capture. Each deferred call starts from a known target and
 * describes it afterwards, so the tables can tell a target that was left alone from one that was
 * overwritten. The two parsers have tables of their own because they differ on the same input, for
 * example on "TRUE" for a bool.
 */
#include <VessaOpenApiCommon/VOAIConversions.h>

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

// Starting target of the date-time rows. Its value differs from what those rows parse, so a
// refused text must still read 2001-02-03T04:05:06Z. Its UTC also matters: the input
// "2024-03-05T06:07:08" names no zone, and the expected "Z" comes from the target.
const VDateTime kDateTime(VDate(2001, 2, 3), VTime(4, 5, 6), Vessa::UTC);
const VDate kDate(2001, 2, 3);
// Has more digits than a double can hold exactly: formatting it by way of a double would end in
// 808 instead of 807.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// Has no positive counterpart in 64 bits, so a formatter that negated first would overflow on it.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// A model that renders itself, to show that conversions reach overrides through the base.
class SelfRendering : public VOAIObject {
public:
    // A conversion that copied its argument into a plain VOAIObject would lose this override, and
    // the "model override" row would then fail.
    VString asJson() const override { return VString(R"({"rendered":"by the model"})"); }
};

// The conversion has already run when a row exists, because actual is filled while the table is
// being initialised.
struct ToTextRow {
    const char* name;
    VString actual;
    VString expected;
};

// The row "literal is text, not bool" guards an overload trap: C++ prefers turning a const char*
// into bool over a user-defined conversion to a string class, so "abc" could end up as "true".
TEST(ToStringValue, EveryTypeGivesItsTextForm) {
    // In the malformed UTF-8 row the literal is split because "\xffb" would be read as one hex
    // escape; the lone 0xff and the unfinished 0xc3 each become one U+FFFD. The float 0.1f is
    // printed with the digits of the double it widens to, 0.10000000149011612, while 1.5f is exact
    // in binary and stays "1.5".
    const ToTextRow rows[] = {
        {"variant text", toStringValue(VVariant(VString("abc"))), "abc"},
        {"variant int", toStringValue(VVariant(42)), "42"},
        {"variant double", toStringValue(VVariant(0.1)), "0.1"},
        {"variant bool", toStringValue(VVariant(true)), "true"},
        {"variant null", toStringValue(VVariant()), ""},
        {"string", toStringValue(VString(u"Zo\u00eb \u6771")), VString(u"Zo\u00eb \u6771")},
        {"literal is text, not bool", toStringValue("abc"), "abc"},
        {"date-time", toStringValue(VDateTime(VDate(2024, 3, 5), VTime(6, 7, 8), Vessa::UTC)),
         "2024-03-05T06:07:08Z"},
        {"invalid date-time", toStringValue(VDateTime()), ""},
        {"bytes are decoded as UTF-8", toStringValue(VByteArray("Zo\xc3\xab \xe6\x9d\xb1")),
         VString(u"Zo\u00eb \u6771")},
        {"malformed UTF-8 gives replacement characters",
         toStringValue(VByteArray("a\xff"
                                  "b\xc3")),
         VString(u"a\ufffdb\ufffd")},
        {"bytes are not Base64-encoded", toStringValue(VByteArray("aGk=")), "aGk="},
        {"date", toStringValue(VDate(2024, 3, 5)), "2024-03-05"},
        {"invalid date", toStringValue(VDate()), ""},
        {"int minus five", toStringValue(-5), "-5"},
        {"int minimum", toStringValue(std::numeric_limits<int>::min()), "-2147483648"},
        {"int maximum", toStringValue(std::numeric_limits<int>::max()), "2147483647"},
        {"int64 maximum", toStringValue(kInt64Max), "9223372036854775807"},
        {"int64 minimum", toStringValue(kInt64Min), "-9223372036854775808"},
        {"bool true", toStringValue(true), "true"},
        {"bool false", toStringValue(false), "false"},
        {"float one tenth is the widened double", toStringValue(0.1f), "0.10000000149011612"},
        {"float exact", toStringValue(1.5f), "1.5"},
        {"double one tenth", toStringValue(0.1), "0.1"},
        {"double large", toStringValue(1e21), "1e+21"},
        {"double negative zero", toStringValue(-0.0), "-0"},
        {"empty model", toStringValue(VOAIObject()), "{}"},
        {"model content", toStringValue(CountingModel(objectOf("a", VJsonValue(1)))), R"({"a":1})"},
        {"model override", toStringValue(SelfRendering()), R"({"rendered":"by the model"})"},
        {"enumeration", toStringValue(Colour(Colour::Green)), "green"},
    };
    for (const ToTextRow& row : rows) {
        // Names the row in a failure, since all rows share the one expectation below.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

// Both halves are needed because a false result does not say whether the target was written: empty
// text fails for a string and for a date, but only the string is overwritten.
struct Outcome {
    bool result;
    // Held as text so that rows for different target types fit in one table.
    VString target;
};

struct ParseRow {
    const char* name;
    // Deferred so that the conversion happens inside runParseTable, once the capture exists; run
    // while the table is built, its message would be missed.
    std::function<Outcome()> run;
    bool result;
    VString target;                // after the call (describe() form)
    // Leaving it out is a claim too: the row then expects no captured message, which is what the
    // "fails unlogged" rows rely on.
    const char* message = nullptr; // the one debug message expected, if any
};

// T comes from the initial value and so selects the overload under test. Rows that start from
// "old" must name T, or it would be deduced as const char*. The lambda captures by value because
// the arguments are gone by the time the row runs.
template <typename T> std::function<Outcome()> fromText(VString text, T initial) {
    return [text, initial]() {
        // The captured value is const inside the lambda, so the parser needs a copy it can write
        // to; the copy also gives each run the same start.
        T target = initial;
        const bool result = fromStringValue(text, target);
        return Outcome{result, describe(target)};
    };
}

// Counterpart of fromText for raw bytes, which lets a row pass input that is not valid UTF-8, such
// as "\xff".
template <typename T> std::function<Outcome()> fromBytes(VByteArray bytes, T initial) {
    return [bytes, initial]() {
        T target = initial;
        const bool result = fromByteArray(bytes, target);
        return Outcome{result, describe(target)};
    };
}

void runParseTable(const std::vector<ParseRow>& rows) {
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, and before run(), so that a message counts only for the row that
        // caused it.
        MessageCapture capture;
        const Outcome outcome = row.run();
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_EQ(outcome.target, row.target);
        if (row.message) {
            // Compares the whole list, so a second debug message fails the row just as a missing
            // or different one does.
            EXPECT_EQ(capture.debugs(), std::vector<std::string>{row.message});
        } else {
            EXPECT_TRUE(capture.empty());
        }
    }
}

// The "keep" entry shows whether parsing touched the model. "not json" leaves {"keep":1} with no
// fromJson call, while "[1,2]" passes the check, calls fromJson once and ends as {}.
const CountingModel kModel(objectOf("keep", VJsonValue(1)));

TEST(FromStringValue, EveryTypeKeepsItsResultAndTargetContract) {
    // Failure does not mean the same for each type. Date, date-time, byte array and model targets
    // keep their old value, while numbers are written 0: 2147483648 is one past the int maximum
    // and turns the 7 into 0, neither kept nor wrapped. A bool succeeds only for exactly "true" or
    // "false", yet other text still sets it. Likewise 1e39 is beyond float (about 3.4e38) and
    // 1e400 beyond double (about 1.8e308). An unknown enumeration text returns true, so callers
    // cannot use the result to detect it.
    const std::vector<ParseRow> rows = {
        {"string", fromText<VString>("abc", "old"), true, "abc"},
        {"string empty is written and fails", fromText<VString>("", "old"), false, ""},

        {"date-time keeps the target's UTC", fromText("2024-03-05T06:07:08", kDateTime), true,
         "2024-03-05T06:07:08Z"},
        {"date-time empty fails unlogged", fromText("", kDateTime), false, "2001-02-03T04:05:06Z"},
        {"date-time garbage", fromText("soon", kDateTime), false, "2001-02-03T04:05:06Z",
         "DateTime is invalid"},

        {"bytes are the UTF-8", fromText<VByteArray>(VString(u"\u00eb"), "old"), true, "hex:c3ab"},
        {"bytes empty leave the target", fromText<VByteArray>("", "old"), false, "hex:6f6c64"},

        {"date leap day", fromText("2024-02-29", kDate), true, "2024-02-29"},
        {"date empty fails unlogged", fromText("", kDate), false, "2001-02-03"},
        {"date thirtieth of February", fromText("2024-02-30", kDate), false, "2001-02-03", "Date is invalid"},

        {"int", fromText("42", 7), true, "42"},
        {"int minimum", fromText("-2147483648", 7), true, "-2147483648"},
        {"int beyond 32 bits is written 0", fromText("2147483648", 7), false, "0"},
        {"int digits then a letter", fromText("12a", 7), false, "0"},
        {"int fraction", fromText("3.5", 7), false, "0"},
        {"int empty", fromText("", 7), false, "0"},

        {"int64 maximum", fromText("9223372036854775807", std::int64_t{7}), true, "9223372036854775807"},
        {"int64 minimum", fromText("-9223372036854775808", std::int64_t{7}), true, "-9223372036854775808"},
        {"int64 beyond 64 bits", fromText("9223372036854775808", std::int64_t{7}), false, "0"},
        {"int64 letter", fromText("1x", std::int64_t{7}), false, "0"},

        {"bool true", fromText("true", false), true, "true"},
        {"bool false", fromText("false", true), true, "false"},
        {"bool TRUE sets true but fails", fromText("TRUE", false), false, "true"},
        {"bool FALSE sets false but fails", fromText("FALSE", true), false, "false"},
        {"bool 0 sets false and fails", fromText("0", true), false, "false"},
        {"bool empty sets false and fails", fromText("", true), false, "false"},
        {"bool other text sets true and fails", fromText("yes", false), false, "true"},

        {"float one tenth", fromText("0.1", 2.5f), true, "0.10000000149011612"},
        {"float exponent", fromText("-1.5e3", 2.5f), true, "-1500"},
        {"float garbage is written 0", fromText("abc", 2.5f), false, "0"},
        {"float beyond range", fromText("1e39", 2.5f), false, "0"},

        {"double one tenth", fromText("0.1", 2.5), true, "0.1"},
        {"double large", fromText("1e308", 2.5), true, "1e+308"},
        {"double garbage is written 0", fromText("abc", 2.5), false, "0"},
        {"double beyond range", fromText("1e400", 2.5), false, "0"},

        {"model object", fromText(R"({"b":2})", kModel), true, R"(fromJson×1 fromJsonObject×0 {"b":2})"},
        {"model array passes the check", fromText("[1,2]", kModel), true, "fromJson×1 fromJsonObject×0 {}"},
        {"model not JSON", fromText("not json", kModel), false, R"(fromJson×0 fromJsonObject×0 {"keep":1})"},
        {"model bare number", fromText("42", kModel), false, R"(fromJson×0 fromJsonObject×0 {"keep":1})"},
        {"model empty", fromText("", kModel), false, R"(fromJson×0 fromJsonObject×0 {"keep":1})"},

        {"enumeration known", fromText("green", Colour(Colour::Red)), true, "green"},
        {"enumeration unknown still succeeds", fromText("purple", Colour(Colour::Red)), true, ""},
    };
    runParseTable(rows);
}

TEST(FromByteArray, EveryTypeKeepsItsResultAndTargetContract) {
    const std::vector<ParseRow> rows = {
        {"string", fromBytes<VString>("Zo\xc3\xab", "old"), true, VString(u"Zo\u00eb")},
        {"string malformed UTF-8", fromBytes<VString>("\xff", "old"), true, VString(u"\ufffd")},
        {"string empty is written and fails", fromBytes<VString>("", "old"), false, ""},

        {"date-time", fromBytes("2024-03-05T06:07:08", kDateTime), true, "2024-03-05T06:07:08Z"},
        {"date-time empty fails unlogged", fromBytes("", kDateTime), false, "2001-02-03T04:05:06Z"},
        {"date-time garbage", fromBytes("x", kDateTime), false, "2001-02-03T04:05:06Z",
         "DateTime is invalid"},

        {"bytes copied", fromBytes<VByteArray>(bytesOf({0x00, 0x01, 0xff}), "old"), true, "hex:0001ff"},
        {"bytes empty are written and fail", fromBytes<VByteArray>("", "old"), false, "hex:"},

        {"date", fromBytes("2024-02-29", kDate), true, "2024-02-29"},
        {"date empty fails unlogged", fromBytes("", kDate), false, "2001-02-03"},
        {"date twenty-ninth of February 2023", fromBytes("2023-02-29", kDate), false, "2001-02-03",
         "Date is invalid"},

        {"int", fromBytes("42", 7), true, "42"},
        {"int letter is written 0", fromBytes("4x", 7), false, "0"},
        {"int beyond 32 bits", fromBytes("2147483648", 7), false, "0"},
        {"int hexadecimal is not base 10", fromBytes("0x10", 7), false, "0"},
        {"int empty", fromBytes("", 7), false, "0"},

        {"int64 maximum", fromBytes("9223372036854775807", std::int64_t{7}), true, "9223372036854775807"},
        {"int64 beyond 64 bits", fromBytes("9223372036854775808", std::int64_t{7}), false, "0"},

        {"bool true", fromBytes("true", false), true, "true"},
        {"bool false", fromBytes("false", true), true, "false"},
        {"bool TRUE leaves the target", fromBytes("TRUE", false), false, "false"},
        {"bool True leaves the target", fromBytes("True", true), false, "true"},
        {"bool 1 leaves the target", fromBytes("1", false), false, "false"},
        {"bool empty leaves the target", fromBytes("", true), false, "true"},

        {"float one tenth", fromBytes("0.1", 2.5f), true, "0.10000000149011612"},
        {"float garbage is written 0", fromBytes("x", 2.5f), false, "0"},

        {"double one tenth", fromBytes("0.1", 2.5), true, "0.1"},
        {"double garbage is written 0", fromBytes("x", 2.5), false, "0"},
        {"double beyond range", fromBytes("1e400", 2.5), false, "0"},

        {"model object", fromBytes(R"({"a":"Zo\u00eb"})", kModel), true,
         VString(u"fromJson×1 fromJsonObject×0 {\"a\":\"Zo\u00eb\"}")},
        {"model array passes the check", fromBytes("[1]", kModel), true, "fromJson×1 fromJsonObject×0 {}"},
        {"model not JSON", fromBytes("not json", kModel), false, R"(fromJson×0 fromJsonObject×0 {"keep":1})"},
        {"model malformed UTF-8", fromBytes("{\"a\":\"\xff\"}", kModel), false,
         R"(fromJson×0 fromJsonObject×0 {"keep":1})"},

        {"enumeration known", fromBytes("blue", Colour(Colour::Red)), true, "blue"},
        {"enumeration unknown still succeeds", fromBytes("\xff", Colour(Colour::Red)), true, ""},
    };
    runParseTable(rows);
}

} // namespace
