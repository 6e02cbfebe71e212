/*
 * Splits URL text into components, keeps them as percent-encoded ASCII, and rebuilds text from
 * them. parse() and the setters for escapable parts store what encodeUrlPart() produces, and the
 * getters and toString() read it back through formatUrlPart(). Separate flags record whether
 * authority, user info, query and fragment are present, so "a?" and "a" stay distinct. Rejected
 * input goes through fail(), which wipes the components and marks the URL invalid; the component
 * setters do not lift that mark, but clear() or a new parse() does. resolved() combines two valid
 * URLs on their stored encoded text.
 */
#include <VessaCore/VUrl.h>

#include "VUrl_p.h"
#include "VUtf_p.h"

#include <arpa/inet.h>

#include <cstring>

namespace Vessa::detail {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

bool isAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isHex(unsigned char c) {
    return Vessa::asciiHexValue(c) >= 0;
}
bool isUnreserved(unsigned char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(unsigned char c) {
    // strchr() also matches the terminating NUL, so without the zero test a NUL byte would count
    // as a delimiter and be written raw.
    return c != 0 && std::strchr("!$&'()*+,;=", c) != nullptr;
}

// '%' is in none of the sets, so escapes must be handled before asking. ':' separates user name
// from password, hence UserInfo takes it and UserName does not. '&' and '=' are withheld from
// query item names for the same reason, while a value may hold '=' because items are split at the
// first one.
bool allowedIn(unsigned char c, UrlPart part) {
    if (isUnreserved(c))
        return true;
    switch (part) {
    case UrlPart::UserInfo:
        return isSubDelim(c) || c == ':';
    case UrlPart::UserName:
    case UrlPart::Host:
        return isSubDelim(c);
    case UrlPart::Path:
        return isSubDelim(c) || c == ':' || c == '@' || c == '/';
    case UrlPart::Query:
        return isSubDelim(c) || c == ':' || c == '@' || c == '/' || c == '?';
    case UrlPart::QueryItemName:
        return (isSubDelim(c) && c != '&' && c != '=') || c == ':' || c == '@' || c == '/' || c == '?';
    case UrlPart::QueryItemValue:
        return (isSubDelim(c) && c != '&') || c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

// ASCII characters that mean nothing in any component and are escaped only because they may not
// stand in a URL; showing them decoded is harmless.
bool isDisplaySafe(unsigned char c) {
    return c != 0 && std::strchr(" \"<>\\^`{|}", c) != nullptr;
}

void appendEscape(std::string& out, unsigned char c) {
    out.push_back('%');
    out.push_back(kUpperHex[c >> 4]);
    out.push_back(kUpperHex[c & 15]);
}

// The byte of a valid escape at `i`, or -1.
int escapeAt(std::string_view s, std::size_t i) {
    // Both digits must lie inside the view: "%4" at the end gives -1, and so does an index past
    // the end, which escapedUtf8Length() relies on. "%4A" gives 4 * 16 + 10 = 74.
    if (i + 2 < s.size() && s[i] == '%') {
        const int hi = Vessa::asciiHexValue(static_cast<unsigned char>(s[i + 1]));
        const int lo = Vessa::asciiHexValue(static_cast<unsigned char>(s[i + 2]));
        if (hi >= 0 && lo >= 0)
            return hi * 16 + lo;
    }
    return -1;
}

// Length of the escaped, well-formed UTF-8 sequence starting at `i` (counted in escapes), or 0.
std::size_t escapedUtf8Length(std::string_view s, std::size_t i) {
    const int lead = escapeAt(s, i);
    std::size_t n;
    char32_t cp;
    // Leads 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only values past
    // 0x10FFFF, so they fall through to 0. That is why the two-byte case needs no overlong test
    // below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = static_cast<char32_t>(lead & 0x1F);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = static_cast<char32_t>(lead & 0x0F);
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = static_cast<char32_t>(lead & 0x07);
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        const int b = escapeAt(s, i + 3 * k);
        if (b < 0 || (b & 0xC0) != 0x80)
            return 0;
        // For "%E2%82%AC" cp goes from 0x02 to 0x82 to 0x20AC.
        cp = (cp << 6) | static_cast<char32_t>(b & 0x3F);
    }
    // A refused sequence returns 0, so prettyDecodeUrlPart() leaves its escapes standing instead
    // of passing malformed UTF-8 to fromUtf8().
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return n;
}

} // namespace

// Appends to `out` and never clears it, which joinPath() and joinQuery() depend on. Only
// StrictMode can return false, and `out` then holds the part encoded so far, so a caller must
// discard it.
bool encodeUrlPart(std::string_view in, UrlPart part, VUrl::ParsingMode mode, std::string& out) {
    out.reserve(out.size() + in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        // Outside DecodedMode a valid escape is copied with its digits as typed, so encoding
        // stored text again changes nothing. A stray '%' turns "5%" into "5%25" in TolerantMode
        // and fails in StrictMode. In DecodedMode each '%' is literal: "%41" becomes "%2541".
        if (c == '%' && mode != VUrl::DecodedMode) {
            if (escapeAt(in, i) >= 0) {
                out.append(in.substr(i, 3));
                i += 2;
                continue;
            }
            if (mode == VUrl::StrictMode)
                return false;
            appendEscape(out, c);
        } else if (allowedIn(c, part)) {
            out.push_back(static_cast<char>(c));
        } else {
            if (mode == VUrl::StrictMode)
                return false;
            appendEscape(out, c);
        }
    }
    return true;
}

// Decodes only what cannot change how the text is split: unreserved and display characters and
// well-formed UTF-8. Escaped delimiters, control characters and "%25" stay escaped, so "a%2Fb%20c"
// gives "a%2Fb c".
VString prettyDecodeUrlPart(std::string_view s) {
    if (s.find('%') == std::string_view::npos)
        return VString::fromUtf8(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int b = escapeAt(s, i);
        if (b < 0) {
            out.push_back(s[i]);
            continue;
        }
        const auto c = static_cast<unsigned char>(b);
        if (isUnreserved(c) || isDisplaySafe(c)) {
            out.push_back(static_cast<char>(c));
            i += 2;
        } else if (const std::size_t n = c >= 0x80 ? escapedUtf8Length(s, i) : 0; n > 0) {
            for (std::size_t k = 0; k < n; ++k)
                out.push_back(static_cast<char>(escapeAt(s, i + 3 * k)));
            // The loop adds the last step: a two-byte sequence spans six characters, so i moves by
            // 5 here and by 1 there.
            i += 3 * n - 1;
        } else {
            out.append(s.substr(i, 3));
            i += 2;
        }
    }
    return VString::fromUtf8(out);
}

// Delimiters are decoded as well, so "a%2Fb" and "a/b" both give "a/b" and the result can no
// longer be split reliably.
VString fullyDecodeUrlPart(std::string_view encoded) {
    return VString::fromUtf8(VByteArray::fromPercentEncoding(encoded));
}

VString formatUrlPart(std::string_view encoded, VUrl::ComponentFormat format) {
    switch (format) {
    case VUrl::FullyEncoded:
        // Encoded text is pure ASCII, which makes the Latin-1 conversion exact.
        return VString::fromLatin1(encoded);
    case VUrl::FullyDecoded:
        return fullyDecodeUrlPart(encoded);
    case VUrl::PrettyDecoded:
        break;
    }
    return prettyDecodeUrlPart(encoded);
}

} // namespace Vessa::detail

using Vessa::detail::encodeUrlPart;
using Vessa::detail::formatUrlPart;
using Vessa::detail::UrlPart;

namespace {

bool isSchemeText(std::string_view s) {
    // The empty test has to come first, because s[0] may not be read on an empty view.
    if (s.empty() || !Vessa::detail::isAlpha(static_cast<unsigned char>(s[0])))
        return false;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (!Vessa::detail::isAlpha(c) && !Vessa::detail::isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

void lowerAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
}

// Lower-cases a registered name outside its escapes, whose digits stay as they are.
void lowerHost(std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // Relies on encodeUrlPart() having run before: every '%' then begins a complete
            // escape, so skipping its two digits stays inside the string.
            i += 2;
        } else if (s[i] >= 'A' && s[i] <= 'Z') {
            s[i] = static_cast<char>(s[i] + ('a' - 'A'));
        }
    }
}

// RFC 3986 IP-literal without its brackets: an IPv6 address or IPvFuture. Lower-cased on success.
bool parseIpLiteral(std::string_view literal, std::string& out) {
    // On success `out` is replaced, not appended to, and gets the brackets back. A leading '[' in
    // m_host therefore marks an IP literal, since encodeUrlPart() would have escaped a '[' in a
    // registered name.
    std::string text(literal);
    lowerAscii(text);
    if (!text.empty() && text[0] == 'v') {
        // IPvFuture = "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
        std::size_t i = 1;
        while (i < text.size() && Vessa::detail::isHex(static_cast<unsigned char>(text[i])))
            ++i;
        // i == 1 means there was no hex digit after the "v", and the last test refuses an empty
        // tail: "v1.a" passes, "v.a" and "v1." do not.
        if (i == 1 || i >= text.size() || text[i] != '.' || i + 1 == text.size())
            return false;
        for (std::size_t k = i + 1; k < text.size(); ++k) {
            const auto c = static_cast<unsigned char>(text[k]);
            if (!Vessa::detail::isUnreserved(c) && !Vessa::detail::isSubDelim(c) && c != ':')
                return false;
        }
    } else {
        // Refusing '%' keeps out zone suffixes such as "%eth0". The view below needs its explicit
        // length of 2, or it would end before the NUL.
        in6_addr address;
        // inet_pton reads up to the first NUL: one inside the brackets would pass unchecked.
        if (text.find_first_of(std::string_view("%\0", 2)) != std::string::npos ||
            inet_pton(AF_INET6, text.c_str(), &address) != 1)
            return false;
    }
    // Apart from letter case the address keeps its spelling, so "::1" and "0:0:0:0:0:0:0:1" remain
    // different hosts to operator==.
    out = "[" + text + "]";
    return true;
}

// Segments are removed on encoded text: only literal "." and ".." count, as RFC 3986 section 5.2.4 says.
std::string removeDotSegments(std::string_view path) {
    // `pos` walks over the input instead of erasing its front. For "/a/b/../c", `out` grows to
    // "/a/b", drops back to "/a" at the "..", and ends as "/a/c".
    std::string in(path);
    std::string out;
    out.reserve(in.size());
    std::size_t pos = 0;
    // Removes the last segment together with its slash; with no slash left everything goes, so
    // surplus ".." segments cannot climb above the root.
    auto dropLastSegment = [&out] {
        const std::size_t slash = out.rfind('/');
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    while (pos < in.size()) {
        const std::string_view rest = std::string_view(in).substr(pos);
        if (rest.starts_with("../")) {
            pos += 3;
        } else if (rest.starts_with("./")) {
            pos += 2;
        } else if (rest.starts_with("/./")) {
            // Moves by 2, not 3, so that the second slash stays to open the next segment; the
            // "/../" case below moves by 3 for the same reason.
            pos += 2;
        } else if (rest == "/.") {
            in = "/";
            // `rest` pointed into the old contents of `in` and must not be read after this
            // assignment. The remaining "/" is copied on the next round, so "/a/." ends as "/a/".
            pos = 0;
        } else if (rest.starts_with("/../")) {
            pos += 3;
            dropLastSegment();
        } else if (rest == "/..") {
            in = "/";
            pos = 0;
            dropLastSegment();
        } else if (rest == "." || rest == "..") {
            pos = in.size();
        } else {
            // The segment includes its leading slash, so the search starts one further on;
            // starting at `pos` would find that same slash and never advance.
            const std::size_t next = in.find('/', pos + 1);
            const std::size_t end = next == std::string::npos ? in.size() : next;
            out.append(in, pos, end - pos);
            pos = end;
        }
    }
    return out;
}

} // namespace

VUrl::VUrl(const VString& url, ParsingMode mode) {
    setUrl(url, mode);
}

VUrl::VUrl(const char* utf8Url, ParsingMode mode) {
    // A null pointer is treated as empty text, which parses to a valid, empty URL.
    parse(utf8Url ? std::string_view(utf8Url) : std::string_view(),
          mode == DecodedMode ? TolerantMode : mode);
}

VUrl VUrl::fromEncoded(const VByteArray& url, ParsingMode mode) {
    VUrl u;
    u.parse(url.view(), mode == DecodedMode ? TolerantMode : mode);
    return u;
}

void VUrl::setUrl(const VString& url, ParsingMode mode) {
    // A whole URL cannot be taken as fully decoded text: its delimiters have to be read as such,
    // and DecodedMode would turn existing escapes like "%2F" into "%252F". All the entry points
    // that parse whole text swap it for TolerantMode.
    parse(url.toUtf8().view(), mode == DecodedMode ? TolerantMode : mode);
}

void VUrl::clear() {
    *this = VUrl();
}

void VUrl::fail(const char* why) {
    // The order matters: clear() resets the whole object, so the invalid mark and the message have
    // to be set after it. A failing setter thus loses the other components too.
    const VString error = VString(why);
    clear();
    m_valid = false;
    m_error = error;
}

bool VUrl::parse(std::string_view s, ParsingMode mode) {
    // Starting from a cleared object drops any earlier failure; nothing below sets m_valid to
    // true. Empty text is a valid, empty URL.
    clear();
    if (s.empty())
        return true;

    std::string_view rest = s;
    // Only a ':' that precedes any '/', '?' or '#' can end a scheme. "localhost:8080/x" therefore
    // has the scheme "localhost" and the path "8080/x". In TolerantMode "1a:b" has no valid scheme
    // and becomes a path as a whole.
    const std::size_t delimiter = rest.find_first_of(":/?#");
    if (delimiter != std::string_view::npos && rest[delimiter] == ':' &&
        isSchemeText(rest.substr(0, delimiter))) {
        m_scheme = std::string(rest.substr(0, delimiter));
        lowerAscii(m_scheme);
        rest.remove_prefix(delimiter + 1);
    } else if (delimiter != std::string_view::npos && rest[delimiter] == ':' && mode == StrictMode) {
        // RFC 3986 section 4.2: the first segment of a relative path may not hold ":".
        fail("Invalid scheme, or \":\" in the first segment of a relative path");
        return false;
    }

    // The fragment is cut off first and the query second, because a '?' after '#' belongs to the
    // fragment, and a '/' in either must not be taken for the end of the authority.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        m_hasFragment = true;
        if (!encodeUrlPart(rest.substr(hash + 1), UrlPart::Query, mode, m_fragment)) {
            fail("Invalid character in the fragment");
            return false;
        }
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        m_hasQuery = true;
        if (!encodeUrlPart(rest.substr(question + 1), UrlPart::Query, mode, m_query)) {
            fail("Invalid character in the query");
            return false;
        }
        rest = rest.substr(0, question);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // Without a slash the whole rest is authority and the path stays empty.
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        m_hasAuthority = true;

        // The last '@' ends the user info. An earlier one falls inside it, where TolerantMode
        // writes "%40" and StrictMode fails.
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            m_hasUserInfo = true;
            if (!encodeUrlPart(authority.substr(0, at), UrlPart::UserInfo, mode, m_userInfo)) {
                fail("Invalid character in the user info");
                return false;
            }
            authority.remove_prefix(at + 1);
        }

