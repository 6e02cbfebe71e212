/*
 * Tests dates, times and date-times: the calendar rules, rendering and parsing by pattern, the
 * four named formats, and arithmetic around the epoch. Much of it works by rendering a value,
 * reading the text back and comparing. Equality of two date-times means the same instant, so tests
 * that care about the representation compare its parts separately. Tests that need known
 * local-time rules set the process time zone for their duration, and the other fixed expectations
 * use UTC, an explicit offset or wall-clock parts.
 */
#include <VessaCore/VDateTime.h>
#include <VessaCore/VLog.h>

#include "support/MessageCapture.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Turns results into std::string, so they can be compared with plain literals and streamed into
// failure messages.
std::string utf8(const VString& s) {
    return s.toStdString();
}

// Puts the process in a known zone for one test (POSIX rules, so no zone database is needed) and
// restores the previous one afterwards.
class ScopedTimeZone {
public:
    // The old value is copied before setenv, since changing the variable may invalidate the
    // pointer from getenv. tzset then makes the C library read the new setting.
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Unsets the variable if there was none before: an empty TZ is not the same as a missing one.
    ~ScopedTimeZone() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Not copyable, because a second object would restore the zone a second time, perhaps in the
    // middle of another test.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> m_old;
};

// POSIX notation, where the sign counts westward: CET-1 is one hour ahead of UTC. Summer time runs
// from the last Sunday in March to the last Sunday in October, ending at 3:00.
constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Four milliseconds are included so that formats with and without them give different texts. Being
// in UTC, its rendering does not depend on the machine's zone.
const VDateTime sample(VDate(2026, 12, 22), VTime(1, 2, 3, 4), Vessa::UTC);

// ---------------------------------------------------------------------------------------------------
// Calendar

