// The object model's base class: a parent owns its children and deletes them with itself;
// objects can be re-parented, scheduled for deletion by their thread's event loop, guarded by
// VPointer and reflected through VMetaObject.
// Thread-safety: an object and its tree are used in the thread that made them.
#pragma once

#include <VessaCore/VGlobal.h>
#include <VessaCore/VMetaObject.h>
#include <VessaCore/VPointer.h>
#include <VessaCore/VSignal.h>

#include <memory>
#include <vector>

class VESSA_EXPORT VObject {
public:
    explicit VObject(VObject* parent = nullptr);
    // In this order: emits `destroyed`, makes the guarded pointers to the object read null,
    // leaves the parent's children, then deletes the children, the last added first.
    virtual ~VObject();
    VObject(const VObject&) = delete;
    VObject& operator=(const VObject&) = delete;

    VObject* parent() const { return m_parent; }
    // Leaves the old parent's children and becomes the last child of `parent` (null: no parent).
    // Making the object its own ancestor is refused with a warning, the parent staying as it was.
    void setParent(VObject* parent);
    // In order of addition.
    const std::vector<VObject*>& children() const { return m_children; }

    // Deletes the object when the current thread's event loop next processes events (or, if the
    // thread has no loop yet, when the next loop of this thread first does). Asked for inside a
    // callback, the deletion is not done by a nested run that the callback starts, but once control
    // is back at the run that called the callback. Repeated calls and an earlier deletion by other
    // means are harmless.
    void deleteLater();

    // Emitted with this object at the start of its destruction (the derived classes' parts are
    // already gone).
    VSignal<VObject*> destroyed;

    static const VMetaObject staticMetaObject;
    // The dynamic meta-object when one is set, else the class's static one.
    virtual const VMetaObject* metaObject() const;
    // This object when `className` names this class ("VObject"), null otherwise (and for null).
    virtual void* metaCast(const char* className);
    // Handles VObject's own reflected method (0: deleteLater) and returns `index` reduced by
    // VObject's method count for method calls; other calls return `index` unchanged.
    virtual int metaCall(VMetaObject::Call call, int index, void** args);

    // A meta-object that metaObject() reports instead of the static one; not owned.
    const VMetaObject* dynamicMetaObject() const { return m_dynamicMetaObject; }
    void setDynamicMetaObject(const VMetaObject* metaObject) { m_dynamicMetaObject = metaObject; }

    // Whether the object's class is `className` or derives from it, by the meta-object chain.
    bool inherits(const char* className) const;

private:
    static void staticMetaCall(VObject* object, VMetaObject::Call call, int index, void** args);
    friend std::shared_ptr<Vessa::detail::VObjectGuardCell> Vessa::detail::guardCellOf(const VObject* object);

    VObject* m_parent = nullptr;
    std::vector<VObject*> m_children;
    mutable std::shared_ptr<Vessa::detail::VObjectGuardCell> m_guard; // made on first demand
    const VMetaObject* m_dynamicMetaObject = nullptr;
};

// `object` as a T* when its class is T or derives from T (by reflection), else null.
template <class T> T vObjectCast(VObject* object) {
    using U = std::remove_cv_t<std::remove_pointer_t<T>>;
    if (!object || !object->metaCast(U::staticMetaObject.className()))
        return nullptr;
    return static_cast<T>(object);
}
