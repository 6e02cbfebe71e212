/*
 * Exercises the parent-child tree of VObject, the VPointer guard, deferred deletion through
 * VEventLoop and casts along the reflected class chain. Many of the tests share one device: Node
 * objects append their name to a log held by the test, so both the order and the number of
 * destructor runs can be compared as a list of strings. A log has to outlive the nodes that write
 * to it. The deferred tests first request a deletion, then let a loop run or be destroyed, and
 * check what the log or a guard shows on each side of that step.
 */
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VPointer.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes its name into a shared log when it is destroyed.
class Node : public VObject {
public:
    // Passing a parent hands ownership to it, which is why the tests may drop the pointer that new
    // returns.
    Node(std::string name, std::vector<std::string>* log, VObject* parent = nullptr)
        : VObject(parent), m_name(std::move(name)), m_log(log) {}
    ~Node() override {
        if (m_log)
            m_log->push_back(m_name);
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    // Borrowed from the test; null turns logging off.
    std::vector<std::string>* m_log;
};

// With root's children listed as a, b, deletion starts at the back: b takes b1 with it, then a
// goes and deletes a2 before a1.
TEST(VObjectTree, ParentDeletesChildrenLastAddedFirstDepthFirst) {
    std::vector<std::string> log;
    auto* root = new Node("root", &log);
    auto* a = new Node("a", &log, root);
    new Node("a1", &log, a);
    new Node("a2", &log, a);
    auto* b = new Node("b", &log, root);
    new Node("b1", &log, b);
    // The order checked at the end rests on this list, so the test stops here if it is wrong. The
    // outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    ASSERT_EQ(root->children(), (std::vector<VObject*>{a, b}));

    delete root;

    // A node's own destructor body runs before its children are deleted.
    EXPECT_EQ(log, (std::vector<std::string>{"root", "b", "b1", "a", "a2", "a1"}));
}

TEST(VObjectTree, DeletingAChildRemovesItFromItsParent) {
    VObject parent;
    auto* first = new VObject(&parent);
    auto* second = new VObject(&parent);
    auto* third = new VObject(&parent);

    // Takes the middle child so that the check also covers the order of those that remain. A
    // pointer left in the list would be deleted a second time when the parent goes out of scope.
    delete second;

    EXPECT_EQ(parent.children(), (std::vector<VObject*>{first, third}));
    EXPECT_EQ(first->parent(), &parent);
}

TEST(VObjectTree, SetParentMovesTheObjectToTheEndOfTheNewParentsChildren) {
    std::vector<std::string> log;
    {
        // Stack objects die in reverse order: newParent goes first and takes only sibling, then
        // oldParent deletes the child that was handed back to it.
        VObject oldParent;
        VObject newParent;
        auto* sibling = new VObject(&newParent);
        auto* child = new Node("child", &log, &oldParent);

        child->setParent(&newParent);

        EXPECT_TRUE(oldParent.children().empty());
        EXPECT_EQ(newParent.children(), (std::vector<VObject*>{sibling, child}));
        EXPECT_EQ(child->parent(), &newParent);

        // Without a parent nothing owns the child, so it would leak if it were not given back to
        // oldParent below.
        child->setParent(nullptr);
        EXPECT_EQ(newParent.children(), (std::vector<VObject*>{sibling}));
        EXPECT_EQ(child->parent(), nullptr);
        child->setParent(&oldParent);
    }
    // Deleted once, by the parent it ended with.
    EXPECT_EQ(log, (std::vector<std::string>{"child"}));
}

// The first call would close the loop root, child, grandChild, root; the second is the shortest
// loop, an object as its own parent. Each refusal leaves the tree as it was and adds one warning.
TEST(VObjectTree, SetParentRefusesToMakeAnObjectItsOwnAncestor) {
    MessageCapture capture;
    VObject root;
    auto* child = new VObject(&root);
    auto* grandChild = new VObject(child);

    root.setParent(grandChild);
    child->setParent(child);

    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(child->parent(), &root);
    EXPECT_EQ(grandChild->parent(), child);
    EXPECT_EQ(capture.warnings().size(), 2u);
}

// The killer was added last and so is deleted first, while root is still working through its
// children. Its destructor body deletes the victim before ~Node logs its own name, hence "victim"
// before "killer".
TEST(VObjectTree, ChildDestructorMayDeleteASibling) {
    std::vector<std::string> log;
    struct Killer : Node {
        Killer(std::vector<std::string>* log, VObject* parent, VObject** victim)
            : Node("killer", log, parent), m_victim(victim) {}
        ~Killer() override { delete *m_victim; }
        // Address of the test's variable, read only when the killer is destroyed, so that variable
        // must still exist then.
        VObject** m_victim;
    };
    auto* root = new Node("root", &log);
    VObject* victim = nullptr;
    victim = new Node("victim", &log, root);
    new Killer(&log, root, &victim);

    delete root; // the killer goes first and takes the victim with it; no double deletion

    EXPECT_EQ(log, (std::vector<std::string>{"root", "victim", "killer"}));
}

TEST(VObjectDestroyed, IsEmittedWithTheObjectBeforeItsChildrenGo) {
    auto* parent = new VObject;
    auto* child = new VObject(parent);
    std::vector<VObject*> seen;
    // Differs from the expected 1, so the test fails if the slot never runs.
    std::size_t childrenAtSignal = 99;
    parent->destroyed.connect([&](VObject* o) {
        seen.push_back(o);
        childrenAtSignal = o->children().size();
    });
    child->destroyed.connect([&](VObject* o) { seen.push_back(o); });

    delete parent;

    // The parent's signal comes first because the child is only deleted, and so only signals,
    // after it.
    EXPECT_EQ(seen, (std::vector<VObject*>{parent, child}));
    EXPECT_EQ(childrenAtSignal, 1u);
}

TEST(VPointerGuard, ReadsNullOnceTheObjectIsDestroyed) {
    auto* parent = new VObject;
    auto* child = new Node("child", nullptr, parent);
    VPointer<Node> guard(child);
    VPointer<VObject> copy;
    copy = child;
    // Made from another guard, not from the object, yet it has to turn null as well.
    const VPointer<Node> copyOfGuard = guard;
    VPointer<VObject> empty;

    EXPECT_EQ(guard.data(), child);
    EXPECT_EQ(guard->name(), "child");
    EXPECT_FALSE(copy.isNull());
    EXPECT_TRUE(empty.isNull());

    delete parent; // deletes the child through its parent

    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(static_cast<Node*>(guard), nullptr);
    EXPECT_TRUE(copy.isNull());
    EXPECT_TRUE(copyOfGuard.isNull());
}

TEST(VPointerGuard, OutlivesTheObjectAndCanBeReassigned) {
    VPointer<VObject> guard;
    {
        VObject first;
        guard = &first;
        EXPECT_EQ(guard.data(), &first);
    }
    EXPECT_TRUE(guard.isNull());
    VObject second;
    guard = &second;
    EXPECT_EQ(guard.data(), &second);
    // Empties the guard while second is still alive, so a null guard does not by itself mean that
    // the object is gone.
    guard.clear();
    EXPECT_TRUE(guard.isNull());
}

TEST(VObjectDeleteLater, TheLoopDeletesTheObjectWhenItProcessesEvents) {
    VEventLoop loop;
    std::vector<std::string> log;
    auto* node = new Node("node", &log);
    VPointer<Node> guard(node);

    node->deleteLater();
    node->deleteLater(); // a second request is harmless

    // deleteLater() only records the request; the object stays usable until the loop processes
    // events.
    EXPECT_FALSE(guard.isNull());
    loop.processEvents();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(log, (std::vector<std::string>{"node"}));
}

TEST(VObjectDeleteLater, AnObjectDeletedMeanwhileIsNotDeletedAgain) {
    VEventLoop loop;
    std::vector<std::string> log;
    auto* parent = new Node("parent", &log);
    auto* child = new Node("child", &log, parent);

    child->deleteLater();
    // Deletes the child while its request is still pending. The loop must then pass over that
    // request, or "child" would be logged twice.
    delete parent;
    loop.processEvents();

    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
}

TEST(VObjectDeleteLater, WithoutALoopTheThreadsNextLoopDeletesTheObject) {
    // Precondition: with a loop already current on this thread the case without a loop would not
    // be tested.
    ASSERT_EQ(VEventLoop::current(), nullptr);
    std::vector<std::string> log;
    (new Node("orphan", &log))->deleteLater();

    VEventLoop loop;
    // Creating the loop is not enough to delete the object; that waits for processEvents().
    EXPECT_TRUE(log.empty());
    loop.processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"orphan"}));
}

