/*
 * Checks VUrl and VUrlQuery: parsing in strict and tolerant mode, resolving references, changing
 * single parts, and rendering as encoded bytes or as readable text. Most tests walk a table of
 * inputs and expected texts and name the input when a check fails. A recurring demand is the round
 * trip, in which rendered text must parse back to the same URL or the same items. Strict mode
 * refuses characters that tolerant mode percent-encodes, and a URL that stays invalid renders as
 * empty text and carries a reason in errorString().
 */
#include <VessaCore/VUrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// Failure messages show the URL's encoded form.
void PrintTo(const VUrl& url, std::ostream* os) {
    *os << (url.isValid() ? url.toEncoded().toStdString()
                          : "(invalid: " + url.errorString().toStdString() + ")");
}

namespace {

std::string str(const VString& s) {
    return s.toStdString();
}
// Gives an empty string for an invalid URL, so a failed parse shows up as a mismatch with the
// expected text.
std::string enc(const VUrl& u) {
    return u.toEncoded().toStdString();
}

struct Resolution {
    const char* reference;
    const char* expected;
};

// RFC 3986 section 5.4, base "http://a/b/c/d;p?q".
const std::vector<Resolution> kNormalExamples = {
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
};

// Surplus ".." segments stop at the root. Dots count only as a whole path segment, so "g.." is an
// ordinary name, and those in a query or fragment stay as written. The last entry has a scheme of
// its own and is therefore not merged with the base.
const std::vector<Resolution> kAbnormalExamples = {
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"},
};

// The reference replaces everything after the last slash of the base path, then dot segments are
// removed: "../g" first gives /b/c/../g and then /b/g.
TEST(VUrlResolved, Rfc3986NormalAndAbnormalExamples) {
    const VUrl base("http://a/b/c/d;p?q", VUrl::StrictMode);
    ASSERT_TRUE(base.isValid());
    // Goes through pointers, as an initializer list of the vectors themselves would copy them.
    for (const auto* table : {&kNormalExamples, &kAbnormalExamples}) {
        for (const Resolution& r : *table) {
            const VUrl reference(r.reference, VUrl::StrictMode);
            ASSERT_TRUE(reference.isValid()) << r.reference;
            const VUrl result = base.resolved(reference);
            EXPECT_TRUE(result.isValid()) << r.reference;
            // These texts contain nothing that needs escaping, so the readable and the encoded
            // form must be the same.
            EXPECT_EQ(result.toString(), r.expected) << r.reference;
            EXPECT_EQ(enc(result), r.expected) << r.reference;
        }
    }
}

TEST(VUrlResolved, InvalidBaseOrReferenceGivesAnInvalidUrl) {
    // Ports end at 65535.
    const VUrl invalid("http://h:99999/");
    ASSERT_FALSE(invalid.isValid());
    EXPECT_FALSE(VUrl("http://h/").resolved(invalid).isValid());
    EXPECT_FALSE(invalid.resolved(VUrl("g")).isValid());
    // A relative base still merges paths; the result stays relative.
    EXPECT_EQ(VUrl("/v1/x").resolved(VUrl("y")).toString(), "/v1/y");
    EXPECT_EQ(VUrl("http://h").resolved(VUrl("y")).toString(), "http://h/y");
}

TEST(VUrlParse, ComponentsOfValidUrls) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* userInfo;
        const char* host;
        // -1 stands for no port, which differs from an explicit port 0.
        int port;
        const char* path;
        const char* query; // nullptr: none
        const char* fragment;
        const char* encoded;
    };
    const std::vector<Case> cases = {
        {"HTTP://User:Pw@Example.COM:8080/a/B?x=1#F", "http", "User:Pw", "example.com", 8080, "/a/B", "x=1",
         "F", "http://User:Pw@example.com:8080/a/B?x=1#F"},
        {"http://[2001:DB8::1]:443/", "http", "", "2001:db8::1", 443, "/", nullptr, nullptr,
         "http://[2001:db8::1]:443/"},
        {"http://[v1.fe:x]/", "http", "", "v1.fe:x", -1, "/", nullptr, nullptr, "http://[v1.fe:x]/"},
        {"http://h:/p", "http", "", "h", -1, "/p", nullptr, nullptr, "http://h/p"},
        {"http://h:0", "http", "", "h", 0, "", nullptr, nullptr, "http://h:0"},
        {"http://h?", "http", "", "h", -1, "", "", nullptr, "http://h?"},
        {"/v1", "", "", "", -1, "/v1", nullptr, nullptr, "/v1"},
        {"?q#", "", "", "", -1, "", "q", "", "?q#"},
        {"file:///etc/x", "file", "", "", -1, "/etc/x", nullptr, nullptr, "file:///etc/x"},
        {"mailto:a@b.org", "mailto", "", "", -1, "a@b.org", nullptr, nullptr, "mailto:a@b.org"},
        {"http://h/%7e%41", "http", "", "h", -1, "/~A", nullptr, nullptr, "http://h/%7e%41"},
        {"http://h/a?b=c/d?e#f?g/h", "http", "", "h", -1, "/a", "b=c/d?e", "f?g/h",
         "http://h/a?b=c/d?e#f?g/h"},
    };
    for (const Case& c : cases) {
        // These texts are valid in strict mode, so tolerant mode has nothing to repair and must
        // give the same parts.
        for (VUrl::ParsingMode mode : {VUrl::StrictMode, VUrl::TolerantMode}) {
            const VUrl u(c.text, mode);
            ASSERT_TRUE(u.isValid()) << c.text << ": " << str(u.errorString());
            EXPECT_TRUE(u.errorString().isEmpty()) << c.text;
            EXPECT_EQ(str(u.scheme()), c.scheme) << c.text;
            EXPECT_EQ(u.isRelative(), std::strlen(c.scheme) == 0) << c.text;
            EXPECT_EQ(str(u.userInfo()), c.userInfo) << c.text;
            EXPECT_EQ(str(u.host()), c.host) << c.text;
            EXPECT_EQ(u.port(), c.port) << c.text;
            EXPECT_EQ(str(u.path()), c.path) << c.text;
            // Asked separately because query() returns empty text both for a missing query and for
            // a bare question mark.
            EXPECT_EQ(u.hasQuery(), c.query != nullptr) << c.text;
            EXPECT_EQ(str(u.query()), c.query ? c.query : "") << c.text;
            EXPECT_EQ(u.hasFragment(), c.fragment != nullptr) << c.text;
            EXPECT_EQ(str(u.fragment()), c.fragment ? c.fragment : "") << c.text;
            EXPECT_EQ(enc(u), c.encoded) << c.text;
            // Parsing the rendered text and rendering it again must change nothing.
            EXPECT_EQ(VUrl(u.toString(), VUrl::TolerantMode).toString(), u.toString()) << c.text;
        }
    }
    // The argument is a fallback used only when the URL names no port, as the next line shows with
    // port 81.
    EXPECT_EQ(VUrl("http://h/").port(80), 80);
    EXPECT_EQ(VUrl("http://h:81/").port(80), 81);
    EXPECT_EQ(str(VUrl("http://u:p:q@h/").userName()), "u");
    // User info splits at the first colon, so later ones belong to the password.
    EXPECT_EQ(str(VUrl("http://u:p:q@h/").password()), "p:q");
    EXPECT_EQ(str(VUrl("http://u@h:1/").authority()), "u@h:1");
    // The brackets of an IP literal are put back here, although host() returns it without them.
    EXPECT_EQ(str(VUrl("http://[::1]:1/").authority()), "[::1]:1");
}

