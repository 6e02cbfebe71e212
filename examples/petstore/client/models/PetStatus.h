// Generated from the PetStatus schema: the sale status of a pet.
#pragma once

#include <VessaOpenApiCommon/VOAIEnum.h>

#include <VessaCore/VJsonValue.h>

namespace PetStore {

// Holds a pet's sale status as an enum value that callers can set directly or have parsed from
// JSON. A default-constructed status is Invalid, and two Invalid statuses compare equal because
// equality looks only at m_value. The Value constructor is implicit, so a bare Value converts
// wherever a PetStatus is expected.
class PetStatus : public VessaOpenApiCommon::VOAIEnum {
public:
    enum class Value { Invalid, Available, Pending, Sold };

    PetStatus() = default;
    PetStatus(Value value) : m_value(value) {}
    explicit PetStatus(const VString& json) { fromJson(json); }

    Value value() const { return m_value; }
    void setValue(Value value) { m_value = value; }
    bool isValid() const { return m_value != Value::Invalid; }

    VJsonValue asJsonValue() const override;
    VString asJson() const override;
    void fromJson(const VString& json) override;
    void fromJsonValue(const VJsonValue& json) override;

    friend bool operator==(const PetStatus& a, const PetStatus& b) { return a.m_value == b.m_value; }

private:
    Value m_value = Value::Invalid;
};

} // namespace PetStore
