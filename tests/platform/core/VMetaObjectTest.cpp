/*
 * Checks run-time reflection: describing a class's methods, finding them by name or signature,
 * calling them through untyped pointers, and creating values by type id. Two classes, one derived
 * from the other, carry hand-written method tables, each paired with a dispatcher that switches on
 * the position in its table. A lookup gives an index counted over the whole class chain, and it is
 * reduced to the position within one class before its dispatcher runs. The tests depend on these
 * indices, so tables, dispatchers and expected numbers must change together. Type ids live in a
 * registry for the whole process, so a type registered in one test stays registered for the later
 * ones.
 */
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VMetaObject.h>
#include <VessaCore/VMetaType.h>
#include <VessaCore/VObject.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A type the registry learns about only when a method's dispatcher is asked for it.
struct Interval {
    int from = 0;
    int to = 0;
};

// A type declared with a name, registered on first use.
struct Point {
    int x = 0;
    int y = 0;
};
V_DECLARE_METATYPE(Point, "Point")

namespace {

// The reflected class most tests use. Its methods cover the cases that differ for reflection: an
// overloaded name, const readers, a result of a user type, a parameter whose type is known only by
// name, and a protected method. The two fields show afterwards whether a call arrived and with
// which argument.
class Calculator : public VObject {
    V_OBJECT
public:
    explicit Calculator(VObject* parent = nullptr) : VObject(parent) {}

    void setValue(int value) { m_value = value; }
    int value() const { return m_value; }
    int add(int a, int b) const { return m_value + a + b; }
    void setName(const VString& name) { m_name = name; }
    VString name() const { return m_name; }
    void set(int value) { m_value = value; }
    void set(const VString& name) { m_name = name; }
    // Keeps only the width, so an interval from 2 to 9 leaves 7 to be read through value().
    void setInterval(Interval interval) { m_value = interval.to - interval.from; }
    // Both coordinates come from the stored number, so a result of (4, -4) shows that the whole
    // struct was handed back.
    Point origin() const { return Point{m_value, -m_value}; }

protected:
    void reset() {
        m_value = 0;
        m_name = VString();
    }

private:
    int m_value = 0;
    VString m_name;
};

const VMetaParameter setValueParameters[] = {vMetaParameter<int>("value")};
const VMetaParameter addParameters[] = {vMetaParameter<int>("a"), vMetaParameter<int>("b")};
const VMetaParameter setNameParameters[] = {vMetaParameter<VString>("name")};
const VMetaParameter setNumberParameters[] = {vMetaParameter<int>("number")};
const VMetaParameter setTextParameters[] = {vMetaParameter<VString>("text")};
// This entry is written out with the type's name and a null third field, unlike the others, so the
// type id has to come from the registration branch of the dispatcher.
const VMetaParameter setIntervalParameters[] = {{"Interval", "interval", nullptr}};

// The position in this table is the number staticMetaCall switches on. VObject contributes one
// method before these, so add, at position 2, has index 3 in the whole chain. Moving or inserting
// an entry means changing the case labels, the 7 in the registration branch, and the indices the
// tests expect.
const VMetaMethodData calculatorMethods[] = {
    {"setValue", vMetaParameter<void>(), setValueParameters},
    {"value", vMetaParameter<int>(), {}, true},
    {"add", vMetaParameter<int>(), addParameters, true},
    {"setName", vMetaParameter<void>(), setNameParameters},
    {"name", vMetaParameter<VString>(), {}, true},
    {"set", vMetaParameter<void>(), setNumberParameters},
    {"set", vMetaParameter<void>(), setTextParameters},
    {"setInterval", vMetaParameter<void>(), setIntervalParameters},
    {"origin", vMetaParameter<Point>(), {}, true},
    {"reset", vMetaParameter<void>(), {}, false, VMetaMethod::Protected},
};

} // namespace

// Ties the name, the superclass, the table and the dispatcher together; the superclass link is
// what makes inherited methods count and resolve.
const VMetaObject Calculator::staticMetaObject{"Calculator", &VObject::staticMetaObject, calculatorMethods,
                                               &Calculator::staticMetaCall};

