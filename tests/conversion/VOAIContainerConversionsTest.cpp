// Conversions of nested containers, optional values and UUIDs, and the JSON text of any value:
// what generated models and operations need beyond the element conversions.
#include <VessaOpenApiCommon/VOAIContainerConversions.h>

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>

#include "support/JsonText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace VessaOpenApiCommon;

namespace {

using jsontext::parsed;
using jsontext::text;

TEST(ContainerConversions, NestedListsAndMapsRoundTripInEitherOrder) {
    const VJsonValue listOfMaps = parsed(R"([{"a":1,"b":2},{},{"c":3}])");
    VList<VMap<VString, int>> maps;
    ASSERT_TRUE(fromJsonValue(maps, listOfMaps));
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_EQ(maps[0].at("b"), 2);
    EXPECT_EQ(text(toJsonValue(maps)), R"([{"a":1,"b":2},{},{"c":3}])");

    const VJsonValue mapOfLists = parsed(R"({"x":[[1],[2,3]],"y":[]})");
    VMap<VString, VList<VList<std::int64_t>>> lists;
    ASSERT_TRUE(fromJsonValue(lists, mapOfLists));
    EXPECT_EQ(lists.at("x")[1][1], 3);
    EXPECT_EQ(text(toJsonValue(lists)), R"({"x":[[1],[2,3]],"y":[]})");

    // A wrong kind deep inside fails the whole and says so.
    EXPECT_FALSE(fromJsonValue(maps, parsed(R"([{"a":"one"}])")));
}

TEST(ContainerConversions, OptionalValuesAreAbsentForUndefinedAndNull) {
    std::optional<int> number = 5;
    EXPECT_TRUE(fromJsonValue(number, VJsonValue(VJsonValue::Undefined)));
    EXPECT_FALSE(number.has_value());
    number = 5;
    EXPECT_TRUE(fromJsonValue(number, VJsonValue(nullptr)));
    EXPECT_FALSE(number.has_value());
    EXPECT_TRUE(fromJsonValue(number, VJsonValue(7)));
    EXPECT_EQ(number, 7);
    // A wrong kind fails and keeps what was there.
    EXPECT_FALSE(fromJsonValue(number, VJsonValue("7")));
    EXPECT_EQ(number, 7);

    // Empty is undefined, so an object leaves the member out.
    VJsonObject object;
    object.insert("kept", toJsonValue(std::optional<VString>("x")));
    object.insert("left out", toJsonValue(std::optional<VString>()));
    EXPECT_EQ(text(VJsonValue(object)), R"({"kept":"x"})");

    std::optional<VList<std::optional<int>>> items;
    ASSERT_TRUE(fromJsonValue(items, parsed("[1,null,3]")));
    EXPECT_EQ(items->size(), 3u);
    EXPECT_FALSE((*items)[1].has_value());
    EXPECT_EQ(text(toJsonValue(items)), "[1,null,3]");

    // Text forms: empty for none, and the element's parse otherwise.
    EXPECT_EQ(toStringValue(std::optional<int>()), VString());
    EXPECT_EQ(toStringValue(std::optional<int>(42)), VString("42"));
    std::optional<bool> flag;
    EXPECT_TRUE(fromStringValue(VString("true"), flag));
    EXPECT_EQ(flag, true);
    EXPECT_FALSE(fromByteArray(VByteArray("yes"), flag));
    EXPECT_EQ(flag, true);
}

TEST(UuidConversions, ReadAnyFormAndWriteTheBareOne) {
    const char* bare = "123e4567-e89b-12d3-a456-426614174000";
    VUuid uuid;
    ASSERT_TRUE(fromJsonValue(uuid, VJsonValue("{123E4567-E89B-12D3-A456-426614174000}")));
    EXPECT_EQ(toStringValue(uuid), VString(bare));
    EXPECT_EQ(toJsonValue(uuid), VJsonValue(bare));
    ASSERT_TRUE(fromStringValue(VString("123e4567e89b12d3a456426614174000"), uuid));
    EXPECT_EQ(toStringValue(uuid), VString(bare));

    // Not a UUID: false and unchanged; the null UUID only when it is spelled.
    EXPECT_FALSE(fromStringValue(VString("not-a-uuid"), uuid));
    EXPECT_FALSE(fromByteArray(VByteArray(""), uuid));
    EXPECT_FALSE(fromJsonValue(uuid, VJsonValue(42)));
    EXPECT_EQ(toStringValue(uuid), VString(bare));
    ASSERT_TRUE(fromByteArray(VByteArray("00000000-0000-0000-0000-000000000000"), uuid));
    EXPECT_TRUE(uuid.isNull());
}

TEST(JsonText, AnyValueScalarsIncludedRoundTrips) {
    const char* texts[] = {R"("a \"quoted\" text")", "42", "-1.5", "true", "null", "[1,{\"a\":[]}]", "{}"};
    for (const char* t : texts)
        EXPECT_EQ(text(parsed(t)), t);
    EXPECT_EQ(toJsonText(VJsonValue(VJsonValue::Undefined)), VByteArray());

    VJsonValue json(7);
    VJsonParseError error;
    for (const char* bad : {"", "  ", "1,2", "1]", "[1", "\"open", "tru", "1] [2"}) {
        EXPECT_FALSE(fromJsonText(VByteArray(bad), json, &error)) << bad;
        EXPECT_NE(error.error, VJsonParseError::NoError) << bad;
        EXPECT_GE(error.offset, 0) << bad;
    }
    EXPECT_EQ(json, VJsonValue(7));
}

} // namespace
