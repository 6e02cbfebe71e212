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

namespace {

// The record is made when content is first stored: generated models keep their content in their
// own members and never need one, and a list of them should not cost an allocation per model.
std::unique_ptr<VOAIObjectPrivate> copyOf(const std::unique_ptr<VOAIObjectPrivate>& record) {
    return record ? std::make_unique<VOAIObjectPrivate>(record->jsonObject) : nullptr;
}

} // namespace

VOAIObject::VOAIObject() = default;

VOAIObject::VOAIObject(const VOAIObject& other) : d_ptr(copyOf(other.d_ptr)) {}

VOAIObject& VOAIObject::operator=(const VOAIObject& other) {
    if (this != &other)
        d_ptr = copyOf(other.d_ptr);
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
    return d_ptr ? d_ptr->jsonObject : VJsonObject();
}

VString VOAIObject::asJson() const {
    // The held content, not a derived class's asJsonObject().
    return VString::fromUtf8(VJsonDocument(VOAIObject::asJsonObject()).toJson(VJsonDocument::Compact));
}

void VOAIObject::fromJson(const VString& json) {
    VJsonObject parsed = VJsonDocument::fromJson(json.toUtf8()).object();
    if (!d_ptr)
        d_ptr = std::make_unique<VOAIObjectPrivate>();
    std::swap(d_ptr->jsonObject, parsed);
}

void VOAIObject::fromJsonObject(const VJsonObject& json) {
    if (!d_ptr)
        d_ptr = std::make_unique<VOAIObjectPrivate>(json);
    else
        d_ptr->jsonObject = json;
}

bool VOAIObject::isSet() const {
    return !d_ptr || d_ptr->jsonObject.isEmpty();
}

bool VOAIObject::isValid() const {
    return true;
}

} // namespace VessaOpenApiCommon