        std::string_view portText;
        bool hasPort = false;
        // A literal has to be recognised before looking for the port, since the colons of an IPv6
        // address would be mistaken for the port separator.
        if (authority.starts_with("[")) {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos || !parseIpLiteral(authority.substr(1, close - 1), m_host)) {
                fail("Invalid IP literal in the host");
                return false;
            }
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') {
                    fail("Unexpected characters after the IP literal");
                    return false;
                }
                hasPort = true;
                portText = after.substr(1);
            }
        } else {
            // With several colons the last one opens the port, and the others stay in the host, to
            // be escaped as "%3A" or refused in StrictMode.
            const std::size_t colon = authority.rfind(':');
            if (colon != std::string_view::npos) {
                hasPort = true;
                portText = authority.substr(colon + 1);
                authority = authority.substr(0, colon);
            }
            if (!encodeUrlPart(authority, UrlPart::Host, mode, m_host)) {
                fail("Invalid character in the host");
                return false;
            }
            lowerHost(m_host);
        }

        // An empty port is allowed and means none (RFC 3986 section 3.2.3).
        if (hasPort && !portText.empty()) {
            int port = 0;
            for (char ch : portText) {
                // Testing the value before each further digit keeps it from overflowing: it can
                // reach at most 65535 * 10 + 9. "655360" stops here at its sixth digit, while
                // "65536" is caught after the loop.
                if (!Vessa::detail::isDigit(static_cast<unsigned char>(ch)) || port > 65535) {
                    fail("Invalid port");
                    return false;
                }
                port = port * 10 + (ch - '0');
            }
            if (port > 65535) {
                fail("Invalid port");
                return false;
            }
            m_port = port;
        }
    }

    if (!encodeUrlPart(rest, UrlPart::Path, mode, m_path)) {
        fail("Invalid character in the path");
        return false;
    }
    return true;
}

