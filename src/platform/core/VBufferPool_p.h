// Containers kept with their capacity by the thread that dropped them, for the next object of the
// same kind to take: a transfer's header text and lists are rebuilt for every request, and with
// many requests in flight their blocks would otherwise take the general allocator's slow paths.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Vessa::detail {

template <class Container> class VBufferPool {
public:
    // An empty container, with the capacity of one given back earlier when there is one.
    static Container take() {
        std::vector<Container>* kept = state.kept;
        if (!kept || kept->empty())
            return Container();
        Container c = std::move(kept->back());
        kept->pop_back();
        return c;
    }
    // Keeps `c`'s storage unless it holds none, is large, or enough are kept already.
    static void give(Container&& c) {
        const std::size_t bytes = c.capacity() * sizeof(typename Container::value_type);
        if (bytes == 0 || bytes > kMaxKeptBytes || state.closed)
            return;
        if (!state.kept) {
            thread_local Cleaner cleaner; // frees the kept containers when the thread ends
            state.kept = new std::vector<Container>();
        }
        if (state.kept->size() >= kMaxKept)
            return;
        c.clear();
        state.kept->push_back(std::move(c));
    }

private:
    static constexpr std::size_t kMaxKept = 256;
    static constexpr std::size_t kMaxKeptBytes = 4096;
    // Plain data, so that it stays usable while the thread's other objects are destroyed
    // (containers dropped by then, by objects with static storage for example, free as usual).
    struct State {
        std::vector<Container>* kept = nullptr;
        bool closed = false;
    };
    struct Cleaner {
        ~Cleaner() {
            delete state.kept;
            state.kept = nullptr;
            state.closed = true;
        }
    };
    static inline thread_local State state;
};

} // namespace Vessa::detail
