// VOAIObject: the base of generated model classes. By default it keeps the model's content as one
// JSON object; generated classes override the virtual operations, which the conversion functions
// call through a base reference.
// Thread-safety: no shared state; an object is used by one thread at a time.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VJsonObject.h>
#include <VessaCore/VString.h>

#include <memory>

namespace VessaOpenApiCommon {

class VOAIObjectPrivate;

class VOAI_EXPORT VOAIObject {
public:
    // Holds an empty JSON object.
    VOAIObject();
    // Deep copies: nothing is shared between the two objects afterwards.
    VOAIObject(const VOAIObject& other);
    VOAIObject& operator=(const VOAIObject& other);
    // The source is left without content: it may only be destroyed or assigned to.
    VOAIObject(VOAIObject&& other) noexcept;
    VOAIObject& operator=(VOAIObject&& other) noexcept;
    virtual ~VOAIObject();

    // A copy of the held JSON object.
    virtual VJsonObject asJsonObject() const;
    // The held object as compact JSON text ("{}" when empty).
    virtual VString asJson() const;
    // Replaces the held object by the one the text holds; text that is not a JSON object (invalid
    // text, a bare value, an array) leaves an empty object. Nothing is reported.
    virtual void fromJson(const VString& json);
    // Replaces the held object by a copy of the argument.
    virtual void fromJsonObject(const VJsonObject& json);
    // True exactly when the held JSON object has no members.
    virtual bool isSet() const;
    // Always true; generated classes check their required fields here.
    virtual bool isValid() const;

private:
    std::unique_ptr<VOAIObjectPrivate> d_ptr;
};

} // namespace VessaOpenApiCommon
