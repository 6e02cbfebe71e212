/*
 * Holds the process-wide date-time format and does the rendering and parsing for the conversions.
 * The two setters, one for a pattern and one for a predefined format, replace each other; until
 * one succeeds, ISO 8601 is used. No lock guards the setting, so it has to be set while no other
 * thread converts. Plain dates ignore it and are parsed as ISO.
 */
#include "conversion/VOAIDateTimeFormat_p.h"

#include <VessaOpenApiCommon/VOAIDateTimeFormat.h>

#include <VessaCore/VLog.h>

namespace VessaOpenApiCommon {

namespace {

// At most one flag is set; a setter keeps the other member's value but stops using it.
struct DateTimeFormatSetting {
    bool usePattern = false;
    VString pattern;
    bool useFormat = false;
    Vessa::DateFormat format = Vessa::TextDate;
};

// Created on first use, thread-safely, and never destroyed, so that conversions running during
// the destruction of other static objects still find it.
DateTimeFormatSetting& setting() {
    static DateTimeFormatSetting* const instance = new DateTimeFormatSetting();
    return *instance;
}

VDateTime parseWithFormatInForce(const VString& text) {
    const DateTimeFormatSetting& s = setting();
    // 1900 is the base for two-digit years: "94" is read as 1994 and "24" as 1924.
    if (s.usePattern)
        return VDateTime::fromString(text, s.pattern, 1900);
    if (s.useFormat)
        return VDateTime::fromString(text, s.format);
    return VDateTime::fromString(text, Vessa::ISODate);
}

} // namespace

// Tries the pattern on the current time and refuses it when the rendered text cannot be read back,
// leaving the previous setting in force. Only validity is asked for; the time read back is not
// compared.
bool setDateTimeFormat(const VString& pattern) {
    const VString rendered = VDateTime::currentDateTime().toString(pattern);
    if (!VDateTime::fromString(rendered, pattern, 1900).isValid())
        return false;
    DateTimeFormatSetting& s = setting();
    s.usePattern = true;
    s.useFormat = false;
    s.pattern = pattern;
    return true;
}

bool setDateTimeFormat(const Vessa::DateFormat& format) {
    const VString rendered = VDateTime::currentDateTime().toString(format);
    if (!VDateTime::fromString(rendered, format).isValid())
        return false;
    DateTimeFormatSetting& s = setting();
    s.useFormat = true;
    s.usePattern = false;
    s.format = format;
    return true;
}

namespace detail {

// Must test the flags in the same order as parseWithFormatInForce(), so that rendered text can be
// parsed again.
VString renderDateTime(const VDateTime& value) {
    const DateTimeFormatSetting& s = setting();
    if (s.usePattern)
        return value.toString(s.pattern);
    if (s.useFormat)
        return value.toString(s.format);
    return value.toString(Vessa::ISODate);
}

bool parseDateTime(const VString& text, VDateTime& value) {
    // Parsed into a local first, so that a failure cannot disturb `value`.
    const VDateTime parsed = parseWithFormatInForce(text);
    if (!parsed.isValid()) {
        vDebug("DateTime is invalid");
        return false;
    }
    value.setDate(parsed.date());
    value.setTime(parsed.time());
    return true;
}

bool parseDateTimeReplacing(const VString& text, VDateTime& value) {
    value = parseWithFormatInForce(text);
    return value.isValid();
}

bool parseDate(const VString& text, VDate& value) {
    const VDate parsed = VDate::fromString(text, Vessa::ISODate);
    if (!parsed.isValid()) {
        vDebug("Date is invalid");
        return false;
    }
    value.setDate(parsed.year(), parsed.month(), parsed.day());
    return true;
}

} // namespace detail

} // namespace VessaOpenApiCommon
