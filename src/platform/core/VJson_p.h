// Inside the JSON family: the shared records behind strings, arrays and objects, and the few
// operations the parser, the writer and the containers share. Not installed.
#pragma once

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include "platform/core/VBlockCache_p.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Vessa::detail {

// Under AddressSanitizer chunks go back to the heap when freed, so that a record used after its
// chunk is gone is still reported rather than read from a recycled chunk.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycleChunks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycleChunks = false;
#else
constexpr bool kRecycleChunks = true;
#endif
#else
constexpr bool kRecycleChunks = true;
#endif

// Records of a parsed document are carved from chunks, so that parsing costs few heap
// allocations. A chunk counts its live records, and the values holding strings whose bytes it
// keeps, and is freed with the last of them; records made or grown later come from the heap.
// Keeping one small value of a large document keeps only its chunk (at most kChunkSize bytes)
// alive, not the document.
struct VJsonChunk : VJsonShared {
    // Full-size chunks come from, and go back to, the thread's block cache: without it the
    // allocator hands a dropped document's memory back to the system, and the next document
    // pays a page fault for every 4 KiB it touches (half the time of a parse).
    bool cached = false;
};

// Frees a chunk whose last record is gone.
inline void freeChunk(VJsonChunk* chunk);

class VJsonArena {
public:
    static constexpr std::size_t kChunkSize = 64 * 1024;
    // Larger records go to the heap.
    static constexpr std::size_t kLargestRecord = kChunkSize / 8;

    // The first chunk is sized for a text of that many bytes.
    explicit VJsonArena(std::size_t textSize)
        : m_nextChunkSize(std::clamp<std::size_t>(2 * textSize + 256, 512, kChunkSize)) {}
    ~VJsonArena() { retire(); }
    VJsonArena(const VJsonArena&) = delete;
    VJsonArena& operator=(const VJsonArena&) = delete;

    // Memory for a record of `bytes`, and the chunk it lives in (null: from the heap).
    void* allocate(std::size_t bytes, VJsonChunk*& chunk) {
        bytes = (bytes + 7) & ~std::size_t(7);
        if (bytes > kLargestRecord) {
            chunk = nullptr;
            return ::operator new(bytes);
        }
        if (static_cast<std::size_t>(m_end - m_next) < bytes)
            startChunk(bytes);
        void* p = m_next;
        m_next += bytes;
        ++m_count;
        chunk = m_chunk;
        return p;
    }

private:
    // While the arena writes into a chunk it holds it with a large bias, so records freed
    // meanwhile (a failed parse) cannot free the chunk under it; retiring trades the bias for the
    // number of records handed out.
    static constexpr int kBias = 1 << 30;

    void startChunk(std::size_t atLeast) {
        retire();
        const std::size_t size = std::max(m_nextChunkSize, atLeast + sizeof(VJsonChunk) + 8);
        m_nextChunkSize = std::min(2 * m_nextChunkSize, kChunkSize);
        const bool cached = kRecycleChunks && size == kChunkSize;
        void* memory = cached ? VBlockCache<kChunkSize>::take() : ::operator new(size);
        m_chunk = new (memory) VJsonChunk;
        m_chunk->cached = cached;
        m_chunk->refs.store(kBias, std::memory_order_relaxed);
        m_next = static_cast<char*>(memory) + ((sizeof(VJsonChunk) + 7) & ~std::size_t(7));
        m_end = static_cast<char*>(memory) + size;
        m_count = 0;
    }
    void retire() {
        if (!m_chunk)
            return;
        if (m_chunk->refs.fetch_add(m_count - kBias, std::memory_order_acq_rel) + (m_count - kBias) == 0)
            freeChunk(m_chunk);
        m_chunk = nullptr;
        m_next = m_end = nullptr;
    }

    VJsonChunk* m_chunk = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    int m_count = 0;
    std::size_t m_nextChunkSize;
};

inline void* allocateRecordMemory(std::size_t bytes, VJsonArena* arena, VJsonChunk*& chunk) {
    if (arena)
        return arena->allocate(bytes, chunk);
    chunk = nullptr;
    return ::operator new(bytes);
}

