#include <VessaNetwork/VHttpHeaders.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using W = VHttpHeaders::WellKnownHeader;
using Entries = std::vector<std::pair<std::string, std::string>>;

Entries entries(const VHttpHeaders& h) {
    Entries out;
    for (std::ptrdiff_t i = 0; i < h.size(); ++i)
        out.emplace_back(h.nameAt(i), h.valueAt(i));
    return out;
}

VHttpHeaders make(const Entries& e) {
    VHttpHeaders h;
    for (const auto& [name, value] : e)
        EXPECT_TRUE(h.append(std::string_view(name), std::string_view(value))) << name;
    return h;
}

TEST(VHttpHeadersNames, WellKnownNamesAreLowerCaseTokens) {
    for (int i = 0; i <= static_cast<int>(W::WWWAuthenticate); ++i) {
        const std::string_view name = VHttpHeaders::wellKnownHeaderName(static_cast<W>(i));
        EXPECT_TRUE(VHttpHeaders::isValidName(name)) << i;
        for (char c : name)
            EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
    }
    const std::vector<std::pair<W, std::string_view>> some = {
        {W::Accept, "accept"},
        {W::AcceptEncoding, "accept-encoding"},
        {W::Authorization, "authorization"},
        {W::ContentDisposition, "content-disposition"},
        {W::ContentEncoding, "content-encoding"},
        {W::ContentLength, "content-length"},
        {W::ContentType, "content-type"},
        {W::Cookie, "cookie"},
        {W::Host, "host"},
        {W::Location, "location"},
        {W::SetCookie, "set-cookie"},
        {W::UserAgent, "user-agent"},
        {W::WWWAuthenticate, "www-authenticate"},
    };
    for (const auto& [id, name] : some)
        EXPECT_EQ(VHttpHeaders::wellKnownHeaderName(id), name);
}

TEST(VHttpHeadersNames, OnlyRfc9110TokenCharactersMakeAName) {
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const bool token =
            (i < 128 && std::isalnum(i)) || (i != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
        const std::string name = std::string("x") + c;
        EXPECT_EQ(VHttpHeaders::isValidName(std::string_view(name)), token) << i;
        VHttpHeaders h;
        EXPECT_EQ(h.append(std::string_view(name), "v"), token) << i;
        EXPECT_EQ(h.replaceOrAppend(VString(std::u16string{u'X', static_cast<char16_t>(i)}), "w"), token)
            << i;
        EXPECT_EQ(h.size(), token ? 1 : 0) << i;
    }
    // A UTF-16 unit past Latin-1 is never a token character, whatever its low byte.
    for (const char16_t unit : {u'\u0141', u'\u0161', u'\u2D2D', u'\uFF41'}) {
        VHttpHeaders h;
        EXPECT_FALSE(h.append(VString(std::u16string{u'x', unit}), "v")) << int(unit);
        EXPECT_FALSE(h.replaceOrAppend(VString(std::u16string{unit}), "v")) << int(unit);
        EXPECT_TRUE(h.isEmpty()) << int(unit);
    }
}

TEST(VHttpHeaders, KeepsEntriesInOrderWithLowerCaseNames) {
    VHttpHeaders h;
    EXPECT_TRUE(h.isEmpty());
    EXPECT_TRUE(h.append("Accept", "text/plain"));
    EXPECT_TRUE(h.append(W::ContentType, "application/json"));
    EXPECT_TRUE(h.append(VString("ACCEPT"), VString("application/json")));
    EXPECT_TRUE(h.append(VByteArray("X-Trace"), VByteArray("")));
    EXPECT_EQ(entries(h), (Entries{{"accept", "text/plain"},
                                   {"content-type", "application/json"},
                                   {"accept", "application/json"},
                                   {"x-trace", ""}}));
    EXPECT_EQ(h.size(), 4);
    EXPECT_TRUE(h.contains(W::Accept));
    EXPECT_TRUE(h.contains("aCcEpT"));
    EXPECT_TRUE(h.contains(VString("X-TRACE")));
    EXPECT_TRUE(h.contains(VByteArray("content-TYPE")));
    EXPECT_FALSE(h.contains(W::Cookie));
    EXPECT_FALSE(h.contains("accep"));
    EXPECT_FALSE(h.contains(u"acc\u00e9pt"));
    EXPECT_EQ(h.values("ACCEPT"),
              (VList<VByteArray>{VByteArray("text/plain"), VByteArray("application/json")}));
    EXPECT_EQ(h.value(W::Accept), VByteArray("text/plain"));
    EXPECT_EQ(h.value("missing", VByteArray("d")), VByteArray("d"));
    EXPECT_TRUE(h.values(W::Cookie).empty());
}

