/*
 * Checks a single server variable: a description, a current value and a set of allowed values. The
 * central rule is that setValue accepts a value when the allowed set is empty or contains it
 * exactly, and otherwise returns an error and keeps the old value. The remaining tests cover value
 * semantics under copy, move and swap, equality, the registration of the error enum with the
 * meta-type system, and use of copies on several threads.
 */
#include <VessaOpenApiCommon/VOAIServerVariable.h>

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

using VessaOpenApiCommon::VOAIServerVariable;

namespace {

// Width and numbers of the error codes are fixed at compile time, so renumbering them breaks the
// build instead of changing results unnoticed.
static_assert(std::is_same_v<std::underlying_type_t<VOAIServerVariable::ServerError>, std::int32_t>);
static_assert(VOAIServerVariable::NoError == 0 && VOAIServerVariable::ServerVariableNotFound == -1 &&
              VOAIServerVariable::EnumValueNotFound == -2 && VOAIServerVariable::OperationNotFound == -3 &&
              VOAIServerVariable::ServerIndexNotFound == -4);

// Starts at red with red and green allowed, so setting green succeeds and blue is refused.
VOAIServerVariable colour() {
    return VOAIServerVariable("colour", "red", {"red", "green"});
}

TEST(VOAIServerVariable, DefaultConstructedIsEmptyAndAcceptsAnyValue) {
    VOAIServerVariable v;
    EXPECT_TRUE(v.value().isEmpty());
    EXPECT_TRUE(v.description().isEmpty());
    EXPECT_TRUE(v.enumValues().empty());
    EXPECT_EQ(v.setValue("anything at all"), VOAIServerVariable::NoError);
    EXPECT_EQ(v.value(), VString("anything at all"));
    // An empty string is a value like any other when there are no allowed values. With a set that
    // lacks it, it is refused, as a later test shows.
    EXPECT_EQ(v.setValue(""), VOAIServerVariable::NoError);
    EXPECT_TRUE(v.value().isEmpty());
}

TEST(VOAIServerVariable, ConstructorKeepsItsArgumentsInOrder) {
    VOAIServerVariable v = colour();
    EXPECT_EQ(v.description(), VString("colour"));
    EXPECT_EQ(v.value(), VString("red"));
    EXPECT_EQ(v.enumValues(), (VSet<VString>{"green", "red"}));
}

// Matching is exact, so Green fails although green is allowed. The final check comes after three
// refusals and still finds the last accepted value.
TEST(VOAIServerVariable, SetValueChecksAllowedValuesExactlyAndKeepsOldValueOnRefusal) {
    VOAIServerVariable v = colour();
    EXPECT_EQ(v.setValue("green"), VOAIServerVariable::NoError);
    EXPECT_EQ(v.value(), VString("green"));
    EXPECT_EQ(v.setValue("Green"), VOAIServerVariable::EnumValueNotFound);
    EXPECT_EQ(v.setValue("blue"), VOAIServerVariable::EnumValueNotFound);
    EXPECT_EQ(v.setValue(""), VOAIServerVariable::EnumValueNotFound);
    EXPECT_EQ(v.value(), VString("green"));
}

// Construction does not check the value against the set. The invalid mars survives a refused
// change and is replaced by the first accepted one.
TEST(VOAIServerVariable, DefaultOutsideAllowedValuesIsReportedUntilAValidSet) {
    VOAIServerVariable v("region", "mars", {"eu", "us"});
    EXPECT_EQ(v.value(), VString("mars"));
    EXPECT_EQ(v.setValue("moon"), VOAIServerVariable::EnumValueNotFound);
    EXPECT_EQ(v.value(), VString("mars"));
    EXPECT_EQ(v.setValue("eu"), VOAIServerVariable::NoError);
    EXPECT_EQ(v.value(), VString("eu"));
}

TEST(VOAIServerVariable, SetValueOnACopyLeavesTheOriginalUnchanged) {
    VOAIServerVariable original = colour();
    VOAIServerVariable copy = original;
    VOAIServerVariable assigned;
    assigned = original;
    EXPECT_EQ(copy.setValue("green"), VOAIServerVariable::NoError);
    EXPECT_EQ(copy.value(), VString("green"));
    EXPECT_EQ(original.value(), VString("red"));
    EXPECT_EQ(assigned.value(), VString("red"));
    // Changes the original after copying, so independence is tested in both directions.
    EXPECT_EQ(original.setValue("green"), VOAIServerVariable::NoError);
    EXPECT_EQ(assigned.value(), VString("red"));
}

TEST(VOAIServerVariable, MoveTakesTheRecordAndMovedFromCanBeReassigned) {
    VOAIServerVariable source = colour();
    VOAIServerVariable moved(std::move(source));
    EXPECT_EQ(moved.value(), VString("red"));
    EXPECT_EQ(moved.description(), VString("colour"));
    // A moved-from variable reads as a default-constructed one and takes a new value by assignment.
    EXPECT_TRUE(source.value().isEmpty()); // NOLINT(bugprone-use-after-move)
    // Copying into a moved-from variable must work even though its own contents are gone.
    source = moved;
    EXPECT_EQ(source.value(), VString("red"));
    // Moves an untouched default variable out and back again, then sets a value, so the setter has
    // to cope with a variable that never held any contents.
    VOAIServerVariable empty;
    VOAIServerVariable gone(std::move(empty));
    empty = std::move(gone);
    EXPECT_EQ(empty.setValue("x"), VOAIServerVariable::NoError);
}

TEST(VOAIServerVariable, MoveAssignmentAndSwapExchangeRecords) {
    VOAIServerVariable a = colour();
    VOAIServerVariable b("size", "big", {});
    a = std::move(b);
    EXPECT_EQ(a.value(), VString("big"));
    // Move assignment swaps: b now holds what a had before, namely red, instead of being emptied.
    EXPECT_EQ(b.value(), VString("red")); // NOLINT(bugprone-use-after-move)
    a.swap(b);
    EXPECT_EQ(a.value(), VString("red"));
    EXPECT_EQ(b.value(), VString("big"));
    swap(a, b);
    EXPECT_EQ(a.description(), VString("size"));
}

TEST(VOAIServerVariable, SelfAssignmentKeepsTheValues) {
    VOAIServerVariable v = colour();
    VOAIServerVariable& alias = v;
    v = alias;
    EXPECT_EQ(v.value(), VString("red"));
    // A move assignment that first cleared its target would lose red, as source and target are the
    // same object.
    v = std::move(alias);
    EXPECT_EQ(v.value(), VString("red"));
}

// The allowed values are compared without regard to insertion order but with regard to case, and
// so are value and description as far as case goes.
TEST(VOAIServerVariable, EqualityComparesValueDescriptionAndAllowedValuesAsSets) {
    struct Case {
        const char* what;
        VOAIServerVariable a;
        VOAIServerVariable b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"same strings, opposite insertion order", VOAIServerVariable("d", "v", {"x", "y"}),
         VOAIServerVariable("d", "v", {"y", "x"}), true},
        {"one allowed value missing", VOAIServerVariable("d", "v", {"x", "y"}),
         VOAIServerVariable("d", "v", {"x"}), false},
        {"no allowed values against an empty set", VOAIServerVariable(), VOAIServerVariable("", "", {}),
         true},
        {"value differs", VOAIServerVariable("d", "v", {}), VOAIServerVariable("d", "w", {}), false},
        {"value differs in case only", VOAIServerVariable("d", "v", {}), VOAIServerVariable("d", "V", {}),
         false},
        {"description differs", VOAIServerVariable("d", "v", {}), VOAIServerVariable("e", "v", {}), false},
        {"allowed value differs in case", VOAIServerVariable("d", "v", {"x"}),
         VOAIServerVariable("d", "v", {"X"}), false},
    };
    // Tries both argument orders, so that a test for a subset in place of equality would fail on
    // the case with one allowed value missing.
    for (const Case& c : cases) {
        EXPECT_EQ(comparesEqual(c.a, c.b), c.equal) << c.what;
        EXPECT_EQ(comparesEqual(c.b, c.a), c.equal) << c.what;
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.what;
    }
}

