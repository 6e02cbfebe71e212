#include "PetStatus.h"

namespace PetStore {

VString PetStatus::asJson() const {
    switch (m_value) {
    case Value::Available: return "available";
    case Value::Pending: return "pending";
    case Value::Sold: return "sold";
    case Value::Invalid: break;
    }
    return {};
}

VJsonValue PetStatus::asJsonValue() const {
    return isValid() ? VJsonValue(asJson()) : VJsonValue(VJsonValue::Null);
}

void PetStatus::fromJson(const VString& json) {
    if (json == VString("available"))
        m_value = Value::Available;
    else if (json == VString("pending"))
        m_value = Value::Pending;
    else if (json == VString("sold"))
        m_value = Value::Sold;
    else
        m_value = Value::Invalid;
}

void PetStatus::fromJsonValue(const VJsonValue& json) {
    fromJson(json.isString() ? json.toString() : VString());
}

} // namespace PetStore
