#include <VessaOpenApiCommon/VOAIObject.h>

#include <VessaCore/VJsonDocument.h>

#include <utility>

namespace VessaOpenApiCommon {

class VOAIObjectPrivate {
public:
    VOAIObjectPrivate() = default;
    explicit VOAIObjectPrivate(const VJsonObject& object) : jsonObject(object) {}

    VJsonObject jsonObject;
};

VOAIObject::VOAIObject() : d_ptr(std::make_unique<VOAIObjectPrivate>()) {}

VOAIObject::VOAIObject(const VOAIObject& other)
    : d_ptr(std::make_unique<VOAIObjectPrivate>(other.d_ptr->jsonObject)) {}

VOAIObject& VOAIObject::operator=(const VOAIObject& other) {
    if (this != &other)
        d_ptr = std::make_unique<VOAIObjectPrivate>(other.d_ptr->jsonObject);
    return *this;
}

VOAIObject::VOAIObject(VOAIObject&& other) noexcept : d_ptr(std::move(other.d_ptr)) {}

VOAIObject& VOAIObject::operator=(VOAIObject&& other) noexcept {
    if (this != &other)
        d_ptr = std::move(other.d_ptr);
    return *this;
}

VOAIObject::~VOAIObject() = default;

VJsonObject VOAIObject::asJsonObject() const {
    return d_ptr->jsonObject;
}

VString VOAIObject::asJson() const {
    return VString::fromUtf8(VJsonDocument(d_ptr->jsonObject).toJson(VJsonDocument::Compact));
}

void VOAIObject::fromJson(const VString& json) {
    VJsonObject parsed = VJsonDocument::fromJson(json.toUtf8()).object();
    std::swap(d_ptr->jsonObject, parsed);
}

void VOAIObject::fromJsonObject(const VJsonObject& json) {
    d_ptr->jsonObject = json;
}

bool VOAIObject::isSet() const {
    return d_ptr->jsonObject.isEmpty();
}

bool VOAIObject::isValid() const {
    return true;
}

} // namespace VessaOpenApiCommon
