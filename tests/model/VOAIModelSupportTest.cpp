// What generated models are made of: three-state properties, recursive properties through a box,
// additionalProperties beside named ones, open enumerations and sum types. The models here are
// written the way the generator emits them.
#include <VessaOpenApiCommon/VOAIBox.h>
#include <VessaOpenApiCommon/VOAIModel.h>
#include <VessaOpenApiCommon/VOAINullable.h>
#include <VessaOpenApiCommon/VOAIOneOf.h>
#include <VessaOpenApiCommon/VOAIOpenEnum.h>

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>

#include "support/JsonText.h"

#include <gtest/gtest.h>

#include <string>

using namespace VessaOpenApiCommon;

namespace {

using jsontext::parsed;
using jsontext::text;

// The position of a name here is the index that the base class reports, and Colour casts that
// index to Value. So the order must match the enumerators: "red" is 0 and Red, "green" is 1 and
// Green.
constexpr std::string_view kColourNames[] = {"red", "green"};
class Colour : public VOAIStringEnum {
public:
    // Unknown is pinned to -1 so that Red starts at 0 and lines up with the name table. A value
    // outside the table comes out of value() as Unknown.
    enum class Value { Unknown = -1, Red, Green };
    Colour() : VOAIStringEnum(kColourNames) {}
    Colour(Value value) : VOAIStringEnum(kColourNames, static_cast<int>(value)) {}
    Value value() const { return static_cast<Value>(index()); }
};

// Here the wire value and the position differ: the number 10 sits at position 2, which is High.
constexpr std::int64_t kLevelValues[] = {1, 5, 10};
class Level : public VOAIIntegerEnum {
public:
    enum class Value { Unknown = -1, Low, Middle, High };
    Level() : VOAIIntegerEnum(kLevelValues) {}
    // The cast hands over the position, not the wire value: Level(Value::High) passes 2, and the
    // table turns that into 10.
    Level(Value value) : VOAIIntegerEnum(kLevelValues, static_cast<int>(value)) {}
    Value value() const { return static_cast<Value>(index()); }
};

// A tree node: a required name, a nullable note, a recursive next node, children, a colour, and
// whatever else the server sends.
class Node : public VOAIModel {
public:
    // A plain string has no absent state, so a default node still writes "name":"".
    VString name;
    // The nullable type separates a missing member, an explicit null and a value. A plain optional
    // would have one empty state for the first two.
    VOAINullable<VString> note;
    // Node is incomplete inside its own definition and could not hold another Node by value, so
    // the box supplies the indirection. The optional around it records whether the member was
    // there at all.
    std::optional<VOAIBox<Node>> next;
    std::optional<VList<Node>> children;
    std::optional<Colour> colour;
    VMap<VString, VJsonValue> additionalProperties;

