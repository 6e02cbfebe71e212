/*
 * Checks the byte string type in four areas: Base64, percent-encoding, plain text operations and
 * number parsing. The two encodings are tested against fixed texts and by round trip, and their
 * decoders are shown to tolerate malformed input in different ways. The text and number tests
 * concentrate on the edges, such as empty input, positions past the end and values out of range.
 */
#include <VessaCore/VByteArray.h>

#include <gtest/gtest.h>

namespace {

TEST(VByteArrayBase64, Rfc4648Vectors) {
    // Lengths 0 to 6 cover the padding cases: one byte left over gives "==", two give "=", and a
    // full group of three gives none.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(VByteArray(plain).toBase64(), VByteArray(encoded)) << plain;
        EXPECT_EQ(VByteArray::fromBase64(encoded), VByteArray(plain)) << encoded;
    }
}

TEST(VByteArrayBase64, DecodingSkipsCharactersOutsideTheAlphabet) {
    EXPECT_EQ(VByteArray::fromBase64("Zm9v\nYmFy"), VByteArray("foobar"));
    // Without the space and the asterisk this is "Zm9vYmE=", the text for "fooba".
    EXPECT_EQ(VByteArray::fromBase64("Zm 9v*YmE="), VByteArray("fooba"));
}

TEST(VByteArrayBase64, EveryByteValueRoundTrips) {
    VByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    // The step of 37 leaves a remainder of 1 when divided by 3, so successive lengths 0, 37, 74 go
    // through the three padding cases.
    for (std::ptrdiff_t n = 0; n <= all.size(); n += 37)
        EXPECT_EQ(VByteArray::fromBase64(all.left(n).toBase64().view()), all.left(n));
}

TEST(VByteArrayPercent, OnlyUnreservedBytesStayAndEveryByteRoundTrips) {
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const VByteArray one(1, c);
        // Letters, digits and these four marks stay as one byte; the rest become a percent sign
        // and two hex digits, hence the sizes 1 and 3 below.
        const bool unreserved = std::isalnum(i) || c == '-' || c == '.' || c == '_' || c == '~';
        const VByteArray encoded = one.toPercentEncoding();
        EXPECT_EQ(encoded.size(), unreserved ? 1 : 3) << i;
        EXPECT_EQ(VByteArray::fromPercentEncoding(encoded.view()), one) << i;
    }
    EXPECT_EQ(VByteArray(" |\xC3\xBC").toPercentEncoding(), VByteArray("%20%7C%C3%BC"));
    // The first argument names bytes to leave alone, the second bytes to encode although they are
    // unreserved: "b" becomes "%62".
    EXPECT_EQ(VByteArray("a/b").toPercentEncoding("/"), VByteArray("a/b"));
    EXPECT_EQ(VByteArray("ab").toPercentEncoding({}, "b"), VByteArray("a%62"));
}

TEST(VByteArrayPercent, DecodingKeepsInvalidEscapes) {
    // Hex digits work in both cases, so "%41%4a" gives "AJ". An escape without two hex digits is
    // copied through, as is the lone percent sign at the end.
    EXPECT_EQ(VByteArray::fromPercentEncoding("%41%4a%zz%4%"), VByteArray("AJ%zz%4%"));
}

TEST(VByteArrayText, SplitTrimLowerReplace) {
    EXPECT_EQ(VByteArray("a;b;").split(';'), (VByteArrayList{"a", "b", ""}));
    // Splitting an empty text yields one empty part, not an empty list.
    EXPECT_EQ(VByteArray("").split(';'), (VByteArrayList{""}));
    EXPECT_EQ(VByteArray("  GZip \t").trimmed().toLower(), VByteArray("gzip"));
    EXPECT_TRUE(VByteArray("Cookie").equalsIgnoreCase("cOOKIE"));
    VByteArray s("%20a%20");
    EXPECT_EQ(s.replace("%20", "+"), VByteArray("+a+"));
    EXPECT_EQ(VByteArray("abc").mid(1), VByteArray("bc"));
    // A start past the end gives an empty result.
    EXPECT_EQ(VByteArray("abc").mid(5), VByteArray());
    VByteArray chopped("abc");
    chopped.chop(2);
    EXPECT_EQ(chopped, VByteArray("a"));
    // One byte is left, and chopping five empties the text instead of running below zero.
    chopped.chop(5);
    EXPECT_TRUE(chopped.isEmpty());
}

TEST(VByteArrayNumbers, ParseWithSuccessFlag) {
    bool ok = false;
    EXPECT_EQ(VByteArray("123").toInt(&ok), 123);
    EXPECT_TRUE(ok);
    // Trailing characters spoil the whole number: the result is 0 and not the leading 12. The flag
    // is what tells this from a real 0.
    EXPECT_EQ(VByteArray("12x").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(VByteArray("-9223372036854775808").toLongLong(&ok), INT64_MIN);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(VByteArray("0.5").toFloat(&ok), 0.5f);
    EXPECT_TRUE(ok);
    EXPECT_EQ(VByteArray("1e40").toFloat(&ok), 0.0f); // out of float range
    EXPECT_FALSE(ok);
}

} // namespace
