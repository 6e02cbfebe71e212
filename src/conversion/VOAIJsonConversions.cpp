/*
 * Converts between C++ values and JSON values, with one overload of toJsonValue() and of
 * fromJsonValue() per type. Reading is strict: scalar overloads check the JSON type first and
 * return false without touching the target when it differs, so "5" is not a number. Date-times go
 * through the shared format, and plain dates are ISO. A separate function turns a JSON value into
 * plain text.
 */
#include <VessaOpenApiCommon/VOAIConversions.h>

#include "conversion/VOAIDateTimeFormat_p.h"

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>

#include <limits>

namespace VessaOpenApiCommon {

namespace {

// A number is accepted only when it is a whole number held exactly by a 64-bit integer: the
// integer reading (0 when it is not one) must equal the double reading. NaN compares unequal.
bool readWholeNumber(const VJsonValue& json, std::int64_t& out) {
    if (!json.isDouble())
        return false;
    const std::int64_t integer = json.toInteger(0);
    const double number = json.toDouble(0);
    // For 2.5 the integer reading is 0, which differs from 2.5, so it is refused; 3.0 reads as 3
    // and passes. A real 0 passes too, because both readings are 0.
    if (!(static_cast<double>(integer) == number))
        return false;
    out = integer;
    return true;
}

} // namespace

VJsonValue toJsonValue(const VString& value) {
    return VJsonValue(value);
}

VJsonValue toJsonValue(const char* value) {
    return VJsonValue(VString(value));
}

VJsonValue toJsonValue(const VDateTime& value) {
    return VJsonValue(detail::renderDateTime(value));
}

VJsonValue toJsonValue(const VByteArray& value) {
    // Base64 text is ASCII, so its bytes are already the UTF-8 the value holds.
    return VJsonValue::fromUtf8(value.toBase64().view());
}

VJsonValue toJsonValue(const VDate& value) {
    return VJsonValue(detail::renderDate(value));
}

VJsonValue toJsonValue(int value) {
    return VJsonValue(value);
}

VJsonValue toJsonValue(std::int64_t value) {
    return VJsonValue(value);
}

VJsonValue toJsonValue(bool value) {
    return VJsonValue(value);
}

VJsonValue toJsonValue(float value) {
    // Widening is exact, so the digits of the float's true value show: 0.1f is held as about
    // 0.10000000149.
    return VJsonValue(static_cast<double>(value));
}

VJsonValue toJsonValue(double value) {
    return VJsonValue(value);
}

VJsonValue toJsonValue(const VOAIObject& value) {
    return VJsonValue(value.asJsonObject());
}

VJsonValue toJsonValue(const VOAIEnum& value) {
    return value.asJsonValue();
}

VJsonValue toJsonValue(const VJsonValue& value) {
    return value;
}

bool fromJsonValue(VString& value, const VJsonValue& json) {
    if (!json.isString())
        return false;
    value = json.toString();
    return true;
}

bool fromJsonValue(VDateTime& value, const VJsonValue& json) {
    if (!json.isString())
        return false;
    // Overwrites `value` even when the text does not parse.
    return detail::parseDateTimeReplacing(json.toString(), value);
}

bool fromJsonValue(VByteArray& value, const VJsonValue& json) {
    if (!json.isString())
        return false;
    // The value holds its text as UTF-8 already.
    value = VByteArray::fromBase64(json.stringView());
    // A result without bytes counts as a failure, and `value` has been replaced by then.
    return !value.isEmpty();
}

bool fromJsonValue(VDate& value, const VJsonValue& json) {
    if (!json.isString())
        return false;
    // Unlike detail::parseDate(), this replaces `value` with an invalid date on failure and logs
    // nothing.
    value = VDate::fromString(json.toString(), Vessa::ISODate);
    return value.isValid();
}

bool fromJsonValue(int& value, const VJsonValue& json) {
    std::int64_t integer = 0;
    if (!readWholeNumber(json, integer))
        return false;
    // Checked before narrowing: with a 32-bit int, 2147483648 is refused instead of wrapping to a
    // negative number.
    if (integer < std::numeric_limits<int>::min() || integer > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(integer);
    return true;
}

bool fromJsonValue(std::int64_t& value, const VJsonValue& json) {
    return readWholeNumber(json, value);
}

bool fromJsonValue(bool& value, const VJsonValue& json) {
    if (!json.isBool())
        return false;
    value = json.toBool();
    return true;
}

bool fromJsonValue(float& value, const VJsonValue& json) {
    if (!json.isDouble())
        return false;
    // Rounds to the precision of a float instead of refusing values it cannot hold exactly.
    value = static_cast<float>(json.toDouble());
    return true;
}

bool fromJsonValue(double& value, const VJsonValue& json) {
    if (!json.isDouble())
        return false;
    value = json.toDouble();
    return true;
}

bool fromJsonValue(VOAIObject& value, const VJsonValue& json) {
    if (!json.isObject())
        return false;
    // The object is filled first and judged afterwards, so it has changed even when the result is
    // false.
    value.fromJsonObject(json.toObject());
    return value.isValid();
}

bool fromJsonValue(VOAIEnum& value, const VJsonValue& json) {
    // Reports success for every input, whatever the enum made of it.
    value.fromJsonValue(json);
    return true;
}

bool fromJsonValue(VJsonValue& value, const VJsonValue& json) {
    value = json;
    return true;
}

// Arrays and objects become compact JSON text, such as [1,2]; other values take their plain text
// form, so a string comes without quotes.
VString convertJsonValueToString(const VJsonValue& json) {
    if (json.isArray())
        return VString::fromUtf8(VJsonDocument(json.toArray()).toJson(VJsonDocument::Compact));
    if (json.isObject())
        return VString::fromUtf8(VJsonDocument(json.toObject()).toJson(VJsonDocument::Compact));
    return json.toVariant().toString();
}

} // namespace VessaOpenApiCommon