    // Named members go in first and the additional ones last, which the shadowing check on "name"
    // further down depends on.
    VJsonObject asJsonObject() const override {
        VJsonObject json;
        writeJsonMember(json, "name", name);
        writeJsonMember(json, "note", note);
        writeJsonMember(json, "next", next);
        writeJsonMember(json, "children", children);
        writeJsonMember(json, "colour", colour);
        writeAdditionalProperties(json, additionalProperties);
        return json;
    }
    // Decodes member by member and folds the outcomes into one flag. That flag decides isValid()
    // and the result of fromJsonValue.
    void fromJsonObject(const VJsonObject& json) override {
        // This list must name the same keys as the reads below. A key left out would also be
        // collected as an additional property.
        static constexpr std::string_view kNamed[] = {"name", "note", "next", "children", "colour"};
        bool ok = readRequiredJsonMember(json, "name", name);
        // The read stands to the left of && so that it runs even after an earlier failure. With ok
        // first, one bad member would leave the later ones at their old values.
        ok = readJsonMember(json, "note", note) && ok;
        ok = readJsonMember(json, "next", next) && ok;
        ok = readJsonMember(json, "children", children) && ok;
        ok = readJsonMember(json, "colour", colour) && ok;
        ok = readAdditionalProperties(json, kNamed, additionalProperties) && ok;
        setValid(ok);
    }
};

// One node is decoded three times over, so each step also proves that the state left by the step
// before is replaced.
TEST(ModelSupport, PropertiesKeepAbsentNullAndValueApart) {
    Node node;
    ASSERT_TRUE(fromJsonValue(node, parsed(R"({"name":"a","note":null})")));
    EXPECT_TRUE(node.note.isNull());
    EXPECT_FALSE(node.next.has_value());
    EXPECT_EQ(text(toJsonValue(node)), R"({"name":"a","note":null})");

    ASSERT_TRUE(fromJsonValue(node, parsed(R"({"name":"a"})")));
    // The node held a null from the first decode, so a missing member has to reset the property
    // and not just be passed over.
    EXPECT_TRUE(node.note.isAbsent());
    EXPECT_EQ(text(toJsonValue(node)), R"({"name":"a"})");

    ASSERT_TRUE(fromJsonValue(node, parsed(R"({"name":"a","note":"n"})")));
    ASSERT_TRUE(node.note.hasValue());
    EXPECT_EQ(*node.note, VString("n"));
    // Assigning nullptr stores an explicit null, not absence, so the member is still written.
    node.note = nullptr;
    EXPECT_EQ(text(toJsonValue(node)), R"({"name":"a","note":null})");
}

TEST(ModelSupport, RequiredAndMistypedPropertiesMakeTheModelInvalid) {
    Node node;
    EXPECT_FALSE(fromJsonValue(node, parsed(R"({"note":"no name"})")));
    EXPECT_FALSE(node.isValid());
    // The number 3 is neither a string nor null, so an optional member of the wrong type spoils
    // the model just as a missing required one does.
    EXPECT_FALSE(fromJsonValue(node, parsed(R"({"name":"a","note":3})")));
    // Validity is worked out afresh on each decode: the two failures before do not stick.
    EXPECT_TRUE(fromJsonValue(node, parsed(R"({"name":"a"})")));
    EXPECT_TRUE(node.isValid());
    // The text forms go through the same members.
    Node fromText;
    fromText.fromJson(VString(R"({"name":"t","colour":"green"})"));
    EXPECT_TRUE(fromText.isValid());
    // The text comes out in key order, "colour" before "name", although asJsonObject inserts the
    // name first.
    EXPECT_EQ(fromText.asJson(), VString(R"({"colour":"green","name":"t"})"));
    EXPECT_TRUE(fromText.isSet());
}

TEST(ModelSupport, RecursiveNodesNestAndCopyDeeply) {
    // Keys are in alphabetical order at each level because the rendered text is compared with this
    // literal character by character.
    const char* chain =
        R"({"children":[{"name":"c1"},{"children":[{"name":"g"}],"name":"c2"}],"name":"a","next":{"name":"b","next":{"name":"c"}}})";
    Node node;
    ASSERT_TRUE(fromJsonValue(node, parsed(chain)));
    ASSERT_TRUE(node.next.has_value());
    EXPECT_EQ((*node.next)->name, VString("b"));
    // Two hops along the chain: the outer star opens the optional, the arrow goes through the box
    // to node "b", and the same again reaches "c".
    EXPECT_EQ((*(*node.next)->next)->name, VString("c"));
    EXPECT_EQ((*node.children)[1].children->front().name, VString("g"));
    EXPECT_EQ(text(toJsonValue(node)), chain);

    // The copy must clone the boxed node. If both shared it, renaming the copy's next node would
    // also change "b" in the original.
    Node copy = node;
    (*copy.next)->name = "changed";
    EXPECT_EQ((*node.next)->name, VString("b"));
    // An empty box reads as a default node and allocates only when written.
    VOAIBox<Node> empty;
    // std::as_const makes the arrow act on a const box, so this access counts as a read.
    EXPECT_TRUE(std::as_const(empty)->name.isEmpty());
    // The optional members of the default node are left out, while the required name is written
    // even when empty.
    EXPECT_EQ(text(toJsonValue(empty)), R"({"name":""})");
}

TEST(ModelSupport, AdditionalPropertiesSitBesideTheNamedOnes) {
    Node node;
    ASSERT_TRUE(fromJsonValue(node, parsed(R"({"name":"a","x":1,"y":[true,{"z":null}]})")));
    // Two entries, "x" and "y": "name" is in kNamed and so is not counted here.
    EXPECT_EQ(node.additionalProperties.size(), 2u);
    EXPECT_EQ(text(node.additionalProperties.at("y")), R"([true,{"z":null}])");
    EXPECT_EQ(text(toJsonValue(node)), R"({"name":"a","x":1,"y":[true,{"z":null}]})");
    // A named property wins over an additional entry of the same name.
    node.additionalProperties.emplace("name", VJsonValue("shadow"));
    EXPECT_EQ(text(toJsonValue(node)), R"({"name":"a","x":1,"y":[true,{"z":null}]})");
}

TEST(OpenEnums, UnknownValuesAreKeptAndWrittenBackUnchanged) {
    Colour colour;
    EXPECT_FALSE(colour.isSet());
    // An unset enumeration converts to Undefined, which differs from the null that a received null
    // is written back as below.
    EXPECT_EQ(toJsonValue(colour), VJsonValue(VJsonValue::Undefined));
    fromJsonValue(colour, VJsonValue("green"));
    EXPECT_EQ(colour.value(), Colour::Value::Green);
    EXPECT_EQ(colour, Colour(Colour::Value::Green));
    EXPECT_EQ(toStringValue(colour), VString("green"));

    // A value the server added, and a value of another kind: decoded, kept, written back.
    for (const char* received : {R"("purple")", "3", "null", R"({"a":1})"}) {
        Colour unknown;
        EXPECT_TRUE(fromJsonValue(unknown, parsed(received)));
        // Known and set are separate questions. Even a received null counts as set, because there
        // is something to write back, but it matches no name in the table.
        EXPECT_FALSE(unknown.isKnown()) << received;
        EXPECT_TRUE(unknown.isSet()) << received;
        EXPECT_EQ(text(toJsonValue(unknown)), received);
    }
    Colour purple;
    fromStringValue(VString("purple"), purple);
    EXPECT_EQ(toStringValue(purple), VString("purple"));
    EXPECT_NE(purple, Colour(Colour::Value::Red));
    Colour otherPurple;
    // The text form takes the bare word without JSON quotes.
    otherPurple.fromJson(VString("purple"));
    // Unknown values compare by what was received. Comparing the index alone would make two
    // different unknown colours equal, as both report -1.
    EXPECT_EQ(purple, otherPurple);

    Node node;
    ASSERT_TRUE(fromJsonValue(node, parsed(R"({"colour":"ultraviolet","name":"n"})")));
    // An unknown colour does not make the node invalid: the optional is filled and holds the
    // Unknown value.
    EXPECT_EQ(node.colour->value(), Colour::Value::Unknown);
    EXPECT_EQ(text(toJsonValue(node)), R"({"colour":"ultraviolet","name":"n"})");

    Level level;
    fromJsonValue(level, VJsonValue(10));
    EXPECT_EQ(level.value(), Level::Value::High);
    EXPECT_EQ(toStringValue(level), VString("10"));
    fromJsonValue(level, VJsonValue(7));
    // The table holds 1, 5 and 10, so 7 decodes but has no position. It is still written as a
    // number, without quotes.
    EXPECT_FALSE(level.isKnown());
    EXPECT_EQ(text(toJsonValue(level)), "7");
    // The text "5" is read as the number 5, found at position 1, hence Middle.
    level.fromJson(VString("5"));
    EXPECT_EQ(level.value(), Level::Value::Middle);
    level.fromJson(VString("five"));
    // Text that is not a number is kept as a string and so comes back with quotes, unlike the 7
    // above.
    EXPECT_EQ(text(toJsonValue(level)), R"("five")");
}

// Only petType and name are required, so a cat decodes from JSON without "purrs". There is no
// additionalProperties member, so unknown members are lost on decoding, and the shape tests below
// rely on that loss.
class Cat : public VOAIModel {
public:
    VString petType;
    VString name;
    std::optional<bool> purrs;
    VJsonObject asJsonObject() const override {
        VJsonObject json;
        writeJsonMember(json, "petType", petType);
        writeJsonMember(json, "name", name);
        writeJsonMember(json, "purrs", purrs);
        return json;
    }
    void fromJsonObject(const VJsonObject& json) override {
        bool ok = readRequiredJsonMember(json, "petType", petType);
        ok = readRequiredJsonMember(json, "name", name) && ok;
        ok = readJsonMember(json, "purrs", purrs) && ok;
        setValid(ok);
    }
};

// Unlike the cat, "barks" is required here. That one difference is what lets the shape of the JSON
// tell the two types apart.
class Dog : public VOAIModel {
public:
    VString petType;
    VString name;
    bool barks = false;
    VJsonObject asJsonObject() const override {
        VJsonObject json;
        writeJsonMember(json, "petType", petType);
        writeJsonMember(json, "name", name);
        writeJsonMember(json, "barks", barks);
        return json;
    }
    void fromJsonObject(const VJsonObject& json) override {
        bool ok = readRequiredJsonMember(json, "petType", petType);
        ok = readRequiredJsonMember(json, "name", name) && ok;
        ok = readRequiredJsonMember(json, "barks", barks) && ok;
        setValid(ok);
    }
};

// The numbers are positions in VOAIOneOf<Cat, Dog>: 0 is Cat and 1 is Dog. Reordering the template
// arguments means changing this table too.
constexpr VOAIDiscriminatorMapping kPetMapping[] = {{"cat", 0}, {"dog", 1}};
constexpr VOAIDiscriminator kPetDiscriminator{"petType", kPetMapping};

class Pet : public VOAIOneOf<Cat, Dog> {
public:
    using VOAIOneOf::VOAIOneOf;
    // The constant has static storage, so the returned pointer stays valid for the whole run.
    const VOAIDiscriminator* discriminator() const override { return &kPetDiscriminator; }
};

// Compares choosing by petType with choosing by shape on the same pair of types.
TEST(SumTypes, TheDiscriminatorChoosesAndUnknownValuesFallBackToShape) {
    Pet pet;
    ASSERT_TRUE(fromJsonValue(pet, parsed(R"({"petType":"dog","name":"Rex","barks":true})")));
    ASSERT_TRUE(pet.holds<Dog>());
    EXPECT_TRUE(pet.get<Dog>()->barks);
    EXPECT_EQ(text(toJsonValue(pet)), R"({"barks":true,"name":"Rex","petType":"dog"})");

    // The discriminator is trusted: a dog without "barks" is a dog that failed to decode.
    EXPECT_FALSE(fromJsonValue(pet, parsed(R"({"petType":"dog","name":"Rex"})")));
    // The choice stays at Dog although decoding failed. By shape alone this JSON would have passed
    // as a Cat, so falling back would hide the missing member.
    EXPECT_EQ(pet.index(), 1);

    // A value the mapping does not know: the shape decides (only a cat decodes without "barks").
    ASSERT_TRUE(fromJsonValue(pet, parsed(R"({"petType":"lion","name":"Leo"})")));
    EXPECT_TRUE(pet.holds<Cat>());
}

TEST(SumTypes, ShapeMatchesExactlyBeforeLooselyAndRawValuesSurvive) {
    using Animal = VOAIOneOf<Cat, Dog>;
    Animal animal;
    // Both decode; only the dog keeps every member, so it wins although the cat comes first.
    ASSERT_TRUE(fromJsonValue(animal, parsed(R"({"petType":"x","name":"n","barks":false})")));
    // A Cat would read petType and name but drop "barks" when written back. A Dog gives back the
    // three members unchanged, which makes it the exact match.
    EXPECT_TRUE(animal.holds<Dog>());
    // Only the cat decodes, and loses an unknown member: still the cat.
    ASSERT_TRUE(fromJsonValue(animal, parsed(R"({"petType":"x","name":"n","wings":2})")));
    // The dog fails for want of "barks". With no exact match left, the alternative that merely
    // decodes is accepted.
    EXPECT_TRUE(animal.holds<Cat>());
    // Nothing fits: the JSON is kept and written back as it came.
    ASSERT_TRUE(fromJsonValue(animal, parsed(R"({"fins":4})")));
    // An index of -1 means that no alternative holds the value, yet the decode itself succeeded.
    EXPECT_EQ(animal.index(), -1);
    EXPECT_EQ(text(toJsonValue(animal)), R"({"fins":4})");

    using Scalar = VOAIOneOf<std::int64_t, VString, Colour, VList<std::int64_t>>;
    // Pairs of received JSON and expected position. "text" gives 1 because VString stands before
    // Colour, and 4.5 gives -1 because it is no integer and is not rounded to one.
    const std::pair<const char*, int> cases[] = {
        {"42", 0}, {R"("text")", 1}, {"[1,2]", 3}, {"4.5", -1}, {"true", -1}};
    for (const auto& [received, expected] : cases) {
        Scalar scalar;
        ASSERT_TRUE(fromJsonValue(scalar, parsed(received))) << received;
        EXPECT_EQ(scalar.index(), expected) << received;
        EXPECT_EQ(text(toJsonValue(scalar)), received);
    }
    // An open enumeration takes only its known values as a match of its shape.
    using Named = VOAIOneOf<Colour, std::int64_t>;
    Named named;
    ASSERT_TRUE(fromJsonValue(named, VJsonValue(7)));
    // Colour comes first and, decoded alone, would keep a 7 as an unknown value. It must not win
    // here, or the integer alternative could not be reached.
    EXPECT_TRUE(named.holds<std::int64_t>());
    ASSERT_TRUE(fromJsonValue(named, VJsonValue("red")));
    EXPECT_TRUE(named.holds<Colour>());
    ASSERT_TRUE(fromJsonValue(named, VJsonValue("teal")));
    // "teal" is no known colour and no integer, so nothing matches exactly. The enumeration then
    // takes it as an unknown value instead of leaving it raw.
    EXPECT_TRUE(named.holds<Colour>());
    EXPECT_EQ(text(toJsonValue(named)), R"("teal")");
}

} // namespace