TEST(VUrlParse, EmptyTextGivesAValidEmptyUrl) {
    // A URL built from nothing counts as valid as well as empty, so isValid() alone does not tell
    // whether there is any content.
    for (const VUrl& u : {VUrl(), VUrl(""), VUrl(VString())}) {
        EXPECT_TRUE(u.isEmpty());
        EXPECT_TRUE(u.isValid());
        EXPECT_TRUE(u.toString().isEmpty());
        EXPECT_TRUE(u.toEncoded().isEmpty());
    }
    // A delimiter alone already makes a part present: an empty query, an empty fragment or the
    // root path.
    EXPECT_FALSE(VUrl("?").isEmpty());
    EXPECT_FALSE(VUrl("#").isEmpty());
    EXPECT_FALSE(VUrl("/").isEmpty());
}

TEST(VUrlParse, InvalidTextsFailWithAReason) {
    struct Case {
        const char* text;
        // True for bad ports and malformed IP literals, which no escaping can mend. The other rows
        // hold stray characters, broken escapes or a malformed scheme, which only strict mode
        // refuses.
        bool failsTolerantToo;
    };
    const std::vector<Case> cases = {
        {"http://h:99999/", true},
        {"http://h:65536/", true},
        {"http://h:123456789012345678901234567890/", true},
        {"http://h:8x/", true},
        {"http://h:-1/", true},
        {"http://{host}:{port}/v1 x", true},
        {"http://[::1/", true},
        {"http://[zz::1]/", true},
        {"http://[::1]x/", true},
        {"http://[v.x]/", true},
        {"http://h/a b", false},
        {"http://h/%zz", false},
        {"http://h/100%", false},
        {"http://h/\xC3\xBC", false},
        {"http://h/{x}", false},
        {"http://h/a|b", false},
        {"http://h/[x]", false},
        {"http://h/?a b", false},
        {"http://h/#a#b", false},
        {"http://u\"@h/", false},
        {"http://h\\x/", false},
        {"1a:b", false},
        {"a b:c", false},
        {":x", false},
    };
    for (const Case& c : cases) {
        const VUrl strict(c.text, VUrl::StrictMode);
        EXPECT_FALSE(strict.isValid()) << c.text;
        EXPECT_FALSE(strict.errorString().isEmpty()) << c.text;
        // Nothing of the rejected input is rendered, so callers have to read errorString() to
        // learn what happened.
        EXPECT_TRUE(strict.toString().isEmpty()) << c.text;
        EXPECT_TRUE(strict.toEncoded().isEmpty()) << c.text;
        EXPECT_EQ(VUrl(c.text, VUrl::TolerantMode).isValid(), !c.failsTolerantToo) << c.text;
    }
    // Without a mode argument the URL is parsed tolerantly. The braces in the host and the space
    // in the path are then acceptable, and the port is what remains to complain about.
    EXPECT_EQ(str(VUrl("http://{host}:{port}/v1 x").errorString()), "Invalid port");
}

