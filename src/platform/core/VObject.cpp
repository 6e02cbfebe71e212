/*
 * Keeps a tree of objects in which a parent deletes its children, and answers questions about an
 * object's class through a chain of meta objects. The link between parent and child is stored on
 * both sides, so the constructor, the destructor and setParent change both together. The tree is
 * changed without a lock.
 */
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VLog.h>
#include <VessaCore/VObject.h>

#include <algorithm>
#include <cstring>

namespace Vessa::detail {

// The cell is made on first request and shared afterwards. The destructor clears its pointer, so
// whoever still holds the cell can tell that the object is gone.
std::shared_ptr<VObjectGuardCell> guardCellOf(const VObject* object) {
    if (!object)
        return nullptr;
    if (!object->m_guard) {
        object->m_guard = std::make_shared<VObjectGuardCell>();
        object->m_guard->object = const_cast<VObject*>(object);
    }
    return object->m_guard;
}

} // namespace Vessa::detail

namespace {

const VMetaMethodData objectMethods[] = {
    {"deleteLater", vMetaParameter<void>(), {}, false, VMetaMethod::Public, VMetaMethod::Slot},
};

} // namespace

const VMetaObject VObject::staticMetaObject{"VObject", nullptr, objectMethods, &VObject::staticMetaCall};

VObject::VObject(VObject* parent) {
    if (parent) {
        m_parent = parent;
        parent->m_children.push_back(this);
    }
}

VObject::~VObject() {
    // Emitted first, while the parent, the children and the guard are still in place.
    destroyed.emit(this);
    if (m_guard) {
        m_guard->object = nullptr;
        m_guard.reset();
    }
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.erase(it);
        m_parent = nullptr;
    }
    // The list is read again after every deletion: a child's destructor may delete or add
    // siblings.
    while (!m_children.empty()) {
        VObject* child = m_children.back();
        m_children.pop_back();
        // With the parent cleared, the child's destructor does not search this list for itself.
        child->m_parent = nullptr;
        delete child;
    }
}

void VObject::setParent(VObject* parent) {
    if (parent == m_parent)
        return;
    // Walking up from the new parent finds a cycle, including the object being its own parent,
    // before any link has changed.
    for (VObject* p = parent; p; p = p->m_parent) {
        if (p == this) {
            vWarning("VObject::setParent: an object cannot be its own ancestor");
            return;
        }
    }
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.erase(it);
    }
    m_parent = parent;
    if (parent)
        parent->m_children.push_back(this);
}

void VObject::deleteLater() {
    VEventLoop::postDeletionInCurrentThread(this);
}

const VMetaObject* VObject::metaObject() const {
    return m_dynamicMetaObject ? m_dynamicMetaObject : &staticMetaObject;
}

void* VObject::metaCast(const char* className) {
    if (!className)
        return nullptr;
    if (std::strcmp(className, staticMetaObject.className()) == 0)
        return static_cast<void*>(this);
    return nullptr;
}

int VObject::metaCall(VMetaObject::Call call, int index, void** args) {
    return staticMetaObject.metaCallOwn(this, call, index, args);
}

// Index 0 is the position of deleteLater in objectMethods; the two must stay in step.
void VObject::staticMetaCall(VObject* object, VMetaObject::Call call, int index, void** args) {
    if (call == VMetaObject::InvokeMetaMethod && object && index == 0)
        object->deleteLater();
    (void)args;
}

// Compares names from the object's own class upwards, so base class names match too.
bool VObject::inherits(const char* className) const {
    if (!className)
        return false;
    for (const VMetaObject* m = metaObject(); m; m = m->superClass())
        if (std::strcmp(m->className(), className) == 0)
            return true;
    return false;
}
