// Inflating a zlib- or gzip-wrapped body, shared by decompressData and response parsing.
// Internal to the library (no public header declares it); it carries the export mark only so
// that the library's own tests can reach it. Keeps no state: callable from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace VessaOpenApiCommon::detail {

struct InflateLimits {
    std::int64_t maxOutput = 0; // bytes at most; 0: no limit
    // Refuses an output of more than 64 MiB that is more than 1000 times the input read so far.
    bool refuseBombs = false;
};

struct Inflated {
    VByteArray data;
    VOAIHttpRequestWorker::DecodeOutcome outcome = VOAIHttpRequestWorker::DecodedWhole;
};

// The decoded body: every gzip member when several follow one another (what follows the last
// stream is ignored), and the bytes decoded so far when the stream stops early (Truncated). Empty
// for a stream without a zlib or gzip header and for corrupt data (Corrupt), past a limit
// (OverLimit), when memory runs out (OutOfMemory), and for 4 bytes or fewer; empty input decodes
// whole to nothing. The input is read in place. zlib is handed at most `maxFeed` bytes of input at
// a time (it counts input in 32-bit units, so a body over 4 GiB is fed to one stream in several
// turns); tests use a small `maxFeed` to exercise that path.
VOAI_EXPORT Inflated inflateBody(std::string_view data, InflateLimits limits, std::size_t maxFeed = UINT_MAX);

// inflateBody without limits, for the data alone.
VOAI_EXPORT VByteArray inflateData(std::string_view data);
VOAI_EXPORT VByteArray inflateData(std::string_view data, std::size_t maxFeed);

} // namespace VessaOpenApiCommon::detail
