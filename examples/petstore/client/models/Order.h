// Generated from the Order schema: an order for a pet.
#pragma once
#include <VessaOpenApiCommon/VOAIObject.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VDateTime.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VString.h>
#include "OrderStatus.h"

#include <cstdint>

namespace PetStore {

class Order : public VessaOpenApiCommon::VOAIObject {
public:
    Order();
    explicit Order(const VString& json);

    VString asJson() const override;
    VJsonObject asJsonObject() const override;
    void fromJson(const VString& json) override;
    void fromJsonObject(const VJsonObject& json) override;
    // True when at least one property is set.
    bool isSet() const override;
    // True when every required property holds a valid value.
    bool isValid() const override;

    std::int64_t id() const { return m_id; }
    void setId(const std::int64_t& value);
    bool isIdSet() const { return m_idIsSet; }
    bool isIdValid() const { return m_idIsValid; }

    std::int64_t petId() const { return m_petId; }
    void setPetId(const std::int64_t& value);
    bool isPetIdSet() const { return m_petIdIsSet; }
    bool isPetIdValid() const { return m_petIdIsValid; }

    int quantity() const { return m_quantity; }
    void setQuantity(const int& value);
    bool isQuantitySet() const { return m_quantityIsSet; }
    bool isQuantityValid() const { return m_quantityIsValid; }

    VDateTime shipDate() const { return m_shipDate; }
    void setShipDate(const VDateTime& value);
    bool isShipDateSet() const { return m_shipDateIsSet; }
    bool isShipDateValid() const { return m_shipDateIsValid; }

    OrderStatus status() const { return m_status; }
    void setStatus(const OrderStatus& value);
    bool isStatusSet() const { return m_statusIsSet; }
    bool isStatusValid() const { return m_statusIsValid; }

    bool complete() const { return m_complete; }
    void setComplete(const bool& value);
    bool isCompleteSet() const { return m_completeIsSet; }
    bool isCompleteValid() const { return m_completeIsValid; }

private:
    std::int64_t m_id{0};
    bool m_idIsSet = false;
    bool m_idIsValid = false;
    std::int64_t m_petId{0};
    bool m_petIdIsSet = false;
    bool m_petIdIsValid = false;
    int m_quantity{0};
    bool m_quantityIsSet = false;
    bool m_quantityIsValid = false;
    VDateTime m_shipDate{};
    bool m_shipDateIsSet = false;
    bool m_shipDateIsValid = false;
    OrderStatus m_status{};
    bool m_statusIsSet = false;
    bool m_statusIsValid = false;
    bool m_complete{false};
    bool m_completeIsSet = false;
    bool m_completeIsValid = false;
};

} // namespace PetStore
