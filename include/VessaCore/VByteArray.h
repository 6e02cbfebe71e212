// VByteArray: a value type holding raw bytes (over std::string), with the byte-level services
// the platform offers: number parsing and rendering in the C locale, Base64, percent-encoding.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VGlobal.h>

#include <compare>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class VByteArray;
using VByteArrayList = std::vector<VByteArray>;

// Byte-level text helpers for protocol tokens (header names, codings, parameters): ASCII only.
namespace Vessa {
constexpr bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
constexpr char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
// The value of a hexadecimal digit in either case, -1 for any other character.
constexpr int asciiHexValue(char32_t c) {
    return (c >= '0' && c <= '9')   ? int(c - '0')
           : (c >= 'a' && c <= 'f') ? int(c - 'a' + 10)
           : (c >= 'A' && c <= 'F') ? int(c - 'A' + 10)
                                    : -1;
}
// Equality ignoring ASCII letter case.
VESSA_EXPORT bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b);
// Without ASCII white space at either end.
VESSA_EXPORT std::string_view asciiTrimmed(std::string_view s);
} // namespace Vessa

class VESSA_EXPORT VByteArray {
public:
    VByteArray() = default;
    // size -1 means data is NUL-terminated; a null pointer gives an empty array.
    VByteArray(const char* data, std::ptrdiff_t size = -1);
    VByteArray(std::ptrdiff_t size, char fill) : m_data(static_cast<std::size_t>(size), fill) {}
    explicit VByteArray(std::string data) : m_data(std::move(data)) {}
    explicit VByteArray(std::string_view data) : m_data(data) {}

    static VByteArray fromStdString(std::string s) { return VByteArray(std::move(s)); }
    const std::string& toStdString() const& { return m_data; }
    std::string toStdString() && { return std::move(m_data); }
    std::string_view view() const { return m_data; }
    operator std::string_view() const { return m_data; }

    const char* constData() const { return m_data.c_str(); }
    const char* data() const { return m_data.c_str(); }
    char* data() { return m_data.data(); }
    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(m_data.size()); }
    std::ptrdiff_t length() const { return size(); }
    bool isEmpty() const { return m_data.empty(); }
    bool isNull() const { return m_data.empty(); }
    void clear() { m_data.clear(); }
    void reserve(std::ptrdiff_t n) { m_data.reserve(static_cast<std::size_t>(n)); }
    void resize(std::ptrdiff_t n) { m_data.resize(static_cast<std::size_t>(n)); }
    std::ptrdiff_t capacity() const { return static_cast<std::ptrdiff_t>(m_data.capacity()); }

    char at(std::ptrdiff_t i) const { return m_data[static_cast<std::size_t>(i)]; }
    char operator[](std::ptrdiff_t i) const { return m_data[static_cast<std::size_t>(i)]; }
    char& operator[](std::ptrdiff_t i) { return m_data[static_cast<std::size_t>(i)]; }
    char front() const { return m_data.front(); }
    char back() const { return m_data.back(); }

    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }
    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }

    VByteArray& append(std::string_view bytes) {
        m_data.append(bytes);
        return *this;
    }
    VByteArray& append(const VByteArray& bytes) {
        m_data.append(bytes.m_data);
        return *this;
    }
    VByteArray& append(const char* bytes) {
        m_data.append(bytes ? bytes : "");
        return *this;
    }
    VByteArray& append(const char* bytes, std::ptrdiff_t n) {
        m_data.append(bytes, static_cast<std::size_t>(n));
        return *this;
    }
    VByteArray& append(char c) {
        m_data.push_back(c);
        return *this;
    }
    VByteArray& prepend(std::string_view bytes) {
        m_data.insert(0, bytes);
        return *this;
    }
    VByteArray& operator+=(std::string_view bytes) { return append(bytes); }
    VByteArray& operator+=(const VByteArray& bytes) { return append(bytes); }
    VByteArray& operator+=(const char* bytes) { return append(bytes); }
    VByteArray& operator+=(char c) { return append(c); }
    // Removes n bytes from the end (all when n exceeds the size).
    void chop(std::ptrdiff_t n);
    void truncate(std::ptrdiff_t n);

    VByteArray left(std::ptrdiff_t n) const;
    VByteArray right(std::ptrdiff_t n) const;
    // n -1: to the end. Out-of-range positions are clamped.
    VByteArray mid(std::ptrdiff_t pos, std::ptrdiff_t n = -1) const;

    bool startsWith(std::string_view prefix) const { return m_data.starts_with(prefix); }
    bool endsWith(std::string_view suffix) const { return m_data.ends_with(suffix); }
    bool contains(std::string_view needle) const { return m_data.find(needle) != std::string::npos; }
    bool contains(char c) const { return m_data.find(c) != std::string::npos; }
    // -1 when absent.
    std::ptrdiff_t indexOf(std::string_view needle, std::ptrdiff_t from = 0) const;
    std::ptrdiff_t indexOf(char c, std::ptrdiff_t from = 0) const;
    std::ptrdiff_t lastIndexOf(char c) const;

    VByteArray toLower() const; // ASCII only
    VByteArray toUpper() const; // ASCII only
    VByteArray trimmed() const; // ASCII white space at both ends
    VByteArrayList split(char separator) const;
    VByteArray& replace(std::string_view before, std::string_view after);
    // ASCII case-insensitive equality.
    bool equalsIgnoreCase(std::string_view other) const {
        return Vessa::asciiEqualsIgnoreCase(m_data, other);
    }

    // Number parsing in the C locale. Surrounding ASCII white space is accepted; anything else
    // that is not part of the number makes the conversion fail (ok false, result 0).
    int toInt(bool* ok = nullptr, int base = 10) const;
    std::int64_t toLongLong(bool* ok = nullptr, int base = 10) const;
    float toFloat(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;

    static VByteArray number(int n);
    static VByteArray number(std::int64_t n);
    static VByteArray number(std::uint64_t n);
    // Shortest text in general notation that reads back to the same double.
    static VByteArray number(double d);

    // RFC 4648 section 4: standard alphabet with "=" padding.
    VByteArray toBase64() const;
    // Characters outside the alphabet (and padding) are skipped.
    static VByteArray fromBase64(std::string_view base64);
    // Every byte outside the RFC 3986 unreserved set, and outside `exclude`, plus every byte of
    // `include`, becomes "%" and two upper-case hexadecimal digits.
    VByteArray toPercentEncoding(std::string_view exclude = {}, std::string_view include = {}) const;
    // "%" followed by two hexadecimal digits becomes that byte; any other "%" stays.
    static VByteArray fromPercentEncoding(std::string_view encoded);
    VByteArray toHex() const;

    friend bool operator==(const VByteArray& a, const VByteArray& b) = default;
    friend auto operator<=>(const VByteArray& a, const VByteArray& b) = default;
    friend bool operator==(const VByteArray& a, const char* b) { return a.m_data == (b ? b : ""); }
    friend bool operator==(const VByteArray& a, std::string_view b) { return a.m_data == b; }

private:
    std::string m_data;
};

inline VByteArray operator+(VByteArray a, std::string_view b) {
    return a.append(b);
}
inline VByteArray operator+(VByteArray a, const VByteArray& b) {
    return a.append(b);
}
inline VByteArray operator+(VByteArray a, const char* b) {
    return a.append(b);
}
inline VByteArray operator+(VByteArray a, char b) {
    return a.append(b);
}

template <> struct std::hash<VByteArray> {
    std::size_t operator()(const VByteArray& b) const noexcept {
        return std::hash<std::string_view>{}(b.view());
    }
};
