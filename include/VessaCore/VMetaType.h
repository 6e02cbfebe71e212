// The type registry: named types with integer ids, so that values can be made, copied and
// destroyed knowing only the id (reflected method arguments are passed that way). Id 0 means
// "unknown type".
// Thread-safety: the registry is process-wide and every function may be called from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>

class VObject;

namespace Vessa::detail {
struct VMetaTypeEntry;
}

class VESSA_EXPORT VMetaType {
public:
    // The ids of the built-in types; registered types get ids from FirstUserType on.
    enum Type {
        UnknownType = 0,
        Void,
        Bool,
        Int,
        Int64, // std::int64_t, also named "std::ptrdiff_t" (the 64-bit size)
        Double,
        String, // VString
        ByteArray,
        StringList,
        OptionalString, // std::optional<VString>
        OptionalInt64,  // std::optional<std::int64_t>
        Milliseconds,   // std::chrono::milliseconds
        ObjectPointer,  // VObject*
        AnyStringView,  // VAnyStringView (a view: copies refer to the same text)
        FirstUserType = 1024
    };

    // Operations on a value in place, as the registry keeps them for one type. copyFrom is only
    // given for copyable types; null makes a default value.
    using ConstructFn = void (*)(void* where, const void* copyFrom);
    using DestructFn = void (*)(void* where);

    VMetaType() = default;
    explicit VMetaType(int id);

    bool isValid() const { return m_entry != nullptr; }
    int id() const;
    const char* name() const;   // "" for an invalid type
    std::size_t sizeOf() const; // 0 for void and invalid types
    std::size_t alignOf() const;
    bool isCopyable() const;

    // A new value on the heap (plain operator new, so an object of the object model made this way
    // may be deleted with delete): a copy of `copyFrom`, or a default value when it is null. Null
    // for void, an invalid type, or a copy of a type that cannot be copied.
    void* create(const void* copyFrom = nullptr) const;
    // Destroys a value made by create(); null is ignored.
    void destroy(void* value) const;
    // In place, in storage of sizeOf()/alignOf(): false (nothing made) in the cases where
    // create() gives null.
    bool construct(void* where, const void* copyFrom = nullptr) const;
    void destruct(void* where) const;

    friend bool operator==(const VMetaType& a, const VMetaType& b) { return a.m_entry == b.m_entry; }

    // By id or name; an invalid type when unknown. Names include the aliases a type was
    // registered under.
    static VMetaType fromName(std::string_view name);
    static int idFromName(std::string_view name) { return fromName(name).id(); }
    static bool isRegistered(int id) { return VMetaType(id).isValid(); }

    // Registers T under `name`, once per process: a repeated call (from any thread) returns the
    // same id. Registering T under a second name adds an alias of the same id. Returns 0 when
    // `name` is empty or already names a different type.
    template <class T> static int registerType(std::string_view name) {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_void_v<U>) {
            return registerTypeImpl(name, typeid(void).name(), 0, 1, false, nullptr, nullptr);
        } else {
            static_assert(std::is_default_constructible_v<U>, "registered types are default-constructible");
            return registerTypeImpl(name, typeid(U).name(), sizeof(U), alignof(U),
                                    std::is_copy_constructible_v<U>, &constructValue<U>, &destructValue<U>);
        }
    }

    // The id of a built-in type or of a type declared with V_DECLARE_METATYPE (registered on the
    // first call).
    template <class T> static int id();
    template <class T> static VMetaType fromType() { return VMetaType(id<T>()); }

private:
    static int registerTypeImpl(std::string_view name, const char* typeKey, std::size_t size,
                                std::size_t align, bool copyable, ConstructFn construct, DestructFn destruct);

    template <class U> static void constructValue(void* where, const void* copyFrom) {
        if constexpr (std::is_copy_constructible_v<U>) {
            if (copyFrom) {
                ::new (where) U(*static_cast<const U*>(copyFrom));
                return;
            }
        }
        ::new (where) U();
    }
    template <class U> static void destructValue(void* where) { static_cast<U*>(where)->~U(); }

    const Vessa::detail::VMetaTypeEntry* m_entry = nullptr;
};

// The registered name of T: built in for the platform's types, and given with V_DECLARE_METATYPE
// (at namespace scope, outside any namespace) for others.
template <class T> struct VMetaTypeName;

#define V_DECLARE_METATYPE(TYPE, NAME)                                                                       \
    template <> struct VMetaTypeName<TYPE> {                                                                 \
        static constexpr const char* value = NAME;                                                           \
    };

#define V_DETAIL_BUILTIN_METATYPE(TYPE, ID, NAME)                                                            \
    template <> struct VMetaTypeName<TYPE> {                                                                 \
        static constexpr int builtinId = VMetaType::ID;                                                      \
        static constexpr const char* value = NAME;                                                           \
    };
V_DETAIL_BUILTIN_METATYPE(void, Void, "void")
V_DETAIL_BUILTIN_METATYPE(bool, Bool, "bool")
V_DETAIL_BUILTIN_METATYPE(int, Int, "int")
V_DETAIL_BUILTIN_METATYPE(std::int64_t, Int64, "std::int64_t")
V_DETAIL_BUILTIN_METATYPE(double, Double, "double")
V_DETAIL_BUILTIN_METATYPE(VString, String, "VString")
V_DETAIL_BUILTIN_METATYPE(VByteArray, ByteArray, "VByteArray")
V_DETAIL_BUILTIN_METATYPE(VStringList, StringList, "VStringList")
V_DETAIL_BUILTIN_METATYPE(std::optional<VString>, OptionalString, "std::optional<VString>")
V_DETAIL_BUILTIN_METATYPE(std::optional<std::int64_t>, OptionalInt64, "std::optional<std::int64_t>")
V_DETAIL_BUILTIN_METATYPE(std::chrono::milliseconds, Milliseconds, "std::chrono::milliseconds")
V_DETAIL_BUILTIN_METATYPE(VObject*, ObjectPointer, "VObject*")
V_DETAIL_BUILTIN_METATYPE(VAnyStringView, AnyStringView, "VAnyStringView")
#undef V_DETAIL_BUILTIN_METATYPE

namespace Vessa::detail {
template <class T, class = void> struct IsBuiltinMetaType : std::false_type {};
template <class T>
struct IsBuiltinMetaType<T, std::void_t<decltype(VMetaTypeName<T>::builtinId)>> : std::true_type {};
} // namespace Vessa::detail

template <class T> int VMetaType::id() {
    using U = std::remove_cvref_t<T>;
    if constexpr (Vessa::detail::IsBuiltinMetaType<U>::value) {
        return VMetaTypeName<U>::builtinId;
    } else {
        static const int registered = registerType<U>(VMetaTypeName<U>::value);
        return registered;
    }
}
