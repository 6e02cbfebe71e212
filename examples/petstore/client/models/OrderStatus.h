// Generated from the OrderStatus schema: the progress of an order.
#pragma once

#include <VessaOpenApiCommon/VOAIEnum.h>

#include <VessaCore/VJsonValue.h>

namespace PetStore {

class OrderStatus : public VessaOpenApiCommon::VOAIEnum {
public:
    enum class Value { Invalid, Placed, Approved, Delivered };

    OrderStatus() = default;
    OrderStatus(Value value) : m_value(value) {}
    explicit OrderStatus(const VString& json) { fromJson(json); }

    Value value() const { return m_value; }
    void setValue(Value value) { m_value = value; }
    bool isValid() const { return m_value != Value::Invalid; }

    VJsonValue asJsonValue() const override;
    VString asJson() const override;
    void fromJson(const VString& json) override;
    void fromJsonValue(const VJsonValue& json) override;

    friend bool operator==(const OrderStatus& a, const OrderStatus& b) { return a.m_value == b.m_value; }

private:
    Value m_value = Value::Invalid;
};

} // namespace PetStore
