/*
 * Turns a model into JSON text and back by way of its JSON object, so a model supplies only the
 * object conversions. A model counts as set when that object has at least one member.
 */
#include <VessaOpenApiCommon/VOAIModel.h>

#include <VessaCore/VJsonDocument.h>

namespace VessaOpenApiCommon {

VString VOAIModel::asJson() const {
    return VString::fromUtf8(VJsonDocument(asJsonObject()).toJson(VJsonDocument::Compact));
}

void VOAIModel::fromJson(const VString& json) {
    fromJsonObject(VJsonDocument::fromJson(json.toUtf8()).object());
}

bool VOAIModel::isSet() const {
    return !asJsonObject().isEmpty();
}

namespace detail {

// Compares exactly, case included, in a linear scan.
bool isKnownMember(std::string_view key, std::span<const std::string_view> known) {
    for (std::string_view name : known)
        if (name == key)
            return true;
    return false;
}

} // namespace detail

} // namespace VessaOpenApiCommon
