/*
 * Creates, parses and prints UUIDs held as 16 bytes in the order in which they are printed. A new
 * UUID is filled from the kernel's random source, and createUuid() then stamps the version and
 * variant bits over it. Text in UTF-8 or UTF-16 goes through one parser template, which collects
 * the bytes and hands them to fromRfc4122(). Bad text, a wrong byte count and a lack of random
 * data all end in the null UUID, so callers test isNull().
 */
#include <VessaCore/VLog.h>
#include <VessaCore/VUuid.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

// The kernel's random source: getrandom(), or /dev/urandom where that call is missing.
bool randomBytes(std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    // getrandom() may give fewer bytes than asked, so each turn goes on from done. An interrupted
    // call is repeated; another failure leaves the loop, and the device below fills only what
    // remains.
    while (done < size) {
        const ssize_t n = ::getrandom(out + done, size - done, 0);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (done == size)
        return true;
    int fd = -1;
    do {
        fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(fd);
    return done == size;
}

// Takes 38 characters with braces, 36 with hyphens or 32 digits alone. Without its braces the
// first form has 36 characters, so it needs the hyphens too.
template <class CharView> VUuid parseUuid(CharView text) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return VUuid();
        text = text.substr(1, 36);
    }
    const bool hyphens = text.size() == 36;
    if (!hyphens && text.size() != 32)
        return VUuid();
    VByteArray bytes(16, '\0');
    std::size_t i = 0;
    for (int b = 0; b < 16; ++b) {
        // Hyphens stand before bytes 4, 6, 8 and 10: after four bytes i is 8, and the skip moves
        // it to 9. The length check above keeps text[i + 1] in range.
        if (hyphens && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (text[i] != '-')
                return VUuid();
            ++i;
        }
        const int hi = Vessa::asciiHexValue(char16_t(text[i]));
        const int lo = Vessa::asciiHexValue(char16_t(text[i + 1]));
        if (hi < 0 || lo < 0)
            return VUuid();
        bytes[b] = char(hi * 16 + lo);
        i += 2;
    }
    return VUuid::fromRfc4122(bytes);
}

} // namespace

VUuid VUuid::fromRfc4122(const VByteArray& bytes) {
    VUuid uuid;
    if (bytes.size() == 16)
        std::memcpy(uuid.m_bytes.data(), bytes.constData(), 16);
    return uuid;
}

VByteArray VUuid::toRfc4122() const {
    return VByteArray(reinterpret_cast<const char*>(m_bytes.data()), 16);
}

VUuid VUuid::createUuid() {
    VUuid uuid;
    if (!randomBytes(uuid.m_bytes.data(), uuid.m_bytes.size())) {
        vWarning("VUuid: the kernel's random source gave no bytes; the UUID is null");
        return VUuid();
    }
    // Only the upper four bits change: 0xB7 becomes 0x47.
    uuid.m_bytes[6] = std::uint8_t((uuid.m_bytes[6] & 0x0F) | 0x40); // version 4
    // The top two bits become 10, so 0xFF turns into 0xBF.
    uuid.m_bytes[8] = std::uint8_t((uuid.m_bytes[8] & 0x3F) | 0x80); // the RFC variant
    return uuid;
}

bool VUuid::isNull() const {
    for (const std::uint8_t b : m_bytes) {
        if (b != 0)
            return false;
    }
    return true;
}

int VUuid::version() const {
    return m_bytes[6] >> 4;
}

VByteArray VUuid::toByteArray(StringFormat format) const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The longest form has 32 digits, 4 hyphens and 2 braces.
    out.reserve(38);
    if (format == WithBraces)
        out.push_back('{');
    for (int i = 0; i < 16; ++i) {
        if (format != Id128 && (i == 4 || i == 6 || i == 8 || i == 10))
            out.push_back('-');
        out.push_back(digits[m_bytes[i] >> 4]);
        out.push_back(digits[m_bytes[i] & 0x0F]);
    }
    if (format == WithBraces)
        out.push_back('}');
    return VByteArray(std::move(out));
}

VString VUuid::toString(StringFormat format) const {
    return VString::fromLatin1(toByteArray(format));
}

VUuid VUuid::fromString(VAnyStringView text) {
    return text.isUtf16() ? parseUuid(text.utf16View()) : parseUuid(text.utf8View());
}
