// Open enumerations, the bases of generated enumeration classes: a value is one of the known
// values of the schema, or an unknown one kept exactly as received and written back unchanged, so
// that a server that adds a value does not break decoding. VOAIStringEnum knows strings,
// VOAIIntegerEnum integers; the generated class passes its table of known values.
// Thread-safety: value types; an object is used by one thread at a time. The tables are static.
#pragma once

#include <VessaOpenApiCommon/VOAIEnum.h>
#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VJsonValue.h>
#include <VessaCore/VString.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace VessaOpenApiCommon {

class VOAI_EXPORT VOAIOpenEnum : public VOAIEnum {
public:
    // The position of the value in the known values; -1 when it is unknown or not set.
    int index() const { return m_index; }
    bool isKnown() const { return m_index >= 0; }
    // False until a value is set or read (reading an undefined JSON value unsets it).
    bool isSet() const { return m_index >= 0 || !m_unknown.isUndefined(); }
    // The value as received when it is none of the known ones (of any JSON kind); undefined when
    // the value is known or not set.
    VJsonValue unknownValue() const { return m_unknown; }
    // Whether `json` is of the enumeration's kind (a string, a whole number), known or not.
    virtual bool isOfKind(const VJsonValue& json) const = 0;

    // The same table and known value, or both unknown with equal values as received.
    friend VOAI_EXPORT bool operator==(const VOAIOpenEnum& a, const VOAIOpenEnum& b);

protected:
    VOAIOpenEnum(const void* table, int index) : m_table(table), m_index(index) {}
    void setKnown(int index);
    void setUnknown(const VJsonValue& value);

private:
    const void* m_table;
    int m_index;
    VJsonValue m_unknown{VJsonValue::Undefined};
};

class VOAI_EXPORT VOAIStringEnum : public VOAIOpenEnum {
public:
    // The known string, or the unknown value as received; undefined when not set.
    VJsonValue asJsonValue() const override;
    // The known string, the unknown value's text (convertJsonValueToString), or "" when not set.
    VString asJson() const override;
    // A known string, else an unknown value holding the text.
    void fromJson(const VString& json) override;
    // A known string, else an unknown value holding the JSON as it is; undefined unsets.
    void fromJsonValue(const VJsonValue& json) override;
    bool isOfKind(const VJsonValue& json) const override { return json.isString(); }

protected:
    // `names` (UTF-8) must be static; `index` -1 (not set) or a position in it.
    explicit VOAIStringEnum(std::span<const std::string_view> names, int index = -1)
        : VOAIOpenEnum(names.data(), index), m_names(names) {}

private:
    std::span<const std::string_view> m_names;
};

class VOAI_EXPORT VOAIIntegerEnum : public VOAIOpenEnum {
public:
    // The known integer, or the unknown value as received; undefined when not set.
    VJsonValue asJsonValue() const override;
    // The known integer in decimal, the unknown value's text, or "" when not set.
    VString asJson() const override;
    // Decimal text of a known integer, else an unknown value holding the text.
    void fromJson(const VString& json) override;
    // A whole number that is known, else an unknown value holding the JSON as it is; undefined
    // unsets.
    void fromJsonValue(const VJsonValue& json) override;
    bool isOfKind(const VJsonValue& json) const override;

protected:
    // `values` must be static; `index` -1 (not set) or a position in it.
    explicit VOAIIntegerEnum(std::span<const std::int64_t> values, int index = -1)
        : VOAIOpenEnum(values.data(), index), m_values(values) {}

private:
    std::span<const std::int64_t> m_values;
};

} // namespace VessaOpenApiCommon
