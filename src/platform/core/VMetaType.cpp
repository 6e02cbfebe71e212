/*
 * Keeps one process-wide table of types, each entry holding an id, names, a size, an alignment and
 * construct and destruct functions, so that values can be made and destroyed without naming their
 * C++ type. A VMetaType points at one entry or at none. Lookups by id or name and registration
 * hold the registry mutex, while the remaining calls read the entry without it, which relies on
 * entries staying unchanged once published. Built-in types are entered when the registry is first
 * used; later registrations take ids from FirstUserType upwards.
 */
#include <VessaCore/VLog.h>
#include <VessaCore/VMetaType.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vessa::detail {

// Never changed once registered, and never freed: a VMetaType may point to it from any thread.
struct VMetaTypeEntry {
    int id = 0;
    std::string name;
    std::string typeKey; // the mangled type name: the same type from any library
    std::size_t size = 0;
    std::size_t align = 1;
    bool copyable = false;
    VMetaType::ConstructFn construct = nullptr;
    VMetaType::DestructFn destruct = nullptr;
};

} // namespace Vessa::detail

namespace {

using Vessa::detail::VMetaTypeEntry;

struct Registry {
    std::mutex mutex;
    // The entries are held by pointer so that their addresses survive growth of the vector: both
    // maps and every VMetaType keep raw pointers to them.
    std::vector<std::unique_ptr<VMetaTypeEntry>> builtins; // index = id
    std::vector<std::unique_ptr<VMetaTypeEntry>> users;    // index = id - FirstUserType
    // Several names may lead to one entry, through alternative spellings or a later alias.
    std::unordered_map<std::string, VMetaTypeEntry*> byName;
    std::unordered_map<std::string, VMetaTypeEntry*> byTypeKey;

    Registry();

    template <class T> void addBuiltin(int id, std::initializer_list<const char*> names);
    // The caller must hold the mutex. Id 0, negative ids and ids without an entry give nullptr,
    // and FirstUserType itself maps to users[0].
    VMetaTypeEntry* find(int id) {
        if (id > 0 && id < static_cast<int>(builtins.size()))
            return builtins[id].get();
        const int user = id - VMetaType::FirstUserType;
        if (user >= 0 && user < static_cast<int>(users.size()))
            return users[user].get();
        return nullptr;
    }
};

template <class T> void constructBuiltin(void* where, const void* copyFrom) {
    // Without a source the value is value-initialized, so an int becomes 0 and a VObject* becomes
    // null.
    if (copyFrom)
        ::new (where) T(*static_cast<const T*>(copyFrom));
    else
        ::new (where) T();
}
template <class T> void destructBuiltin(void* where) {
    static_cast<T*>(where)->~T();
}

// The first name becomes the one that name() reports; the others only lead to the entry. This runs
// only inside the Registry constructor, before another thread can reach the object, so it takes no
// lock.
template <class T> void Registry::addBuiltin(int id, std::initializer_list<const char*> names) {
    auto entry = std::make_unique<VMetaTypeEntry>();
    entry->id = id;
    entry->name = *names.begin();
    entry->typeKey = typeid(T).name();
    // void has no size and cannot be constructed. Its entry keeps size 0, alignment 1 and null
    // functions, which makes construct() return false and create() return nullptr.
    if constexpr (!std::is_void_v<T>) {
        entry->size = sizeof(T);
        entry->align = alignof(T);
        entry->copyable = true;
        entry->construct = &constructBuiltin<T>;
        entry->destruct = &destructBuiltin<T>;
    }
    for (const char* name : names)
        byName.emplace(name, entry.get());
    byTypeKey.emplace(entry->typeKey, entry.get());
    // Ids may be added in any order; the slots skipped by the resize stay null, and find() returns
    // them as nullptr.
    if (builtins.size() <= static_cast<std::size_t>(id))
        builtins.resize(id + 1);
    builtins[id] = std::move(entry);
}

Registry::Registry() {
    addBuiltin<void>(VMetaType::Void, {"void"});
    addBuiltin<bool>(VMetaType::Bool, {"bool"});
    addBuiltin<int>(VMetaType::Int, {"int"});
    addBuiltin<std::int64_t>(VMetaType::Int64, {"std::int64_t", "std::ptrdiff_t", "int64_t", "ptrdiff_t"});
    addBuiltin<double>(VMetaType::Double, {"double"});
    addBuiltin<VString>(VMetaType::String, {"VString"});
    addBuiltin<VByteArray>(VMetaType::ByteArray, {"VByteArray"});
    addBuiltin<VStringList>(VMetaType::StringList, {"VStringList"});
    addBuiltin<std::optional<VString>>(VMetaType::OptionalString, {"std::optional<VString>"});
    addBuiltin<std::optional<std::int64_t>>(VMetaType::OptionalInt64,
                                            {"std::optional<std::int64_t>", "std::optional<std::ptrdiff_t>"});
    addBuiltin<std::chrono::milliseconds>(VMetaType::Milliseconds, {"std::chrono::milliseconds"});
    addBuiltin<VObject*>(VMetaType::ObjectPointer, {"VObject*"});
    addBuiltin<VAnyStringView>(VMetaType::AnyStringView, {"VAnyStringView"});
}

Registry& registry() {
    // Made on first use (thread-safe) and kept to the end of the process, so that types may be
    // looked at from static destructors too.
    static Registry* instance = new Registry;
    return *instance;
}

} // namespace

