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

    // Decodes one file-name parameter value of a Content-Disposition header: the plain form
    // (`extended` false, percent-decoded, read as Latin-1) or the RFC 8187 extended form
    // (charset'language'value; charsets iso-8859-1, utf-8, utf-16 and utf-32). The result is
    // reduced to the part after the last slash or backslash, with control characters, the
    // characters " * : < > ? | ~, two consecutive full stops and a final full stop replaced by "_".
    // Empty when nothing usable remains: malformed or unknown charsets, a wrong byte count, a
    // name that is only a directory part. Used by response parsing.
    static VString decodeDispositionFilename(const VByteArray& raw, bool extended);
};

} // namespace VessaOpenApiCommon
