#include "OrderStatus.h"

namespace PetStore {

VString OrderStatus::asJson() const {
    switch (m_value) {
    case Value::Placed: return "placed";
    case Value::Approved: return "approved";
    case Value::Delivered: return "delivered";
    case Value::Invalid: break;
    }
    return {};
}

VJsonValue OrderStatus::asJsonValue() const {
    return isValid() ? VJsonValue(asJson()) : VJsonValue(VJsonValue::Null);
}

void OrderStatus::fromJson(const VString& json) {
    if (json == VString("placed"))
        m_value = Value::Placed;
    else if (json == VString("approved"))
        m_value = Value::Approved;
    else if (json == VString("delivered"))
        m_value = Value::Delivered;
    else
        m_value = Value::Invalid;
}

void OrderStatus::fromJsonValue(const VJsonValue& json) {
    fromJson(json.isString() ? json.toString() : VString());
}

} // namespace PetStore
