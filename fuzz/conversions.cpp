// The text, byte and JSON conversions that read server data into typed values: arbitrary input
// never crashes, and a value read from text renders as text that reads back to the same value.
#include "FuzzInput.h"

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaOpenApiCommon/VOAIConversions.h>
#include <VessaOpenApiCommon/VOAIDateTimeFormat.h>

using namespace VessaOpenApiCommon;

// Feeds one input to the conversions three ways: as text, as raw bytes and as JSON. The first byte
// picks the date-time format and the rest is the data, so the format is set before any conversion
// runs. Text that reads as a value must survive being rendered and read again; the byte and JSON
// paths drop their results and look only for crashes.
template <class T> static void fromText(const VString& text, const VByteArray& bytes) {
    T value{};
    if (fromStringValue(text, value)) {
        T again{};
        FUZZ_CHECK(fromStringValue(toStringValue(value), again));
        // Compares the rendered texts and not the values, so a NaN, which is unequal to itself,
        // would not fail the check.
        FUZZ_CHECK(toStringValue(again) == toStringValue(value));
    }
    T fromBytes{};
    (void)fromByteArray(bytes, fromBytes);
}

template <class T> static void fromJson(const VJsonValue& json) {
    T value{};
    (void)fromJsonValue(value, json);
    (void)toJsonValue(value);
}

// Runs for every input, so the format chosen for the last one does not carry over. The remainder
// picks the case: 10 % 6 is 4, the pattern with milliseconds.
static void setFormat(std::uint8_t selector) {
    switch (selector % 6) {
    case 0:
        setDateTimeFormat(Vessa::ISODate);
        break;
    case 1:
        setDateTimeFormat(Vessa::ISODateWithMs);
        break;
    case 2:
        setDateTimeFormat(Vessa::RFC2822Date);
        break;
    case 3:
        setDateTimeFormat(Vessa::TextDate);
        break;
    case 4:
        setDateTimeFormat(VString("yyyy-MM-dd HH:mm:ss.zzz t"));
        break;
    default:
        setDateTimeFormat(VString("dd/MM/yy hh:mm AP"));
        break;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    // An empty input gives byte 0, hence the ISO format, and leaves empty text.
    setFormat(in.byte());
    const std::string_view rest = in.rest();
    const VByteArray bytes(rest.data(), static_cast<std::ptrdiff_t>(rest.size()));
    const VString text = VString::fromUtf8(bytes);

    fromText<VString>(text, bytes);
    fromText<VByteArray>(text, bytes);
    fromText<VDateTime>(text, bytes);
    fromText<VDate>(text, bytes);
    fromText<int>(text, bytes);
    fromText<std::int64_t>(text, bytes);
    fromText<bool>(text, bytes);
    fromText<float>(text, bytes);
    fromText<double>(text, bytes);
    VOAIObject object;
    (void)fromStringValue(text, object);
    (void)fromByteArray(bytes, object);

    // The same bytes as JSON: wrapped in an array so that a bare scalar is a document too.
    VByteArray wrapped("[", 1);
    // Commas in the input split it into elements: 1,2 becomes [1,2], and each number is then
    // converted to every type below.
    wrapped.append(bytes);
    wrapped.append("]");
    const VJsonDocument doc = VJsonDocument::fromJson(wrapped);
    // Input that does not form a valid array ends here; the text and byte conversions have already
    // run.
    if (!doc.isArray())
        return 0;
    for (const VJsonValue& json : doc.array()) {
        fromJson<VString>(json);
        fromJson<VByteArray>(json);
        fromJson<VDateTime>(json);
        fromJson<VDate>(json);
        fromJson<int>(json);
        fromJson<std::int64_t>(json);
        fromJson<bool>(json);
        fromJson<float>(json);
        fromJson<double>(json);
        fromJson<VJsonValue>(json);
        VOAIObject model;
        (void)fromJsonValue(model, json);
        (void)model.asJson();
        (void)convertJsonValueToString(json);
    }
    return 0;
}
