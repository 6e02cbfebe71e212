/*
 * Gives typed access to a request's headers by translating the request's own header enumeration
 * into that of VHttpHeaders, which does the storing and searching.
 */
#include <VessaNetwork/VNetworkRequest.h>

#include <algorithm>

VHttpHeaders::WellKnownHeader VNetworkRequest::toWellKnownHeader(KnownHeaders header) {
    using W = VHttpHeaders::WellKnownHeader;
    switch (header) {
    case ContentTypeHeader:
        return W::ContentType;
    case ContentLengthHeader:
        return W::ContentLength;
    case ContentDispositionHeader:
        return W::ContentDisposition;
    case UserAgentHeader:
        return W::UserAgent;
    case CookieHeader:
        return W::Cookie;
    case LocationHeader:
        return W::Location;
    }
    // Reached only by a value outside the enumerators above, which is then treated as
    // Content-Type.
    return W::ContentType;
}

std::optional<VByteArray> VNetworkRequest::header(KnownHeaders header) const {
    const VHttpHeaders::WellKnownHeader id = toWellKnownHeader(header);
    // Absence is reported as nullopt, so a caller can tell a missing header from one with an empty
    // value.
    if (!d.read().headers.contains(id))
        return std::nullopt;
    return d.read().headers.combinedValue(id);
}

bool VNetworkRequest::setHeader(KnownHeaders header, VAnyStringView value) {
    return d.write().headers.replaceOrAppend(toWellKnownHeader(header), value);
}

void VNetworkRequest::removeHeader(KnownHeaders header) {
    d.write().headers.removeAll(toWellKnownHeader(header));
}

VList<VByteArray> VNetworkRequest::rawHeaderList() const {
    VList<VByteArray> names;
    for (std::ptrdiff_t i = 0; i < d.read().headers.size(); ++i) {
        const std::string_view name = d.read().headers.nameAt(i);
        // A name that occurs in several fields is listed once, at its first position; the search
        // through `names` makes this quadratic in the number of fields.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.emplace_back(name);
    }
    return names;
}
