// The date-time text engine: a pattern is cut into tokens once per call, then either rendered from
// the value's parts or matched against the text left to right, without backtracking.

#include "VDateTimeFormat_p.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace Vessa::detail {
namespace {

// The tables are indexed from zero in calendar order with Monday first. Rendering looks up
// dayOfWeek() - 1 or month() - 1, and parsing adds the 1 back, so reordering an entry would change
// both directions at once.
constexpr const char* ShortDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* LongDayNames[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                         "Friday", "Saturday", "Sunday"};
constexpr const char* ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* LongMonthNames[12] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};

// ---------------------------------------------------------------------------------------------------
// Tokens

enum class Field {
    // Literal is the value a fresh Token starts with. appendLiteral() relies on that when it
    // pushes a default Token and then fills in its text.
    Literal,
    Day,
    DayName,
    Month,
    MonthName,
    Year2,
    Year4,
    Hour,
    Minute,
    Second,
    Msec,
    AmPm,
    Zone
};

// One step of a cut pattern. The same token drives both directions: width is the minimum digit
// count when rendering numbers and, for most number fields, the fewest digits accepted when
// parsing.
struct Token {
    Field field = Field::Literal;
    int width = 0;           // 1 or 2 for numbers, 3 or 4 for names, 1 or 3 for milliseconds
    bool twelveHour = false; // Hour: "h" (12-hour when the pattern has AM/PM) rather than "H"
    bool upper = false;      // AmPm: "AP" rather than "ap"
    std::u16string text;     // Literal
};

struct Tokens {
    std::vector<Token> list;
    // Known only once the whole pattern is cut, because AM/PM may follow the hour. It is kept
    // beside the list so that an "h" token can be interpreted later, in render() or readTokens().
    bool hasAmPm = false;
};

void appendLiteral(Tokens& tokens, std::u16string_view text) {
    // Neighbouring literal pieces are merged into one token, so a run of plain characters, which
    // tokenize() adds one at a time, is later written or compared in a single step.
    if (tokens.list.empty() || tokens.list.back().field != Field::Literal)
        tokens.list.push_back(Token{});
    tokens.list.back().text.append(text);
}

void push(Tokens& tokens, Field field, int width, bool flag = false) {
    Token token;
    token.field = field;
    token.width = width;
    // The flag means 12-hour for Hour and upper case for AmPm. Masking it by field keeps it from
    // leaking into a token of another kind.
    token.twelveHour = field == Field::Hour && flag;
    token.upper = field == Field::AmPm && flag;
    tokens.list.push_back(std::move(token));
}

