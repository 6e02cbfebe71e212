// Reflection written by hand: a class describes its methods in a static table (VMetaMethodData)
// and calls them from a static dispatcher; VMetaObject lists them across the class chain and
// invokes them by index, signature or name with type-erased argument places.
// Thread-safety: meta-objects are immutable and may be read from any thread; invoking a method
// follows the object's own threading rules.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VMetaType.h>

#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

class VObject;
class VMetaObject;
struct VMetaMethodData;

// Returns a type id (registering the type on first use); see VMetaType::id<T>.
using VMetaTypeIdFn = int (*)();

// One parameter or result of a reflected method.
struct VMetaParameter {
    const char* typeName = "void";  // as written in the method's signature: "VString", "VObject*"
    const char* name = "";          // the parameter's name ("" for a result)
    VMetaTypeIdFn typeId = nullptr; // null: the type is known by its name alone
};

// A parameter or result of type T, named in signatures by T's registered name.
template <class T> constexpr VMetaParameter vMetaParameter(const char* name = "") {
    return VMetaParameter{VMetaTypeName<std::remove_cvref_t<T>>::value, name,
                          &VMetaType::id<std::remove_cvref_t<T>>};
}

class VESSA_EXPORT VMetaMethod {
public:
    enum Access { Private, Protected, Public };
    enum MethodType { Method, Signal, Slot, Constructor };

    VMetaMethod() = default;

    bool isValid() const { return m_metaObject != nullptr; }
    const char* name() const;
    // "name(Type1,Type2)" from the parameter type names.
    VByteArray methodSignature() const;
    int parameterCount() const;
    VList<VByteArray> parameterNames() const;
    VList<VByteArray> parameterTypes() const; // type names
    const char* parameterTypeName(int index) const;
    // The type id of parameter `index`, 0 when unknown.
    int parameterType(int index) const;
    const char* typeName() const; // the result's type name; "void" when there is none
    int returnType() const;       // the result's type id (VMetaType::Void when none), 0 when unknown
    bool isConst() const;
    Access access() const;
    MethodType methodType() const;
    // Index among all methods of the enclosing class chain, and within the enclosing class.
    int methodIndex() const;
    int relativeMethodIndex() const { return m_index; }
    const VMetaObject* enclosingMetaObject() const { return m_metaObject; }

    // Calls the method on `object` through its metaCall(): args[0] is the result place (null
    // drops the result), then one place per parameter, each pointing to a value of the
    // parameter's type. False when the method is invalid, `object` is null or its class does not
    // have this method.
    bool invoke(VObject* object, void** args) const;

    friend bool operator==(const VMetaMethod& a, const VMetaMethod& b) {
        return a.m_metaObject == b.m_metaObject && a.m_index == b.m_index;
    }

private:
    friend class VMetaObject;
    VMetaMethod(const VMetaObject* metaObject, int index) : m_metaObject(metaObject), m_index(index) {}
    const VMetaMethodData& data() const;

    const VMetaObject* m_metaObject = nullptr;
    int m_index = -1;
};

// The static description of one method.
struct VMetaMethodData {
    const char* name;
    VMetaParameter result;                      // typeName "void" for none
    std::span<const VMetaParameter> parameters; // in declaration order
    bool isConst = false;
    VMetaMethod::Access access = VMetaMethod::Public;
    VMetaMethod::MethodType type = VMetaMethod::Slot;
    // Calls the method for InvokeMetaMethod (args as for VMetaMethod::invoke) when set, so that
    // the class's dispatcher need not; see vMetaSlot.
    void (*invoke)(VObject* object, void** args) = nullptr;
};

class VESSA_EXPORT VMetaObject {
public:
    enum Call {
        InvokeMetaMethod,
        ReadProperty,
        WriteProperty,
        ResetProperty,
        CreateInstance,
        IndexOfMethod,
        RegisterPropertyMetaType,
        RegisterMethodArgumentMetaType
    };

    // The class's dispatcher, given an index relative to the class's first method.
    // InvokeMetaMethod: args as for VMetaMethod::invoke.
    // RegisterMethodArgumentMetaType: args[0] points to an int receiving the type id of the
    // parameter whose index args[1] points to (left as it is, 0, when there is none); the
    // object is null.
    using StaticMetaCallFn = void (*)(VObject* object, Call call, int index, void** args);

