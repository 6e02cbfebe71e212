// VOAIModel: the base of generated model classes of object schemas. The generated class keeps
// its properties as public members (T when required, std::optional<T> when not, VOAINullable<T>
// when null is allowed, a VMap beside them for additionalProperties) and implements
// asJsonObject and fromJsonObject with the helpers below; the JSON text forms, validity and isSet
// come from here.
// Thread-safety: no shared state; an object is used by one thread at a time.
#pragma once

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIObject.h>

#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include <span>
#include <string_view>

namespace VessaOpenApiCommon {

class VOAI_EXPORT VOAIModel : public VOAIObject {
public:
    // asJsonObject() as compact JSON text.
    VString asJson() const override;
    // Parses the text and reads the object it holds with fromJsonObject(); text that is not a
    // JSON object is read as an empty object.
    void fromJson(const VString& json) override;
    // True when asJsonObject() has at least one member.
    bool isSet() const override;
    // Whether the last fromJsonObject() found every required property and converted every
    // property it found; true for a model made in code.
    bool isValid() const override { return m_valid; }

protected:
    VOAIModel() = default;
    // Called by the generated fromJsonObject() with the outcome of its reads.
    void setValid(bool valid) { m_valid = valid; }

private:
    bool m_valid = true;
};

// The member `key` converted into `value` with fromJsonValue: an absent member reads as
// undefined, which std::optional and VOAINullable targets take as "absent" and other targets
// refuse (leaving them untouched).
template <typename T> bool readJsonMember(const VJsonObject& json, std::string_view key, T& value) {
    return fromJsonValue(value, json.value(key));
}

// As readJsonMember, but an absent member fails whatever the target.
template <typename T> bool readRequiredJsonMember(const VJsonObject& json, std::string_view key, T& value) {
    const VJsonValue member = json.value(key);
    return !member.isUndefined() && fromJsonValue(value, member);
}

// Writes `value` as the member `key`; an undefined JSON form (an empty std::optional, an absent
// VOAINullable) leaves the member out.
template <typename T> void writeJsonMember(VJsonObject& json, std::string_view key, const T& value) {
    json.insert(key, toJsonValue(value));
}

namespace detail {
VOAI_EXPORT bool isKnownMember(std::string_view key, std::span<const std::string_view> known);
} // namespace detail

// The members of `json` whose names are not among `known` (the schema's named properties, a static
// array in generated code), converted as T into `values`, which is replaced. False when one of them
// failed to convert.
template <typename T>
bool readAdditionalProperties(const VJsonObject& json, std::span<const std::string_view> known,
                              VMap<VString, T>& values) {
    VMap<VString, T> read;
    bool ok = true;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (detail::isKnownMember(it.keyView(), known))
            continue;
        T value{};
        ok = fromJsonValue(value, it.value()) && ok;
        read.emplace(it.key(), std::move(value));
    }
    values = std::move(read);
    return ok;
}

// Adds the entries of `values` to `json`; a member already written (a named property) is kept.
template <typename T> void writeAdditionalProperties(VJsonObject& json, const VMap<VString, T>& values) {
    for (const auto& [key, value] : values)
        if (!json.contains(key))
            json.insert(key, toJsonValue(value));
}

} // namespace VessaOpenApiCommon
