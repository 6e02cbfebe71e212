/*
 * Pins down VString at the edges of its conversions and text operations: malformed UTF-8, unpaired
 * surrogates, Latin-1 and UTF-32, case mapping, and the reading and writing of numbers. Inputs
 * stand beside their expected results, in tables or single expressions, and results are compared
 * as UTF-16 text, as bytes or as numbers. Failed number parsing gives 0, which is also a legal
 * value, so those tests check the ok flag along with the result.
 */
#include <VessaCore/VString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The bytes are a std::string so that their length can be passed along with them.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

// Bytes that form the start of a valid sequence are replaced together, others one by one. E2 82
// before "z" is such a start and gives one U+FFFD. C0 can start nothing, so C0 AF gives two, and
// A0 may not follow ED, so ED A0 80 gives three.
TEST(VStringUtf8, MalformedInputGivesOneReplacementPerMaximalSubpart) {
    const Utf8Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two byte", "\xC3\xA4", u"\u00E4"},
        {"three byte", "\xE2\x82\xAC", u"\u20AC"},
        {"four byte", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"overlong two byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"truncated three byte", "\xE2\x82z", u"\uFFFDz"},
        {"truncated at end", "a\xE2\x82", u"a\uFFFD"},
        {"surrogate encoded", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead", "\xFF", u"\uFFFD"},
        {"truncated four byte", "\xF0\x9F\x98", u"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VString::fromUtf8(c.bytes.data(), static_cast<std::ptrdiff_t>(c.bytes.size())).view(),
                  c.expected)
            << c.name;
    }
}

TEST(VStringUtf8, RoundTripsEveryPlaneAndEncodesLoneSurrogatesAsReplacement) {
    // One character for each UTF-8 length from one to four bytes; the last one needs a surrogate
    // pair in UTF-16.
    const VString text(u"a\u00E4\u20AC\U0001F600");
    EXPECT_EQ(VString::fromUtf8(text.toUtf8()), text);
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(VString(lone).toUtf8(), VByteArray("x\xEF\xBF\xBDy"));
}

TEST(VStringEncodings, Latin1AndUcs4) {
    EXPECT_EQ(VString::fromLatin1("\xE4", 1).view(), u"\u00E4");
    // The euro sign lies outside Latin-1 and becomes a question mark.
    EXPECT_EQ(VString(u"\u00E4\u20AC").toLatin1(), VByteArray("\xE4?"));
    // 0x110000 is one past the last code point, so it is replaced, while 0x1F600 becomes a
    // surrogate pair.
    const char32_t ucs4[] = {U'A', 0x1F600, 0x110000, 0};
    EXPECT_EQ(VString::fromUcs4(ucs4).view(), u"A\U0001F600\uFFFD");
    EXPECT_EQ(VString(u"A\U0001F600").toUcs4(), std::u32string(U"A\U0001F600"));
}

TEST(VStringText, TrimSplitCaseReplaceArg) {
    EXPECT_EQ(VString(" \t a b \n").trimmed(), VString("a b"));
    EXPECT_EQ(VString("a,,b").split(u','), (VStringList{"a", "", "b"}));
    EXPECT_EQ(VString("a,,b").split(u',', Vessa::SkipEmptyParts), (VStringList{"a", "b"}));
    EXPECT_EQ(VString("GzIp \u00C4\u0416").toLower(), VString("gzip \u00E4\u0436"));
    // The capital of U+00FF is U+0178, so upper-casing can lead out of Latin-1.
    EXPECT_EQ(VString("gzip \u00E4\u0436\u00FF").toUpper(), VString("GZIP \u00C4\u0416\u0178"));
    EXPECT_EQ(VString("GZIP").compare("gzip", Vessa::CaseInsensitive), 0);
    EXPECT_LT(VString("B").compare("a"), 0); // code units: upper case sorts first
    VString s("{a}{b}{a}");
    // The replacement contains the search text. The search must go on after the inserted text, or
    // it would find the same match without end.
    EXPECT_EQ(s.replace("{a}", "{a}x"), VString("{a}x{b}{a}x"));
    EXPECT_EQ(VString("[%1]").arg(VString("key")), VString("[key]"));
    // Fills both %1 markers and leaves %2 in place, although it comes first.
    EXPECT_EQ(VString("%2 %1 %1").arg(VString("x")), VString("%2 x x"));
    EXPECT_TRUE(VString("Content-Type").startsWith("content-", Vessa::CaseInsensitive));
    VString chopped("a&b&");
    chopped.chop(1);
    EXPECT_EQ(chopped, VString("a&b"));
    // Only three characters are left; chopping more than that empties the string.
    chopped.chop(9);
    EXPECT_TRUE(chopped.isEmpty());
}

TEST(VStringNumbers, ParsingAcceptsSurroundingSpaceAndRejectsTrailingGarbage) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t value;
    };
    const Case cases[] = {{"42", true, 42},
                          {" -7 ", true, -7},
                          {"+5", true, 5},
                          {"12a", false, 0},
                          {"", false, 0},
                          {"0x10", false, 0},
                          {"1.0", false, 0},
                          {"+-1", false, 0},
                          {"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
                          {"9223372036854775808", false, 0}};
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so a parse that leaves it unset fails the
        // test.
        bool ok = !c.ok;
        EXPECT_EQ(VString(c.text).toLongLong(&ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    bool ok = true;
    // One more than the largest 32-bit int; the result is 0 and not a wrapped negative number.
    EXPECT_EQ(VString("2147483648").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(VString("\u0661").toInt(&ok), 0); // non-ASCII digits are not numbers here
    EXPECT_FALSE(ok);
}

TEST(VStringNumbers, DoublesRenderShortestAndRoundTrip) {
    EXPECT_EQ(VString::number(0.1), VString("0.1"));
    // Widening 0.1f gives a double slightly above 0.1, and it takes 17 digits to tell it from its
    // neighbours.
    EXPECT_EQ(VString::number(static_cast<double>(0.1f)), VString("0.10000000149011612"));
    // The shorter notation is used: "1e+06" has five characters against seven for 1000000, while
    // "100" is shorter than "1e+02".
    EXPECT_EQ(VString::number(1e20), VString("1e+20"));
    EXPECT_EQ(VString::number(2147483648.0), VString("2147483648"));
    EXPECT_EQ(VString::number(1e6), VString("1e+06"));
    EXPECT_EQ(VString::number(100.0), VString("100"));
    EXPECT_EQ(VString::number(-5), VString("-5"));
    EXPECT_EQ(VString::number(std::numeric_limits<std::int64_t>::min()), VString("-9223372036854775808"));
    // Includes the smallest positive and the largest finite double. Exact comparison is right
    // here, because the rendered digits must read back as the same value.
    const double samples[] = {1.0 / 3, 2.5e-300, 123456.789, -0.0, 5e-324, 1.7976931348623157e308};
    for (const double d : samples) {
        bool ok = false;
        EXPECT_EQ(VString::number(d).toDouble(&ok), d);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // Overflow counts as a failure with the value 0, not as infinity.
    EXPECT_EQ(VString("1e999").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(VString("nan").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
}

TEST(VAnyStringViewTest, Utf8AndUtf16ViewsCompareAsText) {
    EXPECT_EQ(VAnyStringView("\xC3\xA4"), VAnyStringView(u"\u00E4"));
    // The temporary VString lives until the end of the full expression, so it still exists when
    // toUtf8() runs.
    EXPECT_EQ(VAnyStringView(VString("x")).toUtf8(), VByteArray("x"));
}

} // namespace
