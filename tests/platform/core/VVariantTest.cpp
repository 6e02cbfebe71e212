#include <VessaCore/VLog.h>
#include <VessaCore/VVariant.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct ConversionCase {
    const char* name;
    VVariant value;
    const char* text; // null: not checked
    bool intOk;
    int asInt;
    bool longOk;
    std::int64_t asLong;
    bool asBool;
    bool doubleOk;
    double asDouble;
};

TEST(VVariant, ConversionsBetweenKinds) {
    constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
    const ConversionCase cases[] = {
        {"null", VVariant(), "", false, 0, false, 0, false, false, 0},
        {"true", VVariant(true), "true", true, 1, true, 1, true, true, 1},
        {"false", VVariant(false), "false", true, 0, true, 0, false, true, 0},
        {"int", VVariant(-42), "-42", true, -42, true, -42, true, true, -42},
        {"int zero", VVariant(0), "0", true, 0, true, 0, false, true, 0},
        {"int64 max", VVariant(max64), "9223372036854775807", false, 0, true, max64, true, true,
         9223372036854775807.0},
        {"int64 in int range", VVariant(std::int64_t(7)), "7", true, 7, true, 7, true, true, 7},
        {"whole double", VVariant(3.0), "3", true, 3, true, 3, true, true, 3},
        {"fraction", VVariant(3.5), "3.5", false, 0, false, 0, true, true, 3.5},
        {"shortest double", VVariant(0.1), "0.1", false, 0, false, 0, true, true, 0.1},
        {"double beyond int64", VVariant(1e20), "1e+20", false, 0, false, 0, true, true, 1e20},
        {"whole double beyond int", VVariant(1e15), "1e+15", false, 0, true, 1000000000000000LL, true, true,
         1e15},
        {"double 2^31", VVariant(2147483648.0), nullptr, false, 0, true, 2147483648LL, true, true,
         2147483648.0},
        {"double zero", VVariant(0.0), "0", true, 0, true, 0, false, true, 0},
        {"text number", VVariant(VString("123")), "123", true, 123, true, 123, true, true, 123},
        {"text with spaces", VVariant(VString(" 12 ")), " 12 ", true, 12, true, 12, true, true, 12},
        {"text fraction", VVariant(VString("1.5")), "1.5", false, 0, false, 0, true, true, 1.5},
        {"text beyond int", VVariant(VString("4294967296")), "4294967296", false, 0, true, 4294967296LL, true,
         true, 4294967296.0},
        {"text word", VVariant(VString("abc")), "abc", false, 0, false, 0, true, false, 0},
        {"empty text", VVariant(VString()), "", false, 0, false, 0, false, false, 0},
        {"text 0", VVariant(VString("0")), "0", true, 0, true, 0, false, true, 0},
        {"text false", VVariant(VString("FaLsE")), "FaLsE", false, 0, false, 0, false, false, 0},
        {"text true", VVariant(VString("true")), "true", false, 0, false, 0, true, false, 0},
        {"text 00", VVariant(VString("00")), "00", true, 0, true, 0, true, true, 0},
        {"C-string", VVariant("\xc3\xa9"), "\xc3\xa9", false, 0, false, 0, true, false, 0},
        {"bytes", VVariant(VByteArray("-5")), "-5", true, -5, true, -5, true, true, -5},
        {"bytes false", VVariant(VByteArray("false")), "false", false, 0, false, 0, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text) { // null: the text is VString::number's business
            EXPECT_EQ(c.value.toString(), VString(c.text));
        }
        bool ok = !c.intOk;
        EXPECT_EQ(c.value.toInt(&ok), c.asInt);
        EXPECT_EQ(ok, c.intOk);
        ok = !c.longOk;
        const std::int64_t asLong = c.value.toLongLong(&ok);
        EXPECT_EQ(ok, c.longOk);
        EXPECT_EQ(asLong, c.asLong);
        EXPECT_EQ(c.value.toBool(), c.asBool);
        ok = !c.doubleOk;
        EXPECT_EQ(c.value.toDouble(&ok), c.asDouble);
        EXPECT_EQ(ok, c.doubleOk);
    }
}

TEST(VVariant, NonFiniteAndOutOfRangeDoublesAreNotIntegers) {
    for (double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     9223372036854775808.0, -9223372036854777856.0}) {
        bool ok = true;
        EXPECT_EQ(VVariant(d).toLongLong(&ok), 0);
        EXPECT_FALSE(ok);
    }
    bool ok = false;
    EXPECT_EQ(VVariant(-9223372036854775808.0).toLongLong(&ok), std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(ok);
    EXPECT_EQ(VVariant(-2147483648.0).toInt(&ok), std::numeric_limits<int>::min());
    EXPECT_TRUE(ok);
}

TEST(VVariant, KindsAndEquality) {
    EXPECT_EQ(VVariant().type(), VVariant::Null);
    EXPECT_TRUE(VVariant(nullptr).isNull());
    EXPECT_FALSE(VVariant(0).isNull());
    EXPECT_EQ(VVariant(5u).type(), VVariant::LongLong);
    EXPECT_EQ(VVariant(std::numeric_limits<std::uint64_t>::max()).type(), VVariant::Double);
    EXPECT_EQ(VVariant("x").type(), VVariant::String);
    EXPECT_EQ(VVariant(VByteArray("x")).toByteArray(), VByteArray("x"));
    EXPECT_EQ(VVariant(12).toByteArray(), VByteArray("12"));
    EXPECT_EQ(VVariant(1), VVariant(std::int64_t(1)));
    EXPECT_EQ(VVariant(1), VVariant(1.0));
    EXPECT_NE(VVariant(1), VVariant(1.5));
    EXPECT_NE(VVariant(1), VVariant(true));
    EXPECT_NE(VVariant(1), VVariant("1"));
    EXPECT_EQ(VVariant("a"), VVariant(VString("a")));
    EXPECT_EQ(VVariant(), VVariant());
}

TEST(VVariant, DebugRenderingNamesKindAndValue) {
    MessageCapture capture;
    vDebug() << VVariant() << VVariant(5) << VVariant(std::int64_t(6)) << VVariant(true) << VVariant(0.5);
    vDebug() << VVariant("a\"b") << VVariant(VByteArray("c"));
    const auto d = capture.debugs();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(
        d[0],
        "VVariant(null) VVariant(int, 5) VVariant(int64, 6) VVariant(bool, true) VVariant(double, 0.5)");
    EXPECT_EQ(d[1], "VVariant(string, \"a\\\"b\") VVariant(bytes, \"c\")");
}

} // namespace
