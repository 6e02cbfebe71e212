// The rules the conversion families share for dates and date-times: rendering and parsing with
// the process-wide date-time format, and the ISO 8601 calendar-date form.
// Thread-safety: read the format without a lock (see VOAIConversions.h).
#pragma once

#include <VessaCore/VDateTime.h>
#include <VessaCore/VString.h>

namespace VessaOpenApiCommon::detail {

// The value rendered with the format in force.
VString renderDateTime(const VDateTime& value);
// Takes only the parsed date and wall-clock time into `value`, which keeps its own time
// representation. Text that does not parse logs "DateTime is invalid" and leaves `value` alone.
bool parseDateTime(const VString& text, VDateTime& value);
// Replaces `value` by the parse result, valid or not, without logging; true when it is valid.
bool parseDateTimeReplacing(const VString& text, VDateTime& value);

inline VString renderDate(const VDate& value) {
    return value.toString(Vessa::ISODate);
}
// ISO 8601 calendar date. Text that does not parse logs "Date is invalid" and leaves `value` alone.
bool parseDate(const VString& text, VDate& value);

} // namespace VessaOpenApiCommon::detail
