// The process-wide date-time format that the conversion functions use to render and parse
// date-times (calendar dates always use ISO 8601).
// Thread-safety: the format is read without a lock; set it before date-times are converted on
// several threads. Its creation on first use is safe from any thread.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VDateTime.h>
#include <VessaCore/VString.h>

namespace VessaOpenApiCommon {

// ISO 8601 until a setter succeeds. A setter renders the current local date-time with the
// candidate format and parses it back (two-digit years of a pattern read as 1900 to 1999); only
// when that gives a valid date-time does the candidate become the format, and the result is true.
// A failed call changes nothing.
VOAI_EXPORT bool setDateTimeFormat(const VString& pattern);
VOAI_EXPORT bool setDateTimeFormat(const Vessa::DateFormat& format);

} // namespace VessaOpenApiCommon