bool VUrl::isEmpty() const {
    // User info, host and port need no test of their own, because the code that sets them also
    // sets m_hasAuthority.
    return m_scheme.empty() && !m_hasAuthority && m_path.empty() && !m_hasQuery && !m_hasFragment;
}

VString VUrl::scheme() const {
    return VString::fromLatin1(m_scheme);
}

// Takes the name without its colon: "http:" is refused and invalidates the URL. Empty text just
// removes the scheme.
void VUrl::setScheme(const VString& scheme) {
    const VByteArray text = scheme.toUtf8();
    if (text.isEmpty()) {
        m_scheme.clear();
        return;
    }
    if (!isSchemeText(text.view())) {
        fail("Invalid scheme");
        return;
    }
    m_scheme = text.toStdString();
    lowerAscii(m_scheme);
}

VString VUrl::authority(ComponentFormat format) const {
    if (!m_hasAuthority)
        return VString();
    VString out;
    if (m_hasUserInfo)
        out.append(formatUrlPart(m_userInfo, format)).append(u'@');
    out.append(m_host.starts_with("[") ? VString::fromLatin1(m_host) : formatUrlPart(m_host, format));
    if (m_port >= 0)
        out.append(u':').append(VString::number(m_port));
    return out;
}

// Reuses parse() by putting "//" in front, then takes over only the authority fields, so scheme,
// path, query and fragment survive. Empty text removes the authority.
void VUrl::setAuthority(const VString& authority, ParsingMode mode) {
    if (authority.isEmpty()) {
        m_hasAuthority = m_hasUserInfo = false;
        m_userInfo.clear();
        m_host.clear();
        m_port = -1;
        return;
    }
    const VByteArray text = VByteArray("//") + authority.toUtf8();
    VUrl parsed;
    // parse() would move anything from '/', '?' or '#' on into other components, where it would be
    // lost, so such text is refused. The search starts at 2 to pass the added slashes.
    if (text.view().find_first_of("/?#", 2) != std::string_view::npos ||
        !parsed.parse(text.view(), mode == DecodedMode ? TolerantMode : mode)) {
        fail("Invalid authority");
        return;
    }
    m_hasAuthority = true;
    m_hasUserInfo = parsed.m_hasUserInfo;
    m_userInfo = std::move(parsed.m_userInfo);
    m_host = std::move(parsed.m_host);
    m_port = parsed.m_port;
}