TEST(VUrlParse, TolerantModeEncodesWhatMayNotStandInAUrl) {
    struct Case {
        const char* text;
        const char* encoded;
        const char* shown; // toString()
    };
    // Existing valid escapes are kept, so %2F is not encoded twice, while a percent sign without
    // two hex digits becomes %25. The shown form decodes %20 but not %2F, which would add a path
    // segment. Lower-casing a host changes its letters but not the hex digits of its escapes, as
    // %7bHost%7D shows. A second "#" belongs to the fragment and is written %23.
    const std::vector<Case> cases = {
        {"http://{host}/v1 x", "http://%7Bhost%7D/v1%20x", "http://{host}/v1 x"},
        {"http://{region}.Example.com/{version}", "http://%7Bregion%7D.example.com/%7Bversion%7D",
         "http://{region}.example.com/{version}"},
        {"http://h/\xC3\xA4?q=\xC3\xBC#\xC3\xB6", "http://h/%C3%A4?q=%C3%BC#%C3%B6",
         "http://h/\xC3\xA4?q=\xC3\xBC#\xC3\xB6"},
        {"http://h/100%", "http://h/100%25", "http://h/100%25"},
        {"http://h/a%2Fb%20c", "http://h/a%2Fb%20c", "http://h/a%2Fb c"},
        {"http://h/a%zzb%4", "http://h/a%25zzb%254", "http://h/a%25zzb%254"},
        {"http://h/[x]|\\^`\"<>", "http://h/%5Bx%5D%7C%5C%5E%60%22%3C%3E", "http://h/%5Bx%5D|\\^`\"<>"},
        {"http://h/\x01\x7f", "http://h/%01%7F", "http://h/%01%7F"},
        {"http://us er@h/", "http://us%20er@h/", "http://us er@h/"},
        {"http://%7bHost%7D.EXAMPLE.com/", "http://%7bhost%7D.example.com/", "http://{host}.example.com/"},
        {"http://h/?a b#c d#e", "http://h/?a%20b#c%20d%23e", "http://h/?a b#c d%23e"},
    };
    for (const Case& c : cases) {
        const VUrl u(c.text, VUrl::TolerantMode);
        ASSERT_TRUE(u.isValid()) << c.text;
        EXPECT_EQ(enc(u), c.encoded) << c.text;
        EXPECT_EQ(str(u.toString()), c.shown) << c.text;
        // Rendering as text with FullyEncoded must agree with toEncoded().
        EXPECT_EQ(u.toString(VUrl::FullyEncoded), VString(c.encoded)) << c.text;
        // The shown text and the encoded bytes both read back to the same URL.
        EXPECT_EQ(VUrl(u.toString()).toString(), u.toString()) << c.text;
        // Strict mode is used on purpose: encoded output may contain nothing that strict mode
        // would refuse.
        EXPECT_EQ(VUrl::fromEncoded(u.toEncoded(), VUrl::StrictMode), u) << c.text;
    }
}

