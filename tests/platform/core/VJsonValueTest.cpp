/*
 * Checks the JSON value type: which kind each constructor gives, how numbers convert, what
 * accessors answer for the wrong kind, and how values compare, copy, print and turn into variants.
 * Integers and doubles share the one kind Double but are held differently, so many cases sit at
 * the limits where a 64-bit integer and a double part ways. A conversion that does not apply
 * returns the caller's default, and a lookup that finds nothing returns an undefined value, so
 * neither needs a check beforehand. The printing test reads its output back through a message
 * capture.
 */
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonValue.h>
#include <VessaCore/VLog.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Of the two limits only this one is exact as a double, being the power of two -2^63. The upper
// one, 2^63 - 1, rounds up to 2^63 when converted.
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

TEST(VJsonValue, ConstructorsGiveTheirKinds) {
    EXPECT_EQ(VJsonValue().type(), VJsonValue::Null);
    EXPECT_EQ(VJsonValue(nullptr).type(), VJsonValue::Null);
    EXPECT_EQ(VJsonValue(true).type(), VJsonValue::Bool);
    EXPECT_EQ(VJsonValue(3).type(), VJsonValue::Double);
    EXPECT_EQ(VJsonValue(std::int64_t(3)).type(), VJsonValue::Double);
    // Where std::int64_t is long, a long long literal is a separate type, so both spellings are
    // checked.
    EXPECT_EQ(VJsonValue(3LL).type(), VJsonValue::Double);
    EXPECT_EQ(VJsonValue(3u).type(), VJsonValue::Double);
    EXPECT_EQ(VJsonValue(2.5).type(), VJsonValue::Double);
    EXPECT_EQ(VJsonValue(2.5f).type(), VJsonValue::Double);
    EXPECT_EQ(VJsonValue("x").type(), VJsonValue::String);
    EXPECT_EQ(VJsonValue(VString("x")).type(), VJsonValue::String);
    EXPECT_EQ(VJsonValue(VJsonArray()).type(), VJsonValue::Array);
    EXPECT_EQ(VJsonValue(VJsonObject()).type(), VJsonValue::Object);
    // A value made from a bare kind reports that kind, Undefined included, which stays distinct
    // from Null.
    for (auto t : {VJsonValue::Null, VJsonValue::Bool, VJsonValue::Double, VJsonValue::String,
                   VJsonValue::Array, VJsonValue::Object, VJsonValue::Undefined})
        EXPECT_EQ(VJsonValue(t).type(), t);
    EXPECT_TRUE(VJsonValue(VJsonValue::Undefined).isUndefined());
    EXPECT_FALSE(VJsonValue(VJsonValue::Undefined).isNull());
}

