// Internal: the form of a URL's host that goes on the wire. libcurl converts an international
// host name with the process's locale, which a library cannot count on: in a program that never
// calls setlocale (the "C" locale) every non-ASCII host fails as a malformed URL. So the engine
// hands libcurl the ASCII form itself, made by libidn2 from the UTF-8 name whatever the locale.
// A pure function: callable from any thread.
#pragma once

#include <VessaCore/VByteArray.h>

namespace Vessa::detail {

// `url` (an encoded absolute URL) with its host in ASCII form (IDNA 2008 with the UTS #46
// mapping, non-transitional: "faß" stays distinct from "fass") when the host is an international
// name. Unchanged otherwise: ASCII hosts, IP literals, and names libidn2 refuses (libcurl then
// reports the URL as malformed, as it would have).
VESSA_EXPORT VByteArray withAsciiHost(VByteArray url);

} // namespace Vessa::detail
