// Containers kept with their capacity by the thread that dropped them, for the next object of the
// same kind to take: a transfer's header text and lists are rebuilt for every request, and with
// many requests in flight their blocks would otherwise take the general allocator's slow paths.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace detail {

template <class Container> class VBufferPool {
public:
    // An empty container, with the capacity of one given back earlier when there is one.
    static Container take() {
        std::vector<Container>& kept = pool();
        if (kept.empty())
            return Container();
        Container c = std::move(kept.back());
        kept.pop_back();
        return c;
    }
    // Keeps `c`'s storage unless it holds none, is large, or enough are kept already.
    static void give(Container&& c) {
        const std::size_t bytes = c.capacity() * sizeof(typename Container::value_type);
        std::vector<Container>& kept = pool();
        if (bytes == 0 || bytes > kMaxKeptBytes || kept.size() >= kMaxKept)
            return;
        c.clear();
        kept.push_back(std::move(c));
    }

private:
    static constexpr std::size_t kMaxKept = 256;
    static constexpr std::size_t kMaxKeptBytes = 4096;
    static std::vector<Container>& pool() {
        thread_local std::vector<Container> kept;
        return kept;
    }
};

} // namespace detail
