// Generated from the ApiResponse schema: what the store did with a request.
#pragma once
#include <VessaOpenApiCommon/VOAIObject.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VDateTime.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VString.h>

#include <cstdint>

namespace PetStore {

class ApiResponse : public VessaOpenApiCommon::VOAIObject {
public:
    ApiResponse();
    explicit ApiResponse(const VString& json);

    VString asJson() const override;
    VJsonObject asJsonObject() const override;
    void fromJson(const VString& json) override;
    void fromJsonObject(const VJsonObject& json) override;
    // True when at least one property is set.
    bool isSet() const override;
    // True when every required property holds a valid value.
    bool isValid() const override;

    int code() const { return m_code; }
    void setCode(const int& value);
    bool isCodeSet() const { return m_codeIsSet; }
    bool isCodeValid() const { return m_codeIsValid; }

    VString type() const { return m_type; }
    void setType(const VString& value);
    bool isTypeSet() const { return m_typeIsSet; }
    bool isTypeValid() const { return m_typeIsValid; }

    VString message() const { return m_message; }
    void setMessage(const VString& value);
    bool isMessageSet() const { return m_messageIsSet; }
    bool isMessageValid() const { return m_messageIsValid; }

private:
    int m_code{0};
    bool m_codeIsSet = false;
    bool m_codeIsValid = false;
    VString m_type{};
    bool m_typeIsSet = false;
    bool m_typeIsValid = false;
    VString m_message{};
    bool m_messageIsSet = false;
    bool m_messageIsValid = false;
};

} // namespace PetStore
