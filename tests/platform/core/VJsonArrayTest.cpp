/*
 * Checks VJsonArray as a value type: ordered edits, copies that don't affect each other, and
 * equality by content. Most edits are compared through compact(), which renders the array as JSON
 * text, so one string shows both the elements and their order. Out-of-range reads give Undefined.
 */
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>

#include <gtest/gtest.h>

namespace {

std::string compact(const VJsonArray& a) {
    return VJsonDocument(a).toJson(VJsonDocument::Compact).toStdString();
}

TEST(VJsonArray, ElementsKeepTheirOrderThroughEveryChange) {
    VJsonArray a;
    EXPECT_TRUE(a.isEmpty());
    a.append(1);
    a.append("two");
    a.prepend(0);
    a.insert(2, 1.5);
    // The array has 4 elements here, so index 100 becomes 4 and the value lands at the end.
    a.insert(100, "end"); // clamped
    EXPECT_EQ(compact(a), R"([0,1,1.5,"two","end"])");
    a.replace(1, VJsonObject{{"k", true}});
    a.replace(99, 0); // ignored
    a.removeAt(0);
    a.removeAt(-1); // ignored
    EXPECT_EQ(a.takeAt(3).toString(), VString("end"));
    // The first takeAt(3) removed "end" and left 3 elements, so the same index is now out of
    // range.
    EXPECT_TRUE(a.takeAt(3).isUndefined());
    EXPECT_EQ(compact(a), R"([{"k":true},1.5,"two"])");
    EXPECT_EQ(a.size(), 3);
    EXPECT_EQ(a.first().toObject().value("k").toBool(), true);
    EXPECT_EQ(a.last().toString(), VString("two"));
    EXPECT_TRUE(a.at(3).isUndefined());
    EXPECT_TRUE(a[-1].isUndefined());
    EXPECT_TRUE(a.contains(VJsonValue(1.5)));
    EXPECT_FALSE(a.contains(VJsonValue(2)));
    // An undefined element would add 100, so the sum is 3 only if the loop meets exactly three
    // defined elements.
    int n = 0;
    for (const VJsonValue& v : a)
        n += v.isUndefined() ? 100 : 1;
    EXPECT_EQ(n, 3);
}

TEST(VJsonArray, CopiesAreIsolatedFromChanges) {
    VJsonArray original{1, VJsonArray{2, 3}};
    VJsonArray copy = original;
    copy.append(4);
    copy.replace(0, "changed");
    EXPECT_EQ(compact(original), "[1,[2,3]]");
    EXPECT_EQ(compact(copy), R"(["changed",[2,3],4])");

    // The value must keep both elements although the array it was made from loses one next.
    const VJsonValue held(original);
    original.removeAt(0);
    EXPECT_EQ(held.toArray().size(), 2);
    EXPECT_EQ(held[0].toInt(), 1);

    VJsonArray nested = held[1].toArray();
    nested.append(99);
    EXPECT_EQ(held[1].toArray().size(), 2);
    EXPECT_EQ(nested.size(), 3);
}

TEST(VJsonArray, AppendingItselfOrItsElementIsSafe) {
    VJsonArray a{VJsonValue("an element long enough to live in its own record"), 2};
    a.append(a.at(0));
    // What gets nested is the array as it was before the call, with 3 elements, so it does not
    // contain itself.
    a.append(a);
    EXPECT_EQ(a.size(), 4);
    EXPECT_EQ(a.at(2), a.at(0));
    EXPECT_EQ(a.at(3).toArray().size(), 3);
}

// JSON has no undefined, and leaving the element out would shift the indexes of those after it.
TEST(VJsonArray, UndefinedElementsAreWrittenAsNull) {
    VJsonArray a;
    a.append(VJsonValue(VJsonValue::Undefined));
    a.append(VJsonValue());
    EXPECT_EQ(compact(a), "[null,null]");
}

TEST(VJsonArray, EqualityComparesElements) {
    EXPECT_EQ(VJsonArray(), VJsonArray());
    EXPECT_EQ((VJsonArray{1, "a"}), (VJsonArray{1, "a"}));
    EXPECT_NE((VJsonArray{1, "a"}), (VJsonArray{1}));
    VJsonArray reserved;
    // Reserved capacity is not content and must not affect equality.
    reserved.reserve(10);
    EXPECT_EQ(reserved, VJsonArray());
}

} // namespace