// Frees the memory of records. Records of a document sit in few chunks, in the order they are
// freed in, so the releaser counts the freed records of one chunk and hands them over in one
// atomic operation rather than one per record; a chunk lives on until it is handed its count.
class VJsonReleaser {
public:
    VJsonReleaser() = default;
    VJsonReleaser(const VJsonReleaser&) = delete;
    VJsonReleaser& operator=(const VJsonReleaser&) = delete;
    ~VJsonReleaser() { flush(); }

    // A record's memory, in a chunk or (chunk null) from the heap.
    void free(void* memory, VJsonChunk* chunk) {
        if (chunk)
            release(chunk);
        else
            ::operator delete(memory);
    }
    // One reference to the chunk less.
    void release(VJsonChunk* chunk) {
        if (chunk != m_chunk) {
            flush();
            m_chunk = chunk;
        }
        ++m_count;
    }

private:
    void flush() {
        if (m_chunk && m_chunk->refs.fetch_sub(m_count, std::memory_order_acq_rel) == m_count)
            freeChunk(m_chunk);
        m_chunk = nullptr;
        m_count = 0;
    }

    VJsonChunk* m_chunk = nullptr;
    int m_count = 0;
};

inline void freeChunk(VJsonChunk* chunk) {
    const bool cached = chunk->cached;
    chunk->~VJsonChunk();
    if (cached)
        VBlockCache<VJsonArena::kChunkSize>::give(chunk);
    else
        ::operator delete(chunk);
}

// A string too long to sit inside a value and not kept in a parsed document's chunk; its UTF-8
// bytes follow the record.
struct VJsonStringData : VJsonShared {
    std::size_t size = 0;
    char* chars() { return reinterpret_cast<char*>(this + 1); }
    static VJsonStringData* create(std::string_view bytes) {
        auto* data = new (::operator new(sizeof(VJsonStringData) + bytes.size())) VJsonStringData;
        data->size = bytes.size();
        std::memcpy(data->chars(), bytes.data(), bytes.size());
        return data;
    }
    static void destroy(VJsonStringData* data) {
        data->~VJsonStringData();
        ::operator delete(data);
    }
};

// The items of an array or object record follow its header in the same allocation, so that a
// container costs one allocation. A record grows by moving into a larger one, which only its
// single holder may do (after copy on write).
template <typename T> struct VJsonItems : VJsonShared {
    VJsonChunk* chunk = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;

    static constexpr std::size_t kHeader =
        (sizeof(VJsonShared) + 3 * sizeof(std::size_t) + alignof(T) - 1) / alignof(T) * alignof(T);
    T* begin() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kHeader); }
    const T* begin() const {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + kHeader);
    }
    T* end() { return begin() + count; }
    const T* end() const { return begin() + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](std::size_t i) { return begin()[i]; }
    const T& operator[](std::size_t i) const { return begin()[i]; }
};

struct VJsonArrayData : VJsonItems<VJsonValue> {
    using Item = VJsonValue;
};

struct VJsonObjectData : VJsonItems<VJsonObject::Member> {
    // Items sorted by key (compareKeys), no two keys equal.
    using Item = VJsonObject::Member;
};