// Runs one method of this class. The index is relative to the table above, not to the whole chain.
// args[0] points to the place for the result and the arguments follow from args[1], so argument 0
// in the helper calls is args[1]. An index without a case does nothing.
void Calculator::staticMetaCall(VObject* object, VMetaObject::Call call, int index, void** args) {
    // A question about a type comes from a method description and has no object to go with it, so
    // this branch must return before object is used.
    if (call == VMetaObject::RegisterMethodArgumentMetaType) {
        // Index 7 is setInterval, the one table entry that gives its type by name alone.
        // Registering here makes the type known at the first question, and other indices are left
        // unanswered.
        if (index == 7 && vMetaArgumentIndex(args) == 0)
            vMetaSetArgumentType(args, VMetaType::registerType<Interval>("Interval"));
        return;
    }
    if (call != VMetaObject::InvokeMetaMethod)
        return;
    // The cast is unchecked, so the caller has to make sure that the object really is of this
    // class.
    auto* self = static_cast<Calculator*>(object);
    switch (index) {
    case 0:
        self->setValue(vMetaArgument<int>(args, 0));
        break;
    case 1:
        // The result place may be null, in which case the method still runs and its result is
        // dropped.
        vMetaSetResult(args, self->value());
        break;
    case 2:
        vMetaSetResult(args, self->add(vMetaArgument<int>(args, 0), vMetaArgument<int>(args, 1)));
        break;
    case 3:
        self->setName(vMetaArgument<VString>(args, 0));
        break;
    case 4:
        vMetaSetResult(args, self->name());
        break;
    case 5:
        // Cases 5 and 6 share the name set; by the time the dispatcher runs, the index alone tells
        // the overloads apart.
        self->set(vMetaArgument<int>(args, 0));
        break;
    case 6:
        self->set(vMetaArgument<VString>(args, 0));
        break;
    case 7:
        self->setInterval(vMetaArgument<Interval>(args, 0));
        break;
    case 8:
        vMetaSetResult(args, self->origin());
        break;
    case 9:
        // A protected method can be called here because the dispatcher is itself a member of the
        // class.
        self->reset();
        break;
    default:
        break;
    }
}

V_OBJECT_IMPLEMENT(Calculator, VObject)

namespace {

// Adds a third level to the chain with one method of its own. The counts are 1 for VObject, 10 for
// Calculator and 1 here, 12 in all, so square has index 11.
class ScientificCalculator : public Calculator {
    V_OBJECT
public:
    using Calculator::Calculator;
    int square(int x) const { return x * x; }
};

const VMetaParameter squareParameters[] = {vMetaParameter<int>("x")};
const VMetaMethodData scientificMethods[] = {
    {"square", vMetaParameter<int>(), squareParameters, true},
};

} // namespace

const VMetaObject ScientificCalculator::staticMetaObject{"ScientificCalculator",
                                                         &Calculator::staticMetaObject, scientificMethods,
                                                         &ScientificCalculator::staticMetaCall};

// Index 0 here is index 11 in the whole chain. Every other call or index is ignored, including
// questions about argument types.
void ScientificCalculator::staticMetaCall(VObject* object, VMetaObject::Call call, int index, void** args) {
    if (call == VMetaObject::InvokeMetaMethod && index == 0)
        vMetaSetResult(args, static_cast<ScientificCalculator*>(object)->square(vMetaArgument<int>(args, 0)));
}

V_OBJECT_IMPLEMENT(ScientificCalculator, Calculator)