VString VUrl::userInfo(ComponentFormat format) const {
    return formatUrlPart(m_userInfo, format);
}

void VUrl::setUserInfo(const VString& userInfo, ParsingMode mode) {
    std::string encoded;
    if (!encodeUrlPart(userInfo.toUtf8().view(), UrlPart::UserInfo, mode, encoded)) {
        fail("Invalid character in the user info");
        return;
    }
    // Clearing the user info leaves m_hasAuthority as it is, because a host or port may still need
    // it.
    m_userInfo = std::move(encoded);
    m_hasUserInfo = !userInfo.isEmpty();
    if (m_hasUserInfo)
        m_hasAuthority = true;
}

VString VUrl::userName(ComponentFormat format) const {
    const std::size_t colon = m_userInfo.find(':');
    // Without a colon the count is npos, and the whole user info is the name.
    return formatUrlPart(std::string_view(m_userInfo).substr(0, colon), format);
}

void VUrl::setUserName(const VString& userName, ParsingMode mode) {
    std::string encoded;
    if (!encodeUrlPart(userName.toUtf8().view(), UrlPart::UserName, mode, encoded)) {
        fail("Invalid character in the user name");
        return;
    }
    // Everything from the first colon on, that is the password with its separator, is carried
    // over. A ':' within the new name was escaped as "%3A" or refused, so it cannot shift that
    // boundary.
    const std::size_t colon = m_userInfo.find(':');
    if (colon != std::string::npos)
        encoded.append(m_userInfo, colon);
    m_userInfo = std::move(encoded);
    m_hasUserInfo = !m_userInfo.empty();
    if (m_hasUserInfo)
        m_hasAuthority = true;
}

