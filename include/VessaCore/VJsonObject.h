// VJsonObject: JSON members ordered by key, in the 16-bit code-unit order of the keys (VString's
// ordering: upper case before lower case). Copies share one record and copy it on the first
// change (copy on write), so passing objects around is cheap.
// Thread-safety: a value type. Distinct objects may be used from any thread; copies sharing a
// record may be read and destroyed in different threads at once.
#pragma once

#include <VessaCore/VJsonValue.h>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>

class VESSA_EXPORT VJsonObject {
public:
    // One member: its key and its value.
    class Member {
    public:
        VString key() const { return m_key.toString(); }
        // The key's UTF-8 bytes.
        std::string_view keyView() const { return m_key.stringView(); }
        const VJsonValue& value() const { return m_value; }

    private:
        friend class VJsonObject;
        friend struct VJsonBuilder;
        VJsonValue m_key; // always a string
        VJsonValue m_value;
    };

    // Walks the members in key order. Dereferencing gives the member (key() and value()); the
    // iterator offers key() and value() itself as well.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Member;
        using difference_type = std::ptrdiff_t;
        using pointer = const Member*;
        using reference = const Member&;

        const_iterator() = default;
        explicit const_iterator(const Member* m) : m_member(m) {}
        const Member& operator*() const { return *m_member; }
        const Member* operator->() const { return m_member; }
        VString key() const { return m_member->key(); }
        std::string_view keyView() const { return m_member->keyView(); }
        const VJsonValue& value() const { return m_member->value(); }
        const_iterator& operator++() {
            ++m_member;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++m_member;
            return old;
        }
        const_iterator& operator--() {
            --m_member;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator old = *this;
            --m_member;
            return old;
        }
        const_iterator& operator+=(std::ptrdiff_t n) {
            m_member += n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, std::ptrdiff_t n) { return it += n; }
        friend std::ptrdiff_t operator-(const_iterator a, const_iterator b) {
            return a.m_member - b.m_member;
        }
        friend bool operator==(const_iterator a, const_iterator b) = default;

    private:
        const Member* m_member = nullptr;
    };
    using iterator = const_iterator;

    VJsonObject() = default;
    // Later duplicates of a key replace earlier ones.
    VJsonObject(std::initializer_list<std::pair<VString, VJsonValue>> members);
    VJsonObject(const VJsonObject& other) : d(other.d) { retain(); }
    VJsonObject(VJsonObject&& other) noexcept : d(other.d) { other.d = nullptr; }
    VJsonObject& operator=(const VJsonObject& other) {
        VJsonObject copy(other);
        swap(copy);
        return *this;
    }
    VJsonObject& operator=(VJsonObject&& other) noexcept {
        VJsonObject moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~VJsonObject() {
        if (d)
            release();
    }
    void swap(VJsonObject& other) noexcept {
        auto* t = d;
        d = other.d;
        other.d = t;
    }

    std::ptrdiff_t size() const;
    std::ptrdiff_t count() const { return size(); }
    std::ptrdiff_t length() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    // The keys in order.
    VStringList keys() const;
    bool contains(const VString& key) const;
    bool contains(const char* key) const { return contains(std::string_view(key ? key : "")); }
    bool contains(std::string_view utf8Key) const;
    // The member's value, or undefined when there is no such member.
    VJsonValue value(const VString& key) const;
    VJsonValue value(const char* key) const { return value(std::string_view(key ? key : "")); }
    VJsonValue value(std::string_view utf8Key) const;
    VJsonValue operator[](const VString& key) const { return value(key); }
    VJsonValue operator[](const char* key) const { return value(key); }
    VJsonValue operator[](std::string_view utf8Key) const { return value(utf8Key); }
    // The member's value for changing it in place; a null member is added when there is none.
    // The reference stays valid until this object is changed otherwise or destroyed.
    VJsonValue& operator[](const VString& key);
    VJsonValue& operator[](const char* key) { return (*this)[std::string_view(key ? key : "")]; }
    VJsonValue& operator[](std::string_view utf8Key);
    const_iterator find(const VString& key) const;
    const_iterator find(std::string_view utf8Key) const;

    // Adds or replaces the member. Inserting an undefined value removes the member instead, as
    // undefined stands for a missing member.
    void insert(const VString& key, const VJsonValue& value);
    void insert(const VString& key, VJsonValue&& value);
    void insert(const char* key, const VJsonValue& value) { insert(std::string_view(key ? key : ""), value); }
    void insert(const char* key, VJsonValue&& value) {
        insert(std::string_view(key ? key : ""), std::move(value));
    }
    void insert(std::string_view utf8Key, const VJsonValue& value);
    void insert(std::string_view utf8Key, VJsonValue&& value);
    void remove(const VString& key);
    void remove(std::string_view utf8Key);
    void remove(const char* key) { remove(std::string_view(key ? key : "")); }
    // The removed member's value, or undefined when there was none.
    VJsonValue take(const VString& key);

    const_iterator begin() const;
    const_iterator end() const;
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    friend VESSA_EXPORT bool operator==(const VJsonObject& a, const VJsonObject& b);

private:
    friend class VJsonValue;
    friend struct VJsonBuilder;
    // Adopts one reference to the record.
    explicit VJsonObject(Vessa::detail::VJsonShared* data) : d(data) {}
    void retain() {
        if (d)
            d->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void release();
    Vessa::detail::VJsonObjectData* data() const;
    // Makes the record this object's own before a change, with room for `room` more members.
    Vessa::detail::VJsonObjectData& detach(std::ptrdiff_t room = 0);

    // A Vessa::detail::VJsonObjectData; null for an empty object that was never written.
    Vessa::detail::VJsonShared* d = nullptr;
};

inline void swap(VJsonObject& a, VJsonObject& b) noexcept {
    a.swap(b);
}

// Log rendering: VJsonObject({"a":1}).
VESSA_EXPORT VDebug& operator<<(VDebug& debug, const VJsonObject& object);
VESSA_EXPORT VDebug& operator<<(VDebug&& debug, const VJsonObject& object);