namespace {

// methodCount() includes the inherited methods, so the names start with those of the topmost
// class.
std::vector<std::string> methodNames(const VMetaObject& mo) {
    std::vector<std::string> names;
    for (int i = 0; i < mo.methodCount(); ++i)
        names.emplace_back(mo.method(i).name());
    return names;
}

TEST(VMetaObjectDescription, ListsTheMethodsOfTheClassChainInOrder) {
    const VMetaObject& mo = Calculator::staticMetaObject;

    EXPECT_STREQ(mo.className(), "Calculator");
    EXPECT_EQ(mo.superClass(), &VObject::staticMetaObject);
    EXPECT_EQ(VObject::staticMetaObject.methodCount(), 1);
    // The offset is the number of inherited methods, 1, and with the ten in the table the total is
    // 11.
    EXPECT_EQ(mo.methodOffset(), 1);
    EXPECT_EQ(mo.methodCount(), 11);
    EXPECT_EQ(methodNames(mo),
              (std::vector<std::string>{"deleteLater", "setValue", "value", "add", "setName", "name", "set",
                                        "set", "setInterval", "origin", "reset"}));
    // Valid indices run from 0 to 10; one past the end and a negative index both give an invalid
    // method instead of failing.
    EXPECT_FALSE(mo.method(11).isValid());
    EXPECT_FALSE(mo.method(-1).isValid());
}

TEST(VMetaObjectDescription, DescribesEachMethodsSignatureTypesAndKind) {
    const VMetaObject& mo = Calculator::staticMetaObject;
    // The index is found by signature, and the two checks below tie it to the table: position 2
    // there, plus one inherited method, is 3.
    const VMetaMethod add = mo.method(mo.indexOfMethod("add(int,int)"));

    ASSERT_TRUE(add.isValid());
    EXPECT_EQ(add.methodIndex(), 3);
    EXPECT_EQ(add.relativeMethodIndex(), 2);
    EXPECT_EQ(add.enclosingMetaObject(), &mo);
    EXPECT_EQ(add.methodSignature(), VByteArray("add(int,int)"));
    EXPECT_EQ(add.parameterNames(), (VList<VByteArray>{VByteArray("a"), VByteArray("b")}));
    EXPECT_EQ(add.parameterTypes(), (VList<VByteArray>{VByteArray("int"), VByteArray("int")}));
    EXPECT_EQ(add.parameterType(1), VMetaType::Int);
    EXPECT_STREQ(add.typeName(), "int");
    EXPECT_EQ(add.returnType(), VMetaType::Int);
    EXPECT_TRUE(add.isConst());
    EXPECT_EQ(add.access(), VMetaMethod::Public);
    EXPECT_EQ(add.methodType(), VMetaMethod::Slot);

    const VMetaMethod setName = mo.method(4);
    EXPECT_EQ(setName.methodSignature(), VByteArray("setName(VString)"));
    EXPECT_EQ(setName.returnType(), VMetaType::Void);
    EXPECT_FALSE(setName.isConst());
    // Index 10 is reset, the last entry of the table, and index 9 below is origin.
    EXPECT_EQ(mo.method(10).access(), VMetaMethod::Protected);
    EXPECT_EQ(mo.method(9).returnType(), VMetaType::id<Point>());
    EXPECT_STREQ(mo.method(9).typeName(), "Point");
}

TEST(VMetaObjectDescription, AskTheDispatcherForATypeKnownOnlyByName) {
    const VMetaMethod setInterval = Calculator::staticMetaObject.method(8);

    // This question makes the dispatcher register Interval, so it has to come before the lookup by
    // name below.
    const int id = setInterval.parameterType(0);

    EXPECT_GE(id, VMetaType::FirstUserType);
    EXPECT_EQ(id, VMetaType::idFromName("Interval"));
    EXPECT_STREQ(setInterval.parameterTypeName(0), "Interval");
}

TEST(VMetaObjectLookup, IndexOfMethodTakesNormalizedAndWrittenOutSignatures) {
    const VMetaObject& mo = ScientificCalculator::staticMetaObject;
    struct Case {
        const char* signature;
        int index;
    };
    // Blanks, const and reference marks are dropped before comparing, so a written-out signature
    // finds the same method as the short one. A bare name such as square has no parentheses and is
    // not a signature, so it gives -1.
    const Case cases[] = {
        {"deleteLater()", 0},     {"setName(VString)", 4}, {"setName(const VString &)", 4},
        {" set ( VString ) ", 7}, {"set(int)", 6},         {"square(int)", 11},
        {"set(double)", -1},      {"square", -1},          {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mo.indexOfMethod(c.signature), c.index) << c.signature;
    // The blank inside unsigned int has to stay, as it separates two words of one type, while
    // extra blanks and the one after the comma go.
    EXPECT_EQ(VMetaObject::normalizedSignature("f(const VMap<VString, int>&, unsigned  int)"),
              VByteArray("f(VMap<VString,int>,unsigned int)"));
}

TEST(VMetaObjectLookup, ResolveByNamePicksAmongOverloadsOnlyWhenUnambiguous) {
    const VMetaObject& mo = Calculator::staticMetaObject;
    const int textType[] = {VMetaType::String};
    const int numberType[] = {VMetaType::Int};

    EXPECT_EQ(mo.resolveMethod("value"), 2);
    EXPECT_EQ(mo.resolveMethod("set"), -1);    // two of them
    EXPECT_EQ(mo.resolveMethod("set", 1), -1); // both take one parameter
    // The argument type settles what the name and the count left open.
    EXPECT_EQ(mo.resolveMethod("set", 1, textType), 7);
    EXPECT_EQ(mo.resolveMethod("set", 1, numberType), 6);
    // The name exists, but add takes two parameters, so a count of one matches nothing.
    EXPECT_EQ(mo.resolveMethod("add", 1), -1);
    EXPECT_EQ(mo.resolveMethod("missing"), -1);
    EXPECT_EQ(mo.resolveMethod(nullptr), -1);
}

TEST(VMetaObjectInvoke, ByNameWithAndWithoutAResultPlace) {
    Calculator calculator;
    int value = 5;
    // The first pointer is the place for the result, null here because setValue returns nothing;
    // the arguments follow.
    void* setArgs[] = {nullptr, &value};
    ASSERT_TRUE(VMetaObject::invokeMethod(&calculator, "setValue", setArgs));
    EXPECT_EQ(calculator.value(), 5);

    int result = 0;
    int a = 1;
    int b = 2;
    void* addArgs[] = {&result, &a, &b};
    ASSERT_TRUE(VMetaObject::invokeMethod(&calculator, "add", addArgs));
    // The stored 5 takes part in the sum: 5 + 1 + 2 gives 8.
    EXPECT_EQ(result, 8);

    // A null result place runs the method and drops the result.
    void* addWithoutResult[] = {nullptr, &a, &b};
    EXPECT_TRUE(VMetaObject::invokeMethod(&calculator, "add", addWithoutResult));

    VString name = VString::fromUtf8("adder");
    void* nameArgs[] = {nullptr, &name};
    // With the full signature the overload is fixed; the bare name set would be ambiguous in this
    // untyped form.
    ASSERT_TRUE(VMetaObject::invokeMethod(&calculator, "set(VString)", nameArgs));
    EXPECT_EQ(calculator.name(), name);

    // An unknown method and a null object are both reported by the return value.
    EXPECT_FALSE(VMetaObject::invokeMethod(&calculator, "missing", setArgs));
    EXPECT_FALSE(VMetaObject::invokeMethod(nullptr, "setValue", setArgs));
}

TEST(VMetaObjectInvoke, TypedFormsCheckArgumentsAndResultTypes) {
    Calculator calculator;
    // The bare name is enough here, because the typed form knows the argument types and can choose
    // between the two overloads.
    EXPECT_TRUE(VMetaObject::invoke(&calculator, "set", 4));
    EXPECT_EQ(calculator.value(), 4);
    EXPECT_TRUE(VMetaObject::invoke(&calculator, "set", VString::fromUtf8("typed")));
    EXPECT_EQ(calculator.name(), VString::fromUtf8("typed"));

    VString name;
    ASSERT_TRUE(VMetaObject::invokeWithResult(&calculator, "name", name));
    EXPECT_EQ(name, VString::fromUtf8("typed"));
    Point origin;
    ASSERT_TRUE(VMetaObject::invokeWithResult(&calculator, "origin", origin));
    EXPECT_EQ(origin.x, 4);
    EXPECT_EQ(origin.y, -4);

    int wrongResult = 0;
    // The result type must match exactly, since the dispatcher writes through an untyped pointer
    // and a VString written over an int would corrupt memory.
    EXPECT_FALSE(VMetaObject::invokeWithResult(&calculator, "name", wrongResult));
    EXPECT_FALSE(VMetaObject::invokeWithResult(&calculator, "setValue", wrongResult, 1)); // returns nothing
    EXPECT_FALSE(VMetaObject::invoke(&calculator, "setValue", 1.5));                      // double for int
    EXPECT_FALSE(VMetaObject::invoke(&calculator, "setName(VString)", 3));
    EXPECT_FALSE(VMetaObject::invoke(&calculator, "add", 1));
    // The value is still the 4 set at the start, which shows that the refused calls never reached
    // the object.
    EXPECT_EQ(calculator.value(), 4);

    EXPECT_TRUE(VMetaObject::invoke(&calculator, "setInterval", Interval{2, 9}));
    EXPECT_EQ(calculator.value(), 7);
    EXPECT_TRUE(VMetaObject::invoke(&calculator, "reset")); // protected, yet reflected
    EXPECT_EQ(calculator.value(), 0);
}

TEST(VMetaObjectInvoke, TheReflectedDeleteLaterOfTheObjectBaseWorksOnDerivedClasses) {
    VEventLoop loop;
    auto* calculator = new ScientificCalculator;
    // The guard turns null when the object is destroyed, so the test can watch the deletion
    // without touching the raw pointer.
    VPointer<VObject> guard(calculator);

    ASSERT_TRUE(VMetaObject::invoke(calculator, "deleteLater"));
    // deleteLater only schedules the deletion; the object lives until the event loop runs.
    EXPECT_FALSE(guard.isNull());
    loop.processEvents();

    EXPECT_TRUE(guard.isNull());
}

TEST(VMetaObjectDerived, AddsItsSlotAfterTheSuperClassesAndReachesThemToo) {
    ScientificCalculator calculator;
    const VMetaObject* mo = calculator.metaObject();

    EXPECT_EQ(mo, &ScientificCalculator::staticMetaObject);
    EXPECT_EQ(mo->methodOffset(), Calculator::staticMetaObject.methodCount());
    EXPECT_EQ(mo->methodCount(), 12);
    EXPECT_STREQ(mo->method(11).name(), "square");
    EXPECT_EQ(mo->method(11).methodIndex(), 11);
    EXPECT_EQ(mo->method(11).relativeMethodIndex(), 0);

    int squared = 0;
    ASSERT_TRUE(VMetaObject::invokeWithResult(&calculator, "square", squared, 7));
    EXPECT_EQ(squared, 49);
    ASSERT_TRUE(VMetaObject::invoke(&calculator, "setValue", 3));
    int sum = 0;
    ASSERT_TRUE(VMetaObject::invokeWithResult(&calculator, "add", sum, 1, 1));
    // The inherited setValue stored 3, and 3 + 1 + 1 gives 5.
    EXPECT_EQ(sum, 5);

    // A method of the derived class cannot be called on a base-class object.
    Calculator base;
    void* squareArgs[] = {&squared, &squared};
    // The call has to be refused before the dispatcher runs, because its unchecked cast would
    // treat base as the derived class.
    EXPECT_FALSE(mo->method(11).invoke(&base, squareArgs));
}

// Each class from the base down handles the call if the index is its own, then takes its method
// count off. The number returned tells whether anyone handled it: negative means yes, zero or more
// is what is left for a further subclass.
TEST(VMetaObjectDerived, MetaCallReducesTheIndexByEveryClassesMethodCount) {
    ScientificCalculator calculator;
    int x = 2;
    int result = 0;
    void* args[] = {&result, &x};

    // 11 - 1 - 10 leaves 0, the position of square, and taking off its own single method gives -1.
    EXPECT_EQ(calculator.metaCall(VMetaObject::InvokeMetaMethod, 11, args), -1); // handled by the last class
    EXPECT_EQ(result, 4);
    // 2 - 1 leaves 1, the position of value, and 1 - 10 gives -9; the derived class then sees a
    // negative number and leaves it alone.
    EXPECT_EQ(calculator.metaCall(VMetaObject::InvokeMetaMethod, 2, args), -9); // handled by Calculator
    // 15 - 1 - 10 - 1 leaves 3, so no class ran anything.
    EXPECT_EQ(calculator.metaCall(VMetaObject::InvokeMetaMethod, 15, args), 3); // beyond every class
    EXPECT_EQ(calculator.metaCall(VMetaObject::ReadProperty, 15, args), 15);    // not a method call
}

TEST(VMetaObjectCast, AnswersForTheClassAndEachSuperClassByName) {
    ScientificCalculator calculator;
    // The questions go through a base reference, so the answers must come from the object's real
    // class.
    VObject& asObject = calculator;

    EXPECT_EQ(asObject.metaCast("ScientificCalculator"), &calculator);
    EXPECT_EQ(asObject.metaCast("Calculator"), static_cast<Calculator*>(&calculator));
    EXPECT_EQ(asObject.metaCast("VObject"), &asObject);
    EXPECT_EQ(asObject.metaCast(nullptr), nullptr);
    EXPECT_EQ(asObject.metaCast("Other"), nullptr);
    Calculator base;
    // The cast follows the real class upwards only; a plain Calculator does not answer to the name
    // of its subclass.
    EXPECT_EQ(base.metaCast("ScientificCalculator"), nullptr);
    EXPECT_EQ(vObjectCast<Calculator*>(&asObject), &calculator);
}

TEST(VMetaObjectDynamic, ADynamicMetaObjectReplacesTheStaticOne) {
    Calculator calculator;
    // The object is given only the address, so the description is static and outlives it. It adds
    // no methods and has no dispatcher, which is why the count stays 11.
    static const VMetaObject dynamic{"DynamicCalculator", &Calculator::staticMetaObject, {}, nullptr};

    calculator.setDynamicMetaObject(&dynamic);
    EXPECT_EQ(calculator.metaObject(), &dynamic);
    EXPECT_EQ(calculator.metaObject()->methodCount(), 11);
    // Null takes the replacement away and brings the static description back.
    calculator.setDynamicMetaObject(nullptr);
    EXPECT_EQ(calculator.metaObject(), &Calculator::staticMetaObject);
}

TEST(VMetaTypeRegistry, BuiltInTypesHaveFixedIdsAndNames) {
    struct Case {
        int id;
        int expected;
        const char* name;
    };
    const Case cases[] = {
        {VMetaType::id<void>(), VMetaType::Void, "void"},
        {VMetaType::id<bool>(), VMetaType::Bool, "bool"},
        {VMetaType::id<int>(), VMetaType::Int, "int"},
        {VMetaType::id<std::int64_t>(), VMetaType::Int64, "std::int64_t"},
        {VMetaType::id<std::ptrdiff_t>(), VMetaType::Int64, "std::int64_t"},
        {VMetaType::id<double>(), VMetaType::Double, "double"},
        {VMetaType::id<VString>(), VMetaType::String, "VString"},
        {VMetaType::id<VByteArray>(), VMetaType::ByteArray, "VByteArray"},
        {VMetaType::id<VStringList>(), VMetaType::StringList, "VStringList"},
        {VMetaType::id<std::optional<VString>>(), VMetaType::OptionalString, "std::optional<VString>"},
        {VMetaType::id<std::optional<std::int64_t>>(), VMetaType::OptionalInt64,
         "std::optional<std::int64_t>"},
        {VMetaType::id<std::chrono::milliseconds>(), VMetaType::Milliseconds, "std::chrono::milliseconds"},
        {VMetaType::id<VObject*>(), VMetaType::ObjectPointer, "VObject*"},
        {VMetaType::id<VAnyStringView>(), VMetaType::AnyStringView, "VAnyStringView"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.id, c.expected) << c.name;
        EXPECT_STREQ(VMetaType(c.id).name(), c.name);
        EXPECT_EQ(VMetaType::idFromName(c.name), c.expected) << c.name;
    }
    EXPECT_EQ(VMetaType::idFromName("std::ptrdiff_t"), VMetaType::Int64);
    // Registering a built-in type under its own name returns its fixed id instead of making a new
    // one.
    EXPECT_EQ(VMetaType::registerType<VString>("VString"), VMetaType::String);
    // 0 is the answer for an unknown name, and it is never a valid type id.
    EXPECT_EQ(VMetaType::idFromName("NoSuchType"), 0);
    EXPECT_FALSE(VMetaType(0).isValid());
    EXPECT_FALSE(VMetaType(987654).isValid());
}

TEST(VMetaTypeRegistry, RegistersOncePerProcessAlsoFromManyThreadsAtOnce) {
    // The type is local to this test, so nothing else can have registered it before the threads
    // race for it.
    struct Racer {
        int n = 1;
    };
    std::vector<int> ids(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element and the vector does not grow meanwhile, so the
    // results need no lock.
    for (std::size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&ids, i] { ids[i] = VMetaType::registerType<Racer>("Racer"); });
    for (auto& t : threads)
        t.join();

    EXPECT_GE(ids[0], VMetaType::FirstUserType);
    // A set of size one means that every thread was given the same id.
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 1u);
    EXPECT_EQ(VMetaType::registerType<Racer>("Racer"), ids[0]);
    EXPECT_EQ(VMetaType::idFromName("Racer"), ids[0]);
    EXPECT_EQ(VMetaType::id<Point>(), VMetaType::id<Point>());
    EXPECT_NE(VMetaType::id<Point>(), ids[0]);
}

TEST(VMetaTypeRegistry, ASecondNameIsAnAliasAndATakenNameIsRefused) {
    MessageCapture capture;
    const int point = VMetaType::id<Point>();

    EXPECT_EQ(VMetaType::registerType<Point>("PointAlias"), point);
    EXPECT_EQ(VMetaType::idFromName("PointAlias"), point);
    // An alias leads to the same id, but the name first registered stays the one reported.
    EXPECT_STREQ(VMetaType(point).name(), "Point");
    // The name already belongs to another type, so the call gives 0 and leaves Point as it was.
    EXPECT_EQ(VMetaType::registerType<double>("Point"), 0);
    EXPECT_EQ(VMetaType::registerType<Point>(""), 0);
    // Two registrations were refused, yet just one of them logs a warning.
    EXPECT_EQ(capture.warnings().size(), 1u);
}

TEST(VMetaTypeValues, ConstructCopyAndDestroyByIdOnTheHeapAndInPlace) {
    const VMetaType type(VMetaType::String);
    const VString original = VString::fromUtf8("copied by id");

    // With a source pointer create() makes a copy on the heap, and without one a default value;
    // either must go back through destroy() of the same type.
    void* copy = type.create(&original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(*static_cast<VString*>(copy), original);
    type.destroy(copy);

    void* empty = type.create();
    EXPECT_TRUE(static_cast<VString*>(empty)->isEmpty());
    type.destroy(empty);

    // construct() works in memory the caller provides, which must have the size and alignment of
    // the type. destruct() ends the value but leaves the memory alone, unlike destroy().
    alignas(std::optional<std::int64_t>) unsigned char storage[sizeof(std::optional<std::int64_t>)];
    const VMetaType optional = VMetaType::fromType<std::optional<std::int64_t>>();
    ASSERT_EQ(optional.sizeOf(), sizeof storage);
    const std::optional<std::int64_t> seven = 7;
    ASSERT_TRUE(optional.construct(storage, &seven));
    EXPECT_EQ(*reinterpret_cast<std::optional<std::int64_t>*>(storage), 7);
    optional.destruct(storage);

    const VMetaType voidType(VMetaType::Void);
    // void has an id but no values, so its size is 0 and create() gives null, as it does for an
    // invalid type.
    EXPECT_EQ(voidType.sizeOf(), 0u);
    EXPECT_EQ(voidType.create(), nullptr);
    EXPECT_EQ(VMetaType().create(), nullptr);
}

TEST(VMetaTypeValues, AClassOfTheObjectModelIsMadeByDefaultButNeverCopied) {
    const VMetaType type(VMetaType::registerType<Calculator>("Calculator"));
    ASSERT_TRUE(type.isValid());
    EXPECT_FALSE(type.isCopyable());

    // Without a source the default constructor is enough, and the parent is then null, so the test
    // owns the object.
    auto* made = static_cast<Calculator*>(type.create());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->value(), 0);
    // Asking for a copy of a type that cannot be copied gives null and leaves the source
    // untouched.
    EXPECT_EQ(type.create(made), nullptr);
    delete made; // made with plain operator new
}

} // namespace