TEST(VObjectDeleteLater, ExecDeletesTheObjectAndDestroyingTheLoopDeletesWhatIsLeft) {
    std::vector<std::string> log;
    {
        // The inner scope makes the loop's destructor run before the last check, while the log
        // outside it is still there to be written.
        VEventLoop loop;
        (new Node("byExec", &log))->deleteLater();
        loop.post([&] { loop.quit(); });
        loop.exec();
        EXPECT_EQ(log, (std::vector<std::string>{"byExec"}));
        (new Node("byDestructor", &log))->deleteLater();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"byExec", "byDestructor"}));
}

TEST(VObjectDeleteLater, ANestedRunDoesNotDeleteAnObjectWhoseCallbackStartedIt) {
    VEventLoop loop;
    std::vector<std::string> log;
    auto* node = new Node("node", &log);
    VPointer<Node> guard(node);
    // Set only inside the callback, because the guard is null by the end of the test in any case.
    bool aliveAfterNestedRun = false;

    loop.post([&] {
        node->deleteLater();
        // A nested run from inside the callback that asked for the deletion.
        loop.startTimer(std::chrono::milliseconds(0), [&] { loop.quit(); });
        // Runs one level deeper than the request. Deleting the node here would pull it away from
        // the callback that is still using it further up the stack.
        loop.exec();
        aliveAfterNestedRun = !guard.isNull();
        // The timer's quit() ended only the nested run; this one ends the outer exec().
        loop.quit();
    });
    loop.exec();
    loop.processEvents();

    EXPECT_TRUE(aliveAfterNestedRun);
    EXPECT_TRUE(guard.isNull());
}