TEST(VDate, ValidityFollowsTheGregorianCalendar) {
    // The leap-year rows show the century rule: 1900 divides by 100 but not by 400 and has no 29
    // February, while 2000 has one. The last rows mark the accepted years, 1 to 9999.
    struct Case {
        int y, m, d;
        bool valid;
    } cases[] = {
        {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2026, 2, 30, false}, {2026, 4, 31, false}, {2026, 4, 30, true},  {2026, 12, 31, true},
        {2026, 13, 1, false}, {2026, 0, 1, false},  {2026, 1, 0, false},  {0, 1, 1, false},
        {1, 1, 1, true},      {9999, 12, 31, true}, {10000, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        const VDate date(c.y, c.m, c.d);
        EXPECT_EQ(date.isValid(), c.valid);
        // The static check and the constructor must agree on the same numbers.
        EXPECT_EQ(VDate::isValid(c.y, c.m, c.d), c.valid);
        if (c.valid) {
            EXPECT_EQ(date.year(), c.y);
            EXPECT_EQ(date.month(), c.m);
            EXPECT_EQ(date.day(), c.d);
        }
    }
}

TEST(VDate, JulianDaysWeekdaysAndArithmeticAgree) {
    EXPECT_EQ(VDate(1970, 1, 1).toJulianDay(), 2440588);
    // Weekdays count from Monday as 1, so Thursday is 4, and the Tuesday and Saturday below are 2
    // and 6.
    EXPECT_EQ(VDate(1970, 1, 1).dayOfWeek(), 4); // Thursday
    EXPECT_EQ(VDate(2026, 12, 22).dayOfWeek(), 2);
    EXPECT_EQ(VDate(2000, 1, 1).dayOfWeek(), 6);
    EXPECT_EQ(VDate(2024, 12, 31).dayOfYear(), 366);
    EXPECT_EQ(VDate(2024, 2, 28).addDays(1), VDate(2024, 2, 29));
    EXPECT_EQ(VDate(2023, 12, 31).addDays(1), VDate(2024, 1, 1));
    EXPECT_EQ(VDate(2024, 3, 1).addDays(-1), VDate(2024, 2, 29));
    // 26 years of 365 days plus 7 leap days make 9497, and 355 more days lead from 1 January to 22
    // December: 9852.
    EXPECT_EQ(VDate(2000, 1, 1).daysTo(VDate(2026, 12, 22)), 9852);
    // A day that the target month lacks is pulled back to its last day: 31 January becomes 29
    // February. The 29 February below becomes the 28th in 2025 in the same way.
    EXPECT_EQ(VDate(2024, 1, 31).addMonths(1), VDate(2024, 2, 29));
    EXPECT_EQ(VDate(2024, 2, 29).addYears(1), VDate(2025, 2, 28));
    // Stepping past the last accepted year gives an invalid date, and arithmetic on an invalid
    // date stays invalid.
    EXPECT_FALSE(VDate(9999, 12, 31).addDays(1).isValid());
    EXPECT_FALSE(VDate().addDays(1).isValid());
    // Walks day by day over a year's end and over the end of February 1900, which has no leap day.
    // Converting to a date and back must return the same number, so a skipped or repeated day
    // would show.
    for (std::int64_t jd = VDate(1899, 12, 25).toJulianDay(); jd < VDate(1900, 3, 5).toJulianDay(); ++jd) {
        const VDate d = VDate::fromJulianDay(jd);
        ASSERT_EQ(VDate(d.year(), d.month(), d.day()).toJulianDay(), jd);
    }
}

TEST(VTime, ValidityAndParts) {
    EXPECT_TRUE(VTime(23, 59, 59, 999).isValid());
    EXPECT_FALSE(VTime(24, 0).isValid());
    EXPECT_FALSE(VTime(0, 60).isValid());
    // Second 60 is refused, so leap seconds cannot be represented.
    EXPECT_FALSE(VTime(0, 0, 60).isValid());
    EXPECT_FALSE(VTime(0, 0, 0, 1000).isValid());
    EXPECT_FALSE(VTime(-1, 0).isValid());
    // A default time is invalid and is not midnight, which is VTime(0, 0).
    EXPECT_FALSE(VTime().isValid());
    const VTime t(13, 4, 5, 6);
    EXPECT_EQ(t.hour(), 13);
    EXPECT_EQ(t.minute(), 4);
    EXPECT_EQ(t.second(), 5);
    EXPECT_EQ(t.msec(), 6);
    // A time carries no date, so sums wrap at midnight in both directions.
    EXPECT_EQ(VTime(23, 59, 59).addSecs(2), VTime(0, 0, 1));
    EXPECT_EQ(VTime(0, 0).addMSecs(-1), VTime(23, 59, 59, 999));
}

// ---------------------------------------------------------------------------------------------------
// Patterns

TEST(VDateTimePattern, RendersEveryToken) {
    // One-digit month, day, minute and second tell padded tokens from plain ones. The afternoon
    // hour tells the two clocks apart, and 19800 seconds are 5 hours 30 minutes.
    const VDateTime dt(VDate(2026, 3, 5), VTime(13, 7, 9, 45), Vessa::OffsetFromUTC, 19800);
    // In the pattern, h counts to 12 only when AP or ap is present, so "h H" gives "13 13". Quoted
    // text is literal and a doubled quote gives one quote. Letters that form no token are copied:
    // "yyy" is read as "yy" followed by a plain y, giving "26y".
    struct Case {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"d/M/yy", "5/3/26"},
        {"dd.MM.yyyy", "05.03.2026"},
        {"ddd dddd MMM MMMM", "Thu Thursday Mar March"},
        {"h:mm AP", "1:07 PM"},
        {"hh:mm ap", "01:07 pm"},
        {"h H", "13 13"},
        {"HH:mm:ss", "13:07:09"},
        {"H:m:s.z", "13:7:9.45"},
        {"ss.zzz", "09.045"},
        {"t", "+05:30"},
        {"yyyy-MM-dd'T'HH:mm", "2026-03-05T13:07"},
        {"'It''s' h 'o''clock'", "It's 13 o'clock"},
        {"''", "'"},
        {"HH'h' 'dd'", "13h dd"},
        {"y yyy", "y 26y"},
        {"#!,-", "#!,-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(dt.toString(VString(c.pattern))), c.expected) << c.pattern;

    // The 12-hour clock has no hour 0: half past midnight is 12:30 am and half past noon is 12:30
    // PM. The case of the token decides the case of the output.
    EXPECT_EQ(utf8(VDateTime(VDate(2026, 1, 1), VTime(0, 30)).toString(VString("h:mm ap"))), "12:30 am");
    EXPECT_EQ(utf8(VDateTime(VDate(2026, 1, 1), VTime(12, 30)).toString(VString("h:mm AP"))), "12:30 PM");
    // For UTC the zone token writes a name, while a fixed offset is written as signed hours and
    // minutes: -12600 seconds are -03:30.
    EXPECT_EQ(utf8(VDateTime(VDate(2026, 1, 1), VTime(0, 0), Vessa::UTC).toString(VString("t"))), "UTC");
    EXPECT_EQ(
        utf8(VDateTime(VDate(2026, 1, 1), VTime(0, 0), Vessa::OffsetFromUTC, -12600).toString(VString("t"))),
        "-03:30");
}

TEST(VDateTimePattern, DatesAndTimesTakeOnlyTheirOwnLetters) {
    // Tokens for a part the type does not have are copied as ordinary text, here "hh:mm t" for a
    // date and "yyyy" for a time.
    EXPECT_EQ(utf8(VDate(2026, 12, 22).toString(VString("yyyy-MM-dd hh:mm t"))), "2026-12-22 hh:mm t");
    EXPECT_EQ(utf8(VTime(1, 2, 3).toString(VString("yyyy HH:mm:ss"))), "yyyy 01:02:03");
    EXPECT_EQ(VDate::fromString(VString("2026-12-22"), VString("yyyy-MM-dd")), VDate(2026, 12, 22));
    // The token z reads a count of milliseconds, so ".4" means 4 ms. The ISO formats treat the
    // same digits as a decimal fraction, where ".5" is 500 ms.
    EXPECT_EQ(VTime::fromString(VString("01:02:03.4"), VString("HH:mm:ss.z")), VTime(1, 2, 3, 4));
    // An invalid date renders as the empty text.
    EXPECT_EQ(utf8(VDate().toString(VString("yyyy"))), "");
}

TEST(VDateTimePattern, RoundTripsThroughRenderAndParse) {
    // The values cover UTC, offsets on both sides of zero, a leap day, the last millisecond of a
    // second and an offset of less than one hour.
    const VDateTime values[] = {
        VDateTime(VDate(2026, 12, 22), VTime(1, 2, 3, 4), Vessa::UTC),
        VDateTime(VDate(1999, 1, 9), VTime(23, 59, 58, 999), Vessa::OffsetFromUTC, -18000),
        VDateTime(VDate(1900, 2, 28), VTime(0, 0, 0, 0), Vessa::OffsetFromUTC, 3600),
        VDateTime(VDate(2024, 2, 29), VTime(12, 0, 0, 500), Vessa::OffsetFromUTC, 45 * 60),
    };
    // The last pattern has no separators, so reading it back depends on each field having a fixed
    // width.
    const char* patterns[] = {
        "yyyy-MM-dd HH:mm:ss.zzz t",
        "dddd, d MMMM yyyy h:mm:ss.z AP t",
        "ddd MMM dd yy hh.mm.ss.zzz ap t",
        "'at' H'h'm'm's's' z'ms' 'on' d/M/yyyy t",
        "yyyyMMddHHmmsszzzt",
    };
    for (const char* pattern : patterns) {
        for (const VDateTime& value : values) {
            const VString text = value.toString(VString(pattern));
            SCOPED_TRACE(std::string(pattern) + " -> " + utf8(text));
            // Two-digit years read back into 1900-1999 only.
            if (std::string(pattern).find("yy ") != std::string::npos && value.date().year() >= 2000)
                continue;
            const VDateTime back = VDateTime::fromString(text, VString(pattern));
            ASSERT_TRUE(back.isValid());
            // Date, time and representation are compared one by one, because equality of the whole
            // value would accept the same instant under another offset.
            EXPECT_EQ(back.date(), value.date());
            EXPECT_EQ(back.time(), value.time());
            EXPECT_EQ(back.timeSpec(), value.timeSpec());
            EXPECT_EQ(back.offsetFromUtc(), value.offsetFromUtc());
        }
    }
}

TEST(VDateTimePattern, ParsingIsStrict) {
    struct Case {
        const char* text;
        const char* pattern;
    } invalid[] = {
        {"30.02.2026", "dd.MM.yyyy"},          // no such day
        {"29.02.1900", "dd.MM.yyyy"},          // not a leap year
        {"22.12.2026 ", "dd.MM.yyyy"},         // text left over
        {"22.12.202", "dd.MM.yyyy"},           // four digits needed
        {"2.12.2026", "dd.MM.yyyy"},           // two digits needed
        {"22.12.26", "dd.MM.yyyy"},            //
        {"22-12-2026", "dd.MM.yyyy"},          // literal differs
        {"Mon 22 Dec 2026", "ddd d MMM yyyy"}, // 22 Dec 2026 is a Tuesday
        {"Tue 22 Dex 2026", "ddd d MMM yyyy"}, // no such month
        {"13:00 PM", "h:mm AP"},               // 12-hour clock
        {"0:00 AM", "h:mm AP"},                //
        {"1:00 XM", "h:mm AP"},                //
        {"24:00", "HH:mm"},                    //
        {"12:60", "HH:mm"},                    //
        {"12:00:00.1234", "HH:mm:ss.z"},       // at most three digits
        {"12:00:00.12", "HH:mm:ss.zzz"},       // exactly three digits
        {"12:00 +25:00", "HH:mm t"},           // no such offset
        {"12:00 XYZ", "HH:mm t"},              //
        {"5 6", "d d"},                        // one field given twice, differently
        {"", "yyyy"},                          //
    };
    for (const Case& c : invalid)
        EXPECT_FALSE(VDateTime::fromString(VString(c.text), VString(c.pattern)).isValid())
            << c.text << " / " << c.pattern;

    // A pattern without fields matches no value, not even the empty text.
    for (const char* pattern : {"", "'text'", "t", "AP"}) {
        // Each of these patterns renders some text, possibly empty, and then has to reject its own
        // output, since zone and AM/PM marks alone fix neither a date nor a time.
        const VDateTime now = VDateTime::currentDateTime();
        EXPECT_FALSE(VDateTime::fromString(now.toString(VString(pattern)), VString(pattern)).isValid())
            << pattern;
    }
    // A date takes nothing from hours and minutes, so this pattern gives it no field to read.
    EXPECT_FALSE(VDate::fromString(VString("12:00"), VString("HH:mm")).isValid());

    // A repeated field is accepted if both places agree, in contrast to "5 6" in the table above.
    EXPECT_TRUE(VDateTime::fromString(VString("5 5"), VString("d d")).isValid());
    // Reading follows the same 12-hour rule as rendering: 12 pm is noon and 12 AM is hour 0. The
    // case of the mark need not match the token.
    EXPECT_EQ(VDateTime::fromString(VString("12:00 pm"), VString("h:mm AP")).time(), VTime(12, 0));
    EXPECT_EQ(VDateTime::fromString(VString("12:00 AM"), VString("h:mm ap")).time(), VTime(0, 0));
    // Day and month names are recognised in either case, and the weekday has to fit the date.
    EXPECT_EQ(VDateTime::fromString(VString("tuesday 22 DECEMBER 2026"), VString("dddd d MMMM yyyy")).date(),
              VDate(2026, 12, 22));
    // Without AP, h is a 24-hour clock.
    EXPECT_EQ(VDateTime::fromString(VString("17:05"), VString("h:mm")).time(), VTime(17, 5));
}

TEST(VDateTimePattern, MissingPartsDefaultToNineteenHundred) {
    const VDateTime dt = VDateTime::fromString(VString("07:08"), VString("HH:mm"));
    ASSERT_TRUE(dt.isValid());
    // A text with a time but no date is placed on 1 January 1900.
    EXPECT_EQ(dt.date(), VDate(1900, 1, 1));
    // With no zone in the pattern the value is taken as local time.
    EXPECT_EQ(dt.timeSpec(), Vessa::LocalTime);
    // Fields are filled in separately: a given year is kept, while month, day and time fall back
    // to 1 January, midnight.
    EXPECT_EQ(VDateTime::fromString(VString("2026"), VString("yyyy")).date(), VDate(2026, 1, 1));
    EXPECT_EQ(VDateTime::fromString(VString("2026"), VString("yyyy")).time(), VTime(0, 0));
}

// A two-digit year lands in the hundred years starting at the base year. With base 1950, "50" is
// 1950 itself, while "49" would lie before it and becomes 2049.
TEST(VDateTimePattern, TwoDigitYearsFollowTheBaseYear) {
    struct Case {
        const char* text;
        int baseYear;
        int year;
    } cases[] = {
        {"00", 1900, 1900}, {"26", 1900, 1926}, {"99", 1900, 1999}, {"26", 2000, 2026},
        {"49", 1950, 2049}, {"50", 1950, 1950}, {"99", 1950, 1999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VDate::fromString(VString(c.text), VString("yy"), c.baseYear).year(), c.year) << c.text;
        EXPECT_EQ(VDateTime::fromString(VString(c.text), VString("yy"), c.baseYear).date().year(), c.year);
    }
    // The default base year is 1900.
    EXPECT_EQ(VDateTime::fromString(VString("01.02.26"), VString("dd.MM.yy")).date(), VDate(1926, 2, 1));
}

TEST(VDateTimePattern, ZoneTokenTakesNamesAndOffsets) {
    struct Case {
        const char* text;
        Vessa::TimeSpec representation;
        int offset;
    } cases[] = {
        {"Z", Vessa::UTC, 0},
        {"UTC", Vessa::UTC, 0},
        {"GMT", Vessa::UTC, 0},
        {"+01:00", Vessa::OffsetFromUTC, 3600},
        {"+0100", Vessa::OffsetFromUTC, 3600},
        {"-0530", Vessa::OffsetFromUTC, -19800},
        {"-00:00", Vessa::OffsetFromUTC, 0},
        {"UTC+02:00", Vessa::OffsetFromUTC, 7200},
    };
    for (const Case& c : cases) {
        const VDateTime dt =
            VDateTime::fromString(VString("2026-12-22 10:00 ") + c.text, VString("yyyy-MM-dd HH:mm t"));
        ASSERT_TRUE(dt.isValid()) << c.text;
        EXPECT_EQ(dt.timeSpec(), c.representation) << c.text;
        EXPECT_EQ(dt.offsetFromUtc(), c.offset) << c.text;
        // The time stays as written: the zone says how to interpret it and does not shift it.
        EXPECT_EQ(dt.time(), VTime(10, 0));
    }
}

// ---------------------------------------------------------------------------------------------------
// Named formats

TEST(VDateTimeNamedFormat, RendersEachFormat) {
    // The offset is written out as minus 4 hours 30 minutes, which appears as "-04:30" in ISO and
    // "-0430" in RFC 2822.
    const VDateTime offset(VDate(2026, 12, 22), VTime(1, 2, 3, 4), Vessa::OffsetFromUTC,
                           -(4 * 3600 + 30 * 60));
    // Without a zone argument the value is local time.
    const VDateTime local(VDate(2026, 12, 22), VTime(1, 2, 3, 4));
    // Plain ISODate drops the 4 milliseconds of the sample; the next line keeps them.
    EXPECT_EQ(utf8(sample.toString(Vessa::ISODate)), "2026-12-22T01:02:03Z");
    EXPECT_EQ(utf8(sample.toString(Vessa::ISODateWithMs)), "2026-12-22T01:02:03.004Z");
    EXPECT_EQ(utf8(offset.toString(Vessa::ISODate)), "2026-12-22T01:02:03-04:30");
    // Local time gets no zone suffix in the ISO and text formats, so such a text reads back as
    // local time wherever it is parsed.
    EXPECT_EQ(utf8(local.toString(Vessa::ISODate)), "2026-12-22T01:02:03");
    EXPECT_EQ(utf8(local.toString(Vessa::TextDate)), "Tue Dec 22 01:02:03 2026");
    EXPECT_EQ(utf8(sample.toString(Vessa::TextDate)), "Tue Dec 22 01:02:03 2026 UTC");
    // RFC 2822 output uses a numeric zone even for UTC. Reading it back therefore gives an offset
    // and not UTC, which the round-trip test below allows for.
    EXPECT_EQ(utf8(sample.toString(Vessa::RFC2822Date)), "Tue, 22 Dec 2026 01:02:03 +0000");
    EXPECT_EQ(utf8(offset.toString(Vessa::RFC2822Date)), "Tue, 22 Dec 2026 01:02:03 -0430");
    EXPECT_EQ(utf8(VDateTime(VDate(2026, 1, 5), VTime(0, 0), Vessa::UTC).toString(Vessa::RFC2822Date)),
              "Mon, 05 Jan 2026 00:00:00 +0000");

    EXPECT_EQ(utf8(VDate(2026, 12, 22).toString(Vessa::ISODate)), "2026-12-22");
    // Years are padded to four digits.
    EXPECT_EQ(utf8(VDate(33, 1, 2).toString(Vessa::ISODate)), "0033-01-02");
    EXPECT_EQ(utf8(VDate(2026, 12, 22).toString(Vessa::TextDate)), "Tue Dec 22 2026");
    // A date alone is written without its weekday, although parsing accepts one, as the RFC 2822
    // parsing test shows.
    EXPECT_EQ(utf8(VDate(2026, 12, 22).toString(Vessa::RFC2822Date)), "22 Dec 2026");
    EXPECT_EQ(utf8(VTime(1, 2, 3, 4).toString(Vessa::ISODate)), "01:02:03");
    EXPECT_EQ(utf8(VTime(1, 2, 3, 4).toString(Vessa::ISODateWithMs)), "01:02:03.004");

    EXPECT_EQ(utf8(VDateTime().toString(Vessa::ISODate)), "");
    EXPECT_EQ(utf8(VDate(2026, 2, 30).toString(Vessa::ISODate)), "");
}

TEST(VDateTimeNamedFormat, RoundTripsEveryFormatAndRepresentation) {
    // Whole seconds, since only one of the four formats keeps milliseconds. That one is checked
    // separately after the loop.
    const VDateTime values[] = {
        VDateTime(VDate(2026, 12, 22), VTime(1, 2, 3), Vessa::UTC),
        VDateTime(VDate(2026, 6, 1), VTime(23, 0, 59), Vessa::OffsetFromUTC, 5 * 3600 + 45 * 60),
        VDateTime(VDate(1969, 12, 31), VTime(23, 59, 59), Vessa::OffsetFromUTC, -8 * 3600),
        VDateTime(VDate(2026, 3, 4), VTime(5, 6, 7)),
    };
    for (const Vessa::DateFormat format :
         {Vessa::TextDate, Vessa::ISODate, Vessa::ISODateWithMs, Vessa::RFC2822Date}) {
        for (const VDateTime& value : values) {
            const VString text = value.toString(format);
            SCOPED_TRACE(utf8(text));
            const VDateTime back = VDateTime::fromString(text, format);
            ASSERT_TRUE(back.isValid());
            EXPECT_EQ(back, value); // the same instant
            // RFC 2822 writes UTC and local values with a numeric offset, so only the instant
            // survives there. The other three formats must also bring back the representation and
            // the wall-clock parts.
            if (format != Vessa::RFC2822Date) {
                EXPECT_EQ(back.timeSpec(), value.timeSpec());
                EXPECT_EQ(back.date(), value.date());
                EXPECT_EQ(back.time(), value.time());
            }
        }
    }
    const VDateTime withMs(VDate(2026, 12, 22), VTime(1, 2, 3, 45), Vessa::UTC);
    EXPECT_EQ(
        VDateTime::fromString(withMs.toString(Vessa::ISODateWithMs), Vessa::ISODateWithMs).time().msec(), 45);
    EXPECT_EQ(VDate::fromString(VDate(2026, 12, 22).toString(Vessa::TextDate), Vessa::TextDate),
              VDate(2026, 12, 22));
    EXPECT_EQ(VDate::fromString(VDate(2026, 12, 2).toString(Vessa::RFC2822Date), Vessa::RFC2822Date),
              VDate(2026, 12, 2));
}

TEST(VDateTimeNamedFormat, ParsesIso8601Texts) {
    // Digits after the point or comma are a fraction of a second: ".5" is 500 ms and ".12" is 120
    // ms. Beyond three digits they are cut off, not rounded, so ".9999" stays at 999 ms and does
    // not carry into the next second.
    struct Case {
        const char* text;
        VTime time;
        Vessa::TimeSpec representation;
        int offset;
    } cases[] = {
        {"2026-12-22T01:02:03Z", VTime(1, 2, 3), Vessa::UTC, 0},
        {"2026-12-22t01:02:03z", VTime(1, 2, 3), Vessa::UTC, 0},
        {"2026-12-22T01:02:03+05:30", VTime(1, 2, 3), Vessa::OffsetFromUTC, 19800},
        {"2026-12-22T01:02:03-0800", VTime(1, 2, 3), Vessa::OffsetFromUTC, -28800},
        {"2026-12-22T01:02:03+01", VTime(1, 2, 3), Vessa::OffsetFromUTC, 3600},
        {"2026-12-22T01:02:03+00:00", VTime(1, 2, 3), Vessa::OffsetFromUTC, 0},
        {"2026-12-22T01:02:03", VTime(1, 2, 3), Vessa::LocalTime, 0},
        {"2026-12-22T01:02", VTime(1, 2), Vessa::LocalTime, 0},
        {"2026-12-22T01:02:03.5Z", VTime(1, 2, 3, 500), Vessa::UTC, 0},
        {"2026-12-22T01:02:03.12Z", VTime(1, 2, 3, 120), Vessa::UTC, 0},
        {"2026-12-22T01:02:03.004", VTime(1, 2, 3, 4), Vessa::LocalTime, 0},
        {"2026-12-22T01:02:03.123456789+02:00", VTime(1, 2, 3, 123), Vessa::OffsetFromUTC, 7200},
        {"2026-12-22T01:02:03.9999Z", VTime(1, 2, 3, 999), Vessa::UTC, 0},
        {"2026-12-22T01:02:03,25Z", VTime(1, 2, 3, 250), Vessa::UTC, 0},
    };
    // Both ISO formats read the same texts; they differ when rendering, where one omits the
    // milliseconds.
    for (const Vessa::DateFormat format : {Vessa::ISODate, Vessa::ISODateWithMs}) {
        for (const Case& c : cases) {
            const VDateTime dt = VDateTime::fromString(VString(c.text), format);
            ASSERT_TRUE(dt.isValid()) << c.text;
            EXPECT_EQ(dt.date(), VDate(2026, 12, 22)) << c.text;
            EXPECT_EQ(dt.time(), c.time) << c.text;
            EXPECT_EQ(dt.timeSpec(), c.representation) << c.text;
            // For local rows the offset depends on the zone of the machine, so the 0 in the table
            // is not compared.
            if (c.representation != Vessa::LocalTime) {
                EXPECT_EQ(dt.offsetFromUtc(), c.offset) << c.text;
            }
        }
    }
    // Date and time are joined by a T, fields have full width, and an offset needs two digits for
    // the hour. Zone names such as "UTC" are refused here, although the t token of a pattern takes
    // them.
    const char* invalid[] = {
        "2026-12-22",
        "2026-02-30T00:00:00",
        "2026-12-22T24:00:00",
        "2026-12-22T01:02:60",
        "2026-12-22T01:02:03.",
        "2026-12-22T01:02:03.Z",
        "2026-12-22T01:02:03+25:00",
        "2026-12-22T01:02:03+01:60",
        "2026-12-22 01:02:03",
        "2026-12-22T01:02:03Z ",
        "26-12-22T01:02:03",
        "2026-12-22T1:02:03",
        "2026-12-22T01",
        "2026-12-22T01:02:03+1",
        "",
        "2026-12-22T01:02:03UTC",
    };
    for (const char* text : invalid)
        EXPECT_FALSE(VDateTime::fromString(VString(text), Vessa::ISODate).isValid()) << text;

    EXPECT_EQ(VDate::fromString(VString("2026-12-22"), Vessa::ISODate), VDate(2026, 12, 22));
    EXPECT_EQ(VDate::fromString(VString("2024-02-29"), Vessa::ISODate), VDate(2024, 2, 29));
    // A date wants exactly this form: no time part, no missing zero or hyphen, no leading space.
    for (const char* text :
         {"2026-02-30", "2023-02-29", "2026-12-22T00:00:00", "2026-1-22", "20261222", " 2026-12-22"})
        EXPECT_FALSE(VDate::fromString(VString(text), Vessa::ISODate).isValid()) << text;
    // The fraction is cut to three digits here as well.
    EXPECT_EQ(VTime::fromString(VString("01:02:03.456789"), Vessa::ISODate), VTime(1, 2, 3, 456));
    EXPECT_EQ(VTime::fromString(VString("01:02"), Vessa::ISODate), VTime(1, 2));
    // A time on its own has no zone to store, so a trailing Z is an error.
    EXPECT_FALSE(VTime::fromString(VString("01:02:03Z"), Vessa::ISODate).isValid());
}

TEST(VDateTimeNamedFormat, ParsesRfc2822Texts) {
    struct Case {
        const char* text;
        // Given in UTC so that the conversion can be followed: midnight on 1 January at +0130 is
        // 22:30 on 31 December, and 01:02 at -0500 is 06:02.
        VDateTime expected; // compared as instants
        Vessa::TimeSpec representation;
    } cases[] = {
        {"Tue, 22 Dec 2026 01:02:03 +0000", VDateTime(VDate(2026, 12, 22), VTime(1, 2, 3), Vessa::UTC),
         Vessa::OffsetFromUTC},
        {"22 Dec 2026 01:02:03 GMT", VDateTime(VDate(2026, 12, 22), VTime(1, 2, 3), Vessa::UTC), Vessa::UTC},
        {"22 Dec 2026 01:02:03 UT", VDateTime(VDate(2026, 12, 22), VTime(1, 2, 3), Vessa::UTC), Vessa::UTC},
        {"Tue, 22 Dec 2026 01:02 -0500", VDateTime(VDate(2026, 12, 22), VTime(6, 2), Vessa::UTC),
         Vessa::OffsetFromUTC},
        {"Thu,1 Jan 2026 00:00:00 +0130", VDateTime(VDate(2025, 12, 31), VTime(22, 30), Vessa::UTC),
         Vessa::OffsetFromUTC},
        {"tue, 22 dec 2026  01:02:03   +0000", VDateTime(VDate(2026, 12, 22), VTime(1, 2, 3), Vessa::UTC),
         Vessa::OffsetFromUTC},
    };
    for (const Case& c : cases) {
        const VDateTime dt = VDateTime::fromString(VString(c.text), Vessa::RFC2822Date);
        ASSERT_TRUE(dt.isValid()) << c.text;
        EXPECT_EQ(dt, c.expected) << c.text;
        // "+0000" gives an offset of zero, while the names GMT and UT give UTC. The equality above
        // cannot see this difference.
        EXPECT_EQ(dt.timeSpec(), c.representation) << c.text;
    }
    // Besides wrong names and days, the format refuses a colon in the offset, a missing zone, a
    // two-digit year and text after the zone.
    const char* invalid[] = {
        "Mon, 22 Dec 2026 01:02:03 +0000", // 22 Dec 2026 is a Tuesday
        "Tue 22 Dec 2026 01:02:03 +0000",  // comma missing
        "Tue, 22 Dec 2026 01:02:03 +00:00", "Tue, 22 Dec 2026 01:02:03",
        "Tue, 31 Feb 2026 01:02:03 +0000",  "Tue, 22 Dez 2026 01:02:03 +0000",
        "Tue, 22 Dec 26 01:02:03 +0000",    "Tue, 22 Dec 2026 01:02:03 +0000 x",
    };
    for (const char* text : invalid)
        EXPECT_FALSE(VDateTime::fromString(VString(text), Vessa::RFC2822Date).isValid()) << text;
    // The time can be left out when a date alone is read, and the weekday is accepted.
    EXPECT_EQ(VDate::fromString(VString("Tue, 22 Dec 2026"), Vessa::RFC2822Date), VDate(2026, 12, 22));
}

// Three ways of writing 06:02:03 UTC: 01:02:03 is five hours behind, and 11:32:03 is five and a
// half hours ahead.
TEST(VDateTimeNamedFormat, OffsetsInDifferentFormsMeetAtTheSameInstant) {
    const VDateTime a = VDateTime::fromString(VString("2026-12-22T01:02:03-05:00"), Vessa::ISODate);
    const VDateTime b = VDateTime::fromString(VString("Tue, 22 Dec 2026 06:02:03 +0000"), Vessa::RFC2822Date);
    const VDateTime c = VDateTime::fromString(VString("2026-12-22T11:32:03+05:30"), Vessa::ISODate);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a.toMSecsSinceEpoch(), 1797919323000LL);
    // Ordering uses the instant too, so a single millisecond is enough to tell two values apart.
    EXPECT_LT(a, a.addMSecs(1));
    EXPECT_NE(a, a.addSecs(1));
}

// ---------------------------------------------------------------------------------------------------
// Representation and epoch arithmetic

TEST(VDateTime, SettersKeepTheRepresentation) {
    // The setters change the wall-clock parts and leave the offset alone. The instant therefore
    // moves, and the text keeps "+02:00".
    VDateTime offset(VDate(2026, 12, 22), VTime(1, 2, 3), Vessa::OffsetFromUTC, 7200);
    offset.setDate(VDate(2020, 1, 2));
    offset.setTime(VTime(4, 5, 6));
    EXPECT_EQ(offset.timeSpec(), Vessa::OffsetFromUTC);
    EXPECT_EQ(offset.offsetFromUtc(), 7200);
    EXPECT_EQ(utf8(offset.toString(Vessa::ISODate)), "2020-01-02T04:05:06+02:00");

    VDateTime utc(VDate(2026, 12, 22), VTime(1, 2, 3), Vessa::UTC);
    utc.setTime(VTime(23, 0));
    EXPECT_EQ(utc.timeSpec(), Vessa::UTC);
    EXPECT_EQ(utf8(utc.toString(Vessa::ISODate)), "2026-12-22T23:00:00Z");

    VDateTime local(VDate(2026, 12, 22), VTime(1, 2, 3));
    local.setDate(VDate(2027, 1, 1));
    EXPECT_EQ(local.timeSpec(), Vessa::LocalTime);
    // Setting the date leaves the time of day untouched.
    EXPECT_EQ(local.time(), VTime(1, 2, 3));

    // A date that does not exist makes the value invalid.
    utc.setDate(VDate(2026, 2, 30));
    EXPECT_FALSE(utc.isValid());
}

TEST(VDateTime, EpochConversionsRoundTripBeforeAndAfter1970) {
    // Both sides of the epoch, the start of 1900 and a moment in the last days of year 9999, which
    // still fits with the offsets used here.
    for (const std::int64_t ms : {0LL, 1LL, -1LL, 1797919323004LL, -2208988800000LL, 253402000000000LL}) {
        for (const int offset : {0, 3600, -34200}) {
            const VDateTime dt = VDateTime::fromMSecsSinceEpoch(ms, Vessa::OffsetFromUTC, offset);
            ASSERT_TRUE(dt.isValid()) << ms;
            // The offset changes how the instant is shown, not the instant itself.
            EXPECT_EQ(dt.toMSecsSinceEpoch(), ms);
            EXPECT_EQ(dt.offsetFromUtc(), offset);
        }
    }
    // One millisecond before the epoch must round down to the previous day. Division that
    // truncates toward zero would put it on 1 January 1970.
    const VDateTime beforeEpoch = VDateTime::fromMSecsSinceEpoch(-1, Vessa::UTC);
    EXPECT_EQ(beforeEpoch.date(), VDate(1969, 12, 31));
    EXPECT_EQ(beforeEpoch.time(), VTime(23, 59, 59, 999));
    EXPECT_EQ(VDateTime::fromMSecsSinceEpoch(-2208988800000LL, Vessa::UTC).date(), VDate(1900, 1, 1));
    // The first millisecond after year 9999 is refused, in line with the range of VDate.
    EXPECT_FALSE(VDateTime::fromMSecsSinceEpoch(253402300800000LL, Vessa::UTC).isValid()); // year 10000
    EXPECT_EQ(sample.toOffsetFromUtc(-3600).time(), VTime(0, 2, 3, 4));
    EXPECT_EQ(sample.addDays(10).date(), VDate(2027, 1, 1));
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds, so just the 4 milliseconds of the sample
    // remain.
    EXPECT_EQ(sample.addSecs(-3723).time(), VTime(0, 0, 0, 4));
}

TEST(VDateTime, OffsetsBeyondADayAreInvalid) {
    // The largest offset accepted here is one second short of a day.
    EXPECT_TRUE(VDateTime(VDate(2026, 1, 1), VTime(0, 0), Vessa::OffsetFromUTC, 86399).isValid());
    EXPECT_FALSE(VDateTime(VDate(2026, 1, 1), VTime(0, 0), Vessa::OffsetFromUTC, 86400).isValid());
    // Both parts have to be valid: neither a default time nor a default date is filled in.
    EXPECT_FALSE(VDateTime(VDate(2026, 1, 1), VTime()).isValid());
    EXPECT_FALSE(VDateTime(VDate(), VTime(0, 0)).isValid());
    // Invalid values compare equal however they came about.
    EXPECT_EQ(VDateTime(), VDateTime(VDate(2026, 2, 30), VTime(0, 0)));
}

TEST(VDateTimeLocal, LocalTimeFollowsTheZoneRules) {
    // Set before the local values are built, and restored when the test ends, even if an ASSERT
    // leaves it early.
    ScopedTimeZone zone(CentralEurope);
    const VDateTime summer(VDate(2026, 7, 1), VTime(12, 0));
    const VDateTime winter(VDate(2026, 1, 1), VTime(12, 0));
    // The offset follows the date: July falls in summer time with two hours, January in standard
    // time with one.
    EXPECT_EQ(summer.offsetFromUtc(), 7200);
    EXPECT_EQ(winter.offsetFromUtc(), 3600);
    EXPECT_EQ(summer.toUTC().time(), VTime(10, 0));
    EXPECT_EQ(summer.toUTC().timeSpec(), Vessa::UTC);
    // Noon local time equals 10:00 UTC, because equality compares instants across representations.
    EXPECT_EQ(summer, VDateTime(VDate(2026, 7, 1), VTime(10, 0), Vessa::UTC));
    EXPECT_EQ(utf8(summer.toString(VString("HH:mm t"))), "12:00 CEST");
    EXPECT_EQ(utf8(winter.timeZoneAbbreviation()), "CET");
    EXPECT_EQ(utf8(summer.toString(Vessa::RFC2822Date)), "Wed, 01 Jul 2026 12:00:00 +0200");
    // With no zone argument fromMSecsSinceEpoch returns local time, so the result shows noon again
    // and not 10:00.
    EXPECT_EQ(VDateTime::fromMSecsSinceEpoch(summer.toMSecsSinceEpoch()).time(), VTime(12, 0));

    const VDateTime parsed =
        VDateTime::fromString(VString("2026-07-01 12:00 CEST"), VString("yyyy-MM-dd HH:mm t"));
    ASSERT_TRUE(parsed.isValid());
    // CEST is an abbreviation of the zone in force, so the text is read as local time and not as a
    // fixed offset of two hours.
    EXPECT_EQ(parsed.timeSpec(), Vessa::LocalTime);
    EXPECT_EQ(parsed, summer);
}

TEST(VDateTimeLocal, CurrentTimeRendersAndParsesBackWithEveryFormat) {
    ScopedTimeZone zone(CentralEurope);
    const VDateTime now = VDateTime::currentDateTime();
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(now.timeSpec(), Vessa::LocalTime);
    // The clock is read twice, hence the tolerance of 60000 ms. A mix-up of local time and UTC
    // would still show, as it would be off by at least 3600000 ms.
    EXPECT_LE(std::llabs(now.msecsTo(VDateTime::currentDateTimeUtc())), 60000);
    EXPECT_TRUE(VDate::currentDate().isValid());
    // Only validity is checked, because these patterns lose information: "yy" reads back into the
    // 1900s, and "t HH" has no date at all.
    for (const char* pattern : {"yyyy-MM-dd HH:mm:ss.zzz t", "dd.MM.yy h:mm ap", "ddd MMM d yyyy", "t HH"}) {
        const VString text = now.toString(VString(pattern));
        EXPECT_TRUE(VDateTime::fromString(text, VString(pattern)).isValid()) << pattern << " " << utf8(text);
    }
    for (const Vessa::DateFormat format :
         {Vessa::TextDate, Vessa::ISODate, Vessa::ISODateWithMs, Vessa::RFC2822Date})
        EXPECT_TRUE(VDateTime::fromString(now.toString(format), format).isValid())
            << utf8(now.toString(format));
}

TEST(VDateTime, DebugStreamWritesIsoText) {
    MessageCapture capture;
    // Each vDebug() statement produces one message when its temporary ends at the semicolon, so
    // the capture holds two entries.
    vDebug() << sample;
    vDebug() << "at" << VDate(2026, 12, 22) << VTime(1, 2, 3) << VDateTime();
    // Items in one statement are separated by a space and times carry milliseconds. An invalid
    // value is written as "VDateTime(invalid)", whereas toString gives an empty text for it.
    EXPECT_EQ(capture.debugs(), (std::vector<std::string>{"2026-12-22T01:02:03.004Z",
                                                          "at 2026-12-22 01:02:03.000 VDateTime(invalid)"}));
}

} // namespace
