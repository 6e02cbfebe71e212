// VVariant: one value of a small set of kinds (null, bool, 32- and 64-bit integers, double, text,
// bytes) with the conversions between them that the platform offers: to text, integers, bool and
// double, all in the C locale.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <variant>

class VDebug;

class VESSA_EXPORT VVariant {
public:
    enum Type { Null, Bool, Int, LongLong, Double, String, ByteArray };

    VVariant() = default;
    VVariant(std::nullptr_t) {}
    VVariant(bool b) : m_value(b) {}
    VVariant(int n) : m_value(n) {}
    VVariant(std::int64_t n) : m_value(n) {}
    // Other integer types (not bool or characters): a 64-bit integer, or a double when an
    // unsigned value does not fit.
    template <typename T>
        requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, int> &&
                 !std::same_as<T, std::int64_t> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
                 !std::same_as<T, char32_t> && !std::same_as<T, wchar_t> && !std::same_as<T, char8_t>)
    VVariant(T n) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (n > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
                m_value = static_cast<double>(n);
                return;
            }
        }
        m_value = static_cast<std::int64_t>(n);
    }
    VVariant(double d) : m_value(d) {}
    VVariant(const VString& s) : m_value(s) {}
    VVariant(VString&& s) : m_value(std::move(s)) {}
    // UTF-8 text.
    VVariant(const char* utf8) : m_value(VString(utf8)) {}
    VVariant(const VByteArray& bytes) : m_value(bytes) {}
    VVariant(VByteArray&& bytes) : m_value(std::move(bytes)) {}

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Null; }
    bool isValid() const { return type() != Null; }
    // "null", "bool", "int", "int64", "double", "string" or "bytes".
    const char* typeName() const;

    // Text: itself; bytes: decoded as UTF-8; bool: "true"/"false"; integers: decimal digits;
    // double: the shortest general-notation text that reads back to the same double; null: empty.
    VString toString() const;
    // Bytes: themselves; everything else: the UTF-8 of toString().
    VByteArray toByteArray() const;
    // Text and bytes are parsed as base-10 integers (C locale, surrounding white space allowed);
    // a double converts only when it is a whole number in range; bool gives 0 or 1. On failure
    // the result is 0 and *ok false.
    int toInt(bool* ok = nullptr) const;
    std::int64_t toLongLong(bool* ok = nullptr) const;
    // Text and bytes: false for the empty text, "0" and "false" in any letter case, true for
    // anything else; numbers: true when nonzero; null: false.
    bool toBool() const;
    // Text and bytes are parsed as a double (C locale); integers and bool convert. On failure the
    // result is 0 and *ok false.
    double toDouble(bool* ok = nullptr) const;

    // Same kind and value; the numeric kinds (int, int64, double) compare by value with each other.
    friend VESSA_EXPORT bool operator==(const VVariant& a, const VVariant& b);

private:
    std::variant<std::monostate, bool, int, std::int64_t, double, VString, VByteArray> m_value;
};

// Log rendering, e.g. VVariant(int, 5), VVariant(string, "x"), VVariant(null).
VESSA_EXPORT VDebug& operator<<(VDebug& debug, const VVariant& value);
VESSA_EXPORT VDebug& operator<<(VDebug&& debug, const VVariant& value);
