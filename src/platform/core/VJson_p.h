// Inside the JSON family: the shared records behind strings, arrays and objects, and the few
// operations the parser, the writer and the containers share. Not installed.
#pragma once

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace Vessa::detail {

// A string too long to sit inside a value; its UTF-8 bytes follow the record.
struct VJsonStringData : VJsonShared {
    std::size_t size = 0;
    char* chars() { return reinterpret_cast<char*>(this + 1); }
    static VJsonStringData* create(std::string_view bytes) {
        void* memory = ::operator new(sizeof(VJsonStringData) + bytes.size());
        auto* data = new (memory) VJsonStringData;
        data->size = bytes.size();
        std::memcpy(data->chars(), bytes.data(), bytes.size());
        return data;
    }
    static void destroy(VJsonStringData* data) {
        data->~VJsonStringData();
        ::operator delete(data);
    }
};

struct VJsonArrayData : VJsonShared {
    std::vector<VJsonValue> values;
};

struct VJsonObjectData : VJsonShared {
    // Sorted by key (compareKeys), no two keys equal.
    std::vector<VJsonObject::Member> members;
};

// Orders UTF-8 keys as their UTF-16 forms order by code unit: byte order is code point order,
// which differs from UTF-16 order only where U+E000..U+FFFF (lead bytes EE, EF) meets the
// supplementary planes (lead bytes F0..F4, surrogate pairs in UTF-16, which sort lower).
inline int compareKeys(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    if (i == n)
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    unsigned x = static_cast<unsigned char>(a[i]);
    unsigned y = static_cast<unsigned char>(b[i]);
    if (x >= 0xEE && y >= 0xEE) {
        // Both are lead bytes (the equal prefix ends on a character boundary in both).
        if (x <= 0xEF)
            x += 0x10;
        if (y <= 0xEF)
            y += 0x10;
    }
    return x < y ? -1 : 1;
}

// Index of the first member whose key is not less than key.
inline std::size_t lowerBound(const std::vector<VJsonObject::Member>& members, std::string_view key) {
    std::size_t lo = 0, hi = members.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compareKeys(members[mid].keyView(), key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// UTF-8 form of a UTF-16 key, kept on the stack for the common short key.
class Utf8Key {
public:
    explicit Utf8Key(std::u16string_view key);
    std::string_view view() const { return m_view; }

private:
    char m_small[64];
    std::string m_large;
    std::string_view m_view;
};

} // namespace Vessa::detail

// The parser's and the containers' access to the inside of values.
struct VJsonBuilder {
    using Repr = VJsonValue::Repr;

    // `bytes` must be well-formed UTF-8.
    static void setString(VJsonValue& v, std::string_view bytes) { v.setUtf8(bytes); }
    static void setInteger(VJsonValue& v, std::int64_t n) {
        std::memcpy(v.m_raw, &n, sizeof n);
        v.setRepr(Repr::Integer);
    }
    static void setDouble(VJsonValue& v, double d) {
        std::memcpy(v.m_raw, &d, sizeof d);
        v.setRepr(Repr::Double);
    }
    static void setBool(VJsonValue& v, bool b) {
        v.m_raw[0] = b ? 1 : 0;
        v.setRepr(Repr::Bool);
    }
    // The value (which must hold no record) takes over the data's one reference.
    static void adoptArray(VJsonValue& v, Vessa::detail::VJsonArrayData* d) {
        v.setSharedRecord(Repr::Array, d);
    }
    static void adoptObject(VJsonValue& v, Vessa::detail::VJsonObjectData* d) {
        v.setSharedRecord(Repr::Object, d);
    }
    static Repr repr(const VJsonValue& v) { return v.repr(); }
    static std::int64_t integer(const VJsonValue& v) {
        std::int64_t n;
        std::memcpy(&n, v.m_raw, sizeof n);
        return n;
    }
    static double real(const VJsonValue& v) {
        double d;
        std::memcpy(&d, v.m_raw, sizeof d);
        return d;
    }
    static bool boolean(const VJsonValue& v) { return v.m_raw[0] != 0; }
    static Vessa::detail::VJsonArrayData* array(const VJsonValue& v) { return v.arrayData(); }
    static Vessa::detail::VJsonObjectData* object(const VJsonValue& v) { return v.objectData(); }
    static VJsonValue& memberKey(VJsonObject::Member& m) { return m.m_key; }
    static VJsonValue& memberValue(VJsonObject::Member& m) { return m.m_value; }
    static const VJsonValue& memberValue(const VJsonObject::Member& m) { return m.m_value; }

    // Sorts members gathered in text order by key; of equal keys the last one stays.
    static void sortMembers(std::vector<VJsonObject::Member>& members);

    static Vessa::detail::VJsonArrayData* arrayOf(const VJsonArray& a) { return a.data(); }
    static Vessa::detail::VJsonObjectData* objectOf(const VJsonObject& o) { return o.data(); }
};

namespace Vessa::detail {
// The writer shared by documents and log rendering.
void writeJson(std::string& out, const VJsonValue& value, bool indented);
} // namespace Vessa::detail
