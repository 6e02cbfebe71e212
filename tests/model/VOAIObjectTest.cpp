/*
 * Pins down the behaviour of the two base types that models build on. The VOAIObject tests fill an
 * object from a JSON object or from text, then read it back through asJson and asJsonObject to
 * show replacement, copying, moving and overriding. The VOAIEnum test supplies a small concrete
 * type, because the base itself is abstract. Tests share no state: each builds its own objects,
 * mostly through the one-member helper.
 */
#include <VessaOpenApiCommon/VOAIEnum.h>
#include <VessaOpenApiCommon/VOAIObject.h>

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

using namespace VessaOpenApiCommon;

namespace {

VJsonObject oneMember(const char* key, const VJsonValue& value) {
    VJsonObject object;
    object.insert(VString(key), value);
    return object;
}

TEST(VOAIObject, DefaultObjectIsEmptyRendersBracesAndCountsAsSetAndValid) {
    const VOAIObject object;
    EXPECT_EQ(object.asJson(), VString("{}"));
    EXPECT_TRUE(object.asJsonObject().isEmpty());
    // An object without members reports isSet() as true, and the next test shows it turning false
    // once there is content. The table test below computes its expectation from the same rule.
    EXPECT_TRUE(object.isSet());
    EXPECT_TRUE(object.isValid());
}

TEST(VOAIObject, FromJsonObjectReplacesContentAndRendersCompactly) {
    VOAIObject object;
    object.fromJsonObject(oneMember("name", VJsonValue(VString("Rex"))));
    EXPECT_FALSE(object.isSet());
    EXPECT_EQ(object.asJson(), VString(R"({"name":"Rex"})"));

    VJsonObject nested = oneMember("a", VJsonValue(1));
    VJsonArray list;
    list.append(VJsonValue(true));
    list.append(VJsonValue(VJsonValue::Null));
    nested.insert(VString("b"), VJsonValue(list));
    object.fromJsonObject(nested);
    // The previous member is gone: the object is replaced, not merged.
    EXPECT_EQ(object.asJson(), VString(R"({"a":1,"b":[true,null]})"));
}

TEST(VOAIObject, FromJsonKeepsOnlyObjectsAndLeavesEmptyObjectForAnythingElse) {
    struct Row {
        const char* text;
        const char* expected;
    };
    // Inputs and the rendering expected afterwards. Valid JSON that is not an object, broken or
    // cut-off text and the empty text all end as "{}", and white space around or inside an object
    // disappears.
    const Row rows[] = {
        {R"({"x":1,"y":"z"})", R"({"x":1,"y":"z"})"},
        {R"(  {"k": [1, 2]}  )", R"({"k":[1,2]})"},
        {"[1,2,3]", "{}"},
        {"42", "{}"},
        {R"("text")", "{}"},
        {"not json at all", "{}"},
        {R"({"x":1)", "{}"},
        {"", "{}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        MessageCapture capture;
        VOAIObject object;
        // Content is put in first so that a failed parse has something to clear. If fromJson
        // simply returned on bad input, "previous" would still show up in the rendering.
        object.fromJsonObject(oneMember("previous", VJsonValue(1)));
        object.fromJson(VString(row.text));
        EXPECT_EQ(object.asJson(), VString(row.expected));
        // Rows that end as "{}" expect true and the others false.
        EXPECT_EQ(object.isSet(), VString(row.expected) == VString("{}"));
        // Bad input is dropped silently: the capture would hold a message if fromJson had logged
        // one.
        EXPECT_TRUE(capture.empty()) << "fromJson reports nothing";
    }
}

TEST(VOAIObject, FromJsonDecodesNonAsciiText) {
    VOAIObject object;
    // The escapes are resolved by the compiler, so the parser receives the real characters. The
    // last check shows that they are rendered as themselves and not as JSON escapes.
    object.fromJson(VString(u"{\"name\":\"Zo\u00eb \u6771\"}"));
    EXPECT_EQ(object.asJsonObject().value(VString("name")).toString(), VString(u"Zo\u00eb \u6771"));
    EXPECT_EQ(object.asJson(), VString(u"{\"name\":\"Zo\u00eb \u6771\"}"));
}

TEST(VOAIObject, CopiesAreDeepInBothDirections) {
    VOAIObject original;
    original.fromJsonObject(oneMember("a", VJsonValue(1)));

    VOAIObject copy(original);
    // Here the copy changes and the original must hold still. After the assignment below it is the
    // original that changes.
    copy.fromJsonObject(oneMember("b", VJsonValue(2)));
    EXPECT_EQ(original.asJson(), VString(R"({"a":1})"));
    EXPECT_EQ(copy.asJson(), VString(R"({"b":2})"));

    VOAIObject assigned;
    assigned = original;
    original.fromJsonObject(oneMember("c", VJsonValue(3)));
    EXPECT_EQ(assigned.asJson(), VString(R"({"a":1})"));

    // A copy handed out by asJsonObject does not reach back into the model.
    VJsonObject handedOut = assigned.asJsonObject();
    handedOut.insert(VString("d"), VJsonValue(4));
    EXPECT_EQ(assigned.asJson(), VString(R"({"a":1})"));
}

TEST(VOAIObject, SelfAssignmentKeepsContent) {
    VOAIObject object;
    object.fromJsonObject(oneMember("a", VJsonValue(1)));
    // The reference names the same object, so both assignments below have identical source and
    // target.
    VOAIObject& alias = object;
    object = alias;
    EXPECT_EQ(object.asJson(), VString(R"({"a":1})"));
    // Moving an object onto itself must keep the content. An operator that cleared the target
    // before taking over the source would end with "{}".
    object = std::move(alias);
    EXPECT_EQ(object.asJson(), VString(R"({"a":1})"));
}

TEST(VOAIObject, MovesTakeOverTheContentAndTheSourceCanBeAssignedAgain) {
    VOAIObject source;
    source.fromJsonObject(oneMember("a", VJsonValue(1)));

    VOAIObject moved(std::move(source));
    EXPECT_EQ(moved.asJson(), VString(R"({"a":1})"));

    VOAIObject target;
    target.fromJsonObject(oneMember("old", VJsonValue(0)));
    // The target already holds "old", which must vanish: a move replaces the content and does not
    // merge it.
    target = std::move(moved);
    EXPECT_EQ(target.asJson(), VString(R"({"a":1})"));

    // Moved-from objects may be assigned to (copy and move) and then used again.
    source = target;
    EXPECT_EQ(source.asJson(), VString(R"({"a":1})"));
    // The right side is a temporary, so this uses move assignment, while the line for source above
    // used copy assignment.
    moved = VOAIObject();
    EXPECT_EQ(moved.asJson(), VString("{}"));
}

// A model whose overrides must be reached through a base reference.
class Overriding : public VOAIObject {
public:
    VString asJson() const override { return VString("custom"); }
    bool isValid() const override { return false; }
    // False differs from what the empty base object would report, so the check through the base
    // reference can only pass if the override is reached.
    bool isSet() const override { return false; }
};

TEST(VOAIObject, OverridesTakeEffectThroughBaseReference) {
    Overriding derived;
    const VOAIObject& base = derived;
    EXPECT_EQ(base.asJson(), VString("custom"));
    EXPECT_FALSE(base.isValid());
    EXPECT_FALSE(base.isSet());
    // Operations the model does not override keep the base behaviour.
    VOAIObject& mutableBase = derived;
    mutableBase.fromJson(VString(R"({"k":true})"));
    // fromJson and asJsonObject are not overridden and work on the content held by the base, even
    // though asJson of the same object says "custom".
    EXPECT_EQ(base.asJsonObject().value(VString("k")), VJsonValue(true));
}

// Smallest concrete enumeration: one string behind both the text and the value form. The text form
// is the bare string without quotes, so fromJson stores its argument as it is.
class Colour : public VOAIEnum {
public:
    VJsonValue asJsonValue() const override { return VJsonValue(m_text); }
    VString asJson() const override { return m_text; }
    void fromJson(const VString& json) override { m_text = json; }
    void fromJsonValue(const VJsonValue& json) override { m_text = json.toString(); }

private:
    VString m_text;
};

TEST(VOAIEnum, IsAnAbstractInterfaceWithNoDataAndCopiesLikeAValue) {
    static_assert(std::is_abstract_v<VOAIEnum>);
    static_assert(std::has_virtual_destructor_v<VOAIEnum>);
    // One pointer's worth of size leaves room for the virtual table pointer and nothing else. A
    // data member added to the interface would break this line.
    static_assert(sizeof(VOAIEnum) == sizeof(void*));
    static_assert(std::is_copy_constructible_v<Colour> && std::is_copy_assignable_v<Colour>);

    Colour red;
    red.fromJson(VString("red"));
    Colour copy = red;
    VOAIEnum& base = copy;
    // Writing through the base reference changes the copy alone; "red" in the original shows that
    // the two hold separate strings.
    base.fromJsonValue(VJsonValue(VString("blue")));
    EXPECT_EQ(red.asJson(), VString("red"));
    EXPECT_EQ(base.asJson(), VString("blue"));
    EXPECT_EQ(base.asJsonValue(), VJsonValue(VString("blue")));
}

} // namespace