TEST(VUrlParse, EveryAsciiByteInAPathIsKeptOrEscapedByTheRfcSets) {
    for (int i = 0; i < 128; ++i) {
        const char c = static_cast<char>(i);
        if (c == '?' || c == '#' || c == '%')
            continue; // delimiters and the escape character have cases of their own
        // Byte 0 is excluded by hand, because strchr() also finds the terminating zero and would
        // report it as allowed.
        const bool allowed = std::isalnum(i) || (i != 0 && std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr);
        // These characters are escaped in the encoded form but shown plainly by toString(). Square
        // brackets and control characters are in neither set and stay escaped in both: "[" gives
        // a%5Bb each time.
        const bool shownDecoded = allowed || (i != 0 && std::strchr(" \"<>\\^`{|}", c) != nullptr);
        // The letters on both sides keep a tested "." from forming a dot segment and a tested "/"
        // from ending the path.
        std::string text = "http://h/a";
        text += c;
        text += 'b';
        // Room for the percent sign, two hex digits and the terminator; a space, byte 32, gives
        // "%20".
        char escape[4];
        std::snprintf(escape, sizeof escape, "%%%02X", i);
        const std::string expected = allowed ? text : std::string("http://h/a") + escape + "b";

        // The length is passed explicitly because the text contains a zero byte when i is 0.
        const VUrl tolerant =
            VUrl::fromEncoded(VByteArray(text.data(), static_cast<std::ptrdiff_t>(text.size())));
        ASSERT_TRUE(tolerant.isValid()) << i;
        EXPECT_EQ(enc(tolerant), expected) << i;
        EXPECT_EQ(str(tolerant.toString()), shownDecoded ? text : expected) << i;
        // Strict mode accepts exactly the bytes that tolerant mode leaves unescaped.
        EXPECT_EQ(VUrl::fromEncoded(VByteArray(text.data(), static_cast<std::ptrdiff_t>(text.size())),
                                    VUrl::StrictMode)
                      .isValid(),
                  allowed)
            << i;
    }
}

