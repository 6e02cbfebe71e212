// URLs from arbitrary text, strict and tolerant, and references resolved against a base: never a
// crash, and a valid URL's renderings parse back to the same wire form.
#include "FuzzInput.h"

#include <VessaCore/VUrl.h>

static VUrl parsed(std::string_view text, VUrl::ParsingMode mode) {
    return VUrl::fromEncoded(VByteArray(text.data(), static_cast<std::ptrdiff_t>(text.size())), mode);
}

static void checkRenderings(const VUrl& url) {
    (void)url.toDisplayString();
    (void)url.host();
    (void)url.path(VUrl::FullyDecoded);
    (void)url.query(VUrl::FullyDecoded);
    (void)url.userName();
    (void)url.port();
    if (!url.isValid()) {
        FUZZ_CHECK(url.toEncoded().isEmpty());
        return;
    }
    const VByteArray encoded = url.toEncoded();
    // Same wire form, not necessarily the same components: a relative path whose first segment
    // holds ":" renders with "./" in front so that it cannot read as a scheme.
    FUZZ_CHECK(VUrl::fromEncoded(encoded, VUrl::StrictMode).toEncoded() == encoded);
    // The readable form shows escapes of unreserved characters decoded ("%43" as "C"), which
    // RFC 3986 counts as the same URL: that form, not the bytes, must come back.
    // A decoded escape in the host may also change case ("%5A" shows as "Z", parses as "z"), so
    // the form must be stable from its first reparse on.
    const VUrl reparsed(url.toString(VUrl::PrettyDecoded), VUrl::TolerantMode);
    FUZZ_CHECK(reparsed.isValid());
    const VString pretty = reparsed.toString(VUrl::PrettyDecoded);
    FUZZ_CHECK(VUrl(pretty, VUrl::TolerantMode).toString(VUrl::PrettyDecoded) == pretty);
    FUZZ_CHECK(VUrl(url.toString(VUrl::FullyEncoded), VUrl::StrictMode).toEncoded() == encoded);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::string_view base = in.piece('\n');
    const std::string_view reference = in.rest();

    for (const auto mode : {VUrl::StrictMode, VUrl::TolerantMode}) {
        const VUrl b = parsed(base, mode);
        const VUrl r = parsed(reference, mode);
        checkRenderings(b);
        checkRenderings(r);
        const VUrl resolved = b.resolved(r);
        checkRenderings(resolved);
        if (!b.isValid() || !r.isValid())
            FUZZ_CHECK(!resolved.isValid());
    }
    return 0;
}
