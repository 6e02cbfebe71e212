// Blocks of one size kept per thread for reuse, so that objects made and dropped once per request
// do not go through the general allocator each time (its per-thread cache holds only a few of a
// size, fewer than the requests a client has in flight, and the rest take its slow paths).
#pragma once

#include <cstddef>
#include <new>

namespace Vessa::detail {

template <std::size_t Size> class VBlockCache {
public:
    static void* take() {
        List& l = list;
        if (Block* b = l.head) {
            l.head = b->next;
            --l.count;
            return b;
        }
        return ::operator new(Size);
    }
    static void give(void* block) {
        List& l = list;
        if (l.closed || l.count >= kMaxBlocks) {
            ::operator delete(block);
            return;
        }
        if (!l.cleanerMade) {
            thread_local Cleaner cleaner; // frees the kept blocks when the thread ends
            l.cleanerMade = true;
        }
        auto* b = static_cast<Block*>(block);
        b->next = l.head;
        l.head = b;
        ++l.count;
    }

private:
    static constexpr int kMaxBlocks = 256;
    struct Block {
        Block* next;
    };
    // Plain data, so that it stays usable while the thread's other objects are destroyed (blocks
    // given back by then, by objects with static storage for example, are freed as usual).
    struct List {
        Block* head = nullptr;
        int count = 0;
        bool cleanerMade = false;
        bool closed = false;
    };
    struct Cleaner {
        ~Cleaner() {
            while (Block* b = list.head) {
                list.head = b->next;
                ::operator delete(b);
            }
            list.count = 0;
            list.closed = true;
        }
    };
    static inline thread_local List list;
};

} // namespace Vessa::detail
