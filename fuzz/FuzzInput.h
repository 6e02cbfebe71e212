// Splits one fuzz input into the pieces a target needs. Used by one fuzz program at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Reads the input front to back: single bytes, and pieces ended by a separator byte.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_rest(reinterpret_cast<const char*>(data), size) {}

    bool empty() const { return m_rest.empty(); }
    std::uint8_t byte() {
        if (m_rest.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(m_rest.front());
        m_rest.remove_prefix(1);
        return b;
    }
    // Up to the next `separator` (dropped), or everything left.
    std::string_view piece(char separator = '\0') {
        const auto at = m_rest.find(separator);
        const std::string_view out = m_rest.substr(0, at);
        m_rest.remove_prefix(at == std::string_view::npos ? m_rest.size() : at + 1);
        return out;
    }
    std::string_view rest() {
        const std::string_view out = m_rest;
        m_rest = {};
        return out;
    }

private:
    std::string_view m_rest;
};

// A failed property: abort so that libFuzzer records the input.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
