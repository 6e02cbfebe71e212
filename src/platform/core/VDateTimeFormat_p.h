// Inside the platform: the date-time text engine (patterns and named formats) shared by VDate, VTime
// and VDateTime, and the local-time queries it needs from the C library.
// Thread-safety: pure functions; local time goes through localtime_r/mktime.
#pragma once

#include <VessaCore/VDateTime.h>

#include <cstdint>
#include <string_view>

namespace Vessa::detail {

// Which parts a value has: a VDate renders and parses only date tokens, a VTime only time tokens,
// a VDateTime all of them (the zone token included).
enum PartSet : unsigned { DateParts = 1, TimeParts = 2, ZoneParts = 4, AllParts = 7 };

// The zone as rendering needs it: the representation, the offset east of UTC in seconds and, for
// local time, the zone's abbreviation at that instant.
struct ZoneInfo {
    Vessa::TimeSpec representation = Vessa::LocalTime;
    int offset = 0;
    VString abbreviation;
};

// What parsing found. Parts the text does not give keep these defaults.
struct ParsedDateTime {
    VDate date;
    VTime time;
    Vessa::TimeSpec representation = Vessa::LocalTime;
    int offset = 0;
};

VString renderPattern(std::u16string_view pattern, unsigned parts, const VDate& date, const VTime& time,
                      const ZoneInfo& zone);
// False when the text does not match the pattern whole or names an impossible date or time.
bool parsePattern(std::u16string_view text, std::u16string_view pattern, unsigned parts, int baseYear,
                  ParsedDateTime& out);

VString renderNamed(Vessa::DateFormat format, unsigned parts, const VDate& date, const VTime& time,
                    const ZoneInfo& zone);
bool parseNamed(std::u16string_view text, Vessa::DateFormat format, unsigned parts, ParsedDateTime& out);

// Local time of the C library. The offset is east of UTC in seconds.
struct LocalTimeInfo {
    VDate date;
    VTime time; // whole seconds
    int offset = 0;
    VString abbreviation;
};
bool localTimeAt(std::int64_t secsSinceEpoch, LocalTimeInfo& out);
// The instant (seconds since the epoch) of a local wall-clock time; skipped and repeated times are
// resolved by mktime. False when the C library cannot represent it.
bool localTimeToEpoch(const VDate& date, const VTime& time, std::int64_t& secsSinceEpoch);
// The abbreviations the local zone uses (standard and daylight time), as names the parser accepts.
VStringList localZoneAbbreviations();

} // namespace Vessa::detail