VString VUrl::password(ComponentFormat format) const {
    const std::size_t colon = m_userInfo.find(':');
    if (colon == std::string::npos)
        return VString();
    return formatUrlPart(std::string_view(m_userInfo).substr(colon + 1), format);
}

void VUrl::setPassword(const VString& password, ParsingMode mode) {
    std::string encoded;
    if (!encodeUrlPart(password.toUtf8().view(), UrlPart::UserInfo, mode, encoded)) {
        fail("Invalid character in the password");
        return;
    }
    // An empty password removes the colon too, turning "u:p" into "u". A raw ':' inside the
    // password is fine, because readers split at the first one.
    const std::size_t colon = m_userInfo.find(':');
    std::string userInfo = m_userInfo.substr(0, colon);
    if (!password.isEmpty())
        userInfo.append(":").append(encoded);
    m_userInfo = std::move(userInfo);
    m_hasUserInfo = !m_userInfo.empty();
    if (m_hasUserInfo)
        m_hasAuthority = true;
}

VString VUrl::host(ComponentFormat format) const {
    if (m_host.starts_with("["))
        return VString::fromLatin1(std::string_view(m_host).substr(1, m_host.size() - 2));
    return formatUrlPart(m_host, format);
}

void VUrl::setHost(const VString& host, ParsingMode mode) {
    const VByteArray text = host.toUtf8();
    std::string encoded;
    // Text with a ':' must be an IPv6 address even without brackets, so "::1" is stored as
    // "[::1]", and "name:80" fails instead of being split into host and port.
    if (text.startsWith("[") && text.endsWith("]")) {
        if (!parseIpLiteral(text.view().substr(1, text.size() - 2), encoded)) {
            fail("Invalid IP literal in the host");
            return;
        }
    } else if (text.contains(':')) {
        if (!parseIpLiteral(text.view(), encoded)) {
            fail("Invalid IP literal in the host");
            return;
        }
    } else {
        if (!encodeUrlPart(text.view(), UrlPart::Host, mode, encoded)) {
            fail("Invalid character in the host");
            return;
        }
        lowerHost(encoded);
    }
    m_host = std::move(encoded);
    // Removing the host drops the authority only if no user info or port still depends on it.
    m_hasAuthority = !m_host.empty() || m_hasUserInfo || m_port >= 0;
}

