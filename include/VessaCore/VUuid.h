// VUuid: 128-bit universally unique identifiers (RFC 9562); random ones are version 4, drawn from
// the kernel's random source.
// Thread-safety: a value type; createUuid may be called from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>

#include <array>
#include <compare>
#include <cstdint>

class VESSA_EXPORT VUuid {
public:
    // WithBraces "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", WithoutBraces the 36 characters inside,
    // Id128 the 32 hexadecimal digits alone. Digits are lower case.
    enum StringFormat { WithBraces = 0, WithoutBraces = 1, Id128 = 3 };

    VUuid() = default; // the null UUID
    // The 16 bytes in network order (RFC 9562 layout).
    static VUuid fromRfc4122(const VByteArray& bytes); // null unless exactly 16 bytes
    VByteArray toRfc4122() const;

    // A random version 4 UUID. Null only if the kernel gives no random bytes (a warning is logged).
    static VUuid createUuid();

    bool isNull() const;
    int version() const; // the version nibble
    VString toString(StringFormat format = WithBraces) const;
    VByteArray toByteArray(StringFormat format = WithBraces) const;
    // Takes any of the three forms, upper or lower case; the null UUID when the text is none of them.
    static VUuid fromString(VAnyStringView text);

    friend bool operator==(const VUuid& a, const VUuid& b) = default;
    friend auto operator<=>(const VUuid& a, const VUuid& b) = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

template <> struct std::hash<VUuid> {
    std::size_t operator()(const VUuid& u) const noexcept {
        return std::hash<std::string_view>{}(u.toRfc4122().view());
    }
};
