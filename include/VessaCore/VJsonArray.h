// VJsonArray: an ordered list of JSON values. Copies share one record and copy it on the first
// change (copy on write), so passing arrays around is cheap.
// Thread-safety: a value type. Distinct arrays may be used from any thread; copies sharing a
// record may be read and destroyed in different threads at once.
#pragma once

#include <VessaCore/VJsonValue.h>

#include <cstddef>
#include <initializer_list>

class VESSA_EXPORT VJsonArray {
public:
    using const_iterator = const VJsonValue*;
    using iterator = const_iterator;
    using value_type = VJsonValue;
    using size_type = std::ptrdiff_t;

    VJsonArray() = default;
    VJsonArray(std::initializer_list<VJsonValue> values);
    VJsonArray(const VJsonArray& other) : d(other.d) { retain(); }
    VJsonArray(VJsonArray&& other) noexcept : d(other.d) { other.d = nullptr; }
    VJsonArray& operator=(const VJsonArray& other) {
        VJsonArray copy(other);
        swap(copy);
        return *this;
    }
    VJsonArray& operator=(VJsonArray&& other) noexcept {
        VJsonArray moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~VJsonArray() {
        if (d)
            release();
    }
    void swap(VJsonArray& other) noexcept {
        auto* t = d;
        d = other.d;
        other.d = t;
    }

    std::ptrdiff_t size() const;
    std::ptrdiff_t count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    // The element at index; a reference to an undefined value when out of range. The reference
    // stays valid until this array is changed or destroyed.
    const VJsonValue& at(std::ptrdiff_t index) const;
    const VJsonValue& operator[](std::ptrdiff_t index) const { return at(index); }
    const VJsonValue& first() const { return at(0); }
    const VJsonValue& last() const { return at(size() - 1); }
    bool contains(const VJsonValue& value) const;

    void append(const VJsonValue& value);
    void append(VJsonValue&& value);
    void push_back(const VJsonValue& value) { append(value); }
    void prepend(const VJsonValue& value) { insert(0, value); }
    // Index clamped to [0, size()].
    void insert(std::ptrdiff_t index, const VJsonValue& value);
    // Out-of-range indexes are ignored.
    void replace(std::ptrdiff_t index, const VJsonValue& value);
    void removeAt(std::ptrdiff_t index);
    // The removed element, or undefined when out of range.
    VJsonValue takeAt(std::ptrdiff_t index);
    void reserve(std::ptrdiff_t size);

    const_iterator begin() const;
    const_iterator end() const;
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    friend VESSA_EXPORT bool operator==(const VJsonArray& a, const VJsonArray& b);

private:
    friend class VJsonValue;
    friend struct VJsonBuilder;
    // Adopts one reference to the record.
    explicit VJsonArray(Vessa::detail::VJsonShared* data) : d(data) {}
    void retain() {
        if (d)
            d->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release();
    // Makes the record this array's own before a change, with room for `room` more elements.
    Vessa::detail::VJsonArrayData& detach(std::ptrdiff_t room = 0);

    Vessa::detail::VJsonArrayData* data() const;

    // A Vessa::detail::VJsonArrayData; null for an empty array that was never written.
    Vessa::detail::VJsonShared* d = nullptr;
};

inline void swap(VJsonArray& a, VJsonArray& b) noexcept {
    a.swap(b);
}

// Log rendering: VJsonArray([1,"a"]).
VESSA_EXPORT VDebug& operator<<(VDebug& debug, const VJsonArray& array);
VESSA_EXPORT VDebug& operator<<(VDebug&& debug, const VJsonArray& array);
