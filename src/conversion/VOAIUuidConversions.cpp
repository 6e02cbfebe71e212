// Conversions of UUIDs (the uuid format): the 36-character form without braces on the way out,
// any of the platform's three forms on the way in.
#include <VessaOpenApiCommon/VOAIConversions.h>

namespace VessaOpenApiCommon {

namespace {

// VUuid::fromString gives the null UUID for text it does not read, so the null UUID is accepted
// only when the text spells it in one of the three forms.
bool parseUuid(VAnyStringView text, VUuid& value) {
    const VUuid parsed = VUuid::fromString(text);
    if (parsed.isNull()) {
        const VString spelled = text.toString();
        const VUuid null;
        if (spelled != null.toString(VUuid::WithBraces) && spelled != null.toString(VUuid::WithoutBraces) &&
            spelled != null.toString(VUuid::Id128))
            return false;
    }
    value = parsed;
    return true;
}

} // namespace

VString toStringValue(const VUuid& value) {
    return value.toString(VUuid::WithoutBraces);
}

bool fromStringValue(const VString& text, VUuid& value) {
    return parseUuid(text, value);
}

bool fromByteArray(const VByteArray& bytes, VUuid& value) {
    return parseUuid(bytes, value);
}

VJsonValue toJsonValue(const VUuid& value) {
    return VJsonValue::fromUtf8(value.toByteArray(VUuid::WithoutBraces).view());
}

bool fromJsonValue(VUuid& value, const VJsonValue& json) {
    return json.isString() && parseUuid(json.stringView(), value);
}

} // namespace VessaOpenApiCommon
