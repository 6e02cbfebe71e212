// Generated from the OrderFilter schema: what to search orders for.
#pragma once
#include <VessaOpenApiCommon/VOAIObject.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VDateTime.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VString.h>
#include "OrderStatus.h"

#include <cstdint>

namespace PetStore {

class OrderFilter : public VessaOpenApiCommon::VOAIObject {
public:
    OrderFilter();
    explicit OrderFilter(const VString& json);

    VString asJson() const override;
    VJsonObject asJsonObject() const override;
    void fromJson(const VString& json) override;
    void fromJsonObject(const VJsonObject& json) override;
    // True when at least one property is set.
    bool isSet() const override;
    // True when every required property holds a valid value.
    bool isValid() const override;

    OrderStatus status() const { return m_status; }
    void setStatus(const OrderStatus& value);
    bool isStatusSet() const { return m_statusIsSet; }
    bool isStatusValid() const { return m_statusIsValid; }

    std::int64_t petId() const { return m_petId; }
    void setPetId(const std::int64_t& value);
    bool isPetIdSet() const { return m_petIdIsSet; }
    bool isPetIdValid() const { return m_petIdIsValid; }

private:
    OrderStatus m_status{};
    bool m_statusIsSet = false;
    bool m_statusIsValid = false;
    std::int64_t m_petId{0};
    bool m_petIdIsSet = false;
    bool m_petIdIsValid = false;
};

} // namespace PetStore
