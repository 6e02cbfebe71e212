// VJsonValue: one JSON value: null, bool, number, string, array, object, or undefined (what a
// lookup of a missing member gives). Numbers keep 64-bit integers exactly; strings are held as
// UTF-8 and arrays and objects are shared between copies until one of them is changed.
// Thread-safety: a value type. Distinct values may be used from any thread; copies that share a
// string, array or object may be read and destroyed in different threads at once.
#pragma once

#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>
#include <VessaCore/VVariant.h>

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

class VDebug;
class VJsonArray;
class VJsonObject;

namespace Vessa::detail {
// The reference count at the head of every shared JSON record (long strings, arrays, objects).
struct VJsonShared {
    std::atomic<int> refs{1};
};
struct VJsonArrayData;
struct VJsonObjectData;
} // namespace Vessa::detail

class VESSA_EXPORT VJsonValue {
public:
    enum Type { Null, Bool, Double, String, Array, Object, Undefined };

    VJsonValue() = default;
    // Bool false, number 0, empty string, empty array or empty object for those kinds.
    VJsonValue(Type type);
    VJsonValue(std::nullptr_t) {}
    VJsonValue(bool b);
    VJsonValue(int n);
    VJsonValue(std::int64_t n);
    // Other integer types (not bool or characters); unsigned values beyond the 64-bit signed range
    // are held as double.
    template <typename T>
        requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, int> &&
                 !std::same_as<T, std::int64_t> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
                 !std::same_as<T, char32_t> && !std::same_as<T, wchar_t> && !std::same_as<T, char8_t>)
    VJsonValue(T n) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (n > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
                *this = VJsonValue(static_cast<double>(n));
                return;
            }
        }
        *this = VJsonValue(static_cast<std::int64_t>(n));
    }
    VJsonValue(double d);
    VJsonValue(const VString& s);
    // UTF-8 text; malformed sequences become U+FFFD.
    VJsonValue(const char* utf8);
    VJsonValue(const VJsonArray& array);
    VJsonValue(VJsonArray&& array);
    VJsonValue(const VJsonObject& object);
    VJsonValue(VJsonObject&& object);

    // A string value from UTF-8 bytes; malformed sequences become U+FFFD.
    static VJsonValue fromUtf8(std::string_view utf8);
    // Text and bytes (as UTF-8) give strings, bool a bool, integers and doubles numbers, null null.
    static VJsonValue fromVariant(const VVariant& variant);

    VJsonValue(const VJsonValue& other) {
        std::memcpy(m_raw, other.m_raw, sizeof m_raw);
        if (isShared())
            sharedRecord()->refs.fetch_add(1, std::memory_order_relaxed);
    }
    VJsonValue(VJsonValue&& other) noexcept {
        std::memcpy(m_raw, other.m_raw, sizeof m_raw);
        other.setRepr(Repr::Null);
    }
    VJsonValue& operator=(const VJsonValue& other) {
        VJsonValue copy(other);
        swap(copy);
        return *this;
    }
    VJsonValue& operator=(VJsonValue&& other) noexcept {
        VJsonValue moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~VJsonValue() {
        if (isShared())
            release();
    }
    void swap(VJsonValue& other) noexcept {
        unsigned char t[sizeof m_raw];
        std::memcpy(t, m_raw, sizeof m_raw);
        std::memcpy(m_raw, other.m_raw, sizeof m_raw);
        std::memcpy(other.m_raw, t, sizeof m_raw);
    }

    Type type() const;
    bool isNull() const { return repr() == Repr::Null; }
    bool isBool() const { return repr() == Repr::Bool; }
    // Any number, held as an integer or as a double.
    bool isDouble() const { return repr() == Repr::Integer || repr() == Repr::Double; }
    // A number held as a 64-bit integer.
    bool isInteger() const { return repr() == Repr::Integer; }
    bool isString() const { return repr() >= Repr::ShortString && repr() <= Repr::ChunkString; }
    bool isArray() const { return repr() == Repr::Array; }
    bool isObject() const { return repr() == Repr::Object; }
    bool isUndefined() const { return repr() == Repr::Undefined; }

    bool toBool(bool defaultValue = false) const;
    // The number when it is a whole number within the 32-bit range, else defaultValue.
    int toInt(int defaultValue = 0) const;
    // The number when it is a whole number that fits 64 bits, else defaultValue.
    std::int64_t toInteger(std::int64_t defaultValue = 0) const;
    // Any number as a double (a large integer rounds), else defaultValue.
    double toDouble(double defaultValue = 0) const;
    // The text of a string value, else the empty string or defaultValue.
    VString toString() const;
    VString toString(const VString& defaultValue) const;
    // The UTF-8 bytes of a string value (empty for other kinds); valid while this value lives
    // unchanged.
    std::string_view stringView() const;
    // The array or object held (shared, no copy), else an empty one.
    VJsonArray toArray() const;
    VJsonObject toObject() const;
    // String -> string, bool -> bool, integer -> int64, double -> double; every other kind
    // (null, undefined, array, object) -> a null variant.
    VVariant toVariant() const;

    // Member of an object, element of an array; undefined when absent or of another kind.
    VJsonValue operator[](const VString& key) const;
    VJsonValue operator[](const char* key) const;
    VJsonValue operator[](std::string_view utf8Key) const;
    VJsonValue operator[](std::ptrdiff_t index) const;
    VJsonValue operator[](int index) const { return (*this)[static_cast<std::ptrdiff_t>(index)]; }

    // Same kind and content. Numbers compare by value, so 1 equals 1.0; an integer and a double
    // are equal only when the double is exactly that integer.
    friend VESSA_EXPORT bool operator==(const VJsonValue& a, const VJsonValue& b);

private:
    friend class VJsonArray;
    friend class VJsonObject;
    friend struct VJsonBuilder;

    // How the value is held. Everything from LongString on points at a shared record; a
    // ChunkString's is the block of a parsed document that holds its bytes.
    enum class Repr : std::uint8_t {
        Null,
        Undefined,
        Bool,
        Integer,
        Double,
        ShortString,
        LongString,
        ChunkString,
        Array,
        Object
    };
    static constexpr std::size_t kSize = 16;
    static constexpr std::size_t kReprAt = kSize - 1;
    static constexpr std::size_t kShortSizeAt = kSize - 2;
    // Strings of up to this many UTF-8 bytes are held inside the value.
    static constexpr std::size_t kShortCapacity = kSize - 2;

    Repr repr() const { return static_cast<Repr>(m_raw[kReprAt]); }
    void setRepr(Repr r) { m_raw[kReprAt] = static_cast<unsigned char>(r); }
    bool isShared() const { return repr() >= Repr::LongString; }
    Vessa::detail::VJsonShared* sharedRecord() const {
        Vessa::detail::VJsonShared* p;
        std::memcpy(&p, m_raw, sizeof p);
        return p;
    }
    void setSharedRecord(Repr r, Vessa::detail::VJsonShared* p) {
        std::memcpy(m_raw, &p, sizeof p);
        setRepr(r);
    }
    void release();
    void setUtf8(std::string_view validUtf8);
    Vessa::detail::VJsonArrayData* arrayData() const;
    Vessa::detail::VJsonObjectData* objectData() const;

    alignas(8) unsigned char m_raw[kSize] = {};
};

inline void swap(VJsonValue& a, VJsonValue& b) noexcept {
    a.swap(b);
}

// Log rendering, e.g. VJsonValue(null), VJsonValue(string, "x"), VJsonValue(double, 1.5),
// VJsonValue(object, {"a":1}).
VESSA_EXPORT VDebug& operator<<(VDebug& debug, const VJsonValue& value);
VESSA_EXPORT VDebug& operator<<(VDebug&& debug, const VJsonValue& value);

// Arrays and objects come with the value, so one include serves code that walks a document.
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>