// Cuts the pattern from left to right. Letters count as fields only if their group is in parts; a
// quote is tested first, so quoted letters are literal whatever parts says.
Tokens tokenize(std::u16string_view p, unsigned parts) {
    Tokens tokens;
    const bool date = parts & DateParts;
    const bool time = parts & TimeParts;
    const bool zone = parts & ZoneParts;
    std::size_t i = 0;
    while (i < p.size()) {
        const char16_t c = p[i];
        if (c == u'\'') {
            // '' is a quote; '...' is literal text in which '' is a quote too.
            if (i + 1 < p.size() && p[i + 1] == u'\'') {
                appendLiteral(tokens, u"'");
                i += 2;
                continue;
            }
            std::u16string text;
            ++i;
            // Copies up to the closing quote, which is skipped and not stored. If there is no
            // closing quote, the rest of the pattern becomes literal text.
            while (i < p.size()) {
                if (p[i] == u'\'') {
                    if (i + 1 < p.size() && p[i + 1] == u'\'') {
                        text.push_back(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text.push_back(p[i++]);
            }
            appendLiteral(tokens, text);
            continue;
        }
        // Tested before the single-letter fields because it takes two characters. The case of the
        // first letter alone picks the output: "AP" and "Ap" give AM/PM, "ap" and "aP" give am/pm.
        // An A without a P after it falls through to literal text.
        if ((c == u'A' || c == u'a') && time && i + 1 < p.size() && (p[i + 1] == u'P' || p[i + 1] == u'p')) {
            push(tokens, Field::AmPm, 2, c == u'A');
            tokens.hasAmPm = true;
            i += 2;
            continue;
        }
        const bool isDateLetter = c == u'd' || c == u'M' || c == u'y';
        const bool isTimeLetter = c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u'z';
        // A field letter outside the requested parts stands for itself. With date parts only, "d
        // h" is a day followed by the literal " h".
        if (!(date && isDateLetter) && !(time && isTimeLetter) && !(zone && c == u't')) {
            appendLiteral(tokens, std::u16string_view(&p[i], 1));
            ++i;
            continue;
        }
        // The whole run of one letter is consumed here, and the switch then splits its length into
        // tokens of the widths the field supports.
        std::size_t run = 1;
        while (i + run < p.size() && p[i + run] == c)
            ++run;
        i += run;
        int n = int(run);
        switch (c) {
        case u'd':
        case u'M':
            // Runs longer than four start a new token.
            for (; n > 0; n -= std::min(n, 4)) {
                const int w = std::min(n, 4);
                const bool name = w >= 3;
                // One or two letters give a number, three or four a name. For example, "ddddd"
                // gives a four-wide DayName and then a one-wide Day.
                push(tokens,
                     c == u'd' ? (name ? Field::DayName : Field::Day)
                               : (name ? Field::MonthName : Field::Month),
                     w);
            }
            break;
        case u'y':
            // Fours are taken before twos, and an odd letter left over is literal. "yyyyyy" gives
            // Year4 and Year2, while "yyy" gives Year2 and a literal "y".
            for (; n >= 4; n -= 4)
                push(tokens, Field::Year4, 4);
            for (; n >= 2; n -= 2)
                push(tokens, Field::Year2, 2);
            if (n == 1)
                appendLiteral(tokens, u"y");
            break;
        case u'h':
        case u'H':
        case u'm':
        case u's': {
            const Field field = c == u'm' ? Field::Minute : c == u's' ? Field::Second : Field::Hour;
            for (; n > 0; n -= std::min(n, 2))
                push(tokens, field, std::min(n, 2), c == u'h');
            break;
        }
        case u'z':
            // Threes first, then singles: "zzzz" gives one padded field and one unpadded field.
            for (; n >= 3; n -= 3)
                push(tokens, Field::Msec, 3);
            for (; n > 0; --n)
                push(tokens, Field::Msec, 1);
            break;
        case u't':
            // A run of "t" of any length gives a single zone token, so n is not used here.
            push(tokens, Field::Zone, 1);
            break;
        default:
            break;
        }
    }
    return tokens;
}

// ---------------------------------------------------------------------------------------------------
// Rendering

void appendAscii(std::u16string& out, const char* text) {
    for (; *text; ++text)
        out.push_back(char16_t(*text));
}

// Writes the value in decimal with at least minWidth digits. The sign is not counted in the width,
// so -44 with width 4 becomes "-0044".
void appendNumber(std::u16string& out, int value, int minWidth) {
    char digits[16];
    int n = 0;
    unsigned v = unsigned(value < 0 ? -value : value);
    // Digits come out lowest first and are written back in reverse below. The loop body runs at
    // least once so that zero still yields a "0".
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0)
        out.push_back(u'-');
    for (int pad = n; pad < minWidth; ++pad)
        out.push_back(u'0');
    while (n > 0)
        out.push_back(char16_t(digits[--n]));
}

void appendOffset(std::u16string& out, int offsetSeconds, bool colon) {
    // The sign is taken from the whole offset, not from the hours, so -1800 seconds keeps its
    // minus and becomes "-00:30".
    out.push_back(offsetSeconds < 0 ? u'-' : u'+');
    const int magnitude = std::abs(offsetSeconds);
    appendNumber(out, magnitude / 3600, 2);
    if (colon)
        out.push_back(u':');
    // Only whole minutes are written; leftover seconds are dropped. For -12600 the magnitude gives
    // 3 hours and 1800 / 60 = 30 minutes, hence "-03:30".
    appendNumber(out, (magnitude % 3600) / 60, 2);
}

bool isAsciiLetters(const VString& text) {
    // all_of() is true for an empty range, so without this test an empty abbreviation would pass
    // and appendZone() would write nothing instead of the offset.
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
}

void appendZone(std::u16string& out, const ZoneInfo& zone) {
    switch (zone.representation) {
    case Vessa::UTC:
        out.append(u"UTC");
        return;
    case Vessa::OffsetFromUTC:
        appendOffset(out, zone.offset, true);
        return;
    case Vessa::LocalTime:
        // Some zones name themselves by their offset ("+03"); the offset then says it better.
        if (isAsciiLetters(zone.abbreviation))
            out.append(zone.abbreviation.view());
        else
            appendOffset(out, zone.offset, true);
        return;
    }
}

// Appends the tokens in order to whatever out already holds. The parts not used by the pattern are
// not looked at, which lets callers pass the same arguments for date, time and full forms.
void render(std::u16string& out, const Tokens& tokens, const VDate& date, const VTime& time,
            const ZoneInfo& zone) {
    for (const Token& token : tokens.list) {
        switch (token.field) {
        case Field::Literal:
            out.append(token.text);
            break;
        case Field::Day:
            appendNumber(out, date.day(), token.width);
            break;
        case Field::DayName:
            // The index is used unchecked, so a pattern with a day name needs a date whose
            // dayOfWeek() is 1 to 7. The month names below need a month of 1 to 12 in the same
            // way.
            appendAscii(out, (token.width == 3 ? ShortDayNames : LongDayNames)[date.dayOfWeek() - 1]);
            break;
        case Field::Month:
            appendNumber(out, date.month(), token.width);
            break;
        case Field::MonthName:
            appendAscii(out, (token.width == 3 ? ShortMonthNames : LongMonthNames)[date.month() - 1]);
            break;
        case Field::Year2:
            appendNumber(out, date.year() % 100, 2);
            break;
        case Field::Year4:
            appendNumber(out, date.year(), 4);
            break;
        case Field::Hour: {
            int hour = time.hour();
            // Without an AM/PM token an "h" shows the 24-hour value, since a 12-hour number alone
            // would be ambiguous. With one, 0 and 12 both show as 12, and 13 shows as 1.
            if (token.twelveHour && tokens.hasAmPm)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            appendNumber(out, hour, token.width);
            break;
        }
        case Field::Minute:
            appendNumber(out, time.minute(), token.width);
            break;
        case Field::Second:
            appendNumber(out, time.second(), token.width);
            break;
        case Field::Msec:
            // The value is written as a count of milliseconds, not as a fraction: 7 gives "007"
            // for "zzz" and "7" for "z".
            appendNumber(out, time.msec(), token.width);
            break;
        case Field::AmPm:
            out.append(time.hour() < 12 ? (token.upper ? u"AM" : u"am") : (token.upper ? u"PM" : u"pm"));
            break;
        case Field::Zone:
            appendZone(out, zone);
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Parsing

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A read position over the text. The matching methods advance it on success and leave it where it
// was on failure, so a caller can try another form at once. It holds a view, so the text must
// outlive it.
class Cursor {
public:
    explicit Cursor(std::u16string_view text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    // The zero returned at the end is neither a digit nor a sign, so callers can test the result
    // without asking atEnd() first.
    char16_t peek() const { return atEnd() ? char16_t(0) : m_text[m_pos]; }
    std::size_t position() const { return m_pos; }
    // The position must not go past the end: atEnd() tests for equality, and substr() in literal()
    // throws for a start beyond the text. Callers pass a saved position, zero, or one step past a
    // character they have just seen.
    void reset(std::size_t pos) { m_pos = pos; }

    // Between minDigits and maxDigits ASCII digits, as many as there are.
    bool digits(int minDigits, int maxDigits, int& value) {
        int n = 0;
        int v = 0;
        // Greedy, and never revised by a later field. With the pattern "Hmm", the text "930" gives
        // the hour 93 and leaves one digit for the minutes, so the read fails. Callers ask for at
        // most four digits, so the int cannot overflow.
        while (n < maxDigits && !atEnd() && isDigit(m_text[m_pos])) {
            v = v * 10 + (m_text[m_pos] - u'0');
            ++m_pos;
            ++n;
        }
        // Too few digits are handed back and value stays untouched, so a default set by the caller
        // survives a failed read.
        if (n < minDigits) {
            m_pos -= std::size_t(n);
            return false;
        }
        value = v;
        return true;
    }

    bool literal(std::u16string_view s) {
        // substr() shortens the piece near the end of the text, so a text that stops early
        // compares unequal. The comparison is case-sensitive.
        if (m_text.substr(m_pos, s.size()) != s)
            return false;
        m_pos += s.size();
        return true;
    }

    bool asciiNoCase(const char* s) {
        std::size_t i = 0;
        for (; s[i]; ++i) {
            if (m_pos + i >= m_text.size() || asciiLower(m_text[m_pos + i]) != asciiLower(char16_t(s[i])))
                return false;
        }
        m_pos += i;
        return true;
    }

    bool oneOf(char16_t a, char16_t b) {
        if (atEnd() || (m_text[m_pos] != a && m_text[m_pos] != b))
            return false;
        ++m_pos;
        return true;
    }

    // The index of the longest name matching here, without regard to case.
    bool name(const char* const* names, int count, int& index) {
        int best = -1;
        std::size_t bestLength = 0;
        for (int i = 0; i < count; ++i) {
            const std::size_t start = m_pos;
            // asciiNoCase() moves the position on a match, so the length is measured from that
            // move and the position is put back before the next name is tried.
            if (asciiNoCase(names[i])) {
                if (m_pos - start > bestLength) {
                    best = i;
                    bestLength = m_pos - start;
                }
                m_pos = start;
            }
        }
        if (best < 0)
            return false;
        m_pos += bestLength;
        index = best;
        return true;
    }

    // One or more spaces or tabs.
    bool whitespace() {
        const std::size_t start = m_pos;
        while (!atEnd() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
            ++m_pos;
        return m_pos > start;
    }

private:
    std::u16string_view m_text;
    std::size_t m_pos = 0;
};

// What the zone parser accepts.
enum ZoneSyntax : unsigned {
    ZoneLetterZ = 1,     // "Z" (and "z")
    ZoneNames = 2,       // "UTC", "GMT", "UT", each optionally followed by an offset
    ZoneColon = 4,       // "+hh:mm"
    ZoneCompact = 8,     // "+hhmm"
    ZoneHoursOnly = 16,  // "+hh"
    ZoneLocalNames = 32, // the local zone's abbreviations
};

// Reads a signed offset in the forms allowed by syntax and gives it in seconds. On failure both
// the position and offset are as before; parseZone() depends on that.
bool parseOffset(Cursor& in, unsigned syntax, int& offset) {
    const char16_t sign = in.peek();
    if (sign != u'+' && sign != u'-')
        return false;
    const std::size_t start = in.position();
    in.reset(start + 1);
    int hours = 0;
    int minutes = 0;
    if (!in.digits(2, 2, hours)) {
        in.reset(start);
        return false;
    }
    bool ok = false;
    const std::size_t afterHours = in.position();
    // The forms are tried from the most specific to the least, each from just after the hours. A
    // failed colon form may already have consumed the ":", hence the resets. For "+0530" the colon
    // form fails and the compact form reads 30 minutes.
    if ((syntax & ZoneColon) && in.literal(u":") && in.digits(2, 2, minutes))
        ok = true;
    if (!ok) {
        in.reset(afterHours);
        if ((syntax & ZoneCompact) && in.digits(2, 2, minutes))
            ok = true;
    }
    if (!ok) {
        in.reset(afterHours);
        minutes = 0;
        // Hours alone match even if more text follows. "+05:3" is read as "+05" here, and the
        // leftover ":3" is for the caller to match or refuse.
        ok = (syntax & ZoneHoursOnly) != 0;
    }
    if (!ok || hours > 23 || minutes > 59) {
        in.reset(start);
        return false;
    }
    // The sign applies to hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600.
    offset = (sign == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

// Tries the allowed zone forms in a fixed order and stops at the first match. The UTC names come
// before the local abbreviations, so "GMT" reads as UTC even where it is also a local name, if
// syntax allows both.
bool parseZone(Cursor& in, unsigned syntax, Vessa::TimeSpec& representation, int& offset) {
    if ((syntax & ZoneLetterZ) && in.oneOf(u'Z', u'z')) {
        representation = Vessa::UTC;
        offset = 0;
        return true;
    }
    if (syntax & ZoneNames) {
        // "UT" must come after "UTC", or it would match the first two letters and leave the "C"
        // unread.
        for (const char* name : {"UTC", "GMT", "UT"}) {
            if (in.literal(VString(name).view())) {
                representation = Vessa::UTC;
                offset = 0;
                // The zero set above stands if no offset follows. So "UTC" stays UTC, while
                // "UTC+02:00" becomes OffsetFromUTC with 7200. All three offset forms are allowed
                // here, whatever syntax says.
                if (parseOffset(in, ZoneColon | ZoneCompact | ZoneHoursOnly, offset))
                    representation = Vessa::OffsetFromUTC;
                return true;
            }
        }
    }
    if (parseOffset(in, syntax, offset)) {
        representation = Vessa::OffsetFromUTC;
        return true;
    }
    if (syntax & ZoneLocalNames) {
        VStringList names = localZoneAbbreviations();
        // Longest first, because the loop takes the first match: a short abbreviation that begins
        // a longer one would otherwise win and leave the rest of the text unread.
        std::sort(names.begin(), names.end(),
                  [](const VString& a, const VString& b) { return a.size() > b.size(); });
        for (const VString& name : names) {
            if (in.literal(name.view())) {
                representation = Vessa::LocalTime;
                offset = 0;
                return true;
            }
        }
    }
    return false;
}

// Marks a field that was not given. Digits read from text are never negative, so a real 0, such as
// midnight, stays distinct from a missing hour.
constexpr int Unset = -1;

// The fields read from a text, checked against each other once the whole text is read.
struct Fields {
    int year = Unset, month = Unset, day = Unset, weekday = Unset;
    // hour and hour12 are kept apart because an hour read by "h" cannot be converted until AM/PM
    // is known, and AM/PM may come later in the text. finish() joins them.
    int hour = Unset, hour12 = Unset, minute = Unset, second = Unset, msec = Unset, pm = Unset;
    Vessa::TimeSpec representation = Vessa::LocalTime;
    int offset = 0;
};

// A field given twice must be given alike.
bool assign(int& slot, int value) {
    if (slot != Unset && slot != value)
        return false;
    slot = value;
    return true;
}

int yearFromTwoDigits(int twoDigits, int baseYear) {
    // Picks the one year from baseYear to baseYear + 99 that ends in the two digits. With base
    // 1950, 50 gives 1950, while 49 first gives 1949 and moves up to 2049. The double remainder
    // keeps the century step right for a negative base.
    int year = baseYear - ((baseYear % 100) + 100) % 100 + twoDigits;
    if (year < baseYear)
        year += 100;
    return year;
}

// Matches the tokens in order and collects the fields. A failure may leave f partly filled and the
// position midway, so a second attempt needs both reset.
bool readTokens(Cursor& in, const Tokens& tokens, int baseYear, Fields& f) {
    for (const Token& token : tokens.list) {
        int value = 0;
        switch (token.field) {
        case Field::Literal:
            if (!in.literal(token.text))
                return false;
            break;
        case Field::Day:
            // The width sets the minimum only: "d" takes one or two digits, "dd" needs two. Range
            // is not checked here; finish() leaves that to the date and time classes.
            if (!in.digits(token.width, 2, value) || !assign(f.day, value))
                return false;
            break;
        case Field::DayName:
            if (!in.name(token.width == 3 ? ShortDayNames : LongDayNames, 7, value) ||
                !assign(f.weekday, value + 1))
                return false;
            break;
        case Field::Month:
            if (!in.digits(token.width, 2, value) || !assign(f.month, value))
                return false;
            break;
        case Field::MonthName:
            if (!in.name(token.width == 3 ? ShortMonthNames : LongMonthNames, 12, value) ||
                !assign(f.month, value + 1))
                return false;
            break;
        case Field::Year2:
            // The year is completed before assign(), so a pattern with both "yy" and "yyyy" needs
            // full years that agree. With base 1900, "24" means 1924 and conflicts with "2024".
            if (!in.digits(2, 2, value) || !assign(f.year, yearFromTwoDigits(value, baseYear)))
                return false;
            break;
        case Field::Year4:
            if (!in.digits(4, 4, value) || !assign(f.year, value))
                return false;
            break;
        case Field::Hour:
            if (!in.digits(token.width, 2, value))
                return false;
            if (token.twelveHour && tokens.hasAmPm) {
                // The range is checked here because finish() takes the hour modulo 12, which would
                // turn a 13 into a valid-looking 1.
                if (value < 1 || value > 12 || !assign(f.hour12, value))
                    return false;
            } else if (!assign(f.hour, value)) {
                return false;
            }
            break;
        case Field::Minute:
            if (!in.digits(token.width, 2, value) || !assign(f.minute, value))
                return false;
            break;
        case Field::Second:
            if (!in.digits(token.width, 2, value) || !assign(f.second, value))
                return false;
            break;
        case Field::Msec:
            // The digits are a count, matching render(): "5" for a "z" field is 5 ms, whereas the
            // ISO fraction ".5" is 500 ms.
            if (!in.digits(token.width, 3, value) || !assign(f.msec, value))
                return false;
            break;
        case Field::AmPm:
            // Either case is accepted, whichever case the pattern asks for in output.
            if (in.asciiNoCase("AM"))
                value = 0;
            else if (in.asciiNoCase("PM"))
                value = 1;
            else
                return false;
            if (!assign(f.pm, value))
                return false;
            break;
        case Field::Zone:
            if (!parseZone(in,
                           ZoneLetterZ | ZoneNames | ZoneColon | ZoneCompact | ZoneHoursOnly | ZoneLocalNames,
                           f.representation, f.offset))
                return false;
            break;
        }
    }
    // Text left over after the last token, even a trailing space, makes the read fail.
    return in.atEnd();
}

// Builds the value from the fields; parts not given take 1900-01-01 00:00:00.000.
bool finish(const Fields& f, unsigned parts, ParsedDateTime& out) {
    ParsedDateTime result;
    if (parts & DateParts) {
        const VDate date(f.year == Unset ? 1900 : f.year, f.month == Unset ? 1 : f.month,
                         f.day == Unset ? 1 : f.day);
        // A weekday can only reject a date, not choose one: it must agree with the day that year,
        // month and day work out to.
        if (!date.isValid() || (f.weekday != Unset && f.weekday != date.dayOfWeek()))
            return false;
        result.date = date;
    }
    if (parts & TimeParts) {
        int hour = f.hour == Unset ? 0 : f.hour;
        if (f.hour12 != Unset) {
            // The remainder turns 12 into 0 before the afternoon is added, so 12 AM gives 0, 12 PM
            // gives 12 and 3 PM gives 15.
            const int fromTwelve = f.hour12 % 12 + (f.pm == 1 ? 12 : 0);
            // A pattern may hold both "HH" and "h AP"; the two must name the same hour, as 15 and
            // 3 PM do.
            if (f.hour != Unset && f.hour != fromTwelve)
                return false;
            hour = fromTwelve;
        }
        const VTime time(hour, f.minute == Unset ? 0 : f.minute, f.second == Unset ? 0 : f.second,
                         f.msec == Unset ? 0 : f.msec);
        if (!time.isValid())
            return false;
        result.time = time;
    }
    result.representation = f.representation;
    result.offset = f.representation == Vessa::OffsetFromUTC ? f.offset : 0;
    // out is written only after all checks have passed, so a failed parse leaves the caller's
    // value as it was.
    out = result;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// ISO 8601

void appendIsoDate(std::u16string& out, const VDate& date) {
    appendNumber(out, date.year(), 4);
    out.push_back(u'-');
    appendNumber(out, date.month(), 2);
    out.push_back(u'-');
    appendNumber(out, date.day(), 2);
}

void appendIsoTime(std::u16string& out, const VTime& time, bool withMs) {
    appendNumber(out, time.hour(), 2);
    out.push_back(u':');
    appendNumber(out, time.minute(), 2);
    out.push_back(u':');
    appendNumber(out, time.second(), 2);
    if (withMs) {
        out.push_back(u'.');
        appendNumber(out, time.msec(), 3);
    }
}

bool readIsoDate(Cursor& in, Fields& f) {
    // The fixed widths let the readers write straight into the fields. The && chain stops at the
    // first mismatch, and the caller then discards the partly filled fields.
    return in.digits(4, 4, f.year) && in.literal(u"-") && in.digits(2, 2, f.month) && in.literal(u"-") &&
           in.digits(2, 2, f.day);
}

// "hh:mm", "hh:mm:ss", then an optional fraction of any length, cut to milliseconds.
bool readIsoTime(Cursor& in, Fields& f) {
    if (!in.digits(2, 2, f.hour) || !in.literal(u":") || !in.digits(2, 2, f.minute))
        return false;
    if (!in.literal(u":"))
        return true;
    if (!in.digits(2, 2, f.second))
        return false;
    if (!in.oneOf(u'.', u','))
        return true;
    // A separator must be followed by at least one digit, so "12:00:00." is refused.
    if (!isDigit(in.peek()))
        return false;
    int ms = 0;
    int count = 0;
    while (isDigit(in.peek())) {
        // Digits after the third are consumed but not added, which truncates rather than rounds
        // and keeps ms small for a fraction of any length. ".1239" gives 123.
        if (count < 3)
            ms = ms * 10 + (in.peek() - u'0');
        ++count;
        in.reset(in.position() + 1);
    }
    // A short fraction is scaled up to milliseconds: ".5" leaves ms at 5 with count 1, and two
    // more steps make it 500.
    for (; count < 3; ++count)
        ms *= 10;
    f.msec = ms;
    return true;
}

bool parseIso(Cursor& in, unsigned parts, Fields& f) {
    if (parts == DateParts)
        return readIsoDate(in, f) && in.atEnd();
    if (parts == TimeParts)
        return readIsoTime(in, f) && in.atEnd();
    // The full form needs both date and time with a "T" between them. The zone is optional;
    // without one the representation keeps its default, LocalTime.
    if (!readIsoDate(in, f) || !in.oneOf(u'T', u't') || !readIsoTime(in, f))
        return false;
    if (!in.atEnd() &&
        !parseZone(in, ZoneLetterZ | ZoneColon | ZoneCompact | ZoneHoursOnly, f.representation, f.offset))
        return false;
    return in.atEnd();
}

// ---------------------------------------------------------------------------------------------------
// RFC 2822

bool readRfcDate(Cursor& in, Fields& f) {
    int weekday = 0;
    const std::size_t start = in.position();
    // The weekday is optional, but once one is read its comma is required. The space after the
    // comma may be missing, so the result of whitespace() is ignored there.
    if (in.name(ShortDayNames, 7, weekday)) {
        if (!in.literal(u",")) {
            in.reset(start);
            return false;
        }
        f.weekday = weekday + 1;
        in.whitespace();
    }
    int month = 0;
    if (!in.digits(1, 2, f.day) || !in.whitespace() || !in.name(ShortMonthNames, 12, month) ||
        !in.whitespace() || !in.digits(4, 4, f.year))
        return false;
    f.month = month + 1;
    return true;
}

bool readRfcTime(Cursor& in, Fields& f) {
    if (!in.digits(2, 2, f.hour) || !in.literal(u":") || !in.digits(2, 2, f.minute))
        return false;
    // Seconds are optional, but a second colon must be followed by two digits.
    if (in.literal(u":") && !in.digits(2, 2, f.second))
        return false;
    return true;
}

bool parseRfc2822(Cursor& in, unsigned parts, Fields& f) {
    if (parts == DateParts)
        return readRfcDate(in, f) && in.atEnd();
    if (parts == TimeParts)
        return readRfcTime(in, f) && in.atEnd();
    // Unlike the ISO form, the zone is required here, and a bare offset must be compact, as in
    // "+0200".
    return readRfcDate(in, f) && in.whitespace() && readRfcTime(in, f) && in.whitespace() &&
           parseZone(in, ZoneLetterZ | ZoneNames | ZoneCompact, f.representation, f.offset) && in.atEnd();
}

// ---------------------------------------------------------------------------------------------------
// The patterns behind the named text forms

constexpr std::u16string_view TextDatePattern = u"ddd MMM d yyyy";
constexpr std::u16string_view TextTimePattern = u"HH:mm:ss";
constexpr std::u16string_view TextDateTimePattern = u"ddd MMM d HH:mm:ss yyyy";
// Used for reading only. renderNamed() produces the same shape by adding a space and the zone
// after TextDateTimePattern.
constexpr std::u16string_view TextDateTimeZonePattern = u"ddd MMM d HH:mm:ss yyyy t";
constexpr std::u16string_view RfcDatePattern = u"dd MMM yyyy";
// The trailing space separates the time from the offset that renderNamed() appends.
constexpr std::u16string_view RfcDateTimePattern = u"ddd, dd MMM yyyy HH:mm:ss ";

} // namespace

VString renderPattern(std::u16string_view pattern, unsigned parts, const VDate& date, const VTime& time,
                      const ZoneInfo& zone) {
    std::u16string out;
    out.reserve(pattern.size() + 8);
    render(out, tokenize(pattern, parts), date, time, zone);
    return VString(std::move(out));
}

bool parsePattern(std::u16string_view text, std::u16string_view pattern, unsigned parts, int baseYear,
                  ParsedDateTime& out) {
    const Tokens tokens = tokenize(pattern, parts);
    // A pattern without a single date or time field describes no value: every text it matches
    // would read as the same default, so it reads nothing.
    const bool hasField = std::any_of(tokens.list.begin(), tokens.list.end(), [](const Token& token) {
        return token.field != Field::Literal && token.field != Field::Zone && token.field != Field::AmPm;
    });
    if (!hasField)
        return false;
    Cursor in(text);
    Fields f;
    // finish() runs only if the whole text was matched, so out changes only on success.
    return readTokens(in, tokens, baseYear, f) && finish(f, parts, out);
}

VString renderNamed(Vessa::DateFormat format, unsigned parts, const VDate& date, const VTime& time,
                    const ZoneInfo& zone) {
    std::u16string out;
    out.reserve(40);
    const bool withMs = format == Vessa::ISODateWithMs;
    switch (format) {
    case Vessa::ISODate:
    case Vessa::ISODateWithMs:
        if (parts & DateParts)
            appendIsoDate(out, date);
        if (parts == AllParts)
            out.push_back(u'T');
        if (parts & TimeParts)
            appendIsoTime(out, time, withMs);
        if (parts == AllParts) {
            // A local time gets no suffix, and parseIso() reads a missing suffix back as
            // LocalTime.
            if (zone.representation == Vessa::UTC)
                out.push_back(u'Z');
            else if (zone.representation == Vessa::OffsetFromUTC)
                appendOffset(out, zone.offset, true);
        }
        break;
    case Vessa::RFC2822Date:
        if (parts == DateParts) {
            render(out, tokenize(RfcDatePattern, parts), date, time, zone);
        } else if (parts == TimeParts) {
            render(out, tokenize(TextTimePattern, parts), date, time, zone);
        } else {
            render(out, tokenize(RfcDateTimePattern, parts), date, time, zone);
            // UTC is written as "+0000" whatever offset the zone holds; the other representations
            // use their own offset, without a colon.
            appendOffset(out, zone.representation == Vessa::UTC ? 0 : zone.offset, false);
        }
        break;
    case Vessa::TextDate:
    default:
        if (parts == DateParts) {
            render(out, tokenize(TextDatePattern, parts), date, time, zone);
        } else if (parts == TimeParts) {
            render(out, tokenize(TextTimePattern, parts), date, time, zone);
        } else {
            render(out, tokenize(TextDateTimePattern, parts), date, time, zone);
            // Local time is written without a zone, which is the form parseNamed() tries first.
            if (zone.representation != Vessa::LocalTime) {
                out.push_back(u' ');
                appendZone(out, zone);
            }
        }
        break;
    }
    return VString(std::move(out));
}

bool parseNamed(std::u16string_view text, Vessa::DateFormat format, unsigned parts, ParsedDateTime& out) {
    Cursor in(text);
    Fields f;
    switch (format) {
    // Both ISO formats read alike: a fraction is accepted by either and required by neither.
    case Vessa::ISODate:
    case Vessa::ISODateWithMs:
        if (!parseIso(in, parts, f))
            return false;
        break;
    case Vessa::RFC2822Date:
        if (!parseRfc2822(in, parts, f))
            return false;
        break;
    case Vessa::TextDate:
    default: {
        const std::u16string_view pattern = parts == DateParts   ? TextDatePattern
                                            : parts == TimeParts ? TextTimePattern
                                                                 : TextDateTimePattern;
        // The form without a zone comes first. For a text ending in " UTC" it matches everything
        // up to the year and then fails because text is left over. The base year of 1900 has no
        // effect, as these patterns contain no "yy".
        if (readTokens(in, tokenize(pattern, parts), 1900, f))
            break;
        if (parts != AllParts)
            return false;
        in.reset(0);
        // The first attempt may have stored fields and moved the position, so the second starts
        // from a clean state. Without this, assign() would compare new values with leftovers.
        f = Fields{};
        if (!readTokens(in, tokenize(TextDateTimeZonePattern, parts), 1900, f))
            return false;
        break;
    }
    }
    return finish(f, parts, out);
}

} // namespace Vessa::detail
