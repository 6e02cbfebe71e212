// VOAINullable<T>: a model property or parameter with three states: absent (left out of the
// JSON), null (written as JSON null) and a value. std::optional<T> covers properties that cannot
// be null.
// Thread-safety: a value type, as T.
#pragma once

#include <VessaOpenApiCommon/VOAIContainerConversions.h>

#include <cstddef>
#include <optional>
#include <utility>

namespace VessaOpenApiCommon {

template <typename T> class VOAINullable {
public:
    // Absent.
    VOAINullable() = default;
    VOAINullable(std::nullptr_t) : m_null(true) {}
    VOAINullable(const T& value) : m_value(value) {}
    VOAINullable(T&& value) : m_value(std::move(value)) {}

    bool isAbsent() const { return !m_value && !m_null; }
    bool isNull() const { return m_null; }
    bool hasValue() const { return m_value.has_value(); }

    // Only while hasValue().
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    // The value, or `fallback` when absent or null.
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    VOAINullable& operator=(std::nullptr_t) {
        setNull();
        return *this;
    }
    VOAINullable& operator=(const T& value) {
        m_value = value;
        m_null = false;
        return *this;
    }
    VOAINullable& operator=(T&& value) {
        m_value = std::move(value);
        m_null = false;
        return *this;
    }
    void setNull() {
        m_value.reset();
        m_null = true;
    }
    // Back to absent.
    void reset() {
        m_value.reset();
        m_null = false;
    }

    friend bool operator==(const VOAINullable& a, const VOAINullable& b) {
        return a.m_null == b.m_null && a.m_value == b.m_value;
    }

private:
    std::optional<T> m_value;
    bool m_null = false;
};

// Absent gives undefined (a model's JSON object leaves the member out), null gives null.
template <typename T> VJsonValue toJsonValue(const VOAINullable<T>& value) {
    if (value.hasValue())
        return toJsonValue(*value);
    return VJsonValue(value.isNull() ? VJsonValue::Null : VJsonValue::Undefined);
}

// Undefined makes the target absent and null makes it null, both successfully; any other value
// is converted as T, and on failure the target is untouched.
template <typename T> bool fromJsonValue(VOAINullable<T>& value, const VJsonValue& json) {
    if (json.isUndefined()) {
        value.reset();
        return true;
    }
    if (json.isNull()) {
        value.setNull();
        return true;
    }
    T converted{};
    if (!fromJsonValue(converted, json))
        return false;
    value = std::move(converted);
    return true;
}

// The empty text unless there is a value.
template <typename T> VString toStringValue(const VOAINullable<T>& value) {
    return value.hasValue() ? toStringValue(*value) : VString();
}

} // namespace VessaOpenApiCommon
