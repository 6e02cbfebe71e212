// Value conversions for generated code: typed values to and from strings, raw bodies and JSON
// values, one overload per value type. Date-times follow the format of VOAIDateTimeFormat.h.
// Thread-safety: the functions keep no state of their own and may run on any number of threads at
// once, each on its own values. The date-time format is read without a lock: set it before
// date-times are converted on several threads.
#pragma once

#include <VessaOpenApiCommon/VOAIDateTimeFormat.h>
#include <VessaOpenApiCommon/VOAIEnum.h>
#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIObject.h>

#include <VessaCore/VByteArray.h>
#include <VessaCore/VDateTime.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonValue.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUuid.h>
#include <VessaCore/VVariant.h>

#include <cstdint>

namespace VessaOpenApiCommon {

class VOAIHttpFileElement;

// ---- To text ------------------------------------------------------------------------------
VOAI_EXPORT VString toStringValue(const VVariant& value);
VOAI_EXPORT VString toStringValue(const VString& value);
// UTF-8 text; keeps literals from choosing the bool overload.
VOAI_EXPORT VString toStringValue(const char* value);
// Rendered with the date-time format.
VOAI_EXPORT VString toStringValue(const VDateTime& value);
// The bytes decoded as UTF-8 (no Base64).
VOAI_EXPORT VString toStringValue(const VByteArray& value);
// ISO 8601 calendar date.
VOAI_EXPORT VString toStringValue(const VDate& value);
VOAI_EXPORT VString toStringValue(int value);
VOAI_EXPORT VString toStringValue(std::int64_t value);
// "true" or "false".
VOAI_EXPORT VString toStringValue(bool value);
// Widened to double, then as for the double.
VOAI_EXPORT VString toStringValue(float value);
// Shortest general-notation text that reads back to the same double.
VOAI_EXPORT VString toStringValue(double value);
VOAI_EXPORT VString toStringValue(const VOAIObject& value);
VOAI_EXPORT VString toStringValue(const VOAIEnum& value);
// The content of the element's local file, decoded as UTF-8.
VOAI_EXPORT VString toStringValue(const VOAIHttpFileElement& value);
// The 36 characters without braces, lower case.
VOAI_EXPORT VString toStringValue(const VUuid& value);

// ---- From text ----------------------------------------------------------------------------
// Each returns whether the text was accepted. What happens to the target on failure is given
// per overload.

// False for the empty text; the target always becomes a copy of the text.
VOAI_EXPORT bool fromStringValue(const VString& text, VString& value);
// Parsed with the date-time format; only the date and wall-clock time are taken, the target
// keeps its own time representation. Empty text fails at once. Unchanged on failure (text that
// does not parse logs the debug message "DateTime is invalid").
VOAI_EXPORT bool fromStringValue(const VString& text, VDateTime& value);
// The UTF-8 of the text; empty text fails and leaves the target unchanged.
VOAI_EXPORT bool fromStringValue(const VString& text, VByteArray& value);
// ISO 8601 calendar date; empty text fails at once. Unchanged on failure (text that does not
// parse logs the debug message "Date is invalid").
VOAI_EXPORT bool fromStringValue(const VString& text, VDate& value);
// Through the variant conversion; the target is written in every case (0 on failure).
VOAI_EXPORT bool fromStringValue(const VString& text, int& value);
VOAI_EXPORT bool fromStringValue(const VString& text, std::int64_t& value);
// The target takes the variant conversion to bool (false for "", "0" and "false" in any case,
// true otherwise); the result is true only for exactly "true" or "false".
VOAI_EXPORT bool fromStringValue(const VString& text, bool& value);
// C locale; the target is written in every case (0 on failure).
VOAI_EXPORT bool fromStringValue(const VString& text, float& value);
VOAI_EXPORT bool fromStringValue(const VString& text, double& value);
// False, target unchanged, when the text is not a JSON document; otherwise the object's
// fromJson with the text, and true.
VOAI_EXPORT bool fromStringValue(const VString& text, VOAIObject& value);
// The enumeration's fromJson with the text; always true.
VOAI_EXPORT bool fromStringValue(const VString& text, VOAIEnum& value);
// Saves the UTF-8 of the text into the element's local file; that operation's result.
VOAI_EXPORT bool fromStringValue(const VString& text, VOAIHttpFileElement& value);
// With or without braces, any letter case; unchanged on failure.
VOAI_EXPORT bool fromStringValue(const VString& text, VUuid& value);

// ---- From a raw body ----------------------------------------------------------------------
// The bytes decoded as UTF-8; false for empty bytes (the target becomes empty).
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, VString& value);
// As fromStringValue on the UTF-8 decoding of the bytes.
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, VDateTime& value);
// A copy of the bytes; false for empty bytes (the target becomes empty).
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, VByteArray& value);
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, VDate& value);
// Base 10; the target is written in every case (0 on failure).
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, int& value);
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, std::int64_t& value);
// Exactly "true" or "false"; anything else fails and leaves the target unchanged.
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, bool& value);
// The target is written in every case (0 on failure).
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, float& value);
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, double& value);
// False, target unchanged, when the bytes are not a JSON document; otherwise the object's
// fromJson with their UTF-8 decoding, and true.
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, VOAIObject& value);
// The enumeration's fromJson with the UTF-8 decoding; always true.
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, VOAIEnum& value);
// Saves the bytes into the element's local file; that operation's result.
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, VOAIHttpFileElement& value);
// As fromStringValue on the bytes' text.
VOAI_EXPORT bool fromByteArray(const VByteArray& bytes, VUuid& value);