void VUrl::setPort(int port) {
    // -1 stands for no port and removes it without touching m_hasAuthority.
    if (port < -1 || port > 65535) {
        fail("Invalid port");
        return;
    }
    m_port = port;
    if (port >= 0)
        m_hasAuthority = true;
}

VString VUrl::path(ComponentFormat format) const {
    return formatUrlPart(m_path, format);
}

void VUrl::setPath(const VString& path, ParsingMode mode) {
    std::string encoded;
    if (!encodeUrlPart(path.toUtf8().view(), UrlPart::Path, mode, encoded)) {
        fail("Invalid character in the path");
        return;
    }
    m_path = std::move(encoded);
}

VString VUrl::query(ComponentFormat format) const {
    return formatUrlPart(m_query, format);
}

void VUrl::setQuery(const VString& query, ParsingMode mode) {
    std::string encoded;
    if (!encodeUrlPart(query.toUtf8().view(), UrlPart::Query, mode, encoded)) {
        fail("Invalid character in the query");
        return;
    }
    m_query = std::move(encoded);
    // Empty text removes the query altogether, whereas parse() keeps the bare '?' of "a?".
    m_hasQuery = !m_query.empty();
}

void VUrl::setQuery(const VUrlQuery& query) {
    // The fully encoded form is ASCII, so toLatin1() loses nothing.
    m_query = query.toString(FullyEncoded).toLatin1().toStdString();
    m_hasQuery = !query.isEmpty();
}