// An unknown id leaves m_entry null. Such a VMetaType reports id 0, an empty name, size 0 and
// alignment 1, and refuses to construct.
VMetaType::VMetaType(int id) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    m_entry = r.find(id);
}

int VMetaType::id() const {
    return m_entry ? m_entry->id : 0;
}
const char* VMetaType::name() const {
    return m_entry ? m_entry->name.c_str() : "";
}
std::size_t VMetaType::sizeOf() const {
    return m_entry ? m_entry->size : 0;
}
std::size_t VMetaType::alignOf() const {
    return m_entry ? m_entry->align : 1;
}
bool VMetaType::isCopyable() const {
    return m_entry && m_entry->copyable;
}

// The caller provides storage of at least sizeOf() bytes aligned to alignOf(), and later ends the
// value with destruct(). On false the storage has not been touched.
bool VMetaType::construct(void* where, const void* copyFrom) const {
    if (!m_entry || !m_entry->construct || !where || (copyFrom && !m_entry->copyable))
        return false;
    m_entry->construct(where, copyFrom);
    return true;
}

// Ends the value but leaves its storage to the caller; values from create() go to destroy()
// instead.
void VMetaType::destruct(void* where) const {
    if (m_entry && m_entry->destruct && where)
        m_entry->destruct(where);
}

// The caller owns the result and must hand it to destroy() of the same type, because the alignment
// decides how the storage is freed.
void* VMetaType::create(const void* copyFrom) const {
    if (!m_entry || !m_entry->construct || (copyFrom && !m_entry->copyable))
        return nullptr;
    // Plain operator new only promises the default alignment. Where that is 16, a type aligned to
    // 32 takes the align_val_t overload.
    void* storage = m_entry->align > __STDCPP_DEFAULT_NEW_ALIGNMENT__
                        ? ::operator new(m_entry->size, std::align_val_t(m_entry->align))
                        : ::operator new(m_entry->size);
    m_entry->construct(storage, copyFrom);
    return storage;
}

void VMetaType::destroy(void* value) const {
    if (!m_entry || !m_entry->destruct || !value)
        return;
    m_entry->destruct(value);
    // This test must mirror the one in create(): storage from the aligned operator new has to go
    // back through the aligned operator delete.
    if (m_entry->align > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(value, std::align_val_t(m_entry->align));
    else
        ::operator delete(value);
}

// The match is exact, including spaces and case, and aliases count. An unknown name gives a
// VMetaType without an entry.
VMetaType VMetaType::fromName(std::string_view name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    VMetaType type;
    auto it = r.byName.find(std::string(name));
    if (it != r.byName.end())
        type.m_entry = it->second;
    return type;
}

// Returns the type's id, or 0 when the name is empty or belongs to another type. Repeating a
// registration returns the same id, and a known type under a new name gains an alias, so its first
// name, size and functions stay as they were.
int VMetaType::registerTypeImpl(std::string_view name, const char* typeKey, std::size_t size,
                                std::size_t align, bool copyable, ConstructFn construct,
                                DestructFn destruct) {
    if (name.empty())
        return 0;
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    const std::string key(name);
    auto named = r.byName.find(key);
    if (named != r.byName.end()) {
        if (named->second->typeKey == typeKey)
            return named->second->id;
        const std::string existing = named->second->name;
        // The mutex is not recursive, so it is released before logging; otherwise any type lookup
        // made while the message is handled would deadlock.
        lock.unlock();
        vWarning("VMetaType::registerType: the name %s is taken by another type (%s)", key.c_str(),
                 existing.c_str());
        return 0;
    }
    auto known = r.byTypeKey.find(typeKey);
    if (known != r.byTypeKey.end()) {
        r.byName.emplace(key, known->second); // an alias of the same type
        return known->second->id;
    }
    auto entry = std::make_unique<VMetaTypeEntry>();
    // The id follows from the position the entry is about to take: with two user types present the
    // next is FirstUserType + 2. User entries are not removed, so find() can reverse this.
    entry->id = FirstUserType + static_cast<int>(r.users.size());
    entry->name = key;
    entry->typeKey = typeKey;
    entry->size = size;
    entry->align = align;
    entry->copyable = copyable;
    entry->construct = construct;
    entry->destruct = destruct;
    r.byName.emplace(key, entry.get());
    r.byTypeKey.emplace(entry->typeKey, entry.get());
    r.users.push_back(std::move(entry));
    return r.users.back()->id;
}