TEST(VHttpHeaders, CombinedValueJoinsValuesInOrder) {
    const VHttpHeaders h =
        make({{"Accept", "a"}, {"Cookie", "x=1"}, {"accept", "b"}, {"cookie", "y=2"}, {"ACCEPT", ""}});
    EXPECT_EQ(h.combinedValue(W::Accept), VByteArray("a, b, "));
    EXPECT_EQ(h.combinedValue("Cookie"), VByteArray("x=1; y=2"));
    EXPECT_EQ(h.combinedValue("absent"), VByteArray());
    EXPECT_EQ(make({{"single", "v"}}).combinedValue("SINGLE"), VByteArray("v"));
}

TEST(VHttpHeaders, ReplaceOrAppendKeepsTheFirstPlaceAndDropsLaterEntries) {
    struct Case {
        const char* what;
        Entries before;
        const char* name;
        const char* value;
        Entries after;
    };
    const std::vector<Case> cases = {
        {"absent name is appended", {{"a", "1"}}, "B", "2", {{"a", "1"}, {"b", "2"}}},
        {"single entry replaced", {{"a", "1"}, {"b", "2"}}, "A", "x", {{"a", "x"}, {"b", "2"}}},
        {"duplicates collapse into the first",
         {{"a", "1"}, {"B", "2"}, {"A", "3"}, {"c", "4"}, {"a", "5"}},
         "a",
         "x",
         {{"a", "x"}, {"b", "2"}, {"c", "4"}}},
        {"empty collection", {}, "Accept", "*/*", {{"accept", "*/*"}}},
    };
    for (const Case& c : cases) {
        VHttpHeaders h = make(c.before);
        EXPECT_TRUE(h.replaceOrAppend(c.name, c.value)) << c.what;
        EXPECT_EQ(entries(h), c.after) << c.what;
    }
    VHttpHeaders h = make({{"User-Agent", "a"}, {"user-agent", "b"}});
    EXPECT_TRUE(h.replaceOrAppend(W::UserAgent, VString("c")));
    EXPECT_EQ(entries(h), (Entries{{"user-agent", "c"}}));
}

TEST(VHttpHeaders, InvalidNamesAndValuesAreRefusedAndNothingChanges) {
    const std::vector<std::string> badNames = {
        "",     "bad name", "a:b", "a\r",  "a\n",      std::string("a\0b", 3),
        "a(b)", "a/b",      "a,b", "a\"b", "\xC3\xA9", "a\tb",
        "{x}",  "a@b",      "a;b", "a=b",  "[x]",      "a\\b",
        "a?b"};
    const std::vector<std::string> badValues = {"a\r\nb", "a\nb", "a\rb", std::string("a\0b", 3),
                                                "\r\n",   "x\n"};
    const Entries start = {{"keep", "1"}, {"keep", "2"}};
    for (const std::string& name : badNames) {
        VHttpHeaders h = make(start);
        EXPECT_FALSE(h.append(std::string_view(name), "v")) << name;
        EXPECT_FALSE(h.replaceOrAppend(std::string_view(name), "v")) << name;
        EXPECT_FALSE(h.append(VString::fromUtf8(name), VString("v"))) << name;
        EXPECT_FALSE(VHttpHeaders::isValidName(std::string_view(name))) << name;
        EXPECT_EQ(entries(h), (Entries{{"keep", "1"}, {"keep", "2"}})) << name;
    }
    for (const std::string& value : badValues) {
        VHttpHeaders h = make(start);
        EXPECT_FALSE(h.append("x", std::string_view(value))) << value;
        EXPECT_FALSE(h.replaceOrAppend("keep", std::string_view(value))) << value;
        EXPECT_FALSE(h.replaceOrAppend(W::Cookie, VString::fromUtf8(value))) << value;
        EXPECT_FALSE(h.append("x", VByteArray(value.data(), static_cast<std::ptrdiff_t>(value.size()))))
            << value;
        EXPECT_FALSE(VHttpHeaders::isValidValue(std::string_view(value))) << value;
        EXPECT_FALSE(VHttpHeaders::isValidValue(VString::fromUtf8(value))) << value;
        EXPECT_EQ(entries(h), start) << value;
    }
    // Everything else is a value: tabs, controls other than CR, LF and NUL, and non-ASCII bytes.
    VHttpHeaders h;
    EXPECT_TRUE(h.append("x", " \t\x01\x7f\xff padded "));
    EXPECT_TRUE(h.append("y", VString(u"caf\u00e9")));
    EXPECT_EQ(h.valueAt(0), " \t\x01\x7f\xff padded ");
    EXPECT_EQ(h.valueAt(1), "caf\xC3\xA9");
}

