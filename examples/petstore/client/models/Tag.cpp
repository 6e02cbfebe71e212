#include "Tag.h"

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonDocument.h>

using namespace VessaOpenApiCommon;

namespace PetStore {

Tag::Tag() = default;

Tag::Tag(const VString& json) {
    fromJson(json);
}

void Tag::fromJson(const VString& json) {
    const VJsonDocument document = VJsonDocument::fromJson(json.toUtf8());
    fromJsonObject(document.object());
}

void Tag::fromJsonObject(const VJsonObject& json) {
    m_idIsValid = fromJsonValue(m_id, json.value("id"));
    m_idIsSet = json.contains("id");
    m_nameIsValid = fromJsonValue(m_name, json.value("name"));
    m_nameIsSet = json.contains("name");
}

VString Tag::asJson() const {
    return VString::fromUtf8(VJsonDocument(asJsonObject()).toJson(VJsonDocument::Compact));
}

VJsonObject Tag::asJsonObject() const {
    VJsonObject object;
    if (m_idIsSet)
        object.insert("id", toJsonValue(m_id));
    if (m_nameIsSet)
        object.insert("name", toJsonValue(m_name));
    return object;
}

void Tag::setId(const std::int64_t& value) {
    m_id = value;
    m_idIsSet = true;
    m_idIsValid = true;
}

void Tag::setName(const VString& value) {
    m_name = value;
    m_nameIsSet = true;
    m_nameIsValid = true;
}

bool Tag::isSet() const {
    return m_idIsSet || m_nameIsSet;
}

bool Tag::isValid() const {
    return true;
}

} // namespace PetStore
