// VString: Unicode text as 16-bit code units (over std::u16string), with the encodings, case
// handling, splitting and number conversions the platform offers. VStringList and
// VAnyStringView live here too.
// Thread-safety: value types; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>

#include <compare>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class VStringList;

class VESSA_EXPORT VString {
public:
    VString() = default;
    // UTF-8 text, as a literal would be written in the source.
    VString(const char* utf8);
    VString(std::u16string text) : m_data(std::move(text)) {}
    VString(std::u16string_view text) : m_data(text) {}
    VString(const char16_t* text) : m_data(text ? text : u"") {}
    VString(char16_t c) : m_data(1, c) {}
    VString(std::ptrdiff_t size, char16_t fill) : m_data(static_cast<std::size_t>(size), fill) {}

    // Malformed UTF-8 becomes U+FFFD, one per maximal ill-formed subsequence.
    static VString fromUtf8(const char* data, std::ptrdiff_t size = -1);
    static VString fromUtf8(const VByteArray& bytes) { return fromUtf8(bytes.constData(), bytes.size()); }
    static VString fromUtf8(std::string_view bytes) {
        return fromUtf8(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
    }
    static VString fromLatin1(const char* data, std::ptrdiff_t size = -1);
    static VString fromLatin1(const VByteArray& bytes) { return fromLatin1(bytes.constData(), bytes.size()); }
    static VString fromLatin1(std::string_view bytes) {
        return fromLatin1(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
    }
    // The local 8-bit encoding is UTF-8.
    static VString fromLocal8Bit(const VByteArray& bytes) { return fromUtf8(bytes); }
    static VString fromUtf16(const char16_t* data, std::ptrdiff_t size = -1);
    // Code points above U+10FFFF and surrogate code points become U+FFFD.
    static VString fromUcs4(const char32_t* data, std::ptrdiff_t size = -1);
    static VString fromStdString(const std::string& utf8) { return fromUtf8(utf8); }

    // Lone surrogates encode as U+FFFD.
    VByteArray toUtf8() const;
    // Characters above U+00FF become "?".
    VByteArray toLatin1() const;
    VByteArray toLocal8Bit() const { return toUtf8(); }
    std::u32string toUcs4() const;
    std::string toStdString() const { return toUtf8().toStdString(); }
    const std::u16string& toStdU16String() const { return m_data; }

    std::u16string_view view() const { return m_data; }
    const char16_t* utf16() const { return m_data.c_str(); }
    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(m_data.size()); }
    std::ptrdiff_t length() const { return size(); }
    bool isEmpty() const { return m_data.empty(); }
    bool isNull() const { return m_data.empty(); }
    void clear() { m_data.clear(); }
    void reserve(std::ptrdiff_t n) { m_data.reserve(static_cast<std::size_t>(n)); }
    void resize(std::ptrdiff_t n) { m_data.resize(static_cast<std::size_t>(n)); }

    char16_t at(std::ptrdiff_t i) const { return m_data[static_cast<std::size_t>(i)]; }
    char16_t operator[](std::ptrdiff_t i) const { return m_data[static_cast<std::size_t>(i)]; }
    char16_t& operator[](std::ptrdiff_t i) { return m_data[static_cast<std::size_t>(i)]; }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

    VString& append(const VString& s) {
        m_data.append(s.m_data);
        return *this;
    }
    VString& append(std::u16string_view s) {
        m_data.append(s);
        return *this;
    }
    VString& append(char16_t c) {
        m_data.push_back(c);
        return *this;
    }
    VString& append(const char16_t* s) {
        m_data.append(s);
        return *this;
    }
    VString& append(const char* utf8) { return append(VString(utf8)); }
    VString& prepend(const VString& s) {
        m_data.insert(0, s.m_data);
        return *this;
    }
    VString& operator+=(const VString& s) { return append(s); }
    VString& operator+=(char16_t c) { return append(c); }
    VString& operator+=(const char* utf8) { return append(utf8); }
    void chop(std::ptrdiff_t n);
    void truncate(std::ptrdiff_t n);

    VString left(std::ptrdiff_t n) const;
    VString right(std::ptrdiff_t n) const;
    VString mid(std::ptrdiff_t pos, std::ptrdiff_t n = -1) const;

    bool startsWith(const VString& s, Vessa::CaseSensitivity cs = Vessa::CaseSensitive) const;
    bool endsWith(const VString& s, Vessa::CaseSensitivity cs = Vessa::CaseSensitive) const;
    bool contains(const VString& s, Vessa::CaseSensitivity cs = Vessa::CaseSensitive) const;
    bool contains(char16_t c) const { return m_data.find(c) != std::u16string::npos; }
    std::ptrdiff_t indexOf(const VString& s, std::ptrdiff_t from = 0,
                           Vessa::CaseSensitivity cs = Vessa::CaseSensitive) const;
    std::ptrdiff_t indexOf(char16_t c, std::ptrdiff_t from = 0) const;
    std::ptrdiff_t lastIndexOf(char16_t c) const;

    // Simple (one-to-one) case mappings of Latin-1, Latin Extended-A, Greek and Cyrillic;
    // other characters are kept.
    VString toLower() const;
    VString toUpper() const;
    // Removes Unicode white space at both ends.
    VString trimmed() const;
    VStringList split(const VString& separator, Vessa::SplitBehavior behavior = Vessa::KeepEmptyParts,
                      Vessa::CaseSensitivity cs = Vessa::CaseSensitive) const;
    VStringList split(char16_t separator, Vessa::SplitBehavior behavior = Vessa::KeepEmptyParts) const;
    // Replaces every occurrence, scanning left to right, without rescanning inserted text.
    VString& replace(const VString& before, const VString& after,
                     Vessa::CaseSensitivity cs = Vessa::CaseSensitive);
    VString& replace(char16_t before, char16_t after);
    // Negative, zero or positive, comparing code units (case-folded when insensitive).
    int compare(const VString& other, Vessa::CaseSensitivity cs = Vessa::CaseSensitive) const;
    static int compare(const VString& a, const VString& b, Vessa::CaseSensitivity cs = Vessa::CaseSensitive) {
        return a.compare(b, cs);
    }
    // Replaces the lowest-numbered place marker (%1 to %99) with the argument, everywhere it occurs.
    VString arg(const VString& a) const;
    VString arg(std::int64_t n) const;
    VString arg(int n) const { return arg(static_cast<std::int64_t>(n)); }

    // Number parsing in the C locale (see VByteArray for the accepted grammar).
    int toInt(bool* ok = nullptr, int base = 10) const;
    std::int64_t toLongLong(bool* ok = nullptr, int base = 10) const;
    float toFloat(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    static VString number(int n);
    static VString number(std::int64_t n);
    static VString number(std::uint64_t n);
    static VString number(double d);

    friend bool operator==(const VString& a, const VString& b) = default;
    friend std::strong_ordering operator<=>(const VString& a, const VString& b) {
        return a.m_data <=> b.m_data;
    }

private:
    std::u16string m_data;
};

inline VString operator+(VString a, const VString& b) {
    return a.append(b);
}
inline VString operator+(VString a, const char* b) {
    return a.append(b);
}
inline VString operator+(const char* a, const VString& b) {
    return VString(a).append(b);
}
inline VString operator+(VString a, char16_t b) {
    return a.append(b);
}

template <> struct std::hash<VString> {
    std::size_t operator()(const VString& s) const noexcept {
        return std::hash<std::u16string_view>{}(s.view());
    }
};

class VESSA_EXPORT VStringList : public std::vector<VString> {
public:
    using std::vector<VString>::vector;
    VStringList() = default;
    VStringList(std::vector<VString> v) : std::vector<VString>(std::move(v)) {}
    VString join(const VString& separator) const;
    bool contains(const VString& s, Vessa::CaseSensitivity cs = Vessa::CaseSensitive) const;
    VStringList& operator<<(const VString& s) {
        push_back(s);
        return *this;
    }
};

// A read-only view of text that is either UTF-8 (or ASCII) bytes or UTF-16 code units, so that
// callers can pass literals, byte arrays and strings alike. It does not own the text.
class VESSA_EXPORT VAnyStringView {
public:
    VAnyStringView() = default;
    VAnyStringView(const char* utf8) : m_utf8(utf8 ? utf8 : "") {}
    VAnyStringView(std::string_view utf8) : m_utf8(utf8) {}
    VAnyStringView(const std::string& utf8) : m_utf8(utf8) {}
    VAnyStringView(const VByteArray& utf8) : m_utf8(utf8.view()) {}
    VAnyStringView(const VString& text) : m_utf16(text.view()), m_isUtf16(true) {}
    VAnyStringView(std::u16string_view text) : m_utf16(text), m_isUtf16(true) {}
    VAnyStringView(const char16_t* text) : m_utf16(text ? text : u""), m_isUtf16(true) {}

    bool isUtf16() const { return m_isUtf16; }
    bool isEmpty() const { return m_isUtf16 ? m_utf16.empty() : m_utf8.empty(); }
    std::ptrdiff_t size() const {
        return static_cast<std::ptrdiff_t>(m_isUtf16 ? m_utf16.size() : m_utf8.size());
    }
    VString toString() const { return m_isUtf16 ? VString(m_utf16) : VString::fromUtf8(m_utf8); }
    VByteArray toUtf8() const { return m_isUtf16 ? VString(m_utf16).toUtf8() : VByteArray(m_utf8); }
    std::string_view utf8View() const { return m_utf8; }
    std::u16string_view utf16View() const { return m_utf16; }
    bool operator==(const VAnyStringView& other) const { return toString() == other.toString(); }

private:
    std::string_view m_utf8;
    std::u16string_view m_utf16;
    bool m_isUtf16 = false;
};

namespace Vessa {
// Unicode white space as the platform's trimming and splitting understand it.
VESSA_EXPORT bool isSpace(char16_t c);
} // namespace Vessa
