// VSharedRecord: the record of a value type, shared between its copies and copied before a change
// (copy on write), so that copying the value costs a reference count. A default-constructed or
// moved-from holder reads as a default record and allocates nothing until it is changed.
// Thread-safety: copies may be used and changed in different threads; one holder is used by one
// thread at a time.
#pragma once

#include <memory>

template <class Data> class VSharedRecord {
public:
    const Data& read() const { return m_data ? *m_data : defaultRecord(); }
    Data& write() {
        if (!m_data)
            m_data = std::make_shared<Data>();
        else if (m_data.use_count() > 1)
            m_data = std::make_shared<Data>(*m_data);
        return *m_data;
    }

    friend bool operator==(const VSharedRecord& a, const VSharedRecord& b) {
        return a.m_data == b.m_data || a.read() == b.read();
    }

private:
    static const Data& defaultRecord() {
        static const Data record;
        return record;
    }

    std::shared_ptr<Data> m_data;
};