TEST(VJsonValue, IntegersAreHeldExactlyAndDoublesApart) {
    EXPECT_TRUE(VJsonValue(kMax64).isInteger());
    EXPECT_EQ(VJsonValue(kMax64).toInteger(), kMax64);
    EXPECT_EQ(VJsonValue(kMin64).toInteger(), kMin64);
    // The number is whole but was given as a double, so isInteger() tells how a value is held and
    // not whether it has a fraction.
    EXPECT_FALSE(VJsonValue(1.0).isInteger());
    EXPECT_TRUE(VJsonValue(1.0).isDouble());
    // An unsigned value beyond the signed range cannot be an integer.
    const VJsonValue huge(std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(huge.isInteger());
    // The largest unsigned value, 2^64 - 1, has no exact double; it and the literal both round to
    // 2^64 and so compare equal.
    EXPECT_DOUBLE_EQ(huge.toDouble(), 18446744073709551615.0);
}

// One input with the result expected from each conversion. Every conversion is called with -7 as
// its default, and no input is -7, so -7 in a column means the conversion was refused.
struct NumberCase {
    VJsonValue value;
    std::int64_t integer; // toInteger(-7)
    int int32;            // toInt(-7)
    double real;          // toDouble(-7)
};

TEST(VJsonValue, NumberConversionsTakeWholeNumbersThatFit) {
    // A number converts only if it is whole and within range of the target. 2147483648 is one
    // above the largest int, so toInt refuses it while toInteger takes it; -2147483648 is the
    // smallest int and passes both. Strings, booleans and null are not read as numbers, so even
    // the string 3 gives the default.
    const NumberCase cases[] = {
        {VJsonValue(3), 3, 3, 3.0},
        {VJsonValue(3.0), 3, 3, 3.0},
        {VJsonValue(0.0), 0, 0, 0.0},
        {VJsonValue(-0.0), 0, 0, -0.0},
        {VJsonValue(3.5), -7, -7, 3.5},
        {VJsonValue(2147483648.0), 2147483648LL, -7, 2147483648.0},
        {VJsonValue(std::int64_t(2147483648LL)), 2147483648LL, -7, 2147483648.0},
        {VJsonValue(std::int64_t(-2147483648LL)), -2147483648LL, std::numeric_limits<int>::min(),
         -2147483648.0},
        {VJsonValue(kMax64), kMax64, -7, 9223372036854775807.0},
        {VJsonValue(9223372036854775808.0), -7, -7, 9223372036854775808.0}, // 2^63 does not fit
        {VJsonValue(-9223372036854775808.0), kMin64, -7, -9223372036854775808.0},
        {VJsonValue(1e300), -7, -7, 1e300},
        {VJsonValue(std::numeric_limits<double>::quiet_NaN()), -7, -7,
         std::numeric_limits<double>::quiet_NaN()},
        {VJsonValue(std::numeric_limits<double>::infinity()), -7, -7,
         std::numeric_limits<double>::infinity()},
        {VJsonValue("3"), -7, -7, -7.0},
        {VJsonValue(true), -7, -7, -7.0},
        {VJsonValue(), -7, -7, -7.0},
    };
    for (const auto& c : cases) {
        // The trace names the row by its value and kind, since all rows share the same
        // expectations below.
        SCOPED_TRACE(testing::Message() << "value " << c.value.toDouble() << " kind " << c.value.type());
        EXPECT_EQ(c.value.toInteger(-7), c.integer);
        EXPECT_EQ(c.value.toInt(-7), c.int32);
        // NaN is unequal to itself, so EXPECT_EQ could not pass for that row.
        if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(c.value.toDouble(-7)));
        else
            EXPECT_EQ(c.value.toDouble(-7), c.real);
    }
    // Without an argument the default is 0.
    EXPECT_EQ(VJsonValue(3.5).toInteger(), 0);
}

TEST(VJsonValue, AccessorsOfOtherKindsGiveDefaults) {
    const VJsonValue number(5);
    EXPECT_FALSE(number.toBool());
    EXPECT_TRUE(number.toBool(true));
    EXPECT_EQ(number.toString(), VString());
    EXPECT_EQ(number.toString(VString("d")), VString("d"));
    EXPECT_TRUE(number.toArray().isEmpty());
    EXPECT_TRUE(number.toObject().isEmpty());
    // A value that is not a container answers undefined to both kinds of subscript, which lets
    // lookups be chained without checks.
    EXPECT_TRUE(number["key"].isUndefined());
    EXPECT_TRUE(number[0].isUndefined());
    // An empty string is still a string, so its own empty text is returned and the default is not
    // used.
    EXPECT_EQ(VJsonValue("").toString(VString("d")), VString());
}

