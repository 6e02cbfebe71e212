// VOAIBox<T>: an owning, copyable indirection for the properties of recursive schemas (a tree
// node holding its children, a schema that reaches itself through others). T may be incomplete
// where the box is declared. A box holds no allocation until it is written; an empty box reads as
// a default-constructed T, so it is never null for its readers.
// Thread-safety: a value type, as T; copies share nothing.
#pragma once

#include <VessaOpenApiCommon/VOAIContainerConversions.h>

#include <memory>
#include <utility>

namespace VessaOpenApiCommon {

template <typename T> class VOAIBox {
public:
    VOAIBox() = default;
    VOAIBox(const T& value) : m_value(std::make_unique<T>(value)) {}
    VOAIBox(T&& value) : m_value(std::make_unique<T>(std::move(value))) {}
    // Deep copies.
    VOAIBox(const VOAIBox& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    VOAIBox& operator=(const VOAIBox& other) {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    VOAIBox(VOAIBox&&) noexcept = default;
    VOAIBox& operator=(VOAIBox&&) noexcept = default;
    ~VOAIBox() = default;

    const T& get() const { return m_value ? *m_value : empty(); }
    // Allocates a default T on first use.
    T& get() {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }
    const T& operator*() const { return get(); }
    T& operator*() { return get(); }
    const T* operator->() const { return &get(); }
    T* operator->() { return &get(); }

    friend bool operator==(const VOAIBox& a, const VOAIBox& b) { return a.get() == b.get(); }

private:
    static const T& empty() {
        static const T value{};
        return value;
    }
    std::unique_ptr<T> m_value;
};

template <typename T> VJsonValue toJsonValue(const VOAIBox<T>& value) {
    return toJsonValue(value.get());
}

template <typename T> bool fromJsonValue(VOAIBox<T>& value, const VJsonValue& json) {
    return fromJsonValue(value.get(), json);
}

} // namespace VessaOpenApiCommon
