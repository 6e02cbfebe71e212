// Calendar dates (VDate), times of day (VTime) and date-times (VDateTime) in local time, UTC or a
// fixed offset from UTC, with rendering and parsing by pattern or by named format.
// Thread-safety: value types; distinct objects may be used from any thread. Local time goes through
// the C library's reentrant calls.
#pragma once

#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

#include <compare>
#include <cstdint>
#include <limits>

class VDebug;

namespace Vessa {
// Named text forms. TextDate: "Tue Dec 22 01:02:03 2026". ISODate: "2026-12-22T01:02:03" with "Z" or
// "+hh:mm" for UTC and offsets. ISODateWithMs: the same with ".zzz" milliseconds. RFC2822Date:
// "Tue, 22 Dec 2026 01:02:03 +0000".
enum DateFormat { TextDate = 0, ISODate = 1, ISODateWithMs = 2, RFC2822Date = 3 };
enum TimeSpec { LocalTime = 0, UTC = 1, OffsetFromUTC = 2 };
} // namespace Vessa

// Patterns, for every toString/fromString taking one:
//   d dd       day of month, without / with a leading zero     ddd dddd  "Tue" / "Tuesday"
//   M MM       month, without / with a leading zero            MMM MMMM  "Dec" / "December"
//   yy yyyy    two- / four-digit year
//   h hh       hour; 1-12 when the pattern holds AP or ap, else 0-23   H HH  hour 0-23
//   m mm       minute      s ss  second      z  milliseconds without padding (1-3 digits)   zzz  3 digits
//   AP ap      "AM"/"PM", "am"/"pm"
//   t          time zone: "UTC", "+hh:mm", or the local abbreviation; parsing takes "Z", "UTC", "GMT",
//              "+hh:mm", "+hhmm" and the local zone's abbreviations
//   '...'      literal text; '' is a single quote. Every other character stands for itself.
// Parsing is strict: the whole text must match, names are English (compared without case), a day name
// must agree with the date, and an impossible date or time gives an invalid result. Parts the pattern
// lacks default to 1900-01-01 and 00:00:00.000; without t a date-time is in local time. A pattern
// without any date or time field (only literals, t or AP) parses nothing.

// A date of the proleptic Gregorian calendar, years 1 to 9999. A default date is invalid.
class VESSA_EXPORT VDate {
public:
    VDate() = default;
    // Invalid when the day does not exist (30 February, 29 February outside leap years, year 0).
    VDate(int year, int month, int day);

    bool isValid() const { return m_jd != InvalidJd; }
    bool isNull() const { return !isValid(); }
    static bool isValid(int year, int month, int day);
    static bool isLeapYear(int year);
    static int daysInMonth(int year, int month); // 0 for an invalid month

    // 0 for an invalid date.
    int year() const;
    int month() const;
    int day() const;
    int dayOfWeek() const; // 1 = Monday ... 7 = Sunday
    int dayOfYear() const;
    int daysInMonth() const;
    // Returns false and leaves the date invalid when the day does not exist.
    bool setDate(int year, int month, int day);

    // Days since the start of the julian period (0 for an invalid date).
    std::int64_t toJulianDay() const { return isValid() ? m_jd : 0; }
    static VDate fromJulianDay(std::int64_t jd);
    // Invalid when the date is invalid or the result leaves the supported years.
    VDate addDays(std::int64_t days) const;
    VDate addMonths(int months) const; // the day is clamped to the target month's length
    VDate addYears(int years) const;
    std::int64_t daysTo(const VDate& other) const; // 0 when either date is invalid

    // An empty string for an invalid date. ISODate and ISODateWithMs give "2026-12-22", TextDate
    // "Tue Dec 22 2026", RFC2822Date "22 Dec 2026".
    VString toString(Vessa::DateFormat format = Vessa::TextDate) const;
    VString toString(const VString& pattern) const;
    // Invalid date when the text does not match. ISO takes only the date form; RFC 2822 takes an
    // optional leading "ddd, ".
    static VDate fromString(const VString& text, Vessa::DateFormat format = Vessa::TextDate);
    // Two-digit years are read as baseYear to baseYear + 99.
    static VDate fromString(const VString& text, const VString& pattern, int baseYear = 1900);

    // Today in local time.
    static VDate currentDate();

    friend bool operator==(const VDate& a, const VDate& b) = default;
    friend std::strong_ordering operator<=>(const VDate& a, const VDate& b) { return a.m_jd <=> b.m_jd; }

private:
    static constexpr std::int64_t InvalidJd = std::numeric_limits<std::int64_t>::min();
    std::int64_t m_jd = InvalidJd;
};

// A time of day with millisecond precision. A default time is invalid.
class VESSA_EXPORT VTime {
public:
    VTime() = default;
    // Invalid unless 0 <= h < 24, 0 <= m < 60, 0 <= s < 60 and 0 <= ms < 1000.
    VTime(int h, int m, int s = 0, int ms = 0);

    bool isValid() const { return m_ms >= 0; }
    bool isNull() const { return !isValid(); }
    static bool isValid(int h, int m, int s, int ms = 0);

    // -1 for an invalid time.
    int hour() const;
    int minute() const;
    int second() const;
    int msec() const;
    // Returns false and leaves the time invalid when a part is out of range.
    bool setHMS(int h, int m, int s, int ms = 0);

    int msecsSinceStartOfDay() const { return isValid() ? m_ms : 0; }
    static VTime fromMSecsSinceStartOfDay(int msecs); // invalid outside one day
    // Wraps around midnight.
    VTime addMSecs(int ms) const;
    VTime addSecs(int s) const;