TEST(VUrlParse, PrettyDecodingKeepsEscapesThatCarryMeaningOrAreNotUtf8) {
    const VUrl u("http://h/a%2Fb%C3%BC%3F%25%C3%ED%A0%80%C0%AF%F4%90%80%80%E2%82%AC");
    ASSERT_TRUE(u.isValid());
    // The fully encoded path returns the escapes just as they were given, malformed sequences
    // included.
    EXPECT_EQ(u.path(VUrl::FullyEncoded),
              VString("/a%2Fb%C3%BC%3F%25%C3%ED%A0%80%C0%AF%F4%90%80%80%E2%82%AC"));
    // Delimiters, "%", a truncated sequence, a surrogate, an overlong form and a code point past
    // U+10FFFF stay escaped; the valid sequences are shown.
    EXPECT_EQ(u.path(), VString("/a%2Fb\xC3\xBC%3F%25%C3%ED%A0%80%C0%AF%F4%90%80%80\xE2\x82\xAC"));
    // Full decoding also opens %2F, after which an escaped slash looks like a separator. The
    // result suits display or file names, not building a URL again.
    EXPECT_EQ(VUrl("http://h/a%2Fb%C3%BC").path(VUrl::FullyDecoded), VString("/a/b\xC3\xBC"));
    // The lone lead byte cannot be shown as text, so full decoding replaces it, whereas the
    // default form above keeps the escape.
    EXPECT_EQ(VUrl("http://h/%C3").path(VUrl::FullyDecoded), VString(u"/\uFFFD"));
}

TEST(VUrlSetters, EncodeByModeAndRefuseInvalidParts) {
    // One URL is carried through the steps below, so each expected text depends on the setters
    // called before it.
    VUrl u("http://h/p");
    u.setUserName("a:b@c");
    u.setPassword("p@ss:w");
    // A colon would end the user name and is escaped there. In the password it may stand, since
    // only the first colon separates, but "@" is escaped in both.
    EXPECT_EQ(enc(u), "http://a%3Ab%40c:p%40ss:w@h/p");
    EXPECT_EQ(str(u.userName(VUrl::FullyDecoded)), "a:b@c");
    EXPECT_EQ(str(u.password(VUrl::FullyDecoded)), "p@ss:w");
    // The display form leaves out the password and its colon, and keeps the user name.
    EXPECT_EQ(str(u.toDisplayString()), "http://a%3Ab%40c@h/p");
    // A null string removes the part together with its delimiter.
    u.setPassword(VString());
    EXPECT_EQ(enc(u), "http://a%3Ab%40c@h/p");

    // A bare IPv6 address gets its brackets when rendered; the bracketed spelling below is
    // accepted too and stored without them.
    u.setHost("::1");
    EXPECT_EQ(enc(u), "http://a%3Ab%40c@[::1]/p");
    u.setHost("[::2]");
    EXPECT_EQ(str(u.host()), "::2");
    u.setHost("EXAMPLE.org");
    u.setPort(8443);
    u.setUserInfo(VString());
    EXPECT_EQ(enc(u), "http://example.org:8443/p");

    u.setPath("/a b/100%");
    EXPECT_EQ(enc(u), "http://example.org:8443/a%20b/100%25");
    // DecodedMode takes the text literally: "%" becomes %25, so %2F turns into %252F, and "?" is
    // escaped instead of starting a query.
    u.setPath("/x%2F?y", VUrl::DecodedMode);
    EXPECT_EQ(enc(u), "http://example.org:8443/x%252F%3Fy");
    // After a host the path has to begin with a slash, so one is added in the rendered URL.
    u.setPath("rel");
    EXPECT_EQ(enc(u), "http://example.org:8443/rel");

    u.setQuery("a=1 2");
    u.setFragment("top");
    EXPECT_EQ(enc(u), "http://example.org:8443/rel?a=1%202#top");
    u.setQuery(VString());
    u.setFragment(VString());
    // -1 removes the port; other negative values are refused, as the table below shows with -2.
    u.setPort(-1);
    u.setScheme("HTTPS");
    EXPECT_EQ(enc(u), "https://example.org/rel");

    // Replaces user info, host and port in one step and leaves scheme and path alone.
    u.setAuthority("user@other:81");
    EXPECT_EQ(enc(u), "https://user@other:81/rel");

    // Captureless lambdas convert to plain function pointers, so the table can hold one setter
    // call per row. A refused value makes the whole URL invalid; it is not silently ignored.
    const std::vector<std::pair<const char*, void (*)(VUrl&)>> refusals = {
        {"scheme", [](VUrl& x) { x.setScheme("1http"); }},
        {"port", [](VUrl& x) { x.setPort(65536); }},
        {"negative port", [](VUrl& x) { x.setPort(-2); }},
        {"ip literal", [](VUrl& x) { x.setHost("[nope]"); }},
        {"strict path", [](VUrl& x) { x.setPath("/a b", VUrl::StrictMode); }},
        {"strict query", [](VUrl& x) { x.setQuery("a#b", VUrl::StrictMode); }},
        {"authority with a path", [](VUrl& x) { x.setAuthority("h/x"); }},
    };
    for (const auto& [what, refuse] : refusals) {
        // Each refusal starts from a fresh valid URL, because the one before has been left
        // invalid.
        VUrl v("http://h/p");
        refuse(v);
        EXPECT_FALSE(v.isValid()) << what;
        EXPECT_FALSE(v.errorString().isEmpty()) << what;
        EXPECT_TRUE(v.toString().isEmpty()) << what;
    }
}

