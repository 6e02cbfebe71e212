#include "Category.h"

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonDocument.h>

using namespace VessaOpenApiCommon;

namespace PetStore {

Category::Category() = default;

Category::Category(const VString& json) {
    fromJson(json);
}

void Category::fromJson(const VString& json) {
    const VJsonDocument document = VJsonDocument::fromJson(json.toUtf8());
    fromJsonObject(document.object());
}

void Category::fromJsonObject(const VJsonObject& json) {
    m_idIsValid = fromJsonValue(m_id, json.value("id"));
    m_idIsSet = json.contains("id");
    m_nameIsValid = fromJsonValue(m_name, json.value("name"));
    m_nameIsSet = json.contains("name");
}

VString Category::asJson() const {
    return VString::fromUtf8(VJsonDocument(asJsonObject()).toJson(VJsonDocument::Compact));
}

VJsonObject Category::asJsonObject() const {
    VJsonObject object;
    if (m_idIsSet)
        object.insert("id", toJsonValue(m_id));
    if (m_nameIsSet)
        object.insert("name", toJsonValue(m_name));
    return object;
}

void Category::setId(const std::int64_t& value) {
    m_id = value;
    m_idIsSet = true;
    m_idIsValid = true;
}

void Category::setName(const VString& value) {
    m_name = value;
    m_nameIsSet = true;
    m_nameIsValid = true;
}

bool Category::isSet() const {
    return m_idIsSet || m_nameIsSet;
}

bool Category::isValid() const {
    return true;
}

} // namespace PetStore
