// Inside the platform: turning a path string into the bytes the kernel takes.
// Thread-safety: pure functions.
#pragma once

#include <VessaCore/VString.h>

#include <string>

namespace Vessa::detail {

// The UTF-8 bytes of the path; false (and nothing written) when the path is empty or holds a NUL
// character, which the kernel would take as the end of a shorter path.
inline bool nativePath(const VString& path, std::string& out) {
    if (path.isEmpty() || path.contains(u'\0'))
        return false;
    out = path.toUtf8().toStdString();
    return true;
}

} // namespace Vessa::detail
