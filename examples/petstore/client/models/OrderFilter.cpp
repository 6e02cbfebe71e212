#include "OrderFilter.h"

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonDocument.h>

using namespace VessaOpenApiCommon;

namespace PetStore {

OrderFilter::OrderFilter() = default;

OrderFilter::OrderFilter(const VString& json) {
    fromJson(json);
}

void OrderFilter::fromJson(const VString& json) {
    const VJsonDocument document = VJsonDocument::fromJson(json.toUtf8());
    fromJsonObject(document.object());
}

void OrderFilter::fromJsonObject(const VJsonObject& json) {
    m_statusIsValid = fromJsonValue(m_status, json.value("status"));
    m_statusIsSet = json.contains("status");
    m_petIdIsValid = fromJsonValue(m_petId, json.value("petId"));
    m_petIdIsSet = json.contains("petId");
}

VString OrderFilter::asJson() const {
    return VString::fromUtf8(VJsonDocument(asJsonObject()).toJson(VJsonDocument::Compact));
}

VJsonObject OrderFilter::asJsonObject() const {
    VJsonObject object;
    if (m_statusIsSet)
        object.insert("status", toJsonValue(m_status));
    if (m_petIdIsSet)
        object.insert("petId", toJsonValue(m_petId));
    return object;
}

void OrderFilter::setStatus(const OrderStatus& value) {
    m_status = value;
    m_statusIsSet = true;
    m_statusIsValid = true;
}

void OrderFilter::setPetId(const std::int64_t& value) {
    m_petId = value;
    m_petIdIsSet = true;
    m_petIdIsValid = true;
}

bool OrderFilter::isSet() const {
    return m_statusIsSet || m_petIdIsSet;
}

bool OrderFilter::isValid() const {
    return true;
}

} // namespace PetStore
