// Signals and slots: VSignal<Args...> calls its connected callables in the order of connection;
// VSlotObjectBase is the reference-counted, type-erased callable behind a connection (and behind
// any "callback" a caller hands over).
// Thread-safety: a signal is used in its owner's thread. Slot-object references are counted
// atomically, so a VSlotObjectPtr may be copied and released in any thread.
#pragma once

#include <VessaCore/VGlobal.h>
#include <VessaCore/VPointer.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class VObject;

// A type-erased callable with an atomic reference count. It starts with one reference; the
// release of the last one destroys it.
class VESSA_EXPORT VSlotObjectBase {
public:
    VSlotObjectBase(const VSlotObjectBase&) = delete;
    VSlotObjectBase& operator=(const VSlotObjectBase&) = delete;

    void ref() noexcept { m_ref.fetch_add(1, std::memory_order_relaxed); }
    void deref() noexcept {
        if (m_ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // args[0] is the result place (may be null: the result is dropped), args[1..n] point to the
    // arguments, which must have the types the slot object was made for.
    virtual void call(void** args) = 0;

    // typeid(void(A...)) of the decayed parameter types, and typeid of the decayed result type.
    const std::type_info& argumentTypes() const { return *m_argumentTypes; }
    const std::type_info& resultType() const { return *m_resultType; }

protected:
    VSlotObjectBase(const std::type_info& argumentTypes, const std::type_info& resultType)
        : m_argumentTypes(&argumentTypes), m_resultType(&resultType) {}
    virtual ~VSlotObjectBase();

private:
    std::atomic<int> m_ref{1};
    const std::type_info* m_argumentTypes;
    const std::type_info* m_resultType;
};

namespace Vessa::detail {

template <class P> decltype(auto) slotArgument(void* place) {
    using T = std::remove_reference_t<P>;
    if constexpr (std::is_rvalue_reference_v<P>)
        return std::move(*static_cast<T*>(place));
    else
        return *static_cast<T*>(place);
}

// A callable F taking parameters Params... (as declared, references included).
template <class F, class... Params> class VSlotObject final : public VSlotObjectBase {
public:
    using Result = std::invoke_result_t<F&, Params...>;

    template <class G>
    explicit VSlotObject(G&& f)
        : VSlotObjectBase(typeid(void(std::remove_cvref_t<Params>...)), typeid(std::remove_cvref_t<Result>)),
          m_f(std::forward<G>(f)) {}

    void call(void** args) override { callWith(args, std::index_sequence_for<Params...>{}); }

private:
    template <std::size_t... I> void callWith([[maybe_unused]] void** args, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<Result>) {
            std::invoke(m_f, slotArgument<Params>(args[I + 1])...);
        } else {
            if (args[0])
                *static_cast<std::remove_cvref_t<Result>*>(args[0]) =
                    std::invoke(m_f, slotArgument<Params>(args[I + 1])...);
            else
                std::invoke(m_f, slotArgument<Params>(args[I + 1])...);
        }
    }

    F m_f;
};

// Parameter types of a callable with one, non-template call operator (or a function pointer).
template <class F> struct CallableTraits : CallableTraits<decltype(&F::operator())> {};
template <class R, class... A> struct CallableTraits<R (*)(A...)> {
    template <class F> using SlotObject = VSlotObject<F, A...>;
};
template <class C, class R, class... A>
struct CallableTraits<R (C::*)(A...)> : CallableTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct CallableTraits<R (C::*)(A...) const> : CallableTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (*)(A...)> {};
template <class R, class... A> struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <class R, class... A> struct CallableTraits<R(A...)> : CallableTraits<R (*)(A...)> {};

template <class F, class = void> struct HasCallableTraits : std::is_function<std::remove_pointer_t<F>> {};
template <class F> struct HasCallableTraits<F, std::void_t<decltype(&F::operator())>> : std::true_type {};

} // namespace Vessa::detail

// A shared handle to a slot object: a copy holds one more reference, the last handle released
// destroys the callable.
class VSlotObjectPtr {
public:
    VSlotObjectPtr() = default;
    // Adopts the reference that `object` already carries.
    explicit VSlotObjectPtr(VSlotObjectBase* object) noexcept : m_object(object) {}
    VSlotObjectPtr(const VSlotObjectPtr& other) noexcept : m_object(other.m_object) {
        if (m_object)
            m_object->ref();
    }
    VSlotObjectPtr(VSlotObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    VSlotObjectPtr& operator=(VSlotObjectPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~VSlotObjectPtr() { reset(); }

    void reset() noexcept {
        if (VSlotObjectBase* object = std::exchange(m_object, nullptr))
            object->deref();
    }
    VSlotObjectBase* get() const noexcept { return m_object; }
    VSlotObjectBase* operator->() const noexcept { return m_object; }
    bool isNull() const noexcept { return m_object == nullptr; }
    explicit operator bool() const noexcept { return m_object != nullptr; }
    friend bool operator==(const VSlotObjectPtr& a, const VSlotObjectPtr& b) {
        return a.m_object == b.m_object;
    }

    // Calls the slot with `args`, dropping any result. False (and nothing called) when the handle
    // is null or the decayed argument types differ from the slot's parameter types.
    template <class... A> bool call(A&&... args) const {
        if (!m_object || m_object->argumentTypes() != typeid(void(std::remove_cvref_t<A>...)))
            return false;
        void* places[] = {nullptr, const_cast<void*>(static_cast<const void*>(std::addressof(args)))...};
        m_object->call(places);
        return true;
    }

    // As call(), and moves the slot's result into `result`; false also when the result types differ.
    template <class R, class... A> bool callWithResult(R& result, A&&... args) const {
        if (!m_object || m_object->argumentTypes() != typeid(void(std::remove_cvref_t<A>...)) ||
            m_object->resultType() != typeid(R))
            return false;
        void* places[] = {static_cast<void*>(std::addressof(result)),
                          const_cast<void*>(static_cast<const void*>(std::addressof(args)))...};
        m_object->call(places);
        return true;
    }

private:
    VSlotObjectBase* m_object = nullptr;
};

// Makes a slot object from any callable. With explicit Params the callable is called with those
// parameter types; without, they are read from the callable's call operator (which must then be
// unique and not a template; a generic callable without Params is taken as taking nothing).
template <class... Params, class F> VSlotObjectPtr vMakeSlotObject(F&& f) {
    using Fn = std::decay_t<F>;
    if constexpr (sizeof...(Params) == 0) {
        if constexpr (Vessa::detail::HasCallableTraits<Fn>::value)
            return VSlotObjectPtr(
                new typename Vessa::detail::CallableTraits<Fn>::template SlotObject<Fn>(std::forward<F>(f)));
        else
            return VSlotObjectPtr(new Vessa::detail::VSlotObject<Fn>(std::forward<F>(f)));
    } else {
        return VSlotObjectPtr(new Vessa::detail::VSlotObject<Fn, Params...>(std::forward<F>(f)));
    }
}

namespace Vessa::detail {

// One connection: the callable (null once disconnected) and the guard of its context object.
struct VSignalSlot {
    VSlotObjectPtr slot;
    std::shared_ptr<VObjectGuardCell> context; // null for a connection without context
    bool hasContext = false;

    bool isConnected() const { return slot && (!hasContext || (context && context->object)); }
};

// The connections of one signal, kept alive by an emission in progress even if the signal goes.
struct VSignalState {
    std::vector<std::shared_ptr<VSignalSlot>> slots;
    int emitting = 0;
    bool alive = true;

    // Drops connections that have ended; only between emissions, so indices stay valid.
    void prune() {
        if (emitting)
            return;
        std::erase_if(slots, [](const std::shared_ptr<VSignalSlot>& s) { return !s->isConnected(); });
    }
};

} // namespace Vessa::detail

// A handle to one connection. Copies refer to the same connection; dropping a handle does not
// disconnect.
class VConnection {
public:
    VConnection() = default;
    explicit VConnection(std::weak_ptr<Vessa::detail::VSignalSlot> slot) : m_slot(std::move(slot)) {}

    // Ends the connection; its callable is released at once (or, if it is running, when it returns).
    void disconnect() {
        if (auto s = m_slot.lock())
            s->slot.reset();
        m_slot.reset();
    }
    // False after disconnect(), after the signal's disconnectAll() or destruction, and once the
    // context object is destroyed.
    bool isConnected() const {
        auto s = m_slot.lock();
        return s && s->isConnected();
    }
    explicit operator bool() const { return isConnected(); }

private:
    std::weak_ptr<Vessa::detail::VSignalSlot> m_slot;
};

// A signal with argument types Args. A slot may take the arguments (by value or const
// reference) or nothing.
//
// During emit():
// - a slot that disconnects itself or others takes effect at once (a disconnected slot that
//   has not run yet is skipped);
// - slots connected during an emission are first called by the next emission;
// - a slot may destroy the signal itself (for example by deleting the object that owns it):
//   the emission stops after that slot returns.
// Emitting a signal with no connection allocates nothing.
template <class... Args> class VSignal {
public:
    VSignal() = default;
    VSignal(const VSignal&) = delete;
    VSignal& operator=(const VSignal&) = delete;
    ~VSignal() { disconnectAll(); }

    template <class F> VConnection connect(F&& f) {
        return add(makeSlot(std::forward<F>(f)), nullptr, false);
    }

    // As connect(f), but the connection ends when `context` is destroyed; with a null context
    // nothing is connected.
    template <class F> VConnection connect(const VObject* context, F&& f) {
        auto cell = Vessa::detail::guardCellOf(context);
        if (!cell)
            return VConnection();
        return add(makeSlot(std::forward<F>(f)), std::move(cell), true);
    }

    void emit(const Args&... args) const {
        std::shared_ptr<Vessa::detail::VSignalState> state = m_state;
        if (!state)
            return;
        void* places[] = {nullptr, const_cast<void*>(static_cast<const void*>(std::addressof(args)))...};
        ++state->emitting;
        const std::size_t count = state->slots.size();
        for (std::size_t i = 0; i < count && state->alive; ++i) {
            Vessa::detail::VSignalSlot& s = *state->slots[i];
            if (!s.isConnected()) {
                s.slot.reset();
                continue;
            }
            // The running slot keeps its callable alive even if it disconnects itself.
            VSlotObjectPtr running = s.slot;
            running->call(places);
        }
        --state->emitting;
        state->prune();
    }
    void operator()(const Args&... args) const { emit(args...); }

    // Ends every connection; callables are released at once (a running one when it returns).
    void disconnectAll() {
        if (!m_state)
            return;
        std::shared_ptr<Vessa::detail::VSignalState> state = std::move(m_state);
        state->alive = false;
        for (auto& s : state->slots)
            s->slot.reset();
    }

    // Connections that have not ended.
    std::size_t connectionCount() const {
        std::size_t n = 0;
        if (m_state)
            for (const auto& s : m_state->slots)
                n += s->isConnected() ? 1 : 0;
        return n;
    }

private:
    template <class F> static VSlotObjectPtr makeSlot(F&& f) {
        if constexpr (std::is_invocable_v<std::decay_t<F>&, const Args&...>) {
            return vMakeSlotObject<const Args&...>(std::forward<F>(f));
        } else {
            static_assert(std::is_invocable_v<std::decay_t<F>&>,
                          "a slot takes the signal's arguments or nothing");
            return vMakeSlotObject<const Args&...>(
                [g = std::decay_t<F>(std::forward<F>(f))](const Args&...) mutable { g(); });
        }
    }

    VConnection add(VSlotObjectPtr slot, std::shared_ptr<Vessa::detail::VObjectGuardCell> context,
                    bool hasContext) {
        if (!m_state)
            m_state = std::make_shared<Vessa::detail::VSignalState>();
        m_state->prune();
        auto s = std::make_shared<Vessa::detail::VSignalSlot>();
        s->slot = std::move(slot);
        s->context = std::move(context);
        s->hasContext = hasContext;
        m_state->slots.push_back(s);
        return VConnection(s);
    }

    std::shared_ptr<Vessa::detail::VSignalState> m_state;
};
