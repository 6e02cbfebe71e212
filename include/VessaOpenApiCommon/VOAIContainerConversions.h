// Conversions of lists and string-keyed maps, for the array and map properties of generated
// models: each item goes through the overload of its own type, so lists of models, enumerations,
// dates and numbers all work. Thread-safety: as the element conversions.
#pragma once

#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>

namespace VessaOpenApiCommon {

template <typename T>
VJsonValue toJsonValue(const VList<T>& values) {
    VJsonArray array;
    array.reserve(static_cast<std::ptrdiff_t>(values.size()));
    for (const auto& value : values)
        array.append(toJsonValue(value));
    return VJsonValue(array);
}

template <typename T>
VJsonValue toJsonValue(const VMap<VString, T>& values) {
    VJsonObject object;
    for (const auto& [key, value] : values)
        object.insert(key, toJsonValue(value));
    return VJsonValue(object);
}

// Needs an array. The target becomes the converted items; the result is false when the JSON is
// not an array (target untouched) or when any item failed to convert (that item keeps its
// default value).
template <typename T>
bool fromJsonValue(VList<T>& values, const VJsonValue& json) {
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
template <typename T>
bool fromJsonValue(VMap<VString, T>& values, const VJsonValue& json) {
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

// Items joined by ",", as OpenAPI's simple and non-exploded form styles write arrays.
template <typename T>
VString toStringValue(const VList<T>& values) {
    VString text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            text.append(u',');
        text.append(toStringValue(values[i]));
    }
    return text;
}

} // namespace VessaOpenApiCommon
