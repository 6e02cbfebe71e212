// Content-Disposition values from a hostile server: the chosen name is always one harmless path
// component (no separator, no control character, never "." or ".."), whatever the header says.
#include "FuzzInput.h"

#include "http/VOAIDispositionFilename_p.h"

#include <VessaOpenApiCommon/VOAIHttpRequest.h>

using namespace VessaOpenApiCommon;

static void checkHarmless(const VString& name) {
    const std::u16string_view units = name.view();
    for (const char16_t c : units) {
        FUZZ_CHECK(c != u'/' && c != u'\\');
        FUZZ_CHECK(c >= 0x20 && c != 0x7f);
    }
    FUZZ_CHECK(units != u"." && units != u"..");
    FUZZ_CHECK(units.find(u"..") == std::u16string_view::npos);
    FUZZ_CHECK(units.empty() || units.back() != u'.');
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const bool extended = in.byte() & 1;
    const std::string_view rest = in.rest();
    const VByteArray raw(rest.data(), static_cast<std::ptrdiff_t>(rest.size()));

    checkHarmless(VOAIHttpRequestWorker::decodeDispositionFilename(raw, extended));
    const detail::DispositionFilename chosen = detail::dispositionFilename(rest);
    checkHarmless(chosen.fileName);
    return 0;
}
