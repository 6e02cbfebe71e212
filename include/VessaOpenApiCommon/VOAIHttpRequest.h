// The HTTP exchange of generated operations: VOAIHttpRequestInput describes one request before it
// is built; VOAIHttpRequestWorker holds the static operations that compress and decompress bodies.
// Thread-safety: an input is filled, built and sent in one thread; the worker keeps no state, so
// its operations may run in any thread at once.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VString.h>
#include <VessaOpenApiCommon/VOAIExport.h>

#include <cstdint>

namespace VessaOpenApiCommon {

// Static operations only; never instantiated.
class VOAI_EXPORT VOAIHttpRequestWorker {
public:
    enum CompressionType : std::int32_t { Zlib = 0, Gzip = 1, Identity = 2 };

    VOAIHttpRequestWorker() = delete;

    // Deflate in the zlib (Zlib) or gzip (Gzip) wrapping, 32 KiB window. Levels above 9 count as 9,
    // negative levels as zlib's default. Empty data gives an empty result for every type; Identity
    // gives the data unchanged. A type outside the enumeration, or a stream zlib refuses to set
    // up, gives an empty result; a failing deflate gives the output produced before it.
    static VByteArray compressData(const VByteArray& data, std::int32_t level, CompressionType type);

    // Zlib and Gzip both decode either wrapping (the header is detected), every member of a
    // multi-member gzip body included; a stream that stops early gives what was decoded up to
    // there. Input of 4 bytes or fewer, a header-less (raw deflate) stream or a corrupt stream
    // gives an empty result. Any other type gives the data unchanged.
    static VByteArray decompressData(const VByteArray& data, CompressionType type);
};

} // namespace VessaOpenApiCommon
