// Generated from the Pet schema: a pet for sale.
#pragma once
#include <VessaOpenApiCommon/VOAIObject.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VDateTime.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VString.h>
#include "Category.h"
#include "PetStatus.h"
#include "Tag.h"

#include <cstdint>

namespace PetStore {

class Pet : public VessaOpenApiCommon::VOAIObject {
public:
    Pet();
    explicit Pet(const VString& json);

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

    VString name() const { return m_name; }
    void setName(const VString& value);
    bool isNameSet() const { return m_nameIsSet; }
    bool isNameValid() const { return m_nameIsValid; }

    Category category() const { return m_category; }
    void setCategory(const Category& value);
    bool isCategorySet() const { return m_categoryIsSet; }
    bool isCategoryValid() const { return m_categoryIsValid; }

    VList<VString> photoUrls() const { return m_photoUrls; }
    void setPhotoUrls(const VList<VString>& value);
    bool isPhotoUrlsSet() const { return m_photoUrlsIsSet; }
    bool isPhotoUrlsValid() const { return m_photoUrlsIsValid; }

    VList<Tag> tags() const { return m_tags; }
    void setTags(const VList<Tag>& value);
    bool isTagsSet() const { return m_tagsIsSet; }
    bool isTagsValid() const { return m_tagsIsValid; }

    PetStatus status() const { return m_status; }
    void setStatus(const PetStatus& value);
    bool isStatusSet() const { return m_statusIsSet; }
    bool isStatusValid() const { return m_statusIsValid; }

private:
    std::int64_t m_id{0};
    bool m_idIsSet = false;
    bool m_idIsValid = false;
    VString m_name{};
    bool m_nameIsSet = false;
    bool m_nameIsValid = false;
    Category m_category{};
    bool m_categoryIsSet = false;
    bool m_categoryIsValid = false;
    VList<VString> m_photoUrls{};
    bool m_photoUrlsIsSet = false;
    bool m_photoUrlsIsValid = false;
    VList<Tag> m_tags{};
    bool m_tagsIsSet = false;
    bool m_tagsIsValid = false;
    PetStatus m_status{};
    bool m_statusIsSet = false;
    bool m_statusIsValid = false;
};

} // namespace PetStore