VString VUrl::fragment(ComponentFormat format) const {
    return formatUrlPart(m_fragment, format);
}

void VUrl::setFragment(const VString& fragment, ParsingMode mode) {
    if (fragment.isEmpty()) {
        m_fragment.clear();
        m_hasFragment = false;
        return;
    }
    std::string encoded;
    if (!encodeUrlPart(fragment.toUtf8().view(), UrlPart::Query, mode, encoded)) {
        fail("Invalid character in the fragment");
        return;
    }
    m_fragment = std::move(encoded);
    m_hasFragment = !m_fragment.empty();
}

// The stored path and query are already encoded, and tolerant encoding leaves encoded text as it
// is, so encoding only the appended text gives what encoding the whole joined text would.
void VUrl::joinPath(std::u16string_view text) {
    if (text.empty())
        return;
    // Exactly one slash ends up at the joint: "/a//" with "//b" gives "/a/b". An empty path gets a
    // leading slash, and text made only of slashes leaves a trailing one.
    while (!m_path.empty() && m_path.back() == '/')
        m_path.pop_back();
    while (!text.empty() && text.front() == u'/')
        text.remove_prefix(1);
    m_path.push_back('/');
    std::string utf8;
    Vessa::detail::appendUtf16AsUtf8(utf8, text);
    // The result can be ignored, since TolerantMode does not fail. A '?' or '#' in the text is
    // escaped and stays part of the path.
    encodeUrlPart(utf8, UrlPart::Path, TolerantMode, m_path);
}

void VUrl::joinQuery(std::u16string_view text) {
    if (text.empty())
        return;
    // A raw '&' in the appended text is kept, so one call may add several items.
    if (!m_query.empty())
        m_query.push_back('&');
    std::string utf8;
    Vessa::detail::appendUtf16AsUtf8(utf8, text);
    encodeUrlPart(utf8, UrlPart::Query, TolerantMode, m_query);
    m_hasQuery = !m_query.empty();
}

VUrl VUrl::resolved(const VUrl& r) const {
    VUrl t;
    if (!m_valid || !r.m_valid) {
        t.fail("Cannot resolve an invalid URL");
        return t;
    }
    // RFC 3986 section 5.2.2, strict parser.
    if (!r.m_scheme.empty()) {
        // A reference with its own scheme takes nothing from the base.
        t = r;
        t.m_path = removeDotSegments(r.m_path);
    } else {
        if (r.m_hasAuthority) {
            t.m_hasAuthority = true;
            t.m_hasUserInfo = r.m_hasUserInfo;
            t.m_userInfo = r.m_userInfo;
            t.m_host = r.m_host;
            t.m_port = r.m_port;
            t.m_path = removeDotSegments(r.m_path);
            t.m_hasQuery = r.m_hasQuery;
            t.m_query = r.m_query;
        } else {
            if (r.m_path.empty()) {
                t.m_path = m_path;
                // An empty path keeps the base's path, and its query too unless the reference has
                // one. The flag decides, not the text, so "?" replaces "q=1" with an empty query.
                t.m_hasQuery = r.m_hasQuery || m_hasQuery;
                t.m_query = r.m_hasQuery ? r.m_query : m_query;
            } else {
                if (r.m_path.starts_with("/")) {
                    t.m_path = removeDotSegments(r.m_path);
                } else {
                    // Section 5.2.3: merge with the base path.
                    std::string merged;
                    if (m_hasAuthority && m_path.empty()) {
                        merged = "/" + r.m_path;
                    } else {
                        // The reference replaces what follows the last slash: base "/a/b" with
                        // "../c" merges to "/a/../c", which becomes "/c".
                        const std::size_t slash = m_path.rfind('/');
                        merged =
                            slash == std::string::npos ? r.m_path : m_path.substr(0, slash + 1) + r.m_path;
                    }
                    t.m_path = removeDotSegments(merged);
                }
                t.m_hasQuery = r.m_hasQuery;
                t.m_query = r.m_query;
            }
            t.m_hasAuthority = m_hasAuthority;
            t.m_hasUserInfo = m_hasUserInfo;
            t.m_userInfo = m_userInfo;
            t.m_host = m_host;
            t.m_port = m_port;
        }
        t.m_scheme = m_scheme;
    }
    // The base's fragment is never inherited.
    t.m_hasFragment = r.m_hasFragment;
    t.m_fragment = r.m_fragment;
    return t;
}