    // An empty string for an invalid time. ISODate, TextDate and RFC2822Date give "01:02:03",
    // ISODateWithMs "01:02:03.004".
    VString toString(Vessa::DateFormat format = Vessa::TextDate) const;
    VString toString(const VString& pattern) const;
    // ISO takes "hh:mm", "hh:mm:ss" and a fraction of any length after "." or "," (cut to
    // milliseconds); the other formats take "hh:mm:ss".
    static VTime fromString(const VString& text, Vessa::DateFormat format = Vessa::TextDate);
    static VTime fromString(const VString& text, const VString& pattern);

    static VTime currentTime();

    friend bool operator==(const VTime& a, const VTime& b) = default;
    friend std::strong_ordering operator<=>(const VTime& a, const VTime& b) { return a.m_ms <=> b.m_ms; }

private:
    int m_ms = -1;
};

// A date and a time of day in one time representation. Valid when both parts are valid (and an offset
// lies within a day). Comparisons order by the instant; two invalid values are equal.
class VESSA_EXPORT VDateTime {
public:
    VDateTime() = default;
    // Midnight of the date, in local time.
    explicit VDateTime(const VDate& date);
    // offsetSeconds counts only for Vessa::OffsetFromUTC (east of UTC positive).
    VDateTime(const VDate& date, const VTime& time, Vessa::TimeSpec representation = Vessa::LocalTime,
              int offsetSeconds = 0);

    bool isValid() const;
    bool isNull() const { return !m_date.isValid() && !m_time.isValid(); }

    VDate date() const { return m_date; }
    VTime time() const { return m_time; }
    Vessa::TimeSpec timeSpec() const { return m_spec; }
    // Seconds east of UTC: the stored offset, 0 for UTC, the local zone's offset at this date-time
    // for local time; 0 for an invalid value.
    int offsetFromUtc() const;
    // The local zone's abbreviation for local time, "UTC", or "UTC+hh:mm" for an offset.
    VString timeZoneAbbreviation() const;

    // Setters keep the time representation (and the offset).
    void setDate(const VDate& date) { m_date = date; }
    void setTime(const VTime& time) { m_time = time; }
    void setTimeSpec(Vessa::TimeSpec representation); // keeps date and wall-clock time; an offset becomes 0
    void setOffsetFromUtc(int offsetSeconds);         // representation becomes OffsetFromUTC, wall clock kept

    // Milliseconds since 1970-01-01T00:00:00Z; 0 for an invalid value. Local wall-clock times that the
    // zone skips or repeats are resolved by the C library's mktime.
    std::int64_t toMSecsSinceEpoch() const;
    std::int64_t toSecsSinceEpoch() const;
    static VDateTime fromMSecsSinceEpoch(std::int64_t msecs,
                                         Vessa::TimeSpec representation = Vessa::LocalTime,
                                         int offsetSeconds = 0);
    static VDateTime fromSecsSinceEpoch(std::int64_t secs, Vessa::TimeSpec representation = Vessa::LocalTime,
                                        int offsetSeconds = 0);

    // The same instant in another representation; invalid stays invalid.
    VDateTime toTimeSpec(Vessa::TimeSpec representation) const;
    VDateTime toLocalTime() const { return toTimeSpec(Vessa::LocalTime); }
    VDateTime toUTC() const { return toTimeSpec(Vessa::UTC); }
    VDateTime toOffsetFromUtc(int offsetSeconds) const;

    VDateTime addDays(std::int64_t days) const; // keeps the wall-clock time
    VDateTime addSecs(std::int64_t secs) const;
    VDateTime addMSecs(std::int64_t msecs) const;
    std::int64_t msecsTo(const VDateTime& other) const; // 0 when either is invalid

    // An empty string for an invalid value. ISO forms append "Z" for UTC and "+hh:mm" for offsets,
    // TextDate appends " UTC" or " +hh:mm", RFC 2822 always writes the offset.
    VString toString(Vessa::DateFormat format = Vessa::TextDate) const;
    VString toString(const VString& pattern) const;
    // ISO: "yyyy-MM-ddTHH:mm[:ss[.fraction]]" with an optional "Z", "+hh:mm", "+hhmm" or "+hh" (and "-");
    // the fraction may be of any length and is cut to milliseconds. RFC 2822: optional "ddd, ",
    // day, month name, year, "HH:mm[:ss]" and "+hhmm", "-hhmm", "GMT", "UT" or "UTC". An invalid
    // value when the text does not match.
    static VDateTime fromString(const VString& text, Vessa::DateFormat format = Vessa::TextDate);
    static VDateTime fromString(const VString& text, const VString& pattern, int baseYear = 1900);

    static VDateTime currentDateTime();    // local time
    static VDateTime currentDateTimeUtc(); // UTC
    static std::int64_t currentMSecsSinceEpoch();

    friend VESSA_EXPORT bool operator==(const VDateTime& a, const VDateTime& b);
    friend VESSA_EXPORT std::weak_ordering operator<=>(const VDateTime& a, const VDateTime& b);

private:
    VDate m_date;
    VTime m_time;
    Vessa::TimeSpec m_spec = Vessa::LocalTime;
    int m_offset = 0; // seconds east of UTC, for OffsetFromUTC only
};

// Debug rendering: ISO 8601 with milliseconds, or "invalid".
VESSA_EXPORT VDebug& operator<<(VDebug& debug, const VDate& date);
VESSA_EXPORT VDebug& operator<<(VDebug& debug, const VTime& time);
VESSA_EXPORT VDebug& operator<<(VDebug& debug, const VDateTime& dateTime);
inline VDebug& operator<<(VDebug&& debug, const VDate& date) {
    return debug << date;
}
inline VDebug& operator<<(VDebug&& debug, const VTime& time) {
    return debug << time;
}
inline VDebug& operator<<(VDebug&& debug, const VDateTime& dateTime) {
    return debug << dateTime;
}
