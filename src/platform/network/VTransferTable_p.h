// Internal: an engine's transfers in flight by id.
// Thread-safety: the thread of the engine only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vessa::detail {

struct VNetworkTransfer;

// Transfers by id, without an allocation per request: slots are reused and an id carries its
// slot's generation, so a stale id finds nothing.
class VTransferTable {
public:
    std::uint64_t add(VNetworkTransfer* t);
    VNetworkTransfer* find(std::uint64_t id) const {
        const std::size_t index = static_cast<std::uint32_t>(id);
        if (index >= m_slots.size())
            return nullptr;
        const Slot& slot = m_slots[index];
        return slot.transfer && slot.generation == static_cast<std::uint32_t>(id >> 32) ? slot.transfer
                                                                                        : nullptr;
    }
    void remove(std::uint64_t id);
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Removes every transfer and hands them over.
    std::vector<VNetworkTransfer*> takeAll();

private:
    struct Slot {
        VNetworkTransfer* transfer = nullptr;
        std::uint32_t generation = 0;
    };
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::size_t m_count = 0;
};

} // namespace Vessa::detail
