// The sharing half of the library's value classes (file element, server variable, server
// configuration): copies share one record through a single pointer, counted atomically so that
// copies may be destroyed in any thread, and a copy is made before a change (copy on write).
// A record has an atomic `ref` that starts at 1 and a copy constructor that copies its fields; a
// moved-from class holds a null pointer.
#pragma once

#include <atomic>

namespace VessaOpenApiCommon::detail {

template <class Record>
void retainRecord(Record* d) noexcept {
    if (d)
        d->ref.fetch_add(1, std::memory_order_relaxed);
}

// The last release destroys the record.
template <class Record>
void releaseRecord(Record* d) noexcept {
    if (d && d->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete d;
}

// Copy assignment: nothing happens when both already share the record.
template <class Record>
void assignRecord(Record*& d, Record* other) noexcept {
    if (d == other)
        return;
    retainRecord(other);
    releaseRecord(d);
    d = other;
}

// Makes `d` a record of its own before a change; a moved-from class gets a fresh one.
template <class Record>
void detachRecord(Record*& d) {
    if (!d) {
        d = new Record;
    } else if (d->ref.load(std::memory_order_acquire) != 1) {
        auto* copy = new Record(*d);
        releaseRecord(d);
        d = copy;
    }
}

} // namespace VessaOpenApiCommon::detail
