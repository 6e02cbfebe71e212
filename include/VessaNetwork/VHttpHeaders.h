// VHttpHeaders: an ordered collection of HTTP header fields, as a request carries them or a reply
// received them. Names are kept lower-case and compared without case; a name that is not an
// RFC 9110 token, or a value holding CR, LF or NUL, is refused and never stored.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

#include <string>
#include <string_view>
#include <utility>

class VESSA_EXPORT VHttpHeaders {
public:
    enum class WellKnownHeader {
        Accept,
        AcceptCharset,
        AcceptEncoding,
        AcceptLanguage,
        Authorization,
        CacheControl,
        Connection,
        ContentDisposition,
        ContentEncoding,
        ContentLength,
        ContentType,
        Cookie,
        Date,
        ETag,
        Expect,
        Host,
        IfMatch,
        IfModifiedSince,
        IfNoneMatch,
        LastModified,
        Location,
        Origin,
        ProxyAuthorization,
        Range,
        Referer,
        Server,
        SetCookie,
        TransferEncoding,
        UserAgent,
        WWWAuthenticate,
    };

    // The lower-case field name ("content-type"); static storage.
    static std::string_view wellKnownHeaderName(WellKnownHeader header);
    // True when the name is a non-empty RFC 9110 token.
    static bool isValidName(VAnyStringView name);
    // True when the value holds no CR, LF or NUL.
    static bool isValidValue(VAnyStringView value);

    VHttpHeaders() = default;

    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    void reserve(std::ptrdiff_t n) { m_entries.reserve(static_cast<std::size_t>(n)); }

    // The entry at an index in 0..size()-1; the name is lower-case. The views stay valid until
    // the collection changes.
    std::string_view nameAt(std::ptrdiff_t i) const { return m_entries[static_cast<std::size_t>(i)].first; }
    std::string_view valueAt(std::ptrdiff_t i) const { return m_entries[static_cast<std::size_t>(i)].second; }

    bool contains(WellKnownHeader header) const { return contains(wellKnownHeaderName(header)); }
    bool contains(VAnyStringView name) const;

    // Every value of the name, in order.
    VList<VByteArray> values(WellKnownHeader header) const { return values(wellKnownHeaderName(header)); }
    VList<VByteArray> values(VAnyStringView name) const;
    // The first value of the name, or defaultValue when there is none.
    VByteArray value(VAnyStringView name, const VByteArray& defaultValue = {}) const;
    VByteArray value(WellKnownHeader header, const VByteArray& defaultValue = {}) const {
        return value(wellKnownHeaderName(header), defaultValue);
    }
    // Every value of the name, in order, joined by ", " (RFC 9110 section 5.3); for Cookie by "; "
    // (RFC 6265 section 5.4). Empty when the name is absent.
    VByteArray combinedValue(WellKnownHeader header) const {
        return combinedValue(wellKnownHeaderName(header));
    }
    VByteArray combinedValue(VAnyStringView name) const;

    // Appends an entry. False, and nothing stored, when the name or the value is invalid.
    bool append(WellKnownHeader header, VAnyStringView value) {
        return append(wellKnownHeaderName(header), value);
    }
    bool append(VAnyStringView name, VAnyStringView value);
    // Appends a copy of the entry at index i of a collection, which may be this one; the entry was
    // checked when it went in, so it is not checked again.
    void appendEntryOf(const VHttpHeaders& other, std::ptrdiff_t i);
    // The first entry of the name takes the value and later entries of the name are removed; without
    // such an entry one is appended. False, and nothing changed, when the name or value is invalid.
    bool replaceOrAppend(WellKnownHeader header, VAnyStringView value) {
        return replaceOrAppend(wellKnownHeaderName(header), value);
    }
    bool replaceOrAppend(VAnyStringView name, VAnyStringView value);
    // Removes every entry of the name.
    void removeAll(WellKnownHeader header) { removeAll(wellKnownHeaderName(header)); }
    void removeAll(VAnyStringView name);
    void removeAt(std::ptrdiff_t i) { m_entries.erase(m_entries.begin() + i); }

    // Entries in order, lower-case names.
    VList<std::pair<VByteArray, VByteArray>> toListOfPairs() const;

    friend bool operator==(const VHttpHeaders& a, const VHttpHeaders& b) = default;

private:
    VList<std::pair<std::string, std::string>> m_entries;
};