// Values are checked several bytes at a time: a bad byte counts wherever it stands, and every
// other byte (controls, DEL, non-ASCII) is allowed.
TEST(VHttpHeaders, ValueCheckFindsCrLfAndNulAtEveryPositionOfALongValue) {
    std::string allowed;
    for (int c = 1; c < 256; ++c)
        if (c != '\r' && c != '\n')
            allowed.push_back(static_cast<char>(c));
    VHttpHeaders h;
    EXPECT_TRUE(h.append("x", std::string_view(allowed)));
    for (const char bad : {'\r', '\n', '\0'}) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string value(40, '\x80');
            value[at] = bad;
            EXPECT_FALSE(VHttpHeaders::isValidValue(std::string_view(value))) << int(bad) << " at " << at;
            EXPECT_FALSE(h.append("x", std::string_view(value))) << int(bad) << " at " << at;
        }
    }
    EXPECT_EQ(h.size(), 1);
}

// Entries are built in place; a name or value viewed from the collection itself must survive the
// collection growing underneath it (short text lives inside the entries, so growing moves it).
TEST(VHttpHeaders, AppendingTheCollectionsOwnTextKeepsItWhileGrowing) {
    const std::string shortValue = "short value";
    VHttpHeaders h;
    h.append("x-name", std::string_view(shortValue));
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(h.append(h.nameAt(0), h.valueAt(i)));
    ASSERT_TRUE(h.replaceOrAppend(VString(u"x-other"), h.valueAt(15)));
    ASSERT_TRUE(h.append(h.nameAt(16), h.valueAt(16)));
    // Copies of its own entries, past the next growth.
    for (std::ptrdiff_t i = 0; i < 18; ++i)
        h.appendEntryOf(h, 17 - i);
    ASSERT_EQ(h.size(), 36);
    for (std::ptrdiff_t i = 0; i < h.size(); ++i) {
        EXPECT_EQ(h.nameAt(i), i < 16 || i > 19 ? "x-name" : "x-other") << i;
        EXPECT_EQ(h.valueAt(i), shortValue) << i;
    }
}

TEST(VHttpHeaders, RemoveAllIgnoresCaseAndKeepsTheRest) {
    VHttpHeaders h = make({{"a", "1"}, {"B", "2"}, {"A", "3"}});
    h.removeAll("A");
    EXPECT_EQ(entries(h), (Entries{{"b", "2"}}));
    h.removeAll(W::Cookie);
    EXPECT_EQ(h.size(), 1);
    h.removeAt(0);
    EXPECT_TRUE(h.isEmpty());

    const VHttpHeaders original = make({{"a", "1"}});
    VHttpHeaders copy = original;
    copy.append("b", "2");
    EXPECT_EQ(original.size(), 1);
    EXPECT_FALSE(copy == original);
    EXPECT_EQ(copy.toListOfPairs(),
              (VList<std::pair<VByteArray, VByteArray>>{{VByteArray("a"), VByteArray("1")},
                                                        {VByteArray("b"), VByteArray("2")}}));
}

} // namespace
