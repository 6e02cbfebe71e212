#include "Pet.h"

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonDocument.h>

using namespace VessaOpenApiCommon;

namespace PetStore {

Pet::Pet() = default;

Pet::Pet(const VString& json) {
    fromJson(json);
}

void Pet::fromJson(const VString& json) {
    const VJsonDocument document = VJsonDocument::fromJson(json.toUtf8());
    fromJsonObject(document.object());
}

void Pet::fromJsonObject(const VJsonObject& json) {
    m_idIsValid = fromJsonValue(m_id, json.value("id"));
    m_idIsSet = json.contains("id");
    m_nameIsValid = fromJsonValue(m_name, json.value("name"));
    m_nameIsSet = json.contains("name");
    m_categoryIsValid = fromJsonValue(m_category, json.value("category"));
    m_categoryIsSet = json.contains("category");
    m_photoUrlsIsValid = fromJsonValue(m_photoUrls, json.value("photoUrls"));
    m_photoUrlsIsSet = json.contains("photoUrls");
    m_tagsIsValid = fromJsonValue(m_tags, json.value("tags"));
    m_tagsIsSet = json.contains("tags");
    m_statusIsValid = fromJsonValue(m_status, json.value("status"));
    m_statusIsSet = json.contains("status");
}

VString Pet::asJson() const {
    return VString::fromUtf8(VJsonDocument(asJsonObject()).toJson(VJsonDocument::Compact));
}

VJsonObject Pet::asJsonObject() const {
    VJsonObject object;
    if (m_idIsSet)
        object.insert("id", toJsonValue(m_id));
    if (m_nameIsSet)
        object.insert("name", toJsonValue(m_name));
    if (m_categoryIsSet)
        object.insert("category", toJsonValue(m_category));
    if (m_photoUrlsIsSet)
        object.insert("photoUrls", toJsonValue(m_photoUrls));
    if (m_tagsIsSet)
        object.insert("tags", toJsonValue(m_tags));
    if (m_statusIsSet)
        object.insert("status", toJsonValue(m_status));
    return object;
}

void Pet::setId(const std::int64_t& value) {
    m_id = value;
    m_idIsSet = true;
    m_idIsValid = true;
}

void Pet::setName(const VString& value) {
    m_name = value;
    m_nameIsSet = true;
    m_nameIsValid = true;
}

void Pet::setCategory(const Category& value) {
    m_category = value;
    m_categoryIsSet = true;
    m_categoryIsValid = true;
}

void Pet::setPhotoUrls(const VList<VString>& value) {
    m_photoUrls = value;
    m_photoUrlsIsSet = true;
    m_photoUrlsIsValid = true;
}

void Pet::setTags(const VList<Tag>& value) {
    m_tags = value;
    m_tagsIsSet = true;
    m_tagsIsValid = true;
}

void Pet::setStatus(const PetStatus& value) {
    m_status = value;
    m_statusIsSet = true;
    m_statusIsValid = true;
}

bool Pet::isSet() const {
    return m_idIsSet || m_nameIsSet || m_categoryIsSet || m_photoUrlsIsSet || m_tagsIsSet || m_statusIsSet;
}

bool Pet::isValid() const {
    return m_nameIsValid && m_photoUrlsIsValid;
}

} // namespace PetStore
