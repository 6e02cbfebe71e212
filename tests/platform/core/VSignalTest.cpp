/*
 * Checks in which order VSignal calls its slots, what ends a connection, and how VSlotObjectPtr
 * shares and calls a stored callable. Lambdas that capture a Tracked object make lifetimes
 * visible, since the counter drops back once the callable holding it is released. The reentrancy
 * tests change or destroy the signal from inside a slot and so define what a running emission may
 * still call. The counter is static and shared by these tests, so each one that uses it has to
 * leave it at 0 for the next.
 */
#include <VessaCore/VObject.h>
#include <VessaCore/VSignal.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts its live instances, to see when a callable is released.
struct Tracked {
    // A plain int, not atomic. The one test that releases a callable in another thread joins that
    // thread before it reads the counter.
    static inline int alive = 0;
    Tracked() { ++alive; }
    // Declaring the copy constructor suppresses the implicit move, so moving a callable also
    // counts here and the total stays balanced with the destructor.
    Tracked(const Tracked&) { ++alive; }
    ~Tracked() { --alive; }
};

// The signals are members, so deleting the sender destroys them too, even in the middle of an
// emission.
class Sender : public VObject {
public:
    using VObject::VObject;
    VSignal<int, VString> changed;
    VSignal<> finished;
};

TEST(VSignalEmit, CallsSlotsInConnectionOrderWithTheArguments) {
    Sender sender;
    std::vector<std::string> calls;
    sender.changed.connect(
        [&](int n, const VString& s) { calls.push_back("a" + std::to_string(n) + s.toStdString()); });
    sender.changed.connect(
        [&](int n, VString s) { calls.push_back("b" + std::to_string(n) + s.toStdString()); });
    // A slot may take fewer arguments than the signal sends; this one takes none.
    sender.changed.connect([&] { calls.push_back("c"); });

    sender.changed.emit(7, VString::fromUtf8("x"));
    sender.finished.emit(); // no connection: nothing happens

    EXPECT_EQ(calls, (std::vector<std::string>{"a7x", "b7x", "c"}));
    EXPECT_EQ(sender.changed.connectionCount(), 3u);
}

TEST(VSignalConnection, DisconnectStopsCallsAndReleasesTheCallable) {
    VSignal<int> signal;
    int calls = 0;
    // Copies made while the callable is being stored must be gone when connect() returns, as
    // exactly one instance is expected.
    VConnection connection = signal.connect([&calls, t = Tracked()](int) { ++calls; });
    ASSERT_EQ(Tracked::alive, 1);
    EXPECT_TRUE(connection.isConnected());

    signal.emit(1);
    connection.disconnect();
    signal.emit(2);

    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(connection.isConnected());
    // The connection handle still exists here, so holding a handle does not keep the callable
    // alive.
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(signal.connectionCount(), 0u);
}

TEST(VSignalConnection, DisconnectAllAndTheSignalsDestructionEndEveryConnection) {
    // Declared outside the block so that the handles outlive the signal and can be asked about it
    // afterwards.
    VConnection first;
    VConnection second;
    {
        VSignal<> signal;
        first = signal.connect([t = Tracked()] {});
        signal.disconnectAll();
        EXPECT_FALSE(first.isConnected());
        EXPECT_EQ(Tracked::alive, 0);
        second = signal.connect([t = Tracked()] {});
        EXPECT_TRUE(second.isConnected());
    }
    EXPECT_FALSE(second.isConnected());
    EXPECT_EQ(Tracked::alive, 0);
    second.disconnect(); // harmless after the signal is gone
}

TEST(VSignalContext, ConnectionEndsWhenTheContextIsDestroyed) {
    VSignal<int> signal;
    auto* context = new VObject;
    int calls = 0;
    VConnection connection = signal.connect(context, [&](int) { ++calls; });

    signal.emit(1);
    delete context;
    signal.emit(2);

    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(signal.connectionCount(), 0u);
    // A null context is refused with an unconnected handle; it does not give a connection without
    // a context.
    EXPECT_FALSE(signal.connect(static_cast<VObject*>(nullptr), [] {}).isConnected());
}

TEST(VSignalContext, ASlotSkipsWhenAnEarlierSlotDestroyedItsContext) {
    VSignal<> signal;
    auto* context = new VObject;
    bool laterCalled = false;
    // Deletes the context after the emission has begun, so the next slot's connection must be
    // checked again right before its call.
    signal.connect([&] { delete context; });
    signal.connect(context, [&] { laterCalled = true; });

    signal.emit();

    EXPECT_FALSE(laterCalled);
}

