/*
 * Holds an enum value that may lie outside the list of known ones. The state is either an index
 * into a table or the raw JSON that was received, and setKnown and setUnknown switch between the
 * two. The string and integer variants look their input up in a table and fall back to the raw
 * value, so an unknown value can be written out again later.
 */
#include <VessaOpenApiCommon/VOAIConversions.h>
#include <VessaOpenApiCommon/VOAIOpenEnum.h>

namespace VessaOpenApiCommon {

bool operator==(const VOAIOpenEnum& a, const VOAIOpenEnum& b) {
    // A known value never equals an unknown one, whose index is -1. Index 2 of two different
    // tables is not equal either, while two unknown values compare by raw JSON alone, whatever
    // their tables.
    if (a.m_index >= 0 || b.m_index >= 0)
        return a.m_index == b.m_index && a.m_table == b.m_table;
    return a.m_unknown == b.m_unknown;
}

void VOAIOpenEnum::setKnown(int index) {
    m_index = index;
    m_unknown = VJsonValue(VJsonValue::Undefined);
}

void VOAIOpenEnum::setUnknown(const VJsonValue& value) {
    m_index = -1;
    m_unknown = value;
}

VJsonValue VOAIStringEnum::asJsonValue() const {
    return isKnown() ? VJsonValue::fromUtf8(m_names[static_cast<std::size_t>(index())]) : unknownValue();
}

VString VOAIStringEnum::asJson() const {
    return isKnown() ? VString::fromUtf8(m_names[static_cast<std::size_t>(index())])
                     : convertJsonValueToString(unknownValue());
}

void VOAIStringEnum::fromJson(const VString& json) {
    fromJsonValue(VJsonValue(json));
}

void VOAIStringEnum::fromJsonValue(const VJsonValue& json) {
    if (json.isString()) {
        const std::string_view text = json.stringView();
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i] == text) {
                setKnown(static_cast<int>(i));
                return;
            }
        }
    }
    setUnknown(json);
}

VJsonValue VOAIIntegerEnum::asJsonValue() const {
    return isKnown() ? VJsonValue(m_values[static_cast<std::size_t>(index())]) : unknownValue();
}

VString VOAIIntegerEnum::asJson() const {
    return isKnown() ? VString::number(m_values[static_cast<std::size_t>(index())])
                     : convertJsonValueToString(unknownValue());
}

void VOAIIntegerEnum::fromJson(const VString& json) {
    std::int64_t number = 0;
    // Text is turned into a number first so that both entry points share one lookup. A number
    // missing from the table is then kept as a JSON number, and text that does not parse as a JSON
    // string.
    if (fromStringValue(json, number)) {
        fromJsonValue(VJsonValue(number));
        return;
    }
    setUnknown(VJsonValue(json));
}

void VOAIIntegerEnum::fromJsonValue(const VJsonValue& json) {
    std::int64_t number = 0;
    if (VessaOpenApiCommon::fromJsonValue(number, json)) {
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            if (m_values[i] == number) {
                setKnown(static_cast<int>(i));
                return;
            }
        }
    }
    setUnknown(json);
}

bool VOAIIntegerEnum::isOfKind(const VJsonValue& json) const {
    std::int64_t number = 0;
    return VessaOpenApiCommon::fromJsonValue(number, json);
}

} // namespace VessaOpenApiCommon
