// VUrl: a URL or relative reference after RFC 3986 (parsing, components, reference resolution,
// rendering), and VUrlQuery: the ordered name/value items of a query.
// Thread-safety: value types; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

#include <string>
#include <string_view>
#include <utility>

class VUrlQuery;

// Components are kept in their encoded form (UTF-8 with percent escapes, as RFC 3986 writes them);
// getters can hand them back decoded. The scheme and the host are lower-cased (escapes keep their
// digits). A URL without a scheme is a relative reference ("/v1", "g?y"): valid, and meant to be
// resolved against a base. An invalid URL renders as empty text; errorString() says what failed.
class VESSA_EXPORT VUrl {
public:
    enum ParsingMode {
        // Characters that may not stand in the component (space, quotes, braces, "\", "^", "`",
        // "|", "[" "]" outside an IPv6 literal, controls, non-ASCII as UTF-8) are percent-encoded
        // instead of failing; valid %XX escapes are kept; a "%" that starts no escape becomes %25.
        TolerantMode,
        // Such characters make the URL invalid.
        StrictMode,
        // Setters only: the text is literal, so every "%" is data and is encoded as %25.
        DecodedMode,
    };

    enum ComponentFormat {
        // Escapes of characters that carry no meaning in the component are shown decoded
        // (unreserved characters, space, "{", "}", "<", ">", '"', "\", "^", "`", "|" and valid
        // UTF-8 sequences); escapes of delimiters, "%" and controls stay, so the text parses
        // back (tolerantly) to the same URL.
        PrettyDecoded,
        // The encoded form, exactly as sent on the wire.
        FullyEncoded,
        // Every escape decoded; for single components (a path with %2F loses its distinction).
        FullyDecoded,
    };

    VUrl() = default;
    VUrl(const VString& url, ParsingMode mode = TolerantMode);
    VUrl(const char* utf8Url, ParsingMode mode = TolerantMode);
    // The bytes are read as UTF-8.
    static VUrl fromEncoded(const VByteArray& url, ParsingMode mode = TolerantMode);

    // Replaces everything. DecodedMode acts as TolerantMode here.
    void setUrl(const VString& url, ParsingMode mode = TolerantMode);
    void clear();

    // Empty: no component at all (a default-constructed URL, or one parsed from "").
    bool isEmpty() const;
    // False only after a failed parse or a refused setter; an empty URL is valid.
    bool isValid() const { return m_valid; }
    // Empty when valid; otherwise what the last parse or setter refused.
    VString errorString() const { return m_error; }
    // No scheme: a relative reference.
    bool isRelative() const { return m_scheme.empty(); }

    VString scheme() const;
    // A scheme must match ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ); it is lower-cased.
    // An invalid one makes the URL invalid. An empty one removes the scheme.
    void setScheme(const VString& scheme);

    // Present when the URL has "//" (even with an empty host, as in "file:///x").
    bool hasAuthority() const { return m_hasAuthority; }
    VString authority(ComponentFormat format = PrettyDecoded) const;
    void setAuthority(const VString& authority, ParsingMode mode = TolerantMode);
    VString userInfo(ComponentFormat format = PrettyDecoded) const;
    void setUserInfo(const VString& userInfo, ParsingMode mode = TolerantMode);
    VString userName(ComponentFormat format = PrettyDecoded) const;
    void setUserName(const VString& userName, ParsingMode mode = DecodedMode);
    VString password(ComponentFormat format = PrettyDecoded) const;
    void setPassword(const VString& password, ParsingMode mode = DecodedMode);
    // An IPv6 literal comes without its brackets; a registered name is not IDNA-converted
    // (non-ASCII stays percent-encoded UTF-8).
    VString host(ComponentFormat format = PrettyDecoded) const;
    // Accepts an IPv6 literal with or without brackets. A host gives the URL an authority; an empty
    // host removes it unless user info or a port remain.
    void setHost(const VString& host, ParsingMode mode = TolerantMode);
    // defaultPort when the URL names none.
    int port(int defaultPort = -1) const { return m_port < 0 ? defaultPort : m_port; }
    // -1 removes the port; a value outside 0..65535 makes the URL invalid.
    void setPort(int port);

    VString path(ComponentFormat format = PrettyDecoded) const;
    void setPath(const VString& path, ParsingMode mode = TolerantMode);