    constexpr VMetaObject(const char* className, const VMetaObject* superClass,
                          std::span<const VMetaMethodData> methods, StaticMetaCallFn staticMetaCall,
                          VMetaTypeIdFn classType = nullptr)
        : m_className(className), m_superClass(superClass), m_methods(methods),
          m_staticMetaCall(staticMetaCall), m_classType(classType) {}

    const char* className() const { return m_className; }
    const VMetaObject* superClass() const { return m_superClass; }
    // The type id of the class itself, 0 when it has none.
    int metaType() const { return m_classType ? m_classType() : 0; }

    // Methods of the super classes come first: methodOffset() is their number, methodCount()
    // counts them too, and method(i) takes an index in that whole range.
    int methodOffset() const;
    int methodCount() const;
    int ownMethodCount() const { return static_cast<int>(m_methods.size()); }
    VMetaMethod method(int index) const; // invalid outside [0, methodCount())

    // The index of the method with this signature ("setHeader(VAnyStringView,VAnyStringView)";
    // spaces, "const" and "&" of a const reference are ignored), searched from this class up;
    // -1 when none.
    int indexOfMethod(const char* signature) const;
    static VByteArray normalizedSignature(std::string_view signature);

    // Picks a method by `member`, which is a signature or a bare name. For a bare name, the
    // methods of that name with `argumentCount` parameters (any count when negative) are the
    // candidates, and argumentTypes (when given, argumentCount ids, 0 meaning "don't know")
    // must match their known parameter types; exactly one candidate must remain in the most
    // derived class that has one. -1 when none is found or the choice is ambiguous.
    int resolveMethod(const char* member, int argumentCount = -1, const int* argumentTypes = nullptr) const;

    bool inherits(const VMetaObject* other) const;

    // Runs the class's own dispatcher (only this class's methods; `index` is relative).
    void staticMetaCall(VObject* object, Call call, int index, void** args) const;
    // The part of metaCall() that a class does after its super class: for the method calls, the
    // dispatcher handles this class's own indices; returns `index` reduced by the own method
    // count for those calls, negative indices and other calls unchanged.
    int metaCallOwn(VObject* object, Call call, int index, void** args) const;

    // Invokes `member` (signature or name, see resolveMethod) on `object` with argument places
    // as for VMetaMethod::invoke; argumentCount limits a bare name's candidates. False when the
    // object is null or no single method is found.
    static bool invokeMethod(VObject* object, const char* member, void** args, int argumentCount = -1);

    // Typed forms: the arguments are passed by their addresses and must be of the parameters'
    // types (checked where both types are known to the type registry).
    template <class... A> static bool invoke(VObject* object, const char* member, A&&... args);
    template <class R, class... A>
    static bool invokeWithResult(VObject* object, const char* member, R& result, A&&... args);

private:
    const char* m_className;
    const VMetaObject* m_superClass;
    std::span<const VMetaMethodData> m_methods;
    StaticMetaCallFn m_staticMetaCall;
    VMetaTypeIdFn m_classType;

    friend class VMetaMethod;
    static bool invokeResolved(VObject* object, const char* member, void** args, int argumentCount,
                               const int* argumentTypes, int resultType);
};

namespace Vessa::detail {
template <class T, class = void> struct HasMetaTypeName : std::false_type {};
template <class T>
struct HasMetaTypeName<T, std::void_t<decltype(VMetaTypeName<T>::value)>> : std::true_type {};

template <class T> int metaTypeIdIfKnown() {
    using U = std::remove_cvref_t<T>;
    if constexpr (HasMetaTypeName<U>::value)
        return VMetaType::id<U>();
    else
        return 0;
}
} // namespace Vessa::detail

template <class... A> bool VMetaObject::invoke(VObject* object, const char* member, A&&... args) {
    const int types[] = {0, Vessa::detail::metaTypeIdIfKnown<A>()...};
    void* places[] = {nullptr, const_cast<void*>(static_cast<const void*>(std::addressof(args)))...};
    return invokeResolved(object, member, places, static_cast<int>(sizeof...(A)), types + 1, 0);
}

template <class R, class... A>
bool VMetaObject::invokeWithResult(VObject* object, const char* member, R& result, A&&... args) {
    const int types[] = {0, Vessa::detail::metaTypeIdIfKnown<A>()...};
    void* places[] = {static_cast<void*>(std::addressof(result)),
                      const_cast<void*>(static_cast<const void*>(std::addressof(args)))...};
    return invokeResolved(object, member, places, static_cast<int>(sizeof...(A)), types + 1,
                          Vessa::detail::metaTypeIdIfKnown<R>());
}

