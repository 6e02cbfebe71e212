// VFlags<Enum>: a type-safe set of the flags of one enumeration, kept in a 32-bit word.
// Use VESSA_DECLARE_OPERATORS_FOR_FLAGS(Enum) next to the enumeration so that Enum | Enum makes a set.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <cstdint>
#include <type_traits>

template <typename Enum> class VFlags {
    static_assert(std::is_enum_v<Enum>, "VFlags holds the flags of an enumeration");
    static_assert(sizeof(Enum) <= sizeof(std::uint32_t), "VFlags keeps its flags in 32 bits");

public:
    using enum_type = Enum;
    using Int =
        std::conditional_t<std::is_unsigned_v<std::underlying_type_t<Enum>>, std::uint32_t, std::int32_t>;

    constexpr VFlags() noexcept = default;
    constexpr VFlags(Enum flag) noexcept : m_value(static_cast<Int>(flag)) {}
    static constexpr VFlags fromInt(Int value) noexcept {
        VFlags f;
        f.m_value = value;
        return f;
    }

    constexpr Int toInt() const noexcept { return m_value; }
    // A zero flag is set only in an empty set, so testFlag(None) means "nothing set".
    constexpr bool testFlag(Enum flag) const noexcept {
        const Int bits = static_cast<Int>(flag);
        return bits == 0 ? m_value == 0 : (m_value & bits) == bits;
    }
    constexpr bool testAnyFlag(Enum flag) const noexcept { return (m_value & static_cast<Int>(flag)) != 0; }
    constexpr VFlags& setFlag(Enum flag, bool on = true) noexcept {
        return on ? (*this |= flag) : (*this &= ~VFlags(flag));
    }

    constexpr explicit operator bool() const noexcept { return m_value != 0; }
    constexpr bool operator!() const noexcept { return m_value == 0; }

    constexpr VFlags& operator|=(VFlags other) noexcept {
        m_value |= other.m_value;
        return *this;
    }
    constexpr VFlags& operator&=(VFlags other) noexcept {
        m_value &= other.m_value;
        return *this;
    }
    constexpr VFlags& operator^=(VFlags other) noexcept {
        m_value ^= other.m_value;
        return *this;
    }
    friend constexpr VFlags operator|(VFlags a, VFlags b) noexcept { return a |= b; }
    friend constexpr VFlags operator&(VFlags a, VFlags b) noexcept { return a &= b; }
    friend constexpr VFlags operator^(VFlags a, VFlags b) noexcept { return a ^= b; }
    friend constexpr VFlags operator|(VFlags a, Enum b) noexcept { return a |= b; }
    friend constexpr VFlags operator&(VFlags a, Enum b) noexcept { return a &= b; }
    friend constexpr VFlags operator^(VFlags a, Enum b) noexcept { return a ^= b; }
    constexpr VFlags operator~() const noexcept { return fromInt(static_cast<Int>(~m_value)); }

    friend constexpr bool operator==(VFlags a, VFlags b) noexcept { return a.m_value == b.m_value; }

private:
    Int m_value = 0;
};

// Declares Enum | Enum (giving VFlags<Enum>) in the enumeration's namespace.
#define VESSA_DECLARE_OPERATORS_FOR_FLAGS(Enum)                                                              \
    constexpr VFlags<Enum> operator|(Enum a, Enum b) noexcept {                                              \
        return VFlags<Enum>(a) | b;                                                                          \
    }
