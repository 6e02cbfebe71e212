/*
 * Pins down how date-times and dates become text, bytes and JSON and come back, first with the
 * default format and then while the format is switched. The format in force is the state the tests
 * share, so a test that sets one relies on the fixture to put ISO 8601 back. Reading from text
 * keeps the target's time representation and leaves the target alone on failure, whereas reading
 * from JSON replaces the target even when the text does not parse. A message capture opened just
 * before a conversion shows what that conversion logs.
 */
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonValue.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace VessaOpenApiCommon;

namespace {

// Month, day, hour, minute and second all differ (3, 5, 6, 7, 8), so a rendering that swaps two of
// them cannot match the expected text.
const VDateTime kSampleUtc(VDate(2024, 3, 5), VTime(6, 7, 8), Vessa::UTC);

// The format is process-wide: every test leaves ISO 8601 in force for the next one.
class DateTimeFormat : public ::testing::Test {
protected:
    // The setter reports refusal by its result, so the assertion makes a failed reset show up here
    // instead of as odd failures in the next test.
    void TearDown() override { ASSERT_TRUE(setDateTimeFormat(Vessa::ISODate)); }
};

TEST_F(DateTimeFormat, WithoutSetterDateTimesRenderAndParseAsIso8601) {
    EXPECT_EQ(toStringValue(kSampleUtc), VString("2024-03-05T06:07:08Z"));
    EXPECT_EQ(toJsonValue(kSampleUtc), VJsonValue(VString("2024-03-05T06:07:08Z")));
    // Built without a time specification, this value is local time and renders with no zone
    // suffix, so the expected text holds in whatever time zone the test runs.
    EXPECT_EQ(toStringValue(VDateTime(VDate(2024, 3, 5), VTime(6, 7, 8))), VString("2024-03-05T06:07:08"));

    VDateTime parsed;
    ASSERT_TRUE(fromStringValue(VString("2024-03-05T06:07:08"), parsed));
    EXPECT_EQ(parsed.date(), VDate(2024, 3, 5));
    EXPECT_EQ(parsed.time(), VTime(6, 7, 8));
    // Opened only after the successful parse, so the single expected message belongs to the
    // failing one.
    MessageCapture capture;
    EXPECT_FALSE(fromStringValue(VString("05.03.2024 06:07"), parsed));
    EXPECT_EQ(capture.debugs(), std::vector<std::string>{"DateTime is invalid"});
}

// Run alone (as ctest runs each test in a process of its own), this is the format's first use,
// made by several threads at once; the thread sanitizer build checks that creation.
TEST(DateTimeFormatFirstUse, ConcurrentFirstUsesAllSeeIso8601) {
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<VString> rendered(8);
    for (std::size_t i = 0; i < rendered.size(); ++i)
        threads.emplace_back([&rendered, i] { rendered[i] = toStringValue(kSampleUtc); });
    // Joining before the comparison makes the threads' writes visible here, and a std::thread
    // destroyed while still joinable would end the process.
    for (std::thread& thread : threads)
        thread.join();
    for (const VString& text : rendered)
        EXPECT_EQ(text, VString("2024-03-05T06:07:08Z"));
}

// Picks the setDateTimeFormat overload a step calls, and with it which of the step's pattern and
// format fields counts.
enum class Setter { Pattern, Enumerator };

// One step of a sequence. When accepted is false, rendering must repeat that of the step before,
// because the earlier format stays in force.
struct SwitchStep {
    Setter setter;
    const char* pattern;
    Vessa::DateFormat format;
    bool accepted;
    const char* rendering; // of 2024-03-05 06:07:08 UTC with the format then in force
};

// "ddd yy-MM-dd": two-digit years read back a century earlier, on another weekday, so the day
// name disagrees with the date and the current date-time never parses back.
constexpr const char* kNeverParsesBack = "ddd yy-MM-dd";

TEST_F(DateTimeFormat, SettersSwitchFormatAndFailedSetterKeepsTheFormatInForce) {
    // The order matters. The refused pattern is tried once after an enumerator format and once
    // after a pattern, so both kinds are shown to survive a failed setter: step 2 still renders
    // the RFC 2822 text of step 1, and step 5 the "05.03.24" text of step 4.
    const SwitchStep steps[] = {
        {Setter::Pattern, "yyyy/MM/dd HH:mm", {}, true, "2024/03/05 06:07"},
        {Setter::Enumerator, nullptr, Vessa::RFC2822Date, true, "Tue, 05 Mar 2024 06:07:08 +0000"},
        {Setter::Pattern, kNeverParsesBack, {}, false, "Tue, 05 Mar 2024 06:07:08 +0000"},
        {Setter::Enumerator, nullptr, Vessa::ISODateWithMs, true, "2024-03-05T06:07:08.000Z"},
        {Setter::Pattern, "dd.MM.yy HH:mm:ss", {}, true, "05.03.24 06:07:08"},
        {Setter::Pattern, kNeverParsesBack, {}, false, "05.03.24 06:07:08"},
        {Setter::Enumerator, nullptr, Vessa::TextDate, true, "Tue Mar 5 06:07:08 2024 UTC"},
        {Setter::Enumerator, nullptr, Vessa::ISODate, true, "2024-03-05T06:07:08Z"},
    };
    int index = 0;
    for (const SwitchStep& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        MessageCapture capture;
        // Only the chosen branch is evaluated, so the null pattern of an enumerator step never
        // reaches the VString constructor.
        const bool accepted = step.setter == Setter::Pattern ? setDateTimeFormat(VString(step.pattern))
                                                             : setDateTimeFormat(step.format);
        EXPECT_EQ(accepted, step.accepted);
        EXPECT_TRUE(capture.empty()) << "setters log nothing";
        const VString rendered = toStringValue(kSampleUtc);
        EXPECT_EQ(rendered, VString(step.rendering));
        EXPECT_EQ(toJsonValue(kSampleUtc), VJsonValue(VString(step.rendering)));

        // What the format renders, it parses back (into the wall clock of the text).
        VDateTime parsed(VDate(2000, 1, 1), VTime(0, 0), Vessa::UTC);
        ASSERT_TRUE(fromStringValue(rendered, parsed));
        // Year and seconds are left out of the comparison because not every format carries them in
        // full: "yyyy/MM/dd HH:mm" drops the seconds, and "dd.MM.yy HH:mm:ss" turns 2024 into
        // "24", which reads back as 1924.
        EXPECT_EQ(parsed.date().month(), 3);
        EXPECT_EQ(parsed.date().day(), 5);
        EXPECT_EQ(parsed.time().hour(), 6);
        EXPECT_EQ(parsed.time().minute(), 7);
    }
}

// Two digits are added to 1900 with no sliding window, so "24" gives 1924, "99" gives 1999 and
// "00" gives 1900. Text, bytes and JSON must agree on this.
TEST_F(DateTimeFormat, TwoDigitYearsOfAPatternReadAsNineteenHundreds) {
    ASSERT_TRUE(setDateTimeFormat(VString("dd.MM.yy HH:mm:ss")));
    struct Row {
        const char* text;
        int year;
    };
    const Row rows[] = {
        {"05.03.24 06:07:08", 1924}, {"31.12.99 23:59:59", 1999}, {"01.01.00 00:00:00", 1900}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        VDateTime fromText;
        ASSERT_TRUE(fromStringValue(VString(row.text), fromText));
        EXPECT_EQ(fromText.date().year(), row.year);
        VDateTime fromBytes;
        ASSERT_TRUE(fromByteArray(VByteArray(row.text), fromBytes));
        EXPECT_EQ(fromBytes.date().year(), row.year);
        VDateTime fromJson;
        ASSERT_TRUE(fromJsonValue(fromJson, VJsonValue(VString(row.text))));
        EXPECT_EQ(fromJson.date().year(), row.year);
    }
    // Writing simply drops the century, so 1999 survives a round trip through this pattern while
    // 2024 would not.
    EXPECT_EQ(toStringValue(VDateTime(VDate(1999, 12, 31), VTime(23, 59, 59))), VString("31.12.99 23:59:59"));
}

TEST_F(DateTimeFormat, CalendarDatesStayIso8601WhateverTheFormat) {
    // A pattern far from ISO 8601 is set first, so that any influence of the date-time format on
    // plain dates would show in the texts below.
    ASSERT_TRUE(setDateTimeFormat(VString("dd.MM.yy HH:mm:ss")));
    const VDate date(2024, 3, 5);
    EXPECT_EQ(toStringValue(date), VString("2024-03-05"));
    EXPECT_EQ(toJsonValue(date), VJsonValue(VString("2024-03-05")));
    VDate parsed;
    EXPECT_TRUE(fromStringValue(VString("2024-03-05"), parsed));
    EXPECT_EQ(parsed, date);
    EXPECT_TRUE(fromJsonValue(parsed, VJsonValue(VString("1999-12-31"))));
    EXPECT_EQ(parsed, VDate(1999, 12, 31));
    MessageCapture capture;
    // This text matches the date part of the pattern in force, yet a plain date refuses it and
    // keeps the value from the JSON step above.
    EXPECT_FALSE(fromStringValue(VString("05.03.24"), parsed));
    EXPECT_EQ(parsed, VDate(1999, 12, 31));
    EXPECT_EQ(capture.debugs(), std::vector<std::string>{"Date is invalid"});
}

// The "+02:00" in the text is neither stored nor used to convert: 06:07:08 stays 06:07:08 in a UTC
// target, where a conversion would give 04:07:08. The target decides what zone that wall clock is
// in.
TEST_F(DateTimeFormat, TextParseTakesWrittenWallClockAndKeepsTargetsTimeRepresentation) {
    struct Row {
        const char* name;
        VDateTime target;
        Vessa::TimeSpec representation;
        // Seconds east of UTC, so -3600 renders as "-01:00". It is compared only for rows whose
        // representation is OffsetFromUTC.
        int offset;
        const char* rendering;
    };
    const Row rows[] = {
        {"utc target", VDateTime(VDate(2000, 1, 1), VTime(0, 0), Vessa::UTC), Vessa::UTC, 0,
         "2024-03-05T06:07:08Z"},
        {"offset target", VDateTime(VDate(2000, 1, 1), VTime(0, 0), Vessa::OffsetFromUTC, -3600),
         Vessa::OffsetFromUTC, -3600, "2024-03-05T06:07:08-01:00"},
        {"local target", VDateTime(VDate(2000, 1, 1), VTime(0, 0)), Vessa::LocalTime, 0,
         "2024-03-05T06:07:08"},
        {"invalid target", VDateTime(), Vessa::LocalTime, 0, "2024-03-05T06:07:08"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each parse gets its own copy of the row's target, because the result depends on the
        // representation the target has beforehand.
        VDateTime fromText = row.target;
        ASSERT_TRUE(fromStringValue(VString("2024-03-05T06:07:08+02:00"), fromText));
        VDateTime fromBytes = row.target;
        ASSERT_TRUE(fromByteArray(VByteArray("2024-03-05T06:07:08+02:00"), fromBytes));
        for (const VDateTime& value : {fromText, fromBytes}) {
            EXPECT_EQ(value.date(), VDate(2024, 3, 5));
            EXPECT_EQ(value.time(), VTime(6, 7, 8));
            EXPECT_EQ(value.timeSpec(), row.representation);
            if (row.representation == Vessa::OffsetFromUTC) {
                EXPECT_EQ(value.offsetFromUtc(), row.offset);
            }
            EXPECT_EQ(toStringValue(value), VString(row.rendering));
        }
    }
}

// The counterpart of the text parse: the UTC target gives way to the offset in the text, 2 * 3600
// = 7200 seconds, and renders with "+02:00" again.
TEST_F(DateTimeFormat, JsonParseReplacesTargetWholeWithTheOffsetOfTheText) {
    VDateTime value(VDate(2000, 1, 1), VTime(0, 0), Vessa::UTC);
    ASSERT_TRUE(fromJsonValue(value, VJsonValue(VString("2024-03-05T06:07:08+02:00"))));
    EXPECT_EQ(value.timeSpec(), Vessa::OffsetFromUTC);
    EXPECT_EQ(value.offsetFromUtc(), 7200);
    EXPECT_EQ(toStringValue(value), VString("2024-03-05T06:07:08+02:00"));
}

// One parse and its expected effects. The function receives both targets and uses one of them; the
// lambdas capture nothing, which is what lets them convert to a plain function pointer.
struct MessageRow {
    const char* name;
    bool (*parse)(VDateTime& dateTime, VDate& date);
    bool result;
    bool targetChanged;
    const char* message; // nullptr: nothing logged
};

// Valid starting values that no row parses to, so a target that was written to can be told from
// one left alone.
const VDateTime kInitialDateTime(VDate(2001, 2, 3), VTime(4, 5, 6), Vessa::UTC);
const VDate kInitialDate(2001, 2, 3);

// Three outcomes are told apart. Text or bytes that do not parse fail, keep the target and log one
// message; empty input does the same without a message; JSON that does not parse fails silently
// but overwrites the target.
TEST_F(DateTimeFormat, ParseStepsLogOnlyTextsThatFailToParse) {
    const MessageRow rows[] = {
        {"text date-time garbage",
         [](VDateTime& t, VDate&) { return fromStringValue(VString("garbage"), t); }, false, false,
         "DateTime is invalid"},
        {"text date-time on the thirtieth of February",
         [](VDateTime& t, VDate&) { return fromStringValue(VString("2024-02-30T00:00:00"), t); }, false,
         false, "DateTime is invalid"},
        {"bytes date-time garbage", [](VDateTime& t, VDate&) { return fromByteArray(VByteArray("x"), t); },
         false, false, "DateTime is invalid"},
        {"text date-time empty", [](VDateTime& t, VDate&) { return fromStringValue(VString(), t); }, false,
         false, nullptr},
        {"bytes date-time empty", [](VDateTime& t, VDate&) { return fromByteArray(VByteArray(), t); }, false,
         false, nullptr},
        {"text date thirtieth of February",
         [](VDateTime&, VDate& d) { return fromStringValue(VString("2024-02-30"), d); }, false, false,
         "Date is invalid"},
        {"bytes date thirtieth of February",
         [](VDateTime&, VDate& d) { return fromByteArray(VByteArray("2024-02-30"), d); }, false, false,
         "Date is invalid"},
        {"text date with a time",
         [](VDateTime&, VDate& d) { return fromStringValue(VString("2024-02-03T00:00"), d); }, false, false,
         "Date is invalid"},
        {"text date empty", [](VDateTime&, VDate& d) { return fromStringValue(VString(), d); }, false, false,
         nullptr},
        {"bytes date empty", [](VDateTime&, VDate& d) { return fromByteArray(VByteArray(), d); }, false,
         false, nullptr},
        {"json date-time garbage",
         [](VDateTime& t, VDate&) { return fromJsonValue(t, VJsonValue(VString("garbage"))); }, false, true,
         nullptr},
        {"json date thirtieth of February",
         [](VDateTime&, VDate& d) { return fromJsonValue(d, VJsonValue(VString("2024-02-30"))); }, false,
         true, nullptr},
        {"text date leap day", [](VDateTime&, VDate& d) { return fromStringValue(VString("2024-02-29"), d); },
         true, true, nullptr},
    };
    for (const MessageRow& row : rows) {
        SCOPED_TRACE(row.name);
        VDateTime dateTime = kInitialDateTime;
        VDate date = kInitialDate;
        MessageCapture capture;
        EXPECT_EQ(row.parse(dateTime, date), row.result);
        // The time specification is compared as well as the value, so a target that came back in
        // another representation counts as changed.
        const bool changed =
            !(dateTime == kInitialDateTime && dateTime.timeSpec() == Vessa::UTC) || date != kInitialDate;
        EXPECT_EQ(changed, row.targetChanged);
        const std::vector<CapturedMessage> messages = capture.messages();
        if (!row.message) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // An assertion rather than an expectation, since the lines below index the first message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].type, VMsgType::Debug);
        EXPECT_EQ(messages[0].text, row.message);
        EXPECT_EQ(messages[0].category, "default");
        EXPECT_FALSE(messages[0].hasSourceLocation);
    }
}

TEST_F(DateTimeFormat, JsonParseOfTextThatDoesNotParseLeavesAnInvalidTarget) {
    VDateTime value = kInitialDateTime;
    // ISO 8601 is in force, and this text has a space where the "T" belongs. The earlier valid
    // value must not survive, so callers cannot go on using it after a false result.
    EXPECT_FALSE(fromJsonValue(value, VJsonValue(VString("2024-03-05 06:07"))));
    EXPECT_FALSE(value.isValid());
    VDate date = kInitialDate;
    EXPECT_FALSE(fromJsonValue(date, VJsonValue(VString("2024-02-30"))));
    EXPECT_FALSE(date.isValid());
}

} // namespace
