/*
 * Represents calendar dates, times of day and the two combined with UTC, a fixed offset or local
 * time. A date is stored as a Julian day number and a time as milliseconds since midnight, and
 * input out of range gives an invalid object instead of an error. A combined value keeps its wall
 * clock; shifts by seconds or milliseconds and changes of representation go through milliseconds
 * since the epoch and back. Local time takes the zone rules from the C library. Text is rendered
 * and parsed by shared helpers that are told which parts are wanted.
 */
#include <VessaCore/VDateTime.h>

#include <VessaCore/VLog.h>

#include "VDateTimeFormat_p.h"

#include <cerrno>
#include <ctime>

namespace {

constexpr std::int64_t MSecsPerDay = 86400000;
constexpr std::int64_t SecsPerDay = 86400;
constexpr std::int64_t EpochJulianDay = 2440588; // 1970-01-01
constexpr int MinYear = 1;
constexpr int MaxYear = 9999;
// Offsets beyond a day are not time zones.
constexpr int MaxOffsetSeconds = 86399;

// Floor division, so that instants before the epoch fall on the day before.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Integer division rounds toward zero, which is one too high when the signs differ and a
    // remainder is left: -1 / 1000 gives 0, and the correction makes it -1.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Proleptic Gregorian calendar to julian day number and back (the classic integer formulas, valid
// far beyond the supported years).
std::int64_t julianDayFromDate(int year, int month, int day) {
    // Years are counted from March, so that the leap day comes last. For January, a is 1 and m is
    // 1 + 12 - 3 = 10, in the year before; for March both are 0.
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = std::int64_t(year) + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    // The term (153 * m + 2) / 5 is the number of days before month m: 31 for April (m = 1) and 61
    // for May. Adding 4800 to the year keeps the divisions on positive numbers for the supported
    // years. 1970-01-01 comes out as 2440588.
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

struct Ymd {
    int year, month, day;
};

Ymd dateFromJulianDay(std::int64_t jd) {
    // Undoes the formula above by peeling off centuries (146097 days in 400 years), then years
    // (1461 days in four), then months counted from March. For 2440588, b is 67, d is 69, e is 306
    // and m is 10, which gives 6700 + 69 - 4800 + 1 = 1970, month 1, day 1.
    const std::int64_t a = jd + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - (146097 * b) / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - (1461 * d) / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    return {int(100 * b + d - 4800 + m / 10), int(m + 3 - 12 * (m / 10)), int(e - (153 * m + 2) / 5 + 1)};
}

// The supported years as day numbers, so that a shifted date can be checked without converting it
// back to year, month and day.
const std::int64_t MinJulianDay = julianDayFromDate(MinYear, 1, 1);
const std::int64_t MaxJulianDay = julianDayFromDate(MaxYear, 12, 31);
// Instants well outside the supported years; arithmetic beyond them could overflow.
constexpr std::int64_t EpochMSecsLimit = 400000000000000LL; // about 12,700 years

} // namespace

// ---------------------------------------------------------------------------------------------------
// VDate

VDate::VDate(int year, int month, int day) {
    setDate(year, month, day);
}

bool VDate::isLeapYear(int year) {
    // 2000 and 2024 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int VDate::daysInMonth(int year, int month) {
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

bool VDate::isValid(int year, int month, int day) {
    return year >= MinYear && year <= MaxYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

bool VDate::setDate(int year, int month, int day) {
    if (!isValid(year, month, day)) {
        // A rejected date does not leave the earlier one in place: the object becomes invalid.
        m_jd = InvalidJd;
        return false;
    }
    m_jd = julianDayFromDate(year, month, day);
    return true;
}

int VDate::year() const {
    // Years, months and days start at 1, so 0 can stand for an invalid date. Each of these getters
    // repeats the full conversion, which is why code needing several parts converts once into a
    // Ymd.
    return isValid() ? dateFromJulianDay(m_jd).year : 0;
}
int VDate::month() const {
    return isValid() ? dateFromJulianDay(m_jd).month : 0;
}
int VDate::day() const {
    return isValid() ? dateFromJulianDay(m_jd).day : 0;
}

// Runs from 1 for Monday to 7 for Sunday, with 0 for an invalid date. 1970-01-01 gives 2440588 % 7
// + 1 = 4, a Thursday.
int VDate::dayOfWeek() const {
    // Julian day 0 was a Monday.
    return isValid() ? int(m_jd % 7) + 1 : 0;
}

int VDate::dayOfYear() const {
    if (!isValid())
        return 0;
    return int(m_jd - julianDayFromDate(year(), 1, 1)) + 1;
}

int VDate::daysInMonth() const {
    if (!isValid())
        return 0;
    const Ymd d = dateFromJulianDay(m_jd);
    return daysInMonth(d.year, d.month);
}

VDate VDate::fromJulianDay(std::int64_t jd) {
    VDate date;
    // This check keeps each date built from a day number within the supported years; addDays
    // relies on it for its result.
    if (jd >= MinJulianDay && jd <= MaxJulianDay)
        date.m_jd = jd;
    return date;
}

VDate VDate::addDays(std::int64_t days) const {
    // Limiting the shift keeps the addition below from overflowing. No valid date is lost, as a
    // larger shift would leave the supported range from any starting day.
    if (!isValid() || days > MaxJulianDay || days < -MaxJulianDay)
        return VDate();
    return fromJulianDay(m_jd + days);
}

VDate VDate::addMonths(int months) const {
    if (!isValid())
        return VDate();
    const Ymd d = dateFromJulianDay(m_jd);
    // Counting months in one number, with January as 0, carries over years in both directions.
    // January 2024 minus one month is 24287, which gives year 2023 and remainder 11, so December.
    const std::int64_t total = std::int64_t(d.year) * 12 + (d.month - 1) + months;
    const std::int64_t year = floorDiv(total, 12);
    if (year < MinYear || year > MaxYear)
        return VDate();
    const int month = int(total - year * 12) + 1;
    // The day is cut to the length of the target month: 31 January 2024 plus one month is 29
    // February. Two single steps can therefore differ from one step of two months, ending on 29
    // instead of 31 March.
    const int day = std::min(d.day, daysInMonth(int(year), month));
    return VDate(int(year), month, day);
}

VDate VDate::addYears(int years) const {
    if (!isValid())
        return VDate();
    const Ymd d = dateFromJulianDay(m_jd);
    const std::int64_t year = std::int64_t(d.year) + years;
    if (year < MinYear || year > MaxYear)
        return VDate();
    // Only 29 February is affected by the cut: one year after 29 February 2024 is 28 February
    // 2025.
    return VDate(int(year), d.month, std::min(d.day, daysInMonth(int(year), d.month)));
}

std::int64_t VDate::daysTo(const VDate& other) const {
    // 0 also stands for an invalid date on either side, so callers who must tell that from the
    // same day need to check validity first.
    return isValid() && other.isValid() ? other.m_jd - m_jd : 0;
}

VString VDate::toString(Vessa::DateFormat format) const {
    if (!isValid())
        return VString();
    // The renderer is shared with the other two classes, so a date hands in a default time and an
    // empty zone beside its own part.
    return Vessa::detail::renderNamed(format, Vessa::detail::DateParts, *this, VTime(), {});
}

VString VDate::toString(const VString& pattern) const {
    if (!isValid())
        return VString();
    return Vessa::detail::renderPattern(pattern.view(), Vessa::detail::DateParts, *this, VTime(), {});
}

VDate VDate::fromString(const VString& text, Vessa::DateFormat format) {
    Vessa::detail::ParsedDateTime parsed;
    if (!Vessa::detail::parseNamed(text.view(), format, Vessa::detail::DateParts, parsed))
        return VDate();
    return parsed.date;
}

VDate VDate::fromString(const VString& text, const VString& pattern, int baseYear) {
    Vessa::detail::ParsedDateTime parsed;
    if (!Vessa::detail::parsePattern(text.view(), pattern.view(), Vessa::detail::DateParts, baseYear, parsed))
        return VDate();
    return parsed.date;
}

VDate VDate::currentDate() {
    // This is the date in the local zone, which can differ from the UTC date at the same moment.
    return VDateTime::currentDateTime().date();
}

// ---------------------------------------------------------------------------------------------------
// VTime

VTime::VTime(int h, int m, int s, int ms) {
    setHMS(h, m, s, ms);
}

bool VTime::isValid(int h, int m, int s, int ms) {
    // 24:00 and a leap second written as 60 are both rejected.
    return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

bool VTime::setHMS(int h, int m, int s, int ms) {
    if (!isValid(h, m, s, ms)) {
        m_ms = -1;
        return false;
    }
    // 01:02:03.004 is stored as ((60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
    m_ms = ((h * 60 + m) * 60 + s) * 1000 + ms;
    return true;
}

int VTime::hour() const {
    // The getters use -1 for an invalid time because 0 is a real hour, minute, second and
    // millisecond.
    return isValid() ? m_ms / 3600000 : -1;
}
int VTime::minute() const {
    return isValid() ? (m_ms / 60000) % 60 : -1;
}
int VTime::second() const {
    return isValid() ? (m_ms / 1000) % 60 : -1;
}
int VTime::msec() const {
    return isValid() ? m_ms % 1000 : -1;
}

VTime VTime::fromMSecsSinceStartOfDay(int msecs) {
    VTime time;
    if (msecs >= 0 && msecs < MSecsPerDay)
        time.m_ms = msecs;
    return time;
}

VTime VTime::addMSecs(int ms) const {
    if (!isValid())
        return VTime();
    // The time wraps at midnight and the day change is not reported: 23:59:59.500 plus 1000 ms is
    // 00:00:00.500. The remainder keeps the sign of the sum, so a negative one is lifted by a day
    // below.
    std::int64_t t = (std::int64_t(m_ms) + ms) % MSecsPerDay;
    if (t < 0)
        t += MSecsPerDay;
    return fromMSecsSinceStartOfDay(int(t));
}

VTime VTime::addSecs(int s) const {
    if (!isValid())
        return VTime();
    // Whole days drop out of the shift before it is turned into milliseconds. 00:30 minus 3600 s
    // gives -1800000, and adding a day makes it 23:30.
    std::int64_t t = (std::int64_t(m_ms) + std::int64_t(s) % SecsPerDay * 1000) % MSecsPerDay;
    if (t < 0)
        t += MSecsPerDay;
    return fromMSecsSinceStartOfDay(int(t));
}

VString VTime::toString(Vessa::DateFormat format) const {
    if (!isValid())
        return VString();
    return Vessa::detail::renderNamed(format, Vessa::detail::TimeParts, VDate(), *this, {});
}

VString VTime::toString(const VString& pattern) const {
    if (!isValid())
        return VString();
    return Vessa::detail::renderPattern(pattern.view(), Vessa::detail::TimeParts, VDate(), *this, {});
}

VTime VTime::fromString(const VString& text, Vessa::DateFormat format) {
    Vessa::detail::ParsedDateTime parsed;
    if (!Vessa::detail::parseNamed(text.view(), format, Vessa::detail::TimeParts, parsed))
        return VTime();
    return parsed.time;
}

VTime VTime::fromString(const VString& text, const VString& pattern) {
    Vessa::detail::ParsedDateTime parsed;
    // 1900 merely fills the base year argument; the result is taken from the parsed time alone.
    if (!Vessa::detail::parsePattern(text.view(), pattern.view(), Vessa::detail::TimeParts, 1900, parsed))
        return VTime();
    return parsed.time;
}

VTime VTime::currentTime() {
    return VDateTime::currentDateTime().time();
}

// ---------------------------------------------------------------------------------------------------
// Local time through the C library

namespace Vessa::detail {

bool localTimeAt(std::int64_t secsSinceEpoch, LocalTimeInfo& out) {
    const std::time_t t = static_cast<std::time_t>(secsSinceEpoch);
    std::tm tm{};
    // localtime_r writes into the caller's struct, so threads do not share a result buffer as they
    // would with localtime.
    if (!localtime_r(&t, &tm))
        return false;
    out.date = VDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    // A leap second reported by the zone data is folded into the last ordinary second.
    out.time = VTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec);
    out.offset = int(tm.tm_gmtoff);
    out.abbreviation = tm.tm_zone ? VString::fromUtf8(tm.tm_zone) : VString();
    // The C library can return years outside 1 to 9999; VDate rejects those, and the call then
    // counts as failed.
    return out.date.isValid();
}

// The date and time must be valid: the getters of invalid ones return 0 and -1, which mktime would
// shift into some other real instant. Milliseconds are not carried over, so a caller that needs
// them adds them itself.
bool localTimeToEpoch(const VDate& date, const VTime& time, std::int64_t& secsSinceEpoch) {
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    tm.tm_hour = time.hour();
    tm.tm_min = time.minute();
    tm.tm_sec = time.second();
    tm.tm_isdst = -1; // let the zone rules decide
    // A successful mktime need not reset errno, so a value left by an earlier call would make the
    // test below wrong.
    errno = 0;
    const std::time_t t = std::mktime(&tm);
    // -1 is also one second before the epoch; errno tells the two apart.
    if (t == std::time_t(-1) && errno != 0)
        return false;
    secsSinceEpoch = std::int64_t(t);
    return true;
}

VStringList localZoneAbbreviations() {
    VStringList names;
    // Standard and daylight names show up in January and July, on either hemisphere.
    const std::int64_t now = VDateTime::currentMSecsSinceEpoch() / 1000;
    const VDate today = VDateTime::fromSecsSinceEpoch(now, Vessa::UTC).date();
    for (int month : {1, 7}) {
        // The current year is probed so that the names follow the rules in force now. A zone that
        // keeps one name all year yields a single entry.
        const VDateTime probe(VDate(today.year(), month, 1), VTime(12, 0), Vessa::UTC);
        LocalTimeInfo info;
        if (localTimeAt(probe.toSecsSinceEpoch(), info) && !info.abbreviation.isEmpty() &&
            !names.contains(info.abbreviation))
            names.push_back(info.abbreviation);
    }
    return names;
}

} // namespace Vessa::detail

// ---------------------------------------------------------------------------------------------------
// VDateTime

VDateTime::VDateTime(const VDate& date) : m_date(date), m_time(0, 0) {}

// The offset is dropped unless the representation uses one, so UTC values hold 0 and operator==
// can compare offsets directly. Nothing is checked here; isValid judges the parts later.
VDateTime::VDateTime(const VDate& date, const VTime& time, Vessa::TimeSpec representation, int offsetSeconds)
    : m_date(date), m_time(time), m_spec(representation),
      m_offset(representation == Vessa::OffsetFromUTC ? offsetSeconds : 0) {}

bool VDateTime::isValid() const {
    if (!m_date.isValid() || !m_time.isValid())
        return false;
    return m_spec != Vessa::OffsetFromUTC || (m_offset >= -MaxOffsetSeconds && m_offset <= MaxOffsetSeconds);
}

// This keeps the wall clock and so changes the instant, as setOffsetFromUtc does: 12:00 UTC set to
// offset 3600 becomes 12:00+01:00, which is 11:00 UTC. The methods toTimeSpec and toOffsetFromUtc
// keep the instant instead and would show 13:00+01:00.
void VDateTime::setTimeSpec(Vessa::TimeSpec representation) {
    m_spec = representation;
    m_offset = 0;
}

void VDateTime::setOffsetFromUtc(int offsetSeconds) {
    m_spec = Vessa::OffsetFromUTC;
    m_offset = offsetSeconds;
}

int VDateTime::offsetFromUtc() const {
    if (!isValid())
        return 0;
    switch (m_spec) {
    case Vessa::UTC:
        return 0;
    case Vessa::OffsetFromUTC:
        return m_offset;
    case Vessa::LocalTime:
        break;
    }
    std::int64_t secs = 0;
    Vessa::detail::LocalTimeInfo info;
    // The local offset depends on the date, so the wall clock is turned into an instant and the
    // zone is asked for the offset in force then.
    if (Vessa::detail::localTimeToEpoch(m_date, m_time, secs) && Vessa::detail::localTimeAt(secs, info))
        return info.offset;
    return 0;
}

VString VDateTime::timeZoneAbbreviation() const {
    if (!isValid())
        return VString();
    switch (m_spec) {
    case Vessa::UTC:
        return VString(u"UTC");
    case Vessa::OffsetFromUTC:
        return VString(u"UTC") + toString(VString(u"t"));
    case Vessa::LocalTime:
        break;
    }
    std::int64_t secs = 0;
    Vessa::detail::LocalTimeInfo info;
    if (Vessa::detail::localTimeToEpoch(m_date, m_time, secs) && Vessa::detail::localTimeAt(secs, info))
        return info.abbreviation;
    return VString();
}

std::int64_t VDateTime::toMSecsSinceEpoch() const {
    // 0 is also the epoch itself, so the result alone does not show that the value was invalid.
    if (!isValid())
        return 0;
    if (m_spec == Vessa::LocalTime) {
        std::int64_t secs = 0;
        if (Vessa::detail::localTimeToEpoch(m_date, m_time, secs))
            return secs * 1000 + m_time.msec();
        // Beyond what the C library represents: take the wall clock as UTC rather than fail.
    }
    const std::int64_t wall =
        (m_date.toJulianDay() - EpochJulianDay) * MSecsPerDay + m_time.msecsSinceStartOfDay();
    // Offsets east of UTC are positive and their clocks run ahead, so the offset is subtracted:
    // 01:00+01:00 on 1970-01-01 is 3600000 - 3600000 = 0.
    return wall - std::int64_t(m_spec == Vessa::OffsetFromUTC ? m_offset : 0) * 1000;
}

std::int64_t VDateTime::toSecsSinceEpoch() const {
    // Plain division would put the last second before the epoch into second 0: -1 ms must give -1.
    return floorDiv(toMSecsSinceEpoch(), 1000);
}

VDateTime VDateTime::fromMSecsSinceEpoch(std::int64_t msecs, Vessa::TimeSpec representation,
                                         int offsetSeconds) {
    if (msecs > EpochMSecsLimit || msecs < -EpochMSecsLimit)
        return VDateTime();
    if (representation == Vessa::LocalTime) {
        Vessa::detail::LocalTimeInfo info;
        if (!Vessa::detail::localTimeAt(floorDiv(msecs, 1000), info))
            return VDateTime();
        // The floor keeps this between 0 and 999 before the epoch as well: -1 ms is second -1 plus
        // 999 ms. As the local time holds whole seconds, adding it cannot wrap past midnight.
        const int ms = int(msecs - floorDiv(msecs, 1000) * 1000);
        return VDateTime(info.date, info.time.addMSecs(ms), Vessa::LocalTime);
    }
    const int offset = representation == Vessa::OffsetFromUTC ? offsetSeconds : 0;
    if (offset < -MaxOffsetSeconds || offset > MaxOffsetSeconds)
        return VDateTime();
    const std::int64_t wall = msecs + std::int64_t(offset) * 1000;
    // With the floor, the rest is a valid time of day even for negative values: -1 ms in UTC is
    // day -1 and 86399999 ms, so 1969-12-31 23:59:59.999.
    const std::int64_t day = floorDiv(wall, MSecsPerDay);
    const VDate date = VDate::fromJulianDay(EpochJulianDay + day);
    const VTime time = VTime::fromMSecsSinceStartOfDay(int(wall - day * MSecsPerDay));
    if (!date.isValid())
        return VDateTime();
    return VDateTime(date, time, representation, offset);
}

VDateTime VDateTime::fromSecsSinceEpoch(std::int64_t secs, Vessa::TimeSpec representation,
                                        int offsetSeconds) {
    // The range is tested before multiplying by 1000, as a huge count of seconds would overflow
    // first.
    if (secs > EpochMSecsLimit / 1000 || secs < -EpochMSecsLimit / 1000)
        return VDateTime();
    return fromMSecsSinceEpoch(secs * 1000, representation, offsetSeconds);
}

VDateTime VDateTime::toTimeSpec(Vessa::TimeSpec representation) const {
    if (!isValid())
        return VDateTime();
    return fromMSecsSinceEpoch(toMSecsSinceEpoch(), representation, 0);
}

VDateTime VDateTime::toOffsetFromUtc(int offsetSeconds) const {
    if (!isValid())
        return VDateTime();
    return fromMSecsSinceEpoch(toMSecsSinceEpoch(), Vessa::OffsetFromUTC, offsetSeconds);
}

VDateTime VDateTime::addDays(std::int64_t days) const {
    if (!isValid())
        return VDateTime();
    VDateTime result = *this;
    // Only the calendar date moves and the wall clock stays. In local time across a clock change
    // this differs from adding 86400 seconds, which shifts the instant by exactly that much.
    result.m_date = m_date.addDays(days);
    return result.isValid() ? result : VDateTime();
}

VDateTime VDateTime::addSecs(std::int64_t secs) const {
    if (secs > EpochMSecsLimit / 1000 || secs < -EpochMSecsLimit / 1000)
        return VDateTime();
    return addMSecs(secs * 1000);
}

VDateTime VDateTime::addMSecs(std::int64_t msecs) const {
    if (!isValid() || msecs > EpochMSecsLimit || msecs < -EpochMSecsLimit)
        return VDateTime();
    // The sum is an instant, so the representation and offset are passed on to give the result the
    // same form as the original.
    return fromMSecsSinceEpoch(toMSecsSinceEpoch() + msecs, m_spec, m_offset);
}

std::int64_t VDateTime::msecsTo(const VDateTime& other) const {
    if (!isValid() || !other.isValid())
        return 0;
    // Both sides are turned into instants, so their representations may differ: from 12:00 UTC to
    // 12:00+01:00 is -3600000 ms.
    return other.toMSecsSinceEpoch() - toMSecsSinceEpoch();
}

namespace {

// The local zone's offset and name cost a trip through the C library; only the texts that show
// them ask for them.
Vessa::detail::ZoneInfo zoneInfoOf(const VDateTime& dt, bool localZoneShown) {
    Vessa::detail::ZoneInfo zone;
    zone.representation = dt.timeSpec();
    if (zone.representation == Vessa::LocalTime) {
        if (!localZoneShown)
            return zone;
        std::int64_t secs = 0;
        Vessa::detail::LocalTimeInfo info;
        if (Vessa::detail::localTimeToEpoch(dt.date(), dt.time(), secs) &&
            Vessa::detail::localTimeAt(secs, info)) {
            zone.offset = info.offset;
            zone.abbreviation = info.abbreviation;
        }
    } else {
        zone.offset = dt.offsetFromUtc();
    }
    return zone;
}

VDateTime fromParsed(const Vessa::detail::ParsedDateTime& parsed) {
    VDateTime dt(parsed.date, parsed.time, parsed.representation, parsed.offset);
    // Text can parse and still give an impossible combination, such as an offset beyond a day;
    // callers then get a default object instead of one with some parts filled.
    return dt.isValid() ? dt : VDateTime();
}

} // namespace

VString VDateTime::toString(Vessa::DateFormat format) const {
    if (!isValid())
        return VString();
    return Vessa::detail::renderNamed(format, Vessa::detail::AllParts, m_date, m_time,
                                      zoneInfoOf(*this, format == Vessa::RFC2822Date));
}

VString VDateTime::toString(const VString& pattern) const {
    if (!isValid())
        return VString();
    // The scan takes any 't' in the pattern as a reason to look up the zone; a needless lookup
    // costs time but does not change the date and time handed over.
    return Vessa::detail::renderPattern(pattern.view(), Vessa::detail::AllParts, m_date, m_time,
                                        zoneInfoOf(*this, pattern.contains(u't')));
}

VDateTime VDateTime::fromString(const VString& text, Vessa::DateFormat format) {
    Vessa::detail::ParsedDateTime parsed;
    if (!Vessa::detail::parseNamed(text.view(), format, Vessa::detail::AllParts, parsed))
        return VDateTime();
    return fromParsed(parsed);
}

VDateTime VDateTime::fromString(const VString& text, const VString& pattern, int baseYear) {
    Vessa::detail::ParsedDateTime parsed;
    if (!Vessa::detail::parsePattern(text.view(), pattern.view(), Vessa::detail::AllParts, baseYear, parsed))
        return VDateTime();
    return fromParsed(parsed);
}

std::int64_t VDateTime::currentMSecsSinceEpoch() {
    std::timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The nanoseconds count forward from the whole second, so cutting them to milliseconds rounds
    // down. This clock can be set back, so a later call may return a smaller value.
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

VDateTime VDateTime::currentDateTime() {
    return fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Vessa::LocalTime);
}

VDateTime VDateTime::currentDateTimeUtc() {
    return fromMSecsSinceEpoch(currentMSecsSinceEpoch(), Vessa::UTC);
}

bool operator==(const VDateTime& a, const VDateTime& b) {
    // Two invalid values are equal whatever their fields hold, and an invalid one never equals a
    // valid one.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // In UTC or one fixed offset, equal wall clocks are equal instants; local wall clocks need the
    // zone rules (a skipped time equals the one mktime moves it to).
    if (a.m_spec != Vessa::LocalTime && a.m_spec == b.m_spec && a.m_offset == b.m_offset)
        return a.m_date == b.m_date && a.m_time == b.m_time;
    // Equality is about the instant, so 12:00 UTC equals 13:00+01:00 of the same day.
    return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch();
}

std::weak_ordering operator<=>(const VDateTime& a, const VDateTime& b) {
    // As false orders before true, invalid values sort ahead of valid ones and are equivalent to
    // each other. The ordering is weak because equivalent values can still differ in
    // representation.
    if (!a.isValid() || !b.isValid())
        return a.isValid() <=> b.isValid();
    return a.toMSecsSinceEpoch() <=> b.toMSecsSinceEpoch();
}

// ---------------------------------------------------------------------------------------------------
// Debug rendering

VDebug& operator<<(VDebug& debug, const VDate& date) {
    // toString returns an empty string for an invalid value, so the debug output names the type
    // instead.
    return debug.writeItem(date.isValid() ? date.toString(Vessa::ISODate) : VString(u"VDate(invalid)"));
}

VDebug& operator<<(VDebug& debug, const VTime& time) {
    return debug.writeItem(time.isValid() ? time.toString(Vessa::ISODateWithMs) : VString(u"VTime(invalid)"));
}

VDebug& operator<<(VDebug& debug, const VDateTime& dateTime) {
    return debug.writeItem(dateTime.isValid() ? dateTime.toString(Vessa::ISODateWithMs)
                                              : VString(u"VDateTime(invalid)"));
}
