// Bodies in any content coding: decoding arbitrary bytes never crashes, and whatever is compressed
// decodes back to itself under both wrappings.
#include "FuzzInput.h"

#include <VessaOpenApiCommon/VOAIHttpRequest.h>

using namespace VessaOpenApiCommon;
using Worker = VOAIHttpRequestWorker;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t selector = in.byte();
    const std::string_view rest = in.rest();
    const VByteArray bytes(rest.data(), static_cast<std::ptrdiff_t>(rest.size()));

    const auto type = static_cast<Worker::CompressionType>(selector % 4); // 3 lies outside the enumeration
    const VByteArray decoded = Worker::decompressData(bytes, type);
    if (type == Worker::Identity || selector % 4 == 3)
        FUZZ_CHECK(decoded == bytes);

    // The round trip, at a level taken from the input.
    const int level = static_cast<int>(selector >> 4) - 2; // -2 .. 13: default, 0..9, above 9
    for (const auto wrapping : {Worker::Zlib, Worker::Gzip}) {
        const VByteArray packed = Worker::compressData(bytes, level, wrapping);
        FUZZ_CHECK(bytes.isEmpty() == packed.isEmpty());
        FUZZ_CHECK(Worker::decompressData(packed, wrapping) == bytes);
    }
    return 0;
}