TEST(VJsonValue, StringsKeepTheirTextAtEveryLength) {
    // Short, exactly at the inline limit, beyond it, non-ASCII and a supplementary character.
    const VString texts[] = {
        VString(),
        VString("abc"),
        VString("12345678901234"),
        VString("123456789012345"),
        VString("123456789012345678901234567890"),
        VString("a much longer text that certainly lives in a record of its own"),
        VString("\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
        VString(u"\uFFFF\uE000"),
    };
    for (const VString& text : texts) {
        const VJsonValue v(text);
        EXPECT_TRUE(v.isString());
        EXPECT_EQ(v.toString(), text);
        // The view is used only within this statement, so it stays valid even if toUtf8() hands
        // out a temporary.
        EXPECT_EQ(v.stringView(), text.toUtf8().view());
        VJsonValue copy = v;
        EXPECT_EQ(copy.toString(), text);
        // From here on copy is not read again, because its content has been moved out.
        VJsonValue moved = std::move(copy);
        EXPECT_EQ(moved.toString(), text);
        // The source is checked last, to show that neither the copy nor the move from that copy
        // touched it.
        EXPECT_EQ(v.toString(), text);
    }
    EXPECT_EQ(VJsonValue("\xc3\xa9").toString(), VString(u"\u00e9"));
}

TEST(VJsonValue, MalformedTextBecomesReplacementCharacters) {
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one; written together it would be a single escape.
    EXPECT_EQ(VJsonValue("a\xff"
                         "b")
                  .toString(),
              VString(u"a\uFFFDb"));
    // A lead byte whose continuation byte is cut off by the end of the text also becomes one
    // replacement character.
    EXPECT_EQ(VJsonValue::fromUtf8("\xc3").toString(), VString(u"\uFFFD"));
    // A lone surrogate has no UTF-8 form.
    EXPECT_EQ(VJsonValue(VString(std::u16string(1, char16_t(0xD800)))).toString(), VString(u"\uFFFD"));
}

TEST(VJsonValue, AssignmentReplacesEveryKind) {
    VJsonValue v(VString("a text long enough to need its own record, surely"));
    // Each assignment drops content of another kind, here a long string that gives way to an
    // array.
    v = VJsonValue(VJsonArray{1, 2});
    EXPECT_EQ(v.toArray().size(), 2);
    v = VJsonValue(VJsonObject{{"a", 1}});
    EXPECT_EQ(v["a"].toInt(), 1);
    VJsonValue& self = v;
    // Both sides are the same object, so releasing the old content before taking the new one would
    // lose it.
    v = self; // self-assignment keeps the value
    EXPECT_EQ(v["a"].toInt(), 1);
    v = VJsonValue(4.5);
    EXPECT_EQ(v.toDouble(), 4.5);
}

TEST(VJsonValue, EqualityComparesKindAndContent) {
    // Numbers compare by value, whichever way they are held.
    EXPECT_EQ(VJsonValue(1), VJsonValue(1.0));
    EXPECT_EQ(VJsonValue(kMax64), VJsonValue(kMax64));
    EXPECT_NE(VJsonValue(kMax64), VJsonValue(9223372036854775807.0)); // the double is 2^63
    // Both would round to 2^63 as doubles, so two integers must be compared as integers to be told
    // apart.
    EXPECT_NE(VJsonValue(kMax64 - 1), VJsonValue(kMax64));
    EXPECT_NE(VJsonValue(1), VJsonValue(true));
    EXPECT_NE(VJsonValue(), VJsonValue(VJsonValue::Undefined));
    EXPECT_EQ(VJsonValue(), VJsonValue(nullptr));
    EXPECT_EQ(VJsonValue("x"), VJsonValue(VString("x")));
    EXPECT_NE(VJsonValue("x"), VJsonValue("y"));
    EXPECT_NE(VJsonValue("1"), VJsonValue(1));
    // The numeric rule holds inside containers too: 1 and 1.0 are equal as elements.
    EXPECT_EQ(VJsonValue(VJsonArray{1, "a", VJsonObject{{"k", true}}}),
              VJsonValue(VJsonArray{1.0, "a", VJsonObject{{"k", true}}}));
    EXPECT_NE(VJsonValue(VJsonArray{1, 2}), VJsonValue(VJsonArray{2, 1}));
    EXPECT_NE(VJsonValue(VJsonObject{{"a", 1}}), VJsonValue(VJsonObject{{"b", 1}}));
    EXPECT_NE(VJsonValue(VJsonObject{{"a", 1}}), VJsonValue(VJsonObject{{"a", 2}}));
    // NaN keeps its usual meaning and differs even from another NaN.
    EXPECT_NE(VJsonValue(std::numeric_limits<double>::quiet_NaN()),
              VJsonValue(std::numeric_limits<double>::quiet_NaN()));
}

TEST(VJsonValue, ToVariantMapsEachKind) {
    EXPECT_EQ(VJsonValue("x").toVariant().type(), VVariant::String);
    EXPECT_EQ(VJsonValue("x").toVariant().toString(), VString("x"));
    EXPECT_EQ(VJsonValue(true).toVariant().type(), VVariant::Bool);
    // An integer maps to LongLong and keeps all 64 bits, while a number held as a double stays
    // Double.
    EXPECT_EQ(VJsonValue(kMin64).toVariant().type(), VVariant::LongLong);
    EXPECT_EQ(VJsonValue(kMin64).toVariant().toLongLong(), kMin64);
    EXPECT_EQ(VJsonValue(1.5).toVariant().type(), VVariant::Double);
    // The text is the short form that reads back as the same double, not a long run of digits.
    EXPECT_EQ(VJsonValue(0.1).toVariant().toString(), VString("0.1"));
    EXPECT_EQ(VJsonValue(3).toVariant().toString(), VString("3"));
    EXPECT_TRUE(VJsonValue().toVariant().isNull());
    EXPECT_TRUE(VJsonValue(VJsonValue::Undefined).toVariant().isNull());
    // Arrays and objects have no variant form here and come out null, the same as null and
    // undefined values.
    EXPECT_TRUE(VJsonValue(VJsonArray{1}).toVariant().isNull());
    EXPECT_TRUE(VJsonValue(VJsonObject{{"a", 1}}).toVariant().isNull());
    // Bytes from a variant are taken as text, so they equal the value made from the same string.
    EXPECT_EQ(VJsonValue::fromVariant(VVariant(VByteArray("b"))), VJsonValue("b"));
    EXPECT_EQ(VJsonValue::fromVariant(VVariant(std::int64_t(kMax64))), VJsonValue(kMax64));
    EXPECT_TRUE(VJsonValue::fromVariant(VVariant()).isNull());
}

TEST(VJsonValue, SubscriptsReachMembersAndElements) {
    const VJsonValue v(VJsonObject{{"list", VJsonArray{10, 20}}, {"name", "n"}});
    EXPECT_EQ(v["name"].toString(), VString("n"));
    EXPECT_EQ(v[VString("list")][1].toInt(), 20);
    // The list has two elements, so index 2 is the first one past the end; it and a negative index
    // answer undefined.
    EXPECT_TRUE(v["list"][2].isUndefined());
    EXPECT_TRUE(v["list"][-1].isUndefined());
    EXPECT_TRUE(v["missing"].isUndefined());
}

TEST(VJsonValue, DebugRenderingNamesKindAndContent) {
    // The capture must exist before the first message, or the messages would go to another
    // handler.
    MessageCapture capture;
    vWarning() << "value:" << VJsonValue();
    vDebug() << VJsonValue("x\"y");
    vDebug() << VJsonValue(1.5) << VJsonValue(7) << VJsonValue(true) << VJsonValue(VJsonValue::Undefined);
    vDebug() << VJsonValue(VJsonArray{1, "a"}) << VJsonValue(VJsonObject{{"k", VJsonValue()}});
    vDebug() << VJsonArray{2} << VJsonObject{{"b", 1}} << VJsonDocument(VJsonObject{{"c", 2}});
    const auto w = capture.warnings();
    // The count is asserted before indexing, so a missing message ends the test instead of reading
    // past the end.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "value: VJsonValue(null)");
    const auto d = capture.debugs();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0], "VJsonValue(string, \"x\\\"y\")");
    // 7 is held as an integer but prints as double, because both forms of number share that kind.
    EXPECT_EQ(d[1],
              "VJsonValue(double, 1.5) VJsonValue(double, 7) VJsonValue(bool, true) VJsonValue(undefined)");
    // Containers print as compact JSON inside the wrapper that names the kind.
    EXPECT_EQ(d[2], "VJsonValue(array, [1,\"a\"]) VJsonValue(object, {\"k\":null})");
    EXPECT_EQ(d[3], "VJsonArray([2]) VJsonObject({\"b\":1}) VJsonDocument({\"c\":2})");
}

} // namespace
