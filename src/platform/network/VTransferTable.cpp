/*
 * Recycles slots through m_free and packs each id from the generation (high 32 bits) and the index
 * (low 32 bits).
 */
#include "VTransferTable_p.h"

namespace Vessa::detail {

std::uint64_t VTransferTable::add(VNetworkTransfer* t) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    slot.transfer = t;
    // Raised on each reuse, so ids of the slot's earlier transfer no longer match.
    ++slot.generation;
    ++m_count;
    return (static_cast<std::uint64_t>(slot.generation) << 32) | index;
}

void VTransferTable::remove(std::uint64_t id) {
    // A stale or repeated id must stop here; otherwise its index would enter m_free twice and two
    // transfers would share a slot.
    if (!find(id))
        return;
    const auto index = static_cast<std::uint32_t>(id);
    m_slots[index].transfer = nullptr;
    m_free.push_back(index);
    --m_count;
}

std::vector<VNetworkTransfer*> VTransferTable::takeAll() {
    std::vector<VNetworkTransfer*> all;
    for (std::uint32_t i = 0; i < m_slots.size(); ++i) {
        // Empty slots are in m_free already.
        if (m_slots[i].transfer) {
            all.push_back(m_slots[i].transfer);
            m_slots[i].transfer = nullptr;
            m_free.push_back(i);
        }
    }
    m_count = 0;
    return all;
}

} // namespace Vessa::detail