VString VUrl::toString(ComponentFormat format) const {
    if (!m_valid)
        return VString();
    VString out;
    if (!m_scheme.empty())
        out.append(VString::fromLatin1(m_scheme)).append(u':');
    if (m_hasAuthority) {
        out.append(u"//");
        if (m_hasUserInfo)
            out.append(formatUrlPart(m_userInfo, format)).append(u'@');
        out.append(m_host.starts_with("[") ? VString::fromLatin1(m_host) : formatUrlPart(m_host, format));
        if (m_port >= 0)
            out.append(u':').append(VString::number(m_port));
        // Without this slash the host "h" and the path "x" would run together as "hx".
        if (!m_path.empty() && m_path[0] != '/')
            out.append(u'/');
    } else if (m_path.starts_with("//")) {
        // Would read back as an authority.
        out.append(u"/.");
    } else if (m_scheme.empty() && m_path.find(':') < m_path.find('/')) {
        // Would read back as a scheme.
        out.append(u"./");
    }
    out.append(formatUrlPart(m_path, format));
    if (m_hasQuery)
        out.append(u'?').append(formatUrlPart(m_query, format));
    if (m_hasFragment)
        out.append(u'#').append(formatUrlPart(m_fragment, format));
    return out;
}

VString VUrl::toDisplayString() const {
    // Works on a copy, so the password is removed from the output only. User info made up of a
    // password alone vanishes along with its '@'.
    VUrl copy = *this;
    copy.setPassword(VString());
    return copy.toString(PrettyDecoded);
}

// The same bytes as toString(FullyEncoded) in Latin-1 (the stored components are the encoded
// form already), written without the detour through UTF-16: the transport asks for it per request.
VByteArray VUrl::toEncoded() const {
    if (!m_valid)
        return VByteArray();
    std::string out;
    // The extra 16 covers the punctuation: with ":", "//", "@", ":65535", "/", "?" and "#" it
    // comes to 13 at most.
    out.reserve(m_scheme.size() + m_userInfo.size() + m_host.size() + m_path.size() + m_query.size() +
                m_fragment.size() + 16);
    if (!m_scheme.empty())
        out.append(m_scheme).push_back(':');
    if (m_hasAuthority) {
        out.append("//");
        if (m_hasUserInfo)
            out.append(m_userInfo).push_back('@');
        out.append(m_host);
        if (m_port >= 0)
            out.append(":").append(std::to_string(m_port));
        // These prefixes have to match the ones in toString(), so a change to either function
        // belongs in both.
        if (!m_path.empty() && m_path[0] != '/')
            out.push_back('/');
    } else if (m_path.starts_with("//")) {
        out.append("/.");
    } else if (m_scheme.empty() && m_path.find(':') < m_path.find('/')) {
        out.append("./");
    }
    out.append(m_path);
    if (m_hasQuery)
        out.append("?").append(m_query);
    if (m_hasFragment)
        out.append("#").append(m_fragment);
    return VByteArray(std::move(out));
}

// Compares stored text without normalising escapes, so "%2f" and "%2F" differ, as do "a" and "a?".
// The error message is left out of the comparison.
bool operator==(const VUrl& a, const VUrl& b) {
    return a.m_valid == b.m_valid && a.m_scheme == b.m_scheme && a.m_hasAuthority == b.m_hasAuthority &&
           a.m_hasUserInfo == b.m_hasUserInfo && a.m_userInfo == b.m_userInfo && a.m_host == b.m_host &&
           a.m_port == b.m_port && a.m_path == b.m_path && a.m_hasQuery == b.m_hasQuery &&
           a.m_query == b.m_query && a.m_hasFragment == b.m_hasFragment && a.m_fragment == b.m_fragment;
}