TEST(VSignalReentrancy, SlotsMayDisconnectThemselvesAndOthersDuringEmission) {
    VSignal<> signal;
    std::vector<std::string> calls;
    // Both handles exist before the slots do, because the first slot captures them by reference
    // and uses them once they have been assigned.
    VConnection self;
    VConnection later;
    self = signal.connect([&, t = Tracked()] {
        calls.push_back("self");
        self.disconnect();  // the running callable stays alive until it returns
        later.disconnect(); // released at once: it is not running
        // The count of 1 is the Tracked object in the running slot; the one captured by the second
        // slot is already gone.
        calls.push_back(Tracked::alive == 1 ? "only self alive" : "unexpected");
    });
    later = signal.connect([&, t = Tracked()] { calls.push_back("later"); });
    signal.connect([&] { calls.push_back("last"); });

    signal.emit();
    signal.emit();

    // The first emission gives "self", the count message and "last"; the second finds only the
    // third slot connected.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "only self alive", "last", "last"}));
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(VSignalReentrancy, SlotsConnectedDuringEmissionRunFromTheNextEmission) {
    VSignal<int> signal;
    std::vector<int> calls;
    signal.connect([&](int n) {
        calls.push_back(n);
        // Emission 1 logs 1 and adds a slot that is not called yet. Emission 2 logs 2, adds
        // another, and the slot from the first round logs 102.
        signal.connect([&](int m) { calls.push_back(100 + m); });
    });

    signal.emit(1);
    signal.emit(2);

    EXPECT_EQ(calls, (std::vector<int>{1, 2, 102}));
}

TEST(VSignalReentrancy, ASlotMayDeleteTheSignalsOwner) {
    auto* sender = new Sender;
    bool laterCalled = false;
    // Destroys the signal whose emit() is still on the stack. The emission must neither call the
    // next slot nor touch the signal again, and the running callable has to last until it returns.
    sender->finished.connect([&, t = Tracked()] { delete sender; });
    sender->finished.connect([&] { laterCalled = true; });

    sender->finished.emit();

    EXPECT_FALSE(laterCalled);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(VSlotObject, CopiesShareOneCallableAndTheLastReleaseDestroysIt) {
    int calls = 0;
    VSlotObjectPtr first = vMakeSlotObject([&calls, t = Tracked()](int n) {
        calls += n;
        return calls * 10;
    });
    EXPECT_EQ(Tracked::alive, 1);
    VSlotObjectPtr second = first;
    VSlotObjectPtr third;
    third = second;
    EXPECT_TRUE(first == third);

    first.reset();
    second.reset();
    // Only third still refers to the callable, and that is enough to keep it.
    EXPECT_EQ(Tracked::alive, 1);

    int result = 0;
    EXPECT_TRUE(third.callWithResult(result, 4));
    // calls goes from 0 to 4 and the callable returns 4 * 10. The next call adds 1 and its return
    // value is dropped, which leaves calls at 5.
    EXPECT_EQ(result, 40);
    EXPECT_TRUE(third.call(1));
    EXPECT_EQ(calls, 5);

    // The last reference may go in another thread.
    std::thread([moved = std::move(third)]() mutable { moved.reset(); }).join();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(VSlotObject, CallsWithOtherArgumentOrResultTypesAreRefused) {
    int seen = 0;
    VSlotObjectPtr slot = vMakeSlotObject([&](int n, const VString& s) {
        seen = n;
        return s.size();
    });
    const VSlotObjectPtr none;
    // Has to be the exact type that VString::size() returns; the int below is refused as a result.
    std::ptrdiff_t size = 0;
    int wrongResult = 0;

    EXPECT_FALSE(slot.call(1));                                        // too few
    // The types must match exactly: a 64-bit 1 is not converted to int, although a direct C++ call
    // would do so.
    EXPECT_FALSE(slot.call(std::int64_t(1), VString::fromUtf8("ab"))); // other type
    EXPECT_FALSE(slot.callWithResult(wrongResult, 1, VString::fromUtf8("ab")));
    EXPECT_FALSE(none.call());
    // A refused call does not run the callable at all.
    EXPECT_EQ(seen, 0);

    EXPECT_TRUE(slot.callWithResult(size, 3, VString::fromUtf8("abc")));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(size, 3);
}

TEST(VSlotObject, ExplicitParameterTypesServeGenericCallablesAndFunctionPointers) {
    std::string seen;
    // A generic lambda has a templated call operator, so its parameter types cannot be deduced and
    // are listed explicitly.
    VSlotObjectPtr generic = vMakeSlotObject<const VString&>([&](const auto& s) { seen = s.toStdString(); });
    EXPECT_TRUE(generic.call(VString::fromUtf8("generic")));
    EXPECT_EQ(seen, "generic");

    static int counter;
    // A static keeps its value when the test is repeated in the same process, so it is set back
    // first. It is static so that the lambda can use it without a capture.
    counter = 0;
    // The plus sign turns the lambda into a function pointer, which works only without captures.
    VSlotObjectPtr function = vMakeSlotObject(+[](int n) { counter += n; });
    EXPECT_TRUE(function.call(5));
    EXPECT_EQ(counter, 5);
}

} // namespace
