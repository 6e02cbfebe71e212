#include "Order.h"

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonDocument.h>

using namespace VessaOpenApiCommon;

namespace PetStore {

Order::Order() = default;

Order::Order(const VString& json) {
    fromJson(json);
}

void Order::fromJson(const VString& json) {
    const VJsonDocument document = VJsonDocument::fromJson(json.toUtf8());
    fromJsonObject(document.object());
}

void Order::fromJsonObject(const VJsonObject& json) {
    m_idIsValid = fromJsonValue(m_id, json.value("id"));
    m_idIsSet = json.contains("id");
    m_petIdIsValid = fromJsonValue(m_petId, json.value("petId"));
    m_petIdIsSet = json.contains("petId");
    m_quantityIsValid = fromJsonValue(m_quantity, json.value("quantity"));
    m_quantityIsSet = json.contains("quantity");
    m_shipDateIsValid = fromJsonValue(m_shipDate, json.value("shipDate"));
    m_shipDateIsSet = json.contains("shipDate");
    m_statusIsValid = fromJsonValue(m_status, json.value("status"));
    m_statusIsSet = json.contains("status");
    m_completeIsValid = fromJsonValue(m_complete, json.value("complete"));
    m_completeIsSet = json.contains("complete");
}

VString Order::asJson() const {
    return VString::fromUtf8(VJsonDocument(asJsonObject()).toJson(VJsonDocument::Compact));
}

VJsonObject Order::asJsonObject() const {
    VJsonObject object;
    if (m_idIsSet)
        object.insert("id", toJsonValue(m_id));
    if (m_petIdIsSet)
        object.insert("petId", toJsonValue(m_petId));
    if (m_quantityIsSet)
        object.insert("quantity", toJsonValue(m_quantity));
    if (m_shipDateIsSet)
        object.insert("shipDate", toJsonValue(m_shipDate));
    if (m_statusIsSet)
        object.insert("status", toJsonValue(m_status));
    if (m_completeIsSet)
        object.insert("complete", toJsonValue(m_complete));
    return object;
}

void Order::setId(const std::int64_t& value) {
    m_id = value;
    m_idIsSet = true;
    m_idIsValid = true;
}

void Order::setPetId(const std::int64_t& value) {
    m_petId = value;
    m_petIdIsSet = true;
    m_petIdIsValid = true;
}

void Order::setQuantity(const int& value) {
    m_quantity = value;
    m_quantityIsSet = true;
    m_quantityIsValid = true;
}

void Order::setShipDate(const VDateTime& value) {
    m_shipDate = value;
    m_shipDateIsSet = true;
    m_shipDateIsValid = true;
}

void Order::setStatus(const OrderStatus& value) {
    m_status = value;
    m_statusIsSet = true;
    m_statusIsValid = true;
}

void Order::setComplete(const bool& value) {
    m_complete = value;
    m_completeIsSet = true;
    m_completeIsValid = true;
}

bool Order::isSet() const {
    return m_idIsSet || m_petIdIsSet || m_quantityIsSet || m_shipDateIsSet || m_statusIsSet || m_completeIsSet;
}

bool Order::isValid() const {
    return true;
}

} // namespace PetStore
