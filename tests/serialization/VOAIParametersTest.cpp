// Whole parameters: every style at each of its locations, exploded or not, for the value kinds of
// OpenAPI's own style examples (the colour "blue", the list blue/black/brown, the
// object R 100, G 200, B 150, and the empty text), plus values that need encoding and the values
// that leave a parameter out. Objects come out in key order (B, G, R), as JSON objects hold them.
#include <VessaOpenApiCommon/VOAIParameters.h>

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace VessaOpenApiCommon;
using Location = VOAIParameterLocation;
using Style = VOAIParameterStyle;

namespace {

const VJsonValue kString("blue");
const VJsonValue kArray(VJsonArray{VJsonValue("blue"), VJsonValue("black"), VJsonValue("brown")});
const VJsonValue kObject(VJsonObject{{"R", VJsonValue(100)}, {"G", VJsonValue(200)}, {"B", VJsonValue(150)}});
const VJsonValue kEmpty("");

// "<absent>" for a parameter left out.
std::string serialized(Location location, const char* name, const VJsonValue& value, Style style,
                       bool explode, bool allowReserved = false) {
    const std::optional<VString> text =
        serializeParameter(location, name, value, style, explode, allowReserved);
    return text ? text->toStdString() : "<absent>";
}

struct StyleCase {
    Location location;
    Style style;
    bool explode;
    const char* empty;
    const char* string;
    const char* array;
    const char* object;
};

TEST(Parameters, EveryStyleAtItsLocationsWritesOpenApisOwnExamples) {
    // n/a marks a kind OpenAPI's table gives no example for; those cells are not checked.
    const std::vector<StyleCase> cases = {
        {Location::Path, Style::Matrix, false, ";color", ";color=blue", ";color=blue,black,brown",
         ";color=B,150,G,200,R,100"},
        {Location::Path, Style::Matrix, true, ";color", ";color=blue", ";color=blue;color=black;color=brown",
         ";B=150;G=200;R=100"},
        {Location::Path, Style::Label, false, ".", ".blue", ".blue,black,brown", ".B,150,G,200,R,100"},
        {Location::Path, Style::Label, true, ".", ".blue", ".blue.black.brown", ".B=150.G=200.R=100"},
        {Location::Path, Style::Simple, false, "", "blue", "blue,black,brown", "B,150,G,200,R,100"},
        {Location::Path, Style::Simple, true, "", "blue", "blue,black,brown", "B=150,G=200,R=100"},
        {Location::Query, Style::Form, false, "color=", "color=blue", "color=blue,black,brown",
         "color=B,150,G,200,R,100"},
        {Location::Query, Style::Form, true, "color=", "color=blue", "color=blue&color=black&color=brown",
         "B=150&G=200&R=100"},
        {Location::Query, Style::SpaceDelimited, false, "n/a", "n/a", "color=blue%20black%20brown",
         "color=B%20150%20G%20200%20R%20100"},
        {Location::Query, Style::PipeDelimited, false, "n/a", "n/a", "color=blue%7Cblack%7Cbrown",
         "color=B%7C150%7CG%7C200%7CR%7C100"},
        {Location::Query, Style::DeepObject, true, "n/a", "n/a", "n/a",
         "color%5BB%5D=150&color%5BG%5D=200&color%5BR%5D=100"},
        {Location::Header, Style::Simple, false, "", "blue", "blue,black,brown", "B,150,G,200,R,100"},
        {Location::Header, Style::Simple, true, "", "blue", "blue,black,brown", "B=150,G=200,R=100"},
        {Location::Cookie, Style::Form, false, "color=", "color=blue", "color=blue,black,brown",
         "color=B,150,G,200,R,100"},
        // Exploded cookie items are pairs of the Cookie header.
        {Location::Cookie, Style::Form, true, "color=", "color=blue", "color=blue; color=black; color=brown",
         "B=150; G=200; R=100"},
    };
    MessageCapture messages;
    for (const StyleCase& c : cases) {
        const std::string where = std::string(styleName(c.style)) + (c.explode ? " exploded" : "") + " at " +
                                  std::to_string(static_cast<int>(c.location));
        const std::pair<const char*, const VJsonValue*> cells[] = {
            {c.empty, &kEmpty}, {c.string, &kString}, {c.array, &kArray}, {c.object, &kObject}};
        for (const auto& [expected, value] : cells) {
            if (std::string(expected) != "n/a") {
                EXPECT_EQ(serialized(c.location, "color", *value, c.style, c.explode), expected) << where;
            }
        }
    }
    // Legitimate values give no warning (the serializer's warnings are for values it cannot write).
    EXPECT_TRUE(messages.warnings().empty());
}

TEST(Parameters, EachLocationEncodesWhatItMust) {
    const VJsonValue text("a b/c?&=\xC3\xA9+");
    EXPECT_EQ(serialized(Location::Path, "p", text, Style::Simple, false), "a%20b%2Fc%3F%26%3D%C3%A9%2B");
    EXPECT_EQ(serialized(Location::Path, "p", text, Style::Matrix, false), ";p=a%20b%2Fc%3F%26%3D%C3%A9%2B");
    EXPECT_EQ(serialized(Location::Query, "q", text, Style::Form, true), "q=a%20b%2Fc%3F%26%3D%C3%A9%2B");
    // allowReserved keeps RFC 3986's reserved characters and existing escapes, and only in the query.
    EXPECT_EQ(
        serialized(Location::Query, "q", VJsonValue("a b/c?&=\xC3\xA9+%41%zz"), Style::Form, true, true),
        "q=a%20b/c?&=%C3%A9+%41%25zz");
    EXPECT_EQ(serialized(Location::Path, "p", text, Style::Simple, false, true),
              "a%20b%2Fc%3F%26%3D%C3%A9%2B");
    EXPECT_EQ(serialized(Location::Query, "q", kArray, Style::PipeDelimited, false, true),
              "q=blue%7Cblack%7Cbrown");
    EXPECT_EQ(serialized(Location::Query, "f", kObject, Style::DeepObject, true, true),
              "f[B]=150&f[G]=200&f[R]=100");
    // Headers carry the text itself; cookies encode it.
    EXPECT_EQ(serialized(Location::Header, "X-Text", text, Style::Simple, false), "a b/c?&=\xC3\xA9+");
    EXPECT_EQ(serialized(Location::Cookie, "c", VJsonValue("s p;a=ce"), Style::Form, true),
              "c=s%20p%3Ba%3Dce");
    // Names are text of the URL too; object keys and items are encoded like values.
    EXPECT_EQ(serialized(Location::Query, "a b[]", VJsonValue(1), Style::Form, true), "a%20b%5B%5D=1");
    EXPECT_EQ(serialized(Location::Query, "o", VJsonValue(VJsonObject{{"k y", VJsonValue("v&w")}}),
                         Style::Form, true),
              "k%20y=v%26w");
    EXPECT_EQ(serialized(Location::Path, "l", VJsonValue(VJsonArray{VJsonValue("a.b"), VJsonValue("c/d")}),
                         Style::Label, true),
              ".a.b.c%2Fd");
}

TEST(Parameters, ScalarsOfEveryKindAndValuesThatLeaveTheParameterOut) {
    EXPECT_EQ(serialized(Location::Query, "n", VJsonValue(std::int64_t{9007199254740993}), Style::Form, true),
              "n=9007199254740993");
    EXPECT_EQ(serialized(Location::Query, "d", VJsonValue(1.5e300), Style::Form, true), "d=1.5e%2B300");
    EXPECT_EQ(serialized(Location::Header, "B", VJsonValue(true), Style::Simple, false), "true");
    // Null is a value (of a nullable parameter), written as the empty text.
    EXPECT_EQ(serialized(Location::Query, "n", VJsonValue(nullptr), Style::Form, true), "n=");
    EXPECT_EQ(serialized(Location::Path, "n", VJsonValue(nullptr), Style::Matrix, false), ";n");
    EXPECT_EQ(serialized(Location::Path, "n", VJsonValue(nullptr), Style::Label, false), ".");
    // Undefined (an empty std::optional) and, outside the path, empty containers leave it out.
    const VJsonValue undefined(VJsonValue::Undefined);
    const VJsonValue emptyArray(VJsonArray{});
    const VJsonValue emptyObject(VJsonObject{});
    for (Location location : {Location::Path, Location::Query, Location::Header, Location::Cookie})
        EXPECT_EQ(serialized(location, "x", undefined, Style::Form, true), "<absent>");
    for (Location location : {Location::Query, Location::Header, Location::Cookie}) {
        EXPECT_EQ(serialized(location, "x", emptyArray, Style::Form, true), "<absent>");
        EXPECT_EQ(serialized(location, "x", emptyObject, Style::DeepObject, true), "<absent>");
    }
    EXPECT_EQ(serialized(Location::Path, "x", emptyArray, Style::Label, true), "");
}

TEST(Parameters, DeepObjectNestsAndOtherStylesFallBackToExplodedForm) {
    const VJsonValue nested(
        VJsonObject{{"a", VJsonValue(VJsonObject{{"b", VJsonValue(1)}, {"c", VJsonValue(VJsonObject{})}})},
                    {"d", VJsonValue(VJsonArray{VJsonValue(1), VJsonValue(2)})},
                    {"e", VJsonValue(nullptr)}});
    EXPECT_EQ(serialized(Location::Query, "f", nested, Style::DeepObject, true),
              "f%5Ba%5D%5Bb%5D=1&f%5Bd%5D=1&f%5Bd%5D=2&f%5Be%5D=");
    EXPECT_EQ(serialized(Location::Query, "f", kArray, Style::DeepObject, true), "f=blue&f=black&f=brown");
    EXPECT_EQ(serialized(Location::Query, "f", kString, Style::DeepObject, true), "f=blue");
    // An exploded delimited style has nothing to delimit: each item is its own pair.
    EXPECT_EQ(serialized(Location::Query, "s", kArray, Style::SpaceDelimited, true),
              "s=blue&s=black&s=brown");
    EXPECT_EQ(serialized(Location::Query, "p", kArray, Style::PipeDelimited, true), "p=blue&p=black&p=brown");
}

TEST(Parameters, JsonContentParametersCarryCompactJson) {
    const VJsonValue filter(VJsonObject{{"a", VJsonValue(1)}, {"b", VJsonValue("x y")}});
    auto content = [&](Location location, const VJsonValue& value, bool allowReserved = false) {
        const std::optional<VString> text =
            serializeJsonContentParameter(location, "filter", value, allowReserved);
        return text ? text->toStdString() : "<absent>";
    };
    EXPECT_EQ(content(Location::Query, filter), "filter=%7B%22a%22%3A1%2C%22b%22%3A%22x%20y%22%7D");
    // Braces are not among the reserved characters.
    EXPECT_EQ(content(Location::Query, filter, true), "filter=%7B%22a%22:1,%22b%22:%22x%20y%22%7D");
    EXPECT_EQ(content(Location::Path, VJsonValue("s")), "%22s%22");
    EXPECT_EQ(content(Location::Header, filter), R"({"a":1,"b":"x y"})");
    EXPECT_EQ(content(Location::Cookie, VJsonValue(VJsonArray{VJsonValue(1)})), "filter=%5B1%5D");
    EXPECT_EQ(content(Location::Query, VJsonValue(VJsonValue::Undefined)), "<absent>");
}

} // namespace
