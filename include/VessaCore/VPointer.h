// Guarded, non-owning pointers to objects of the object model: a VPointer reads null once the
// object it points to has been destroyed.
// Thread-safety: use a guarded pointer in the object's thread; copies may be destroyed anywhere.
#pragma once

#include <VessaCore/VGlobal.h>

#include <memory>

class VObject;

namespace Vessa::detail {

// One cell per object, made on first demand and shared by every guard of that object; the object
// clears it when its destruction starts.
struct VObjectGuardCell {
    VObject* object = nullptr;
};

// The object's cell (created on first call). Null for a null object.
VESSA_EXPORT std::shared_ptr<VObjectGuardCell> guardCellOf(const VObject* object);

} // namespace Vessa::detail

template <class T> class VPointer {
public:
    VPointer() = default;
    VPointer(T* object) : m_cell(Vessa::detail::guardCellOf(object)), m_object(object) {}

    VPointer& operator=(T* object) {
        m_cell = Vessa::detail::guardCellOf(object);
        m_object = object;
        return *this;
    }

    // Null once the object's destruction has started.
    T* data() const { return (m_cell && m_cell->object) ? m_object : nullptr; }
    T* get() const { return data(); }
    operator T*() const { return data(); }
    T* operator->() const { return data(); }
    T& operator*() const { return *data(); }
    bool isNull() const { return data() == nullptr; }
    explicit operator bool() const { return data() != nullptr; }
    void clear() {
        m_cell.reset();
        m_object = nullptr;
    }

private:
    std::shared_ptr<Vessa::detail::VObjectGuardCell> m_cell;
    T* m_object = nullptr;
};