class Derived : public VObject {
    V_OBJECT
public:
    using VObject::VObject;
};
// Written by hand: the class name, the link to the base class that the cast follows upwards, an
// empty list and the call function.
const VMetaObject Derived::staticMetaObject{
    "Derived", &VObject::staticMetaObject, {}, &Derived::staticMetaCall};
// Empty because Derived adds nothing that could be called through it.
void Derived::staticMetaCall(VObject*, VMetaObject::Call, int, void**) {}
V_OBJECT_IMPLEMENT(Derived, VObject)

TEST(VObjectCast, CastsByTheReflectedClassChain) {
    Derived derived;
    VObject plain;

    // Starts from a VObject pointer, so the cast has to find the real class at run time.
    EXPECT_EQ(vObjectCast<Derived*>(static_cast<VObject*>(&derived)), &derived);
    EXPECT_EQ(vObjectCast<Derived*>(&plain), nullptr);
    EXPECT_EQ(vObjectCast<VObject*>(&derived), &derived);
    EXPECT_EQ(vObjectCast<Derived*>(nullptr), nullptr);
    EXPECT_TRUE(derived.inherits("VObject"));
    EXPECT_TRUE(derived.inherits("Derived"));
    EXPECT_FALSE(plain.inherits("Derived"));
    EXPECT_FALSE(plain.inherits(nullptr));
}

} // namespace
