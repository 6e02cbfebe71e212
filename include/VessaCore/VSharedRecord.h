// VSharedRecord: the record of a value type, shared between its copies and copied before a change
// (copy on write), so that copying the value costs one atomic increment. The holder is a single
// pointer; the count lives in the record (VSharedData). A default-constructed or moved-from holder
// holds no record, reads as a default one, and allocates only when it is changed.
// Thread-safety: copies may be used, changed and destroyed in different threads (the count is
// atomic); one holder is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

// The base of a shared record: its reference count. A copy of a record starts with a count of its
// own, and equality of records does not look at it.
class VSharedData {
public:
    VSharedData() = default;
    VSharedData(const VSharedData&) noexcept {}
    VSharedData& operator=(const VSharedData&) = delete;
    friend bool operator==(const VSharedData&, const VSharedData&) { return true; }

private:
    template <class Data> friend class VSharedRecord;
    std::atomic<std::int32_t> m_ref{1};
};

template <class Data> class VSharedRecord {
public:
    VSharedRecord() = default;
    // Takes over the one reference a new record carries.
    explicit VSharedRecord(Data* record) noexcept : m_data(record) {}
    VSharedRecord(const VSharedRecord& other) noexcept : m_data(other.m_data) {
        if (m_data)
            m_data->m_ref.fetch_add(1, std::memory_order_relaxed);
    }
    VSharedRecord(VSharedRecord&& other) noexcept : m_data(std::exchange(other.m_data, nullptr)) {}
    // Nothing happens when both already share one record; otherwise the other's record is shared
    // and this one's released.
    VSharedRecord& operator=(const VSharedRecord& other) noexcept {
        if (m_data != other.m_data)
            VSharedRecord(other).swap(*this);
        return *this;
    }
    // The records are exchanged: the former one goes when the source is destroyed or assigned.
    VSharedRecord& operator=(VSharedRecord&& other) noexcept {
        swap(other);
        return *this;
    }
    // The last holder of a record destroys it.
    ~VSharedRecord() {
        if (m_data && m_data->m_ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_data;
    }
    void swap(VSharedRecord& other) noexcept { std::swap(m_data, other.m_data); }

    const Data& read() const { return m_data ? *m_data : defaultRecord(); }
    // This holder's own record, for a change: a shared one is copied first, a missing one made.
    Data& write() {
        if (!m_data)
            m_data = new Data;
        else if (m_data->m_ref.load(std::memory_order_acquire) != 1)
            VSharedRecord(new Data(*m_data)).swap(*this);
        return *m_data;
    }
    // Null when the holder holds no record (default-constructed or moved from).
    const Data* get() const noexcept { return m_data; }

    friend bool operator==(const VSharedRecord& a, const VSharedRecord& b) {
        return a.m_data == b.m_data || a.read() == b.read();
    }

private:
    static const Data& defaultRecord() {
        static const Data record;
        return record;
    }

    Data* m_data = nullptr;
};