    // "?" with nothing after it is a present, empty query.
    bool hasQuery() const { return m_hasQuery; }
    VString query(ComponentFormat format = PrettyDecoded) const;
    // An empty text removes the query.
    void setQuery(const VString& query, ParsingMode mode = TolerantMode);
    // The items' fully encoded text; an empty query object removes the query.
    void setQuery(const VUrlQuery& query);

    bool hasFragment() const { return m_hasFragment; }
    VString fragment(ComponentFormat format = PrettyDecoded) const;
    // An empty text removes the fragment.
    void setFragment(const VString& fragment, ParsingMode mode = TolerantMode);

    // Joining a relative request path onto a base URL without reparsing the base: the path's
    // trailing "/"s and the text's leading "/"s become exactly one "/", and the text is read in
    // TolerantMode (the URL's own escapes stay as they are). An empty text changes nothing.
    void joinPath(std::u16string_view text);
    // Appends the text, read in TolerantMode, to the query after "&" (or makes it the query when
    // the URL has none or an empty one). An empty text changes nothing.
    void joinQuery(std::u16string_view text);

    // The reference resolved against this URL as base (RFC 3986 section 5.2, strict: a reference
    // with a scheme is taken whole), dot segments removed. An invalid base or reference gives an
    // invalid URL.
    VUrl resolved(const VUrl& relative) const;

    // Whole URL; empty when invalid.
    VString toString(ComponentFormat format = PrettyDecoded) const;
    // As toString(PrettyDecoded), without the password.
    VString toDisplayString() const;
    // The fully encoded bytes (ASCII only); empty when invalid.
    VByteArray toEncoded() const;

    // Compares the encoded forms (validity included).
    friend VESSA_EXPORT bool operator==(const VUrl& a, const VUrl& b);

private:
    friend class VUrlQuery;
    bool parse(std::string_view url, ParsingMode mode);
    void fail(const char* why);

    std::string m_scheme;   // lower-case, without ":"
    std::string m_userInfo; // encoded, without "@"
    std::string m_host;     // encoded, lower-case; IPv6 literal with its brackets
    std::string m_path;     // encoded
    std::string m_query;    // encoded, without "?"
    std::string m_fragment; // encoded, without "#"
    VString m_error;
    int m_port = -1;
    bool m_hasAuthority = false;
    bool m_hasUserInfo = false;
    bool m_hasQuery = false;
    bool m_hasFragment = false;
    bool m_valid = true;
};

// The items of a query in order, duplicates kept. Items are stored as given: a caller that has
// already percent-encoded (or form-encoded) them gets exactly that back in the encoded text,
// because rendering keeps valid %XX escapes and "+" and encodes only what may not stand in a query
// item: "#", "&" (and "=" in a name), a "%" that starts no escape, space, controls and non-ASCII.
class VESSA_EXPORT VUrlQuery {
public:
    using Item = std::pair<VString, VString>;

    VUrlQuery() = default;
    // Splits an (encoded) query text at "&", each item at its first "=". Empty items are skipped.
    explicit VUrlQuery(const VString& queryText);
    // The URL's query, split as above.
    explicit VUrlQuery(const VUrl& url);

    bool isEmpty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(m_items.size()); }

    // Appends; an earlier item with the same name stays.
    void addQueryItem(const VString& name, const VString& value);
    void setQueryItems(const VList<Item>& items) { m_items = items; }
    // The items in order. PrettyDecoded and FullyDecoded read the stored text as escaped; "+" is
    // not read as a space (that is form decoding, the caller's to do).
    VList<Item> queryItems(VUrl::ComponentFormat format = VUrl::PrettyDecoded) const;
    bool hasQueryItem(const VString& name) const;
    // The first value of the name, empty when absent.
    VString queryItemValue(const VString& name, VUrl::ComponentFormat format = VUrl::PrettyDecoded) const;
    VStringList allQueryItemValues(const VString& name,
                                   VUrl::ComponentFormat format = VUrl::PrettyDecoded) const;
    void removeQueryItem(const VString& name);     // the first of that name
    void removeAllQueryItems(const VString& name); // every item of that name

    // Items joined by "&", each name "=" value.
    VString toString(VUrl::ComponentFormat format = VUrl::PrettyDecoded) const;
    VString query(VUrl::ComponentFormat format = VUrl::PrettyDecoded) const { return toString(format); }

    friend bool operator==(const VUrlQuery& a, const VUrlQuery& b) { return a.m_items == b.m_items; }

private:
    VList<Item> m_items;
};
