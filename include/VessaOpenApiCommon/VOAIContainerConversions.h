// Conversions of lists, string-keyed maps and optional values, for the array, map and optional
// properties of generated models: each item goes through the overload of its own type, so lists of
// models, enumerations, dates, numbers, maps and lists all work, nested to any depth.
// Thread-safety: as the element conversions.
#pragma once

#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>

#include <optional>
#include <utility>

namespace VessaOpenApiCommon {

// Every template is declared before any is defined: the containers live in namespace std, where
// argument-dependent lookup does not reach, so a list of maps finds the map overload only because
// it was declared first.
template <typename T> VJsonValue toJsonValue(const VList<T>& values);
template <typename T> VJsonValue toJsonValue(const VMap<VString, T>& values);
template <typename T> VJsonValue toJsonValue(const std::optional<T>& value);
template <typename T> bool fromJsonValue(VList<T>& values, const VJsonValue& json);
template <typename T> bool fromJsonValue(VMap<VString, T>& values, const VJsonValue& json);
template <typename T> bool fromJsonValue(std::optional<T>& value, const VJsonValue& json);
template <typename T> VString toStringValue(const VList<T>& values);
template <typename T> VString toStringValue(const std::optional<T>& value);
template <typename T> bool fromStringValue(const VString& text, std::optional<T>& value);
template <typename T> bool fromByteArray(const VByteArray& bytes, std::optional<T>& value);

template <typename T> VJsonValue toJsonValue(const VList<T>& values) {
    VJsonArray array;
    array.reserve(static_cast<std::ptrdiff_t>(values.size()));
    for (const auto& value : values)
        array.append(toJsonValue(value));
    return VJsonValue(std::move(array));
}

template <typename T> VJsonValue toJsonValue(const VMap<VString, T>& values) {
    VJsonObject object;
    for (const auto& [key, value] : values)
        object.insert(key, toJsonValue(value));
    return VJsonValue(std::move(object));
}

// Undefined when empty, so that a model's JSON object leaves the member out.
template <typename T> VJsonValue toJsonValue(const std::optional<T>& value) {
    return value ? toJsonValue(*value) : VJsonValue(VJsonValue::Undefined);
}

// Needs an array. The target becomes the converted items; the result is false when the JSON is
// not an array (target untouched) or when any item failed to convert (that item keeps its
// default value).
template <typename T> bool fromJsonValue(VList<T>& values, const VJsonValue& json) {
    if (!json.isArray())
        return false;
    const VJsonArray array = json.toArray();
    VList<T> converted;
    converted.reserve(static_cast<std::size_t>(array.size()));
    bool ok = true;
    for (const auto& item : array) {
        T value{};
        ok = fromJsonValue(value, item) && ok;
        converted.push_back(std::move(value));
    }
    values = std::move(converted);
    return ok;
}

// Needs an object; as for lists, member by member.
template <typename T> bool fromJsonValue(VMap<VString, T>& values, const VJsonValue& json) {
    if (!json.isObject())
        return false;
    const VJsonObject object = json.toObject();
    VMap<VString, T> converted;
    bool ok = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        T value{};
        ok = fromJsonValue(value, it.value()) && ok;
        converted.emplace(it.key(), std::move(value));
    }
    values = std::move(converted);
    return ok;
}

// Undefined and null empty the target and succeed (servers often send null for a member they
// could leave out). Any other value is converted as T; on failure the target is untouched.
template <typename T> bool fromJsonValue(std::optional<T>& value, const VJsonValue& json) {
    if (json.isUndefined() || json.isNull()) {
        value.reset();
        return true;
    }
    T converted{};
    if (!fromJsonValue(converted, json))
        return false;
    value = std::move(converted);
    return true;
}

// Items joined by ",", as OpenAPI's simple and non-exploded form styles write arrays.
template <typename T> VString toStringValue(const VList<T>& values) {
    VString text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            text.append(u',');
        text.append(toStringValue(values[i]));
    }
    return text;
}

// The empty text when empty.
template <typename T> VString toStringValue(const std::optional<T>& value) {
    return value ? toStringValue(*value) : VString();
}

// Converted as T; on failure the target is untouched.
template <typename T> bool fromStringValue(const VString& text, std::optional<T>& value) {
    T converted{};
    if (!fromStringValue(text, converted))
        return false;
    value = std::move(converted);
    return true;
}

// Converted as T; on failure the target is untouched.
template <typename T> bool fromByteArray(const VByteArray& bytes, std::optional<T>& value) {
    T converted{};
    if (!fromByteArray(bytes, converted))
        return false;
    value = std::move(converted);
    return true;
}

} // namespace VessaOpenApiCommon
