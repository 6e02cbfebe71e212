/*
 * Turns values into text and reads them back through three overload sets, so the argument types
 * alone pick the conversion. The readers hand the result back through a reference and return
 * whether the input was accepted; for some types the reference is overwritten even when the input
 * is refused. Dates go through the shared detail helpers, while objects and enums use their own
 * asJson and fromJson. Nothing is kept between calls.
 */
#include <VessaOpenApiCommon/VOAIConversions.h>

#include "conversion/VOAIDateTimeFormat_p.h"

#include <VessaCore/VJsonDocument.h>

namespace VessaOpenApiCommon {

namespace {

// Only whether the text parses matters; the document is dropped and the model parses again.
bool isJsonDocument(const VByteArray& utf8) {
    // Filled in before the call, so the comparison below reads a set value even if the parser
    // leaves the struct alone on success.
    VJsonParseError error;
    error.error = VJsonParseError::NoError;
    error.offset = -1;
    VJsonDocument::fromJson(utf8, &error);
    return error.error == VJsonParseError::NoError;
}

} // namespace

VString toStringValue(const VVariant& value) {
    return value.toString();
}

VString toStringValue(const VString& value) {
    return value;
}

VString toStringValue(const char* value) {
    return VString(value);
}

VString toStringValue(const VDateTime& value) {
    return detail::renderDateTime(value);
}

VString toStringValue(const VByteArray& value) {
    return VString::fromUtf8(value);
}

VString toStringValue(const VDate& value) {
    return detail::renderDate(value);
}

VString toStringValue(int value) {
    return VString::number(value);
}

VString toStringValue(std::int64_t value) {
    return VString::number(value);
}

VString toStringValue(bool value) {
    return value ? VString(u"true") : VString(u"false");
}

VString toStringValue(float value) {
    // Widening to double is exact, so the number formatted is the float's own value.
    return VString::number(static_cast<double>(value));
}

VString toStringValue(double value) {
    return VString::number(value);
}

VString toStringValue(const VOAIObject& value) {
    return value.asJson();
}

VString toStringValue(const VOAIEnum& value) {
    return value.asJson();
}

bool fromStringValue(const VString& text, VString& value) {
    // Assigned before the emptiness test: empty text clears value and still returns false.
    value = text;
    return !text.isEmpty();
}

bool fromStringValue(const VString& text, VDateTime& value) {
    if (text.isEmpty())
        return false;
    return detail::parseDateTime(text, value);
}

bool fromStringValue(const VString& text, VByteArray& value) {
    if (text.isEmpty())
        return false;
    value = text.toUtf8();
    return !value.isEmpty();
}

bool fromStringValue(const VString& text, VDate& value) {
    if (text.isEmpty())
        return false;
    return detail::parseDate(text, value);
}

bool fromStringValue(const VString& text, int& value) {
    bool ok = false;
    // Value is written whether or not the text is a number; only ok tells the two cases apart.
    value = VVariant(text).toInt(&ok);
    return ok;
}

bool fromStringValue(const VString& text, std::int64_t& value) {
    bool ok = false;
    value = VVariant(text).toLongLong(&ok);
    return ok;
}

bool fromStringValue(const VString& text, bool& value) {
    // The assignment happens for any text, but acceptance is an exact match: "TRUE" returns false
    // although value has already been overwritten.
    value = VVariant(text).toBool();
    return text == VString(u"true") || text == VString(u"false");
}

bool fromStringValue(const VString& text, float& value) {
    bool ok = false;
    value = text.toFloat(&ok);
    return ok;
}

bool fromStringValue(const VString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

bool fromStringValue(const VString& text, VOAIObject& value) {
    // Checked before value is touched, so text that does not parse leaves the object as it was.
    if (!isJsonDocument(text.toUtf8()))
        return false;
    value.fromJson(text);
    return true;
}

bool fromStringValue(const VString& text, VOAIEnum& value) {
    // There is no document check here, so true comes back for any text, empty included, and does
    // not tell whether the enum knows it.
    value.fromJson(text);
    return true;
}

bool fromByteArray(const VByteArray& bytes, VString& value) {
    value = VString::fromUtf8(bytes);
    return !bytes.isEmpty();
}

bool fromByteArray(const VByteArray& bytes, VDateTime& value) {
    const VString text = VString::fromUtf8(bytes);
    if (text.isEmpty())
        return false;
    return detail::parseDateTime(text, value);
}

bool fromByteArray(const VByteArray& bytes, VByteArray& value) {
    value = bytes;
    return !bytes.isEmpty();
}

bool fromByteArray(const VByteArray& bytes, VDate& value) {
    const VString text = VString::fromUtf8(bytes);
    if (text.isEmpty())
        return false;
    return detail::parseDate(text, value);
}

bool fromByteArray(const VByteArray& bytes, int& value) {
    bool ok = false;
    // The bytes are read directly as base 10, without the variant that the text overload goes
    // through.
    value = bytes.toInt(&ok, 10);
    return ok;
}

bool fromByteArray(const VByteArray& bytes, std::int64_t& value) {
    bool ok = false;
    value = bytes.toLongLong(&ok, 10);
    return ok;
}

bool fromByteArray(const VByteArray& bytes, bool& value) {
    // Unlike the text overload, this writes value only on an exact match; "True" or "1" leaves it
    // alone.
    if (bytes == "true") {
        value = true;
        return true;
    }
    if (bytes == "false") {
        value = false;
        return true;
    }
    return false;
}

bool fromByteArray(const VByteArray& bytes, float& value) {
    bool ok = false;
    value = bytes.toFloat(&ok);
    return ok;
}

bool fromByteArray(const VByteArray& bytes, double& value) {
    bool ok = false;
    value = bytes.toDouble(&ok);
    return ok;
}

bool fromByteArray(const VByteArray& bytes, VOAIObject& value) {
    // The bytes are checked as received; they are decoded to a string only once they have parsed.
    if (!isJsonDocument(bytes))
        return false;
    value.fromJson(VString::fromUtf8(bytes));
    return true;
}

bool fromByteArray(const VByteArray& bytes, VOAIEnum& value) {
    value.fromJson(VString::fromUtf8(bytes));
    return true;
}

} // namespace VessaOpenApiCommon
