#include "VAsciiHostName_p.h"

#include <idn2.h>

#include <memory>
#include <string>

namespace Vessa::detail {
namespace {

// The bytes of an encoded host with its escapes decoded; empty when it holds no non-ASCII byte
// (an ASCII name, with or without escapes, is libcurl's to read as it is) or an escaped NUL
// (libidn2 would read the name only up to it: another host).
std::string decodedInternationalName(std::string_view host) {
    std::string name;
    bool international = false;
    for (std::size_t i = 0; i < host.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(host[i]);
        if (c == '%' && i + 2 < host.size()) {
            const int hi = asciiHexValue(static_cast<unsigned char>(host[i + 1]));
            const int lo = asciiHexValue(static_cast<unsigned char>(host[i + 2]));
            if (hi >= 0 && lo >= 0) {
                c = static_cast<unsigned char>(hi * 16 + lo);
                i += 2;
            }
        }
        if (c == 0)
            return std::string();
        international = international || c >= 0x80;
        name.push_back(static_cast<char>(c));
    }
    return international ? name : std::string();
}

} // namespace

VByteArray withAsciiHost(VByteArray url) {
    // scheme://[user info@]host[:port][/?#...]
    const std::string_view text = url.view();
    const std::size_t slashes = text.find("//");
    if (slashes == std::string_view::npos)
        return url;
    const std::size_t authorityStart = slashes + 2;
    const std::size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    const std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    const std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
    if (hostStart >= authority.size() || authority[hostStart] == '[')
        return url;
    const std::size_t hostEnd = std::min(authority.find(':', hostStart), authority.size());
    const std::string_view host = authority.substr(hostStart, hostEnd - hostStart);
    if (host.find('%') == std::string_view::npos)
        return url;
    const std::string name = decodedInternationalName(host);
    if (name.empty())
        return url;

    char* ascii = nullptr;
    int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(name.c_str()),
                            reinterpret_cast<uint8_t**>(&ascii), IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    // Names valid only under the older, transitional rules still resolve where registered so.
    if (rc == IDN2_DISALLOWED)
        rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(name.c_str()),
                            reinterpret_cast<uint8_t**>(&ascii), IDN2_NFC_INPUT | IDN2_TRANSITIONAL);
    if (rc != IDN2_OK)
        return url;
    const std::unique_ptr<char, void (*)(void*)> owned(ascii, idn2_free);
    std::string out;
    out.reserve(text.size() + std::char_traits<char>::length(ascii));
    out.append(text.substr(0, authorityStart + hostStart));
    out.append(ascii);
    out.append(text.substr(authorityStart + hostEnd));
    return VByteArray(std::move(out));
}

} // namespace Vessa::detail
