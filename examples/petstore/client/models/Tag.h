// Generated from the Tag schema: a tag on a pet.
#pragma once
#include <VessaOpenApiCommon/VOAIObject.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VDateTime.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VString.h>

#include <cstdint>

namespace PetStore {

class Tag : public VessaOpenApiCommon::VOAIObject {
public:
    Tag();
    explicit Tag(const VString& json);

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

private:
    std::int64_t m_id{0};
    bool m_idIsSet = false;
    bool m_idIsValid = false;
    VString m_name{};
    bool m_nameIsSet = false;
    bool m_nameIsValid = false;
};

} // namespace PetStore
