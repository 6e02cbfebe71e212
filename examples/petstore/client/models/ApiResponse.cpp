#include "ApiResponse.h"

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonDocument.h>

using namespace VessaOpenApiCommon;

namespace PetStore {

ApiResponse::ApiResponse() = default;

ApiResponse::ApiResponse(const VString& json) {
    fromJson(json);
}

void ApiResponse::fromJson(const VString& json) {
    const VJsonDocument document = VJsonDocument::fromJson(json.toUtf8());
    fromJsonObject(document.object());
}

void ApiResponse::fromJsonObject(const VJsonObject& json) {
    m_codeIsValid = fromJsonValue(m_code, json.value("code"));
    m_codeIsSet = json.contains("code");
    m_typeIsValid = fromJsonValue(m_type, json.value("type"));
    m_typeIsSet = json.contains("type");
    m_messageIsValid = fromJsonValue(m_message, json.value("message"));
    m_messageIsSet = json.contains("message");
}

VString ApiResponse::asJson() const {
    return VString::fromUtf8(VJsonDocument(asJsonObject()).toJson(VJsonDocument::Compact));
}

VJsonObject ApiResponse::asJsonObject() const {
    VJsonObject object;
    if (m_codeIsSet)
        object.insert("code", toJsonValue(m_code));
    if (m_typeIsSet)
        object.insert("type", toJsonValue(m_type));
    if (m_messageIsSet)
        object.insert("message", toJsonValue(m_message));
    return object;
}

void ApiResponse::setCode(const int& value) {
    m_code = value;
    m_codeIsSet = true;
    m_codeIsValid = true;
}

void ApiResponse::setType(const VString& value) {
    m_type = value;
    m_typeIsSet = true;
    m_typeIsValid = true;
}

void ApiResponse::setMessage(const VString& value) {
    m_message = value;
    m_messageIsSet = true;
    m_messageIsValid = true;
}

bool ApiResponse::isSet() const {
    return m_codeIsSet || m_typeIsSet || m_messageIsSet;
}

bool ApiResponse::isValid() const {
    return true;
}

} // namespace PetStore
