/*
 * Checks VJsonDocument in both directions: JSON text parsed into values, and values rendered back
 * to text. Many tests go round the whole loop, through parse() and compact(), because a number or
 * string that changes on the way shows up as a difference in text or value. Others pin down the
 * error kind and byte offset for bad input, the nesting limit, and string and array sizes around
 * storage limits. The remaining ones check that values taken out of a document stay usable after
 * it is gone.
 */
#include <VessaCore/VJsonDocument.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

VJsonDocument parse(const std::string& text, VJsonParseError* error = nullptr) {
    return VJsonDocument::fromJson(VByteArray(text), error);
}

std::string compact(const VJsonDocument& d) {
    return d.toJson(VJsonDocument::Compact).toStdString();
}

// The EXPECT does not stop the helper, so after a parse error the caller still gets the rendering
// of whatever was returned, and its own comparison fails as well.
std::string roundTrip(const std::string& text) {
    VJsonParseError error;
    const VJsonDocument d = parse(text, &error);
    EXPECT_EQ(error.error, VJsonParseError::NoError) << text << ": " << error.errorString().toStdString();
    return compact(d);
}

// A double has 53 bits of precision, so a parser that took integers through double would turn
// 9223372036854775807 into 9223372036854775808. The array built in code checks the rendering
// without the parser.
TEST(VJsonDocument, Int64LimitsSurviveParseAndRender) {
    const std::string text = "[-9223372036854775808,9223372036854775807,0,-1]";
    const VJsonDocument d = parse(text);
    ASSERT_TRUE(d.isArray());
    EXPECT_TRUE(d.array().at(0).isInteger());
    EXPECT_EQ(d.array().at(0).toInteger(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(d.array().at(1).toInteger(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(compact(d), text);
    const VJsonArray built{std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max()};
    EXPECT_EQ(compact(VJsonDocument(built)), "[-9223372036854775808,9223372036854775807]");
}

// The first number is 2^63, one more than the largest int64. The third is one below the smallest
// and rounds to -2^63 as a double.
TEST(VJsonDocument, NumbersBeyondSixtyFourBitsBecomeDoubles) {
    VJsonParseError error;
    const VJsonDocument d = parse(
        "[9223372036854775808,18446744073709551616,-9223372036854775809,123456789012345678901234567890]",
        &error);
    ASSERT_EQ(error.error, VJsonParseError::NoError);
    const VJsonArray a = d.array();
    EXPECT_FALSE(a.at(0).isInteger());
    EXPECT_EQ(a.at(0).toDouble(), 9223372036854775808.0);
    EXPECT_EQ(a.at(1).toDouble(), 18446744073709551616.0);
    EXPECT_EQ(a.at(2).toDouble(), -9223372036854775808.0);
    EXPECT_EQ(a.at(3).toDouble(), 1.2345678901234568e29);
    // 2^63 does not fit into an int64, so the fallback passed in comes back instead of a clipped
    // value.
    EXPECT_EQ(a.at(0).toInteger(-1), -1);
}

TEST(VJsonDocument, DoublesRoundTripThroughTheirShortestText) {
    // The fixed seed gives the same sequence on each run, so a failing index can be looked up
    // again.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // These include the ends of the double range: 5e-324 is the smallest positive value,
    // 2.2250738585072014e-308 the smallest with full precision, and max() the largest.
    std::vector<double> values = {0.1,  1.0 / 3, -2.5e-300, 1e300, 5e-324, std::numeric_limits<double>::max(),
                                  1e21, 123.456, 0.0001,    1e-7,  -0.5,   2.2250738585072014e-308};
    // Exponents run from -300 to 299. The cast to int comes before the subtraction because the
    // generator's result is unsigned and would wrap below zero.
    for (int i = 0; i < 500; ++i)
        values.push_back(unit(random) * std::pow(10.0, static_cast<int>(random() % 600) - 300));
    VJsonArray a;
    for (double v : values)
        a.append(v);
    const VByteArray text = VJsonDocument(a).toJson(VJsonDocument::Compact);
    const VJsonArray back = VJsonDocument::fromJson(text).array();
    ASSERT_EQ(back.size(), a.size());
    for (std::ptrdiff_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(back.at(i).toDouble(), a.at(i).toDouble()) << i;
    // Large whole doubles read back as the same doubles, not as integers near them.
    for (double big : {8474074370955160400.0, 1e16, 9007199254740994.0, 1152921504606846976.0, -4.6e18}) {
        // For example, doubles near 8474074370955160400 lie 1024 apart, and that number is not a
        // multiple of 1024. Written in plain digits and read back as an integer, it would differ
        // from the double it came from, and toInteger would show it.
        const VJsonValue back =
            VJsonDocument::fromJson(VJsonDocument(VJsonArray{big}).toJson()).array().at(0);
        EXPECT_EQ(back, VJsonValue(big)) << big;
        EXPECT_EQ(back.toInteger(), VJsonValue(big).toInteger()) << big;
    }
    // The shortest digits, in plain decimals from 1e-6 to 1e21 and in exponent form outside;
    // whole numbers from 1e15 on in exponent form, so that they read back as doubles.
    EXPECT_EQ(
        compact(VJsonDocument(VJsonArray{0.1, 1.5, 1e21, 1e20, 0.0001, 0.000001, 1e-7, 100.0, 2.0, 1234567.0,
                                         2147483648.5, -1.5e-300, 1.7976931348623157e308, -0.0})),
        "[0.1,1.5,1e+21,1e+20,0.0001,0.000001,1e-7,100,2,1234567,2147483648.5,-1.5e-300,"
        "1.7976931348623157e+308,0]");
}

// JSON has no notation for infinity or NaN, so writing them as such would make the whole text
// unparsable.
TEST(VJsonDocument, NonFiniteDoublesAreWrittenAsNull) {
    const VJsonArray a{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(compact(VJsonDocument(a)), "[null,null,null]");
}

TEST(VJsonDocument, NumberGrammarEdges) {
    // Different spellings of a number come out in one form: 1E2 as 100, 1.5e+3 as 1500, and both
    // zeros as 0.
    EXPECT_EQ(roundTrip("[-0,0.0,1E2,1e-2,1.5e+3,-1.25]"), "[0,0,100,0.01,1500,-1.25]");
    // Underflow reads as zero, whatever way it is written.
    EXPECT_EQ(
        roundTrip(
            "[1e-400,0."
            "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "0000000000000000000000000000000000000000000000000001]"),
        "[0,0]");
}

TEST(VJsonDocument, StringEscapesAreWrittenAsTheRfcAsks) {
    // Every byte value from 0 to 127 in one string, plus non-ASCII text.
    std::string all;
    for (int c = 0; c < 128; ++c)
        all.push_back(static_cast<char>(c));
    all += "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    const VByteArray text =
        VJsonDocument(VJsonArray{VJsonValue::fromUtf8(all)}).toJson(VJsonDocument::Compact);
    std::string expected =
        "[\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e"
        "\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b"
        "\\u001c\\u001d\\u001e\\u001f !\\\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ["
        "\\\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\x7f";
    expected += "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"]";
    EXPECT_EQ(text.toStdString(), expected);
    // And it reads back to the same text.
    EXPECT_EQ(VJsonDocument::fromJson(text).array().at(0).stringView(), all);
    // Keys are escaped the same way.
    EXPECT_EQ(compact(VJsonDocument(VJsonObject{{"a\"b\n", 1}})), R"({"a\"b\n":1})");
}

TEST(VJsonDocument, EscapesAreFoundAtEveryPositionOfLongText) {
    // Long runs of plain text are scanned several bytes at a time; a byte that needs an escape
    // must be caught wherever it sits, next to multi-byte characters too.
    const std::pair<char, std::string> specials[] = {
        {'\0', "\\u0000"}, {'\x1f', "\\u001f"}, {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}};
    for (const auto& [special, escaped] : specials) {
        // The plain part is 40 bytes long, so the last position, 39, is directly before the
        // two-byte character.
        for (std::size_t at = 0; at < 40; ++at) {
            std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD\xc3\xa9xyz";
            text[at] = special;
            // The expected text is built by cutting around the special byte, so a byte lost or
            // doubled next to the escape shows as well.
            const std::string expected = "[\"" + text.substr(0, at) + escaped + text.substr(at + 1) + "\"]";
            const VJsonValue value = VJsonValue::fromUtf8(text);
            const std::string written = compact(VJsonDocument(VJsonArray{value}));
            EXPECT_EQ(written, expected) << int(special) << " at " << at;
            EXPECT_EQ(VJsonDocument::fromJson(VByteArray(written)).array().at(0), value);
        }
    }
}

TEST(VJsonDocument, EscapesInInputAreDecoded) {
    const VJsonDocument d =
        parse(R"(["\"\\\/\b\f\n\r\t","\u00e9\u20AC","\ud83d\ude00","\ud800","x\udc00y","\ud800\u0041"])");
    // The third string is a surrogate pair: 0xd83d gives 0x3d and 0xde00 gives 0x200, so the
    // character is 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600.
    const VJsonArray a = d.array();
    ASSERT_EQ(a.size(), 6);
    EXPECT_EQ(a.at(0).stringView(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(a.at(1).toString(), VString(u"\u00e9\u20ac"));
    EXPECT_EQ(a.at(2).toString(), VString(u"\U0001F600"));
    // Lone surrogates have no character: each reads as U+FFFD.
    EXPECT_EQ(a.at(3).toString(), VString(u"\uFFFD"));
    EXPECT_EQ(a.at(4).toString(), VString(u"x\uFFFDy"));
    // A high surrogate followed by an escape that is no low surrogate must not swallow it: the A
    // survives.
    EXPECT_EQ(a.at(5).toString(), VString(u"\uFFFDA"));
}

// The input has "b" before "a", and the output has them the other way round, so members are
// written in key order and not in the order read. Empty containers stay on one line even when
// indented, and the indented form ends in a newline.
TEST(VJsonDocument, CompactHasNoWhiteSpaceAndIndentedUsesFourSpaces) {
    const VJsonDocument d = parse(" { \"b\" : [ 1 , { } , [ ] ] , \"a\" : { \"x\" : null } } ");
    EXPECT_EQ(compact(d), R"({"a":{"x":null},"b":[1,{},[]]})");
    EXPECT_EQ(d.toJson().toStdString(), "{\n"
                                        "    \"a\": {\n"
                                        "        \"x\": null\n"
                                        "    },\n"
                                        "    \"b\": [\n"
                                        "        1,\n"
                                        "        {},\n"
                                        "        []\n"
                                        "    ]\n"
                                        "}\n");
    EXPECT_EQ(VJsonDocument(VJsonArray()).toJson().toStdString(), "[]\n");
    // A null document renders as no bytes at all, not as "null".
    EXPECT_EQ(VJsonDocument().toJson(), VByteArray());
}

// One row of the error table: a label for the failure trace, the input, and the expected result.
// The offset counts bytes from 0.
struct ErrorCase {
    const char* name;
    std::string text;
    VJsonParseError::ParseError error;
    std::ptrdiff_t offset;
};

TEST(VJsonDocument, ParseErrorsGiveKindAndOffset) {
    const ErrorCase cases[] = {
        {"empty", "", VJsonParseError::EmptyDocument, 0},
        {"white space only", "  \n", VJsonParseError::EmptyDocument, 3},
        {"truncated object", R"({"a":)", VJsonParseError::UnexpectedEnd, 5},
        {"truncated array", "[1,2", VJsonParseError::UnexpectedEnd, 4},
        {"truncated string", R"(["abc)", VJsonParseError::UnexpectedEnd, 5},
        {"truncated literal", "[tru", VJsonParseError::UnexpectedEnd, 4},
        {"truncated escape", R"(["\u00)", VJsonParseError::UnexpectedEnd, 6},
        {"truncated UTF-8", "[\"\xe2\x82", VJsonParseError::UnexpectedEnd, 2},
        {"garbage at end", "{} x", VJsonParseError::GarbageAtEnd, 3},
        {"second document", "[1][2]", VJsonParseError::GarbageAtEnd, 3},
        {"top-level number", " 42", VJsonParseError::TopLevelScalar, 1},
        {"top-level string", R"("text")", VJsonParseError::TopLevelScalar, 0},
        {"top-level null", "null", VJsonParseError::TopLevelScalar, 0},
        {"bad UTF-8 in string", "[\"a\xff\"]", VJsonParseError::IllegalUtf8, 3},
        {"overlong UTF-8", "[\"\xc0\xaf\"]", VJsonParseError::IllegalUtf8, 2},
        {"encoded surrogate", "[\"\xed\xa0\x80\"]", VJsonParseError::IllegalUtf8, 2},
        {"bad UTF-8 outside strings", "[\xff]", VJsonParseError::IllegalUtf8, 1},
        {"trailing comma", "[1,]", VJsonParseError::IllegalValue, 3},
        {"bad literal", "[trve]", VJsonParseError::IllegalValue, 1},
        {"missing colon", R"({"a" 1})", VJsonParseError::MissingNameSeparator, 5},
        {"missing comma", "[1 2]", VJsonParseError::MissingValueSeparator, 3},
        {"number key", "{1:2}", VJsonParseError::MissingMemberName, 1},
        {"leading zero", "[01]", VJsonParseError::IllegalNumber, 1},
        {"bare minus", "[-]", VJsonParseError::IllegalNumber, 1},
        {"dot without digits", "[1.e5]", VJsonParseError::IllegalNumber, 1},
        {"too large", "[1e400]", VJsonParseError::NumberOutOfRange, 1},
        {"bad escape", R"(["a\q"])", VJsonParseError::IllegalEscapeSequence, 3},
        {"bad unicode escape", R"(["\u12G4"])", VJsonParseError::IllegalEscapeSequence, 6},
        {"raw control character", "[\"a\tb\"]", VJsonParseError::UnescapedControlCharacter, 3},
        {"too deep", std::string(513, '[') + std::string(513, ']'), VJsonParseError::DeepNesting, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VJsonParseError error;
        // Starting from NoError makes sure that the kind checked below was set by the parser.
        error.error = VJsonParseError::NoError;
        const VJsonDocument d = parse(c.text, &error);
        // A failed parse hands out no partial document, even when the error comes after a complete
        // value as in "{} x".
        EXPECT_TRUE(d.isNull());
        EXPECT_EQ(error.error, c.error) << error.errorString().toStdString();
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_FALSE(error.errorString().isEmpty());
    }
}

// The accepted side of the limit, for arrays and for objects, since both count as levels. The
// objects are nested through their "a" members, with the number 1 innermost.
TEST(VJsonDocument, DeepestAllowedNestingParses) {
    const std::string text =
        std::string(VJsonDocument::MaximumDepth, '[') + std::string(VJsonDocument::MaximumDepth, ']');
    VJsonParseError error;
    const VJsonDocument d = parse(text, &error);
    EXPECT_EQ(error.error, VJsonParseError::NoError);
    EXPECT_EQ(compact(d), text);
    std::string objects;
    for (int i = 0; i < VJsonDocument::MaximumDepth; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(VJsonDocument::MaximumDepth, '}');
    EXPECT_EQ(compact(parse(objects, &error)), objects);
    EXPECT_EQ(error.error, VJsonParseError::NoError);
}

// The first and third texts are never closed, yet the error is DeepNesting and not UnexpectedEnd:
// the limit has to stop the parser on the way down. One that went a call deeper for each level
// could run out of stack here.
TEST(VJsonDocument, HugeNestingIsRefusedWithoutCrashing) {
    for (const std::string& text :
         {std::string(100000, '['), std::string(100000, '[') + std::string(100000, ']'), [] {
              // 50000 repeats of an object holding an array make 100000 alternating levels, so a
              // limit counted for only one of the two kinds would be reached later.
              std::string s;
              for (int i = 0; i < 50000; ++i)
                  s += "{\"a\":[";
              return s;
          }()}) {
        VJsonParseError error;
        const VJsonDocument d = parse(text, &error);
        EXPECT_TRUE(d.isNull());
        EXPECT_EQ(error.error, VJsonParseError::DeepNesting);
    }
}

TEST(VJsonDocument, ParsingReportsNoErrorAndClearsAnOldOne) {
    VJsonParseError error;
    // Stale values are put in first, because callers may use one error record for several parses;
    // success must reset the offset as well as the kind.
    error.error = VJsonParseError::GarbageAtEnd;
    error.offset = 9;
    const VJsonDocument d = parse(R"({"k":[true,false,null,"s",1.5,-3]})", &error);
    EXPECT_EQ(error.error, VJsonParseError::NoError);
    EXPECT_EQ(error.offset, 0);
    ASSERT_TRUE(d.isObject());
    EXPECT_FALSE(d.isEmpty());
    EXPECT_EQ(compact(d), R"({"k":[true,false,null,"s",1.5,-3]})");
    EXPECT_TRUE(parse("{}").isObject());
    EXPECT_TRUE(parse("{}").isEmpty());
    EXPECT_TRUE(parse("[]").isArray());
    // No error record at all is fine too.
    EXPECT_TRUE(VJsonDocument::fromJson(VByteArray("[")).isNull());
}

TEST(VJsonDocument, StringsOfEveryLengthReadBackWhole) {
    // Strings are held inside the value up to 14 bytes, in the document's blocks up to 8 KiB and
    // on their own beyond; the lengths around each limit, as keys and as values, ending in a
    // multi-byte character or not.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 17; ++n)
        lengths.push_back(n);
    for (std::size_t n : {8191, 8192, 8193, 70000})
        lengths.push_back(n);
    VJsonValue kept;
    std::string keptText;
    // The second array element is one byte longer than the key, so at n = 14 a single document
    // holds a string at the inline limit and one just past it.
    for (const std::size_t n : lengths) {
        for (const bool wide : {false, true}) {
            std::string s;
            // With wide set, the two-byte character goes in when exactly two bytes are left: for n
            // = 14, twelve letters and then the character. Lengths 0 and 1 have no room for it and
            // give the same string as without it. Letters need no escaping, so the string can go
            // straight into the JSON text.
            for (std::size_t i = 0; s.size() < n; ++i)
                s += wide && s.size() + 2 == n ? "\xc3\xa9" : std::string(1, static_cast<char>('a' + i % 26));
            SCOPED_TRACE(std::to_string(n) + (wide ? " wide" : ""));
            const std::string text = "{\"" + s + "\":[\"" + s + "\",\"" + s + "x\"]}";
            const VJsonObject o = VJsonDocument::fromJson(VByteArray(text)).object();
            ASSERT_EQ(o.size(), 1);
            EXPECT_EQ(o.begin().keyView(), s);
            const VJsonArray values = o.value(VString::fromUtf8(s)).toArray();
            EXPECT_EQ(values.at(0).stringView(), s);
            EXPECT_EQ(values.at(1).stringView(), s + "x");
            EXPECT_EQ(values.at(0), VJsonValue::fromUtf8(s));
            // Overwritten on each round, so what remains after the loops is the longest string,
            // 70001 bytes.
            kept = values.at(1);
            keptText = s + "x";
        }
    }
    // The last one outlives its document.
    EXPECT_EQ(kept.stringView(), keptText);
}

TEST(VJsonDocument, ArraysBeyondTheParsersCountLimitKeepEveryElement) {
    // simdjson counts an array's elements only up to 2^24 - 1; past that they are counted again.
    const std::size_t n = (std::size_t(1) << 24) + 3;
    std::string text = "[";
    // Two bytes for each element, a digit and a comma or bracket, plus some spare room; this
    // avoids repeated growth of a text of about 32 MiB.
    text.reserve(2 * n + 8);
    for (std::size_t i = 0; i < n; ++i)
        text += i + 1 < n ? "0," : "7]";
    // The member after the array shows that the parser goes on at the right place once it has
    // counted the elements again.
    const std::string wrapped = "{\"a\":" + text + ",\"b\":true}";
    const VJsonObject o = VJsonDocument::fromJson(VByteArray(wrapped)).object();
    const VJsonArray a = o.value("a").toArray();
    ASSERT_EQ(a.size(), static_cast<std::ptrdiff_t>(n));
    // The last element alone is 7, so an array of the right size but with a shifted or repeated
    // tail would still be caught.
    EXPECT_EQ(a.last().toInt(), 7);
    EXPECT_TRUE(o.value("b").toBool());
}

TEST(VJsonDocument, LargeDocumentsRoundTrip) {
    // Long strings, many members: beyond the parser's first buffers and the inline string size.
    VJsonArray items;
    for (int i = 0; i < 20000; ++i) {
        VJsonObject o;
        o.insert("id", i);
        o.insert("name",
                 VString("item number ") + VString::number(i) + VString(" with a longer description"));
        o.insert("tags", VJsonArray{"a", "b", i * 0.5});
        items.append(o);
    }
    const VByteArray text = VJsonDocument(items).toJson(VJsonDocument::Compact);
    // Guards the purpose of the test: if the items were made smaller, the text might no longer be
    // large enough to count.
    ASSERT_GT(text.size(), 1000000);
    const VJsonDocument back = VJsonDocument::fromJson(text);
    // Every second i * 0.5 is a whole number, such as 1.0, which is written as 1. Equality still
    // holds because numbers compare by value.
    EXPECT_EQ(back.array(), items);
    EXPECT_EQ(back.toJson(VJsonDocument::Compact), text);
}

// Takes an object, a string and an array out of a document that is destroyed at the end of the
// inner block, then changes the two containers and reads all three. Finally the object is moved
// into another thread and replaced there by an empty one, so its storage is let go on a thread
// other than the one that parsed it, while the other parts are still held here.
TEST(VJsonDocument, ParsedPartsOutliveTheirDocument) {
    VJsonObject kept;
    VJsonValue text;
    VJsonArray grown;
    {
        const VJsonDocument d = VJsonDocument::fromJson(VByteArray(
            R"({"a":{"b":[1,2,"a string too long to be held inside a value"]},"c":"another long string value here",)"
            R"("d":[1,2,3]})"));
        kept = d.object().value("a").toObject();
        text = d.object().value("c");
        grown = d.object().value("d").toArray();
    }
    // Changing a part moves it out of the parsed storage; the rest stays readable.
    for (int i = 0; i < 100; ++i)
        grown.append(i);
    kept.insert("x", 1);
    // Three parsed elements and 100 appended ones.
    EXPECT_EQ(grown.size(), 103);
    // Inserting "x" must leave the nested array reachable, including a string too long to sit
    // inside its value.
    EXPECT_EQ(kept.value("b")[2].toString(), VString("a string too long to be held inside a value"));
    EXPECT_EQ(text.toString(), VString("another long string value here"));
    // Parts dropped in another thread.
    std::thread([moved = std::move(kept)]() mutable { moved = VJsonObject(); }).join();
}

TEST(VJsonDocument, EqualityAndSetters) {
    VJsonDocument d;
    EXPECT_TRUE(d.isNull());
    EXPECT_TRUE(d.isEmpty());
    d.setArray(VJsonArray{1});
    EXPECT_TRUE(d.isArray());
    EXPECT_EQ(d, parse("[1]"));
    d.setObject(VJsonObject{{"a", 1}});
    EXPECT_TRUE(d.isObject());
    // Setting an object replaces the array, and asking for the array afterwards gives an empty one
    // instead of the old content.
    EXPECT_TRUE(d.array().isEmpty());
    // The integer 1 and the parsed 1.0 compare equal, since numbers are compared by value and not
    // by how they were written.
    EXPECT_EQ(d, parse(R"({"a":1.0})"));
    EXPECT_NE(d, parse(R"({"a":2})"));
}

} // namespace