// ---- To JSON ------------------------------------------------------------------------------
VOAI_EXPORT VJsonValue toJsonValue(const VString& value);
// UTF-8 text; keeps literals from choosing the bool overload.
VOAI_EXPORT VJsonValue toJsonValue(const char* value);
// A string rendered with the date-time format.
VOAI_EXPORT VJsonValue toJsonValue(const VDateTime& value);
// A string: the Base64 encoding of the bytes (standard alphabet, "=" padding).
VOAI_EXPORT VJsonValue toJsonValue(const VByteArray& value);
// A string: the ISO 8601 calendar date.
VOAI_EXPORT VJsonValue toJsonValue(const VDate& value);
VOAI_EXPORT VJsonValue toJsonValue(int value);
// Kept exactly as a 64-bit integer.
VOAI_EXPORT VJsonValue toJsonValue(std::int64_t value);
VOAI_EXPORT VJsonValue toJsonValue(bool value);
// Widened to double.
VOAI_EXPORT VJsonValue toJsonValue(float value);
VOAI_EXPORT VJsonValue toJsonValue(double value);
// The object's asJsonObject().
VOAI_EXPORT VJsonValue toJsonValue(const VOAIObject& value);
// The enumeration's asJsonValue().
VOAI_EXPORT VJsonValue toJsonValue(const VOAIEnum& value);
// The element's asJsonValue(): its local file's content parsed as a JSON object.
VOAI_EXPORT VJsonValue toJsonValue(const VOAIHttpFileElement& value);
// A string: the 36 characters without braces, lower case.
VOAI_EXPORT VJsonValue toJsonValue(const VUuid& value);
VOAI_EXPORT VJsonValue toJsonValue(const VJsonValue& value);

// ---- From JSON (target first) -------------------------------------------------------------
// A value of the wrong JSON kind gives false and leaves the target untouched.

// Needs a string.
VOAI_EXPORT bool fromJsonValue(VString& value, const VJsonValue& json);
// Needs a string, parsed with the date-time format; the target is replaced by the parse result,
// valid or not (nothing is logged); true when it is valid.
VOAI_EXPORT bool fromJsonValue(VDateTime& value, const VJsonValue& json);
// Needs a string, decoded from Base64 (characters outside the alphabet are skipped); the target
// is replaced by the decoding; true when it is not empty.
VOAI_EXPORT bool fromJsonValue(VByteArray& value, const VJsonValue& json);
// Needs a string, an ISO 8601 calendar date; the target is replaced by the result; true when it
// is valid.
VOAI_EXPORT bool fromJsonValue(VDate& value, const VJsonValue& json);
// Needs a whole number that is exact as a 64-bit integer and fits 32 bits; unchanged otherwise.
VOAI_EXPORT bool fromJsonValue(int& value, const VJsonValue& json);
// Needs a whole number that is exact as a 64-bit integer; unchanged otherwise.
VOAI_EXPORT bool fromJsonValue(std::int64_t& value, const VJsonValue& json);
// Needs a boolean.
VOAI_EXPORT bool fromJsonValue(bool& value, const VJsonValue& json);
// Needs a number, narrowed to float.
VOAI_EXPORT bool fromJsonValue(float& value, const VJsonValue& json);
// Needs a number.
VOAI_EXPORT bool fromJsonValue(double& value, const VJsonValue& json);
// Needs an object: the object's fromJsonObject, then the result of its isValid().
VOAI_EXPORT bool fromJsonValue(VOAIObject& value, const VJsonValue& json);
// Any kind: the enumeration's fromJsonValue; always true.
VOAI_EXPORT bool fromJsonValue(VOAIEnum& value, const VJsonValue& json);
// Any kind: the element's fromJsonValue and its result.
VOAI_EXPORT bool fromJsonValue(VOAIHttpFileElement& value, const VJsonValue& json);
// Needs a string holding a UUID (with or without braces, any letter case); unchanged otherwise.
VOAI_EXPORT bool fromJsonValue(VUuid& value, const VJsonValue& json);
// Any kind: the target becomes a copy; always true.
VOAI_EXPORT bool fromJsonValue(VJsonValue& value, const VJsonValue& json);

// ---- JSON text ----------------------------------------------------------------------------
// The compact JSON text of any value, scalars included (a string gives its quoted, escaped
// form); undefined gives empty bytes.
VOAI_EXPORT VByteArray toJsonText(const VJsonValue& json);
// Parses a JSON text whose top-level value may be of any kind, scalars included (documents hold
// only objects and arrays). False, target untouched, when the text is not one JSON value; then
// *error tells why and where.
VOAI_EXPORT bool fromJsonText(const VByteArray& text, VJsonValue& json, VJsonParseError* error = nullptr);

// Arrays and objects as compact JSON text; strings as their text, booleans "true"/"false",
// numbers as integer digits or the shortest text of the double; null and undefined as "".
VOAI_EXPORT VString convertJsonValueToString(const VJsonValue& json);

} // namespace VessaOpenApiCommon