// Equality goes by current contents: a and b become equal again once both were set to green,
// whether or not they still share anything.
TEST(VOAIServerVariable, EqualityFollowsValueChanges) {
    VOAIServerVariable a = colour();
    VOAIServerVariable b = a;
    EXPECT_EQ(a, b);
    b.setValue("green");
    EXPECT_NE(a, b);
    a.setValue("green");
    EXPECT_EQ(a, b);
}

TEST(VOAIServerVariable, ServerErrorIsRegisteredOnceUnderItsQualifiedName) {
    const int id = VOAIServerVariable::serverErrorMetaTypeId();
    EXPECT_NE(id, 0);
    // A second call must return the id of the first instead of registering the enum again.
    EXPECT_EQ(VOAIServerVariable::serverErrorMetaTypeId(), id);
    EXPECT_EQ(VMetaType::id<VOAIServerVariable::ServerError>(), id);
    EXPECT_EQ(VMetaType::idFromName("VessaOpenApiCommon::VOAIServerVariable::ServerError"), id);
    const VMetaType type(id);
    const VOAIServerVariable::ServerError error = VOAIServerVariable::ServerIndexNotFound;
    void* copy = type.create(&error);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(*static_cast<VOAIServerVariable::ServerError*>(copy), VOAIServerVariable::ServerIndexNotFound);
    type.destroy(copy);
    // Without a source object, create() gives a value-initialised enum. That is 0, which is
    // NoError.
    void* made = type.create();
    EXPECT_EQ(*static_cast<VOAIServerVariable::ServerError*>(made), VOAIServerVariable::NoError);
    type.destroy(made);
}

TEST(VOAIServerVariable, CopiesMayBeDestroyedAndChangedOnOtherThreads) {
    VOAIServerVariable original("colour", "red", {"red", "green", "blue"});
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Each thread gets a copy made on the main thread. Odd threads set green and even ones
            // blue in fifty further copies, and red in the original must outlast all twenty
            // rounds.
            threads.emplace_back([copy = original, t]() mutable {
                std::vector<VOAIServerVariable> more(50, copy);
                for (VOAIServerVariable& v : more)
                    v.setValue(t % 2 ? "green" : "blue");
            });
        }
        for (std::thread& t : threads)
            t.join();
    }
    EXPECT_EQ(original.value(), VString("red"));
}

} // namespace
