// JSON documents from arbitrary bytes: parsing never crashes, and whatever parses writes out as
// text that parses back to the same document, in both layouts.
#include "FuzzInput.h"

#include <VessaCore/VJsonDocument.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const VByteArray text(reinterpret_cast<const char*>(data), static_cast<std::ptrdiff_t>(size));
    VJsonParseError error;
    const VJsonDocument doc = VJsonDocument::fromJson(text, &error);
    if (error.error != VJsonParseError::NoError) {
        FUZZ_CHECK(doc.isNull());
        (void)error.errorString();
        return 0;
    }
    const VByteArray compact = doc.toJson(VJsonDocument::Compact);
    const VByteArray indented = doc.toJson(VJsonDocument::Indented);
    VJsonParseError again;
    const VJsonDocument fromCompact = VJsonDocument::fromJson(compact, &again);
    FUZZ_CHECK(again.error == VJsonParseError::NoError);
    FUZZ_CHECK(fromCompact.toJson(VJsonDocument::Compact) == compact);
    const VJsonDocument fromIndented = VJsonDocument::fromJson(indented, &again);
    FUZZ_CHECK(again.error == VJsonParseError::NoError);
    FUZZ_CHECK(fromIndented.toJson(VJsonDocument::Compact) == compact);
    return 0;
}
