// Internal: small helpers for the text of HTTP fields, shared by the transport's request and
// response code. Pure functions.
#pragma once

#include <VessaCore/VByteArray.h>

#include <string_view>

namespace Vessa::detail {

// Without spaces and tabs at either end, nor line ends at the end.
inline std::string_view fieldTrimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

inline bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && Vessa::asciiEqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

} // namespace Vessa::detail
