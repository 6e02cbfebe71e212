// Internal: undoing the content codings of a response body as it arrives, piece by piece — gzip
// and deflate (zlib), br (brotli) and zstd, several stacked, the last applied undone first — with
// the output handed on as it is decoded. Downloads saved while they arrive decode through it, and
// response parsing decodes br and zstd bodies held in memory with it.
// Thread-safety: one decoder per body, used in one thread.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "VOAIInflate_p.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace VessaOpenApiCommon::detail {

using DecodeOutcome = VOAIHttpRequestWorker::DecodeOutcome;

// One content coding's decoder. `out` takes the decoded bytes; it returns false to stop (its own
// failure, which the caller knows of).
class VOAIDecodingStage {
public:
    using Output = std::function<bool(std::string_view)>;
    virtual ~VOAIDecodingStage() = default;
    // DecodedWhole while the stream is well formed (more may follow); Corrupt, OutOfMemory, or
    // OverLimit when `out` refused. Nothing more is fed after anything but DecodedWhole.
    virtual DecodeOutcome feed(std::string_view in, const Output& out) = 0;
    // The end of the input: Truncated when the stream did not end (what it gave stays given),
    // DecodedWhole when it did or no byte came at all.
    virtual DecodeOutcome end(const Output& out) = 0;
};

// The codings of a Content-Encoding value to undo, in the order to undo them (the last applied
// first): the part before any ";", split at ",", trimmed; empty items and "identity" left out.
VOAI_EXPORT std::vector<std::string_view> codingsToUndo(std::string_view contentEncoding);

// The stage for one coding ("gzip", "deflate", "br", "zstd", any case), or null for any other.
VOAI_EXPORT std::unique_ptr<VOAIDecodingStage> makeDecodingStage(std::string_view coding);

class VOAI_EXPORT VOAIContentDecoder {
public:
    // The codings of a Content-Encoding value (codingsToUndo). With `refuseBombs`, output of more than 64 MiB
    // at more than 1000 times the input is OverLimit.
    VOAIContentDecoder(std::string_view contentEncoding, bool refuseBombs);
    ~VOAIContentDecoder();
    VOAIContentDecoder(const VOAIContentDecoder&) = delete;
    VOAIContentDecoder& operator=(const VOAIContentDecoder&) = delete;

    // UnsupportedCoding when a coding has no decoder (nothing is decoded then), else DecodedWhole
    // until something went wrong.
    DecodeOutcome outcome() const { return m_outcome; }

    // Decodes the next piece of the body into `out`; false once the outcome is not DecodedWhole.
    // When `out` refuses a piece, the outcome is OverLimit and sinkRefused() tells so.
    bool write(std::string_view piece, const VOAIDecodingStage::Output& out);
    // The end of the body: the outcome.
    DecodeOutcome finish(const VOAIDecodingStage::Output& out);
    bool sinkRefused() const { return m_sinkRefused; }

private:
    DecodeOutcome feedFrom(std::size_t stage, std::string_view in, bool last,
                           const VOAIDecodingStage::Output& out);

    // In the order they are undone: the last coding applied first.
    std::vector<std::unique_ptr<VOAIDecodingStage>> m_stages;
    DecodeOutcome m_outcome = VOAIHttpRequestWorker::DecodedWhole;
    bool m_refuseBombs;
    bool m_sinkRefused = false;
    std::uint64_t m_in = 0;
    std::uint64_t m_out = 0;
};

// A whole body in one coding decoded into memory under `limits`, as inflateBody does for gzip:
// the bytes decoded up to a stream that stops early (Truncated), nothing for a corrupt stream,
// past the limit or a bomb, or when memory runs out.
VOAI_EXPORT Inflated decodeInMemory(VOAIDecodingStage& stage, std::string_view data, InflateLimits limits);

} // namespace VessaOpenApiCommon::detail