// Drops one reference and tells whether it was the last. A sole holder needs no atomic
// read-modify-write: nobody else can add a reference to a record only it can see.
inline bool lastReference(VJsonShared* shared) {
    if (shared->refs.load(std::memory_order_acquire) == 1)
        return true;
    return shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

template <typename R> R* createRecord(std::size_t capacity, VJsonArena* arena = nullptr) {
    static_assert(sizeof(R) <= R::kHeader);
    VJsonChunk* chunk;
    void* memory = allocateRecordMemory(R::kHeader + capacity * sizeof(typename R::Item), arena, chunk);
    R* r = new (memory) R;
    r->chunk = chunk;
    r->capacity = capacity;
    return r;
}

template <typename R> void destroyRecord(R* r, VJsonReleaser& releaser);

// Drops one reference; the last one destroys the record.
template <typename R> void releaseRecord(R* r) {
    if (lastReference(r)) {
        VJsonReleaser releaser;
        destroyRecord(r, releaser);
    }
}

template <typename R> R* cloneRecord(const R& from, std::size_t capacity) {
    using Item = typename R::Item;
    R* r = createRecord<R>(std::max(capacity, from.count));
    for (const Item& item : from) {
        new (r->end()) Item(item);
        ++r->count;
    }
    return r;
}

// Makes `holder` (null, shared or not) a record of its own with room for `room` more items.
template <typename R> R* ownRecord(VJsonShared*& holder, std::size_t room) {
    using Item = typename R::Item;
    R* r = static_cast<R*>(holder);
    if (!r) {
        r = createRecord<R>(room);
    } else if (r->refs.load(std::memory_order_acquire) != 1) {
        R* copy = cloneRecord(*r, r->count + room);
        releaseRecord(r);
        r = copy;
    } else if (r->capacity - r->count < room) {
        R* bigger = createRecord<R>(std::max(r->count + room, 2 * r->capacity));
        for (Item& item : *r) {
            new (bigger->end()) Item(std::move(item));
            ++bigger->count;
        }
        VJsonReleaser releaser;
        destroyRecord(r, releaser);
        r = bigger;
    }
    holder = r;
    return r;
}

// The record must have room (ownRecord).
template <typename R> void insertItem(R* r, std::size_t at, typename R::Item&& item) {
    using Item = typename R::Item;
    new (r->end()) Item(std::move(item));
    ++r->count;
    std::rotate(r->begin() + at, r->end() - 1, r->end());
}

template <typename R> void eraseItem(R* r, std::size_t at) {
    using Item = typename R::Item;
    std::move(r->begin() + at + 1, r->end(), r->begin() + at);
    --r->count;
    r->end()->~Item();
}

// Orders UTF-8 keys as their UTF-16 forms order by code unit: byte order is code point order,
// which differs from UTF-16 order only where U+E000..U+FFFF (lead bytes EE, EF) meets the
// supplementary planes (lead bytes F0..F4, surrogate pairs in UTF-16, which sort lower).
inline int compareKeys(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    if (i == n)
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    unsigned x = static_cast<unsigned char>(a[i]);
    unsigned y = static_cast<unsigned char>(b[i]);
    if (x >= 0xEE && y >= 0xEE) {
        // Both are lead bytes (the equal prefix ends on a character boundary in both).
        if (x <= 0xEF)
            x += 0x10;
        if (y <= 0xEF)
            y += 0x10;
    }
    return x < y ? -1 : 1;
}

// Index of the first member whose key is not less than key.
inline std::size_t lowerBound(const VJsonObjectData& members, std::string_view key) {
    std::size_t lo = 0, hi = members.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (compareKeys(members[mid].keyView(), key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// UTF-8 form of a UTF-16 key, kept on the stack for the common short key.
class Utf8Key {
public:
    explicit Utf8Key(std::u16string_view key);
    std::string_view view() const { return m_view; }

private:
    char m_small[64];
    std::string m_large;
    std::string_view m_view;
};

} // namespace Vessa::detail

// The parser's and the containers' access to the inside of values.
struct VJsonBuilder {
    using Repr = VJsonValue::Repr;

    // `bytes` must be well-formed UTF-8. The value must hold no record. With an arena, a long
    // string's bytes go into the arena's chunk when they fit (a ChunkString).
    static void setString(VJsonValue& v, std::string_view bytes, Vessa::detail::VJsonArena* arena = nullptr) {
        if (bytes.size() <= VJsonValue::kShortCapacity) {
            if (!bytes.empty())
                std::memcpy(v.m_raw, bytes.data(), bytes.size());
            v.m_raw[VJsonValue::kShortSizeAt] = static_cast<unsigned char>(bytes.size());
            v.setRepr(Repr::ShortString);
        } else if (arena && bytes.size() <= Vessa::detail::VJsonArena::kLargestRecord) {
            setChunkString(v, bytes, *arena);
        } else {
            v.setSharedRecord(Repr::LongString, Vessa::detail::VJsonStringData::create(bytes));
        }
    }
    // A ChunkString holds its chunk (counted as one of its references), the offset of its bytes
    // in it and their number.
    static void setChunkString(VJsonValue& v, std::string_view bytes, Vessa::detail::VJsonArena& arena) {
        Vessa::detail::VJsonChunk* chunk;
        char* chars = static_cast<char*>(arena.allocate(bytes.size(), chunk));
        std::memcpy(chars, bytes.data(), bytes.size());
        const auto offset = static_cast<std::uint32_t>(chars - reinterpret_cast<char*>(chunk));
        const auto size = static_cast<std::uint16_t>(bytes.size());
        static_assert(Vessa::detail::VJsonArena::kLargestRecord <= 0xFFFF);
        std::memcpy(v.m_raw + 8, &offset, sizeof offset);
        std::memcpy(v.m_raw + 12, &size, sizeof size);
        v.setSharedRecord(Repr::ChunkString, chunk);
    }
    // setString for bytes followed by at least sizeof(VJsonValue) - 1 readable bytes (a string in
    // simdjson's string buffer): a short string is copied as two words, without a call.
    static void setPaddedString(VJsonValue& v, std::string_view bytes, Vessa::detail::VJsonArena* arena) {
        const std::size_t n = bytes.size();
        if (std::endian::native != std::endian::little || n > VJsonValue::kShortCapacity) {
            setString(v, bytes, arena);
            return;
        }
        std::uint64_t low, high;
        std::memcpy(&low, bytes.data(), 8);
        std::memcpy(&high, bytes.data() + 8, 8);
        // Keep the string's own bytes; the size and the kind go into the last two.
        low &= n >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * n)) - 1;
        high &= n <= 8 ? 0 : (std::uint64_t(1) << (8 * (n - 8))) - 1;
        high |= std::uint64_t(n) << (8 * (VJsonValue::kShortSizeAt - 8)) |
                std::uint64_t(Repr::ShortString) << (8 * (VJsonValue::kReprAt - 8));
        std::memcpy(v.m_raw, &low, 8);
        std::memcpy(v.m_raw + 8, &high, 8);
    }
    // What the destructor does, without the call into the exported class.
    static void destroy(VJsonValue& v, Vessa::detail::VJsonReleaser& releaser) {
        if (v.isShared())
            dropShared(v.repr(), v.sharedRecord(), releaser);
    }
    static void destroy(VJsonObject::Member& m, Vessa::detail::VJsonReleaser& releaser) {
        destroy(m.m_key, releaser);
        destroy(m.m_value, releaser);
    }
    // Drops one reference to a value's record; the last one frees it.
    static void destroyShared(Repr repr, Vessa::detail::VJsonShared* shared) {
        Vessa::detail::VJsonReleaser releaser;
        dropShared(repr, shared, releaser);
    }
    static void dropShared(Repr repr, Vessa::detail::VJsonShared* shared,
                           Vessa::detail::VJsonReleaser& releaser);
    static void setInteger(VJsonValue& v, std::int64_t n) {
        std::memcpy(v.m_raw, &n, sizeof n);
        v.setRepr(Repr::Integer);
    }
    static void setDouble(VJsonValue& v, double d) {
        std::memcpy(v.m_raw, &d, sizeof d);
        v.setRepr(Repr::Double);
    }
    static void setBool(VJsonValue& v, bool b) {
        v.m_raw[0] = b ? 1 : 0;
        v.setRepr(Repr::Bool);
    }
    // The value (which must hold no record) takes over the data's one reference.
    static void adoptArray(VJsonValue& v, Vessa::detail::VJsonArrayData* d) {
        v.setSharedRecord(Repr::Array, d);
    }
    static void adoptObject(VJsonValue& v, Vessa::detail::VJsonObjectData* d) {
        v.setSharedRecord(Repr::Object, d);
    }
    // Gives the record (which holds no items) n null items and returns the first.
    template <typename R> static typename R::Item* nullItems(R& r, std::size_t n) {
        static_assert(std::is_same_v<typename R::Item, VJsonValue> ||
                      std::is_same_v<typename R::Item, VJsonObject::Member>);
        // A null value is all zero bytes.
        static_assert(static_cast<int>(Repr::Null) == 0);
        std::memset(static_cast<void*>(r.begin()), 0, n * sizeof(typename R::Item));
        r.count = n;
        return r.begin();
    }
    // The value, which must hold no record, becomes null.
    static void setNull(VJsonValue& v) { v.setRepr(Repr::Null); }
    static Repr repr(const VJsonValue& v) { return v.repr(); }
    // The value's bytes: a short string's are its whole content when the bytes past its text are
    // zero, as setPaddedString leaves them and setString does in a value of zero bytes.
    static const unsigned char* bytes(const VJsonValue& v) { return v.m_raw; }
    static std::int64_t integer(const VJsonValue& v) {
        std::int64_t n;
        std::memcpy(&n, v.m_raw, sizeof n);
        return n;
    }
    static double real(const VJsonValue& v) {
        double d;
        std::memcpy(&d, v.m_raw, sizeof d);
        return d;
    }
    static bool boolean(const VJsonValue& v) { return v.m_raw[0] != 0; }
    // stringView() without the call into the exported class.
    static std::string_view stringView(const VJsonValue& v) {
        if (v.repr() == Repr::ShortString)
            return std::string_view(reinterpret_cast<const char*>(v.m_raw),
                                    v.m_raw[VJsonValue::kShortSizeAt]);
        if (v.repr() == Repr::LongString) {
            auto* data = static_cast<Vessa::detail::VJsonStringData*>(v.sharedRecord());
            return std::string_view(data->chars(), data->size);
        }
        if (v.repr() == Repr::ChunkString)
            return chunkString(v);
        return {};
    }
    static std::string_view chunkString(const VJsonValue& v) {
        std::uint32_t offset;
        std::uint16_t size;
        std::memcpy(&offset, v.m_raw + 8, sizeof offset);
        std::memcpy(&size, v.m_raw + 12, sizeof size);
        return std::string_view(reinterpret_cast<const char*>(v.sharedRecord()) + offset, size);
    }
    static Vessa::detail::VJsonArrayData* array(const VJsonValue& v) { return v.arrayData(); }
    static Vessa::detail::VJsonObjectData* object(const VJsonValue& v) { return v.objectData(); }
    static VJsonValue& memberKey(VJsonObject::Member& m) { return m.m_key; }
    static const VJsonValue& memberKey(const VJsonObject::Member& m) { return m.m_key; }
    static VJsonValue& memberValue(VJsonObject::Member& m) { return m.m_value; }
    static const VJsonValue& memberValue(const VJsonObject::Member& m) { return m.m_value; }

    // Sorts members gathered in text order by key; of equal keys the last one stays.
    static void sortMembers(Vessa::detail::VJsonObjectData& members);

    static Vessa::detail::VJsonArrayData* arrayOf(const VJsonArray& a) { return a.data(); }
    static Vessa::detail::VJsonObjectData* objectOf(const VJsonObject& o) { return o.data(); }
};

namespace Vessa::detail {

template <typename R> void destroyRecord(R* r, VJsonReleaser& releaser) {
    using Item = typename R::Item;
    // The items' destructors are skipped: VJsonBuilder::destroy does all they would do.
    static_assert(std::is_same_v<Item, VJsonValue> || std::is_same_v<Item, VJsonObject::Member>);
    for (Item& item : *r)
        VJsonBuilder::destroy(item, releaser);
    VJsonChunk* chunk = r->chunk;
    r->~R();
    releaser.free(r, chunk);
}

// The writer shared by documents and log rendering.
void writeJson(std::string& out, const VJsonValue& value, bool indented);
} // namespace Vessa::detail