TEST(VUrlSetters, PathsThatWouldReadBackDifferentlyAreRenderedSafely) {
    VUrl noAuthority("x:y");
    noAuthority.setPath("//evil/p");
    EXPECT_EQ(enc(noAuthority), "x:/.//evil/p");
    EXPECT_FALSE(VUrl(noAuthority.toString()).hasAuthority());
    // The added prefix is not removed on reading, so this path differs from the text that was set.
    EXPECT_EQ(VUrl(noAuthority.toString()).path(), VString("/.//evil/p"));

    VUrl relative;
    // Without the "./" the "a" before the colon would be read as a scheme.
    relative.setPath("a:b");
    EXPECT_EQ(enc(relative), "./a:b");
    EXPECT_TRUE(VUrl(relative.toString()).isRelative());
}

TEST(VUrlQuery, RendersItemsInOrderWithoutDoubleEncoding) {
    VUrlQuery query;
    EXPECT_TRUE(query.isEmpty());
    // The value arrives already encoded. %2B and %26 are kept as they are and not turned into
    // %252B and %2526, and a literal plus sign is left alone.
    query.addQueryItem("a+b", "x%2By%26z");
    query.addQueryItem("k", "%C3%BC");
    query.addQueryItem("k", "2");
    query.addQueryItem("e", "");
    EXPECT_FALSE(query.isEmpty());
    // A repeated key makes a further item and does not replace the first, so "k" counts twice.
    EXPECT_EQ(query.size(), 4);
    EXPECT_EQ(str(query.toString(VUrl::FullyEncoded)), "a+b=x%2By%26z&k=%C3%BC&k=2&e=");
    // The readable form opens %C3%BC but keeps %26, since a plain "&" would split the item in two.
    EXPECT_EQ(str(query.toString()), "a+b=x%2By%26z&k=\xC3\xBC&k=2&e=");
    // With a repeated key the first value is returned.
    EXPECT_EQ(str(query.queryItemValue("k")), "\xC3\xBC");
    EXPECT_EQ(query.allQueryItemValues("k"), (VStringList{VString("\xC3\xBC"), VString("2")}));
    EXPECT_EQ(str(query.queryItemValue("a+b", VUrl::FullyDecoded)), "x+y&z");
    EXPECT_TRUE(query.hasQueryItem("e"));
    // Keys are compared with regard to case.
    EXPECT_FALSE(query.hasQueryItem("K"));

    // Removes only the first "k"; the item with the value 2 stays.
    query.removeQueryItem("k");
    EXPECT_EQ(str(query.toString(VUrl::FullyEncoded)), "a+b=x%2By%26z&k=2&e=");
    query.removeAllQueryItems("a+b");
    EXPECT_EQ(str(query.toString(VUrl::FullyEncoded)), "k=2&e=");
}

