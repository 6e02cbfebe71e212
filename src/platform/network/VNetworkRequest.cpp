#include <VessaNetwork/VNetworkRequest.h>

#include "platform/core/VBlockCache.h"

#include <algorithm>

const VNetworkRequest::Data& VNetworkRequest::emptyData() {
    static const Data empty;
    return empty;
}

// Every request of a call makes one record: from the per-thread block cache.
VNetworkRequest::Data& VNetworkRequest::mutableData() {
    if (!d)
        d = std::allocate_shared<Data>(detail::VBlockAllocator<Data>());
    else if (d.use_count() > 1)
        d = std::allocate_shared<Data>(detail::VBlockAllocator<Data>(), *d);
    return *d;
}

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
    return W::ContentType;
}

std::optional<VByteArray> VNetworkRequest::header(KnownHeaders header) const {
    const VHttpHeaders::WellKnownHeader id = toWellKnownHeader(header);
    if (!data().headers.contains(id))
        return std::nullopt;
    return data().headers.combinedValue(id);
}

bool VNetworkRequest::setHeader(KnownHeaders header, VAnyStringView value) {
    return mutableData().headers.replaceOrAppend(toWellKnownHeader(header), value);
}

void VNetworkRequest::removeHeader(KnownHeaders header) {
    mutableData().headers.removeAll(toWellKnownHeader(header));
}

VList<VByteArray> VNetworkRequest::rawHeaderList() const {
    VList<VByteArray> names;
    for (std::ptrdiff_t i = 0; i < data().headers.size(); ++i) {
        const std::string_view name = data().headers.nameAt(i);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.emplace_back(name);
    }
    return names;
}