// Helpers for a static dispatcher.
// Parameter `index` (0-based) of an InvokeMetaMethod call.
template <class T> T& vMetaArgument(void** args, int index) {
    return *static_cast<T*>(args[index + 1]);
}
// Moves a result into the result place, if there is one.
template <class T> void vMetaSetResult(void** args, T&& value) {
    if (args[0])
        *static_cast<std::remove_cvref_t<T>*>(args[0]) = std::forward<T>(value);
}
// The parameter index asked about by a RegisterMethodArgumentMetaType call, and its answer.
inline int vMetaArgumentIndex(void** args) {
    return *static_cast<int*>(args[1]);
}
inline void vMetaSetArgumentType(void** args, int typeId) {
    *static_cast<int*>(args[0]) = typeId;
}

namespace Vessa::detail {
// Calls the member function Member of its class with the argument places of an InvokeMetaMethod
// call (a parameter taken by value gets a copy) and moves its result into the result place.
template <auto Member, class F = decltype(Member)> struct MemberInvoker;
template <auto Member, class C, class R, class... P> struct MemberInvoker<Member, R (C::*)(P...)> {
    static constexpr bool isConst = false;
    static void invoke(VObject* object, void** args) {
        call(static_cast<C*>(object), args, std::index_sequence_for<P...>());
    }
    template <std::size_t... I>
    static void call(C* self, [[maybe_unused]] void** args, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>)
            (self->*Member)(*static_cast<std::remove_cvref_t<P>*>(args[I + 1])...);
        else if (args[0])
            *static_cast<std::remove_cvref_t<R>*>(args[0]) =
                (self->*Member)(*static_cast<std::remove_cvref_t<P>*>(args[I + 1])...);
        else
            (self->*Member)(*static_cast<std::remove_cvref_t<P>*>(args[I + 1])...);
    }
};
template <auto Member, class C, class R, class... P>
struct MemberInvoker<Member, R (C::*)(P...) const> : MemberInvoker<Member, R (C::*)(P...)> {
    static constexpr bool isConst = true;
};
} // namespace Vessa::detail

// A public slot that calls the member function Member (const or not): its table entry and its
// invoker from one line.
template <auto Member>
constexpr VMetaMethodData vMetaSlot(const char* name, VMetaParameter result,
                                    std::span<const VMetaParameter> parameters = {}) {
    using Invoker = Vessa::detail::MemberInvoker<Member>;
    return VMetaMethodData{
        name, result, parameters, Invoker::isConst, VMetaMethod::Public, VMetaMethod::Slot, &Invoker::invoke};
}

// Declares the reflection members of a class derived from VObject. Put it first in the class
// body; it leaves the access at private. The source file then defines `staticMetaObject`, the
// dispatcher `staticMetaCall`, and the three entry points with V_OBJECT_IMPLEMENT.
#define V_OBJECT                                                                                             \
public:                                                                                                      \
    static const VMetaObject staticMetaObject;                                                               \
    const VMetaObject* metaObject() const override;                                                          \
    void* metaCast(const char* className) override;                                                          \
    int metaCall(VMetaObject::Call call, int index, void** args) override;                                   \
                                                                                                             \
private:                                                                                                     \
    static void staticMetaCall(VObject* object, VMetaObject::Call call, int index, void** args);

// The three entry points: the dynamic meta-object when set, else the static one; the class's own
// name casts to the object, a null name to null, any other name is the super class's to answer;
// the super class's metaCall first, then this class's own methods.
#define V_OBJECT_IMPLEMENT(CLASS, SUPER)                                                                     \
    const VMetaObject* CLASS::metaObject() const {                                                           \
        return dynamicMetaObject() ? dynamicMetaObject() : &staticMetaObject;                                \
    }                                                                                                        \
    void* CLASS::metaCast(const char* className) {                                                           \
        if (!className)                                                                                      \
            return nullptr;                                                                                  \
        if (std::strcmp(className, staticMetaObject.className()) == 0)                                       \
            return static_cast<void*>(this);                                                                 \
        return SUPER::metaCast(className);                                                                   \
    }                                                                                                        \
    int CLASS::metaCall(VMetaObject::Call call, int index, void** args) {                                    \
        index = SUPER::metaCall(call, index, args);                                                          \
        return staticMetaObject.metaCallOwn(this, call, index, args);                                        \
    }