TEST(VUrlQuery, EncodesOnlyWhatMayNotStandInAnItem) {
    struct Case {
        const char* name;
        const char* value;
        const char* encoded;
    };
    // Characters that would end or split an item are escaped: "&", "#" and a lone "%" in either
    // half, and "=" in the name. In a value "=" may stand, because only the first one separates.
    // Valid escapes such as %4a keep their spelling.
    const std::vector<Case> cases = {
        {"a b", "x&y=z#w%", "a%20b=x%26y=z%23w%25"},       {"n=m", "v", "n%3Dm=v"},
        {"p", "/a?b:c@d!$'()*+,;", "p=/a?b:c@d!$'()*+,;"}, {"u", "\xC3\xBC{}", "u=%C3%BC%7B%7D"},
        {"esc", "%41%4a%zz", "esc=%41%4a%25zz"},
    };
    for (const Case& c : cases) {
        VUrlQuery query;
        query.addQueryItem(c.name, c.value);
        EXPECT_EQ(str(query.toString(VUrl::FullyEncoded)), c.encoded) << c.name;
        // Reading the rendered text back gives the same items, decoded.
        const VUrlQuery reread(query.toString(VUrl::FullyEncoded));
        // An "&" left unescaped would give two items here, and the comparison below would then say
        // little.
        ASSERT_EQ(reread.size(), 1) << c.name;
        // Compared in decoded form, so that the spelling of escapes plays no part.
        EXPECT_EQ(reread.queryItems(VUrl::FullyDecoded), query.queryItems(VUrl::FullyDecoded)) << c.name;
    }
}

TEST(VUrlQuery, SplitsTextAndGoesIntoAUrl) {
    const VUrlQuery parsed(VString("a=1&b=&c&&d=x=y"));
    // "b=" and a bare "c" both give an empty value, the gap between two ampersands gives no item,
    // and "d=x=y" splits at its first "=".
    const VList<VUrlQuery::Item> expected = {{"a", "1"}, {"b", ""}, {"c", ""}, {"d", "x=y"}};
    EXPECT_EQ(parsed.queryItems(), expected);
    EXPECT_EQ(VUrlQuery(VUrl("http://h/?q=%C3%BC&r")).queryItems(VUrl::FullyEncoded),
              (VList<VUrlQuery::Item>{{"q", "%C3%BC"}, {"r", ""}}));

    VUrl url("http://h/p#f");
    VUrlQuery query;
    query.addQueryItem("a+b", "x%2By%26z");
    // The query goes in before the existing fragment.
    url.setQuery(query);
    EXPECT_EQ(enc(url), "http://h/p?a+b=x%2By%26z#f");
    // An empty query object removes the query entirely and does not leave a bare question mark.
    url.setQuery(VUrlQuery());
    EXPECT_FALSE(url.hasQuery());
    EXPECT_EQ(enc(url), "http://h/p#f");
}

TEST(VUrl, CopiesAreIndependentAndEqualityComparesTheEncodedForm) {
    VUrl a("http://h/a b");
    VUrl b = a;
    EXPECT_EQ(a, b);
    // The space was encoded as %20 during parsing, so both spellings are equal.
    EXPECT_EQ(a, VUrl("http://h/a%20b"));
    // Changing the copy must not show through in the URL it was copied from.
    b.setPath("/c");
    EXPECT_FALSE(a == b);
    EXPECT_EQ(str(a.path()), "/a b");
    // A query that is present but empty is not the same as none.
    EXPECT_FALSE(VUrl("http://h/?") == VUrl("http://h/"));
    // Both sides render as empty text, so equality has to tell an invalid URL from a valid empty
    // one by more than that text.
    EXPECT_FALSE(VUrl("http://h:1x/") == VUrl());
}

} // namespace
