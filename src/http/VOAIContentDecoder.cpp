// A body's content codings undone as it arrives: its stages chained, the last coding applied
// first, the output counted for the bomb rule; and one coding's whole body decoded into memory.
#include "http/VOAIContentDecoder_p.h"

#include <VessaCore/VString.h>

#include <new>
#include <stdexcept>
#include <string>

namespace VessaOpenApiCommon::detail {

namespace {

using W = VOAIHttpRequestWorker;

// As for inflateBody: a body that decodes to more than 64 MiB at more than 1000 times the input
// it came from is a decompression bomb.
constexpr std::uint64_t kBombFloor = std::uint64_t(64) << 20;
constexpr std::uint64_t kBombRatio = 1000;

// Dividing the output instead of multiplying the input keeps the test from overflowing. The
// quotient is rounded down: 100,000,000 bytes out give 100,000, so 99,999 bytes in make a bomb and
// 100,000 do not.
bool isBomb(std::uint64_t output, std::uint64_t input) {
    return output > kBombFloor && output / kBombRatio > input;
}

} // namespace

std::vector<std::string_view> codingsToUndo(std::string_view contentEncoding) {
    std::vector<std::string_view> codings;
    std::string_view rest = contentEncoding.substr(0, contentEncoding.find(';'));
    // Items are taken from the right, so "gzip, br" yields br and then gzip. The views point into
    // the caller's text, which has to outlive them.
    while (true) {
        const std::size_t comma = rest.rfind(',');
        const std::string_view coding =
            Vessa::asciiTrimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        if (!coding.empty() && !Vessa::asciiEqualsIgnoreCase(coding, "identity"))
            codings.push_back(coding);
        if (comma == std::string_view::npos)
            return codings;
        rest = rest.substr(0, comma);
    }
}

VOAIContentDecoder::VOAIContentDecoder(std::string_view contentEncoding, bool refuseBombs)
    : m_refuseBombs(refuseBombs) {
    for (const std::string_view coding : codingsToUndo(contentEncoding)) {
        std::unique_ptr<VOAIDecodingStage> stage = makeDecodingStage(coding);
        if (!stage) {
            // For "foo, gzip" the gzip stage already exists when foo fails. The outcome set here
            // makes write and finish return before feedFrom, which with no stages would pass the
            // body on undecoded.
            m_stages.clear();
            m_outcome = W::UnsupportedCoding;
            return;
        }
        m_stages.push_back(std::move(stage));
    }
}

VOAIContentDecoder::~VOAIContentDecoder() = default;

DecodeOutcome VOAIContentDecoder::feedFrom(std::size_t stage, std::string_view in, bool last,
                                           const VOAIDecodingStage::Output& out) {
    if (stage == m_stages.size()) {
        // Past the last stage stands the caller's sink. The empty end mark stops here, so out
        // never gets an empty piece.
        if (in.empty())
            return W::DecodedWhole;
        // Only what leaves the last stage is counted, not the output passed between stages.
        m_out += in.size();
        if (m_refuseBombs && isBomb(m_out, m_in))
            return W::OverLimit;
        if (!out(in)) {
            m_sinkRefused = true;
            return W::OverLimit;
        }
        return W::DecodedWhole;
    }
    // Each stage's output goes on through the stages after it; an outcome from there stops it.
    DecodeOutcome later = W::DecodedWhole;
    const VOAIDecodingStage::Output next = [&](std::string_view piece) {
        // The last flag is false for each piece, since the stage may produce more; the end is
        // passed on separately below.
        later = feedFrom(stage + 1, piece, false, out);
        return later == W::DecodedWhole;
    };
    DecodeOutcome own = m_stages[stage]->feed(in, next);
    if (own == W::DecodedWhole && last)
        own = m_stages[stage]->end(next);
    // A stage whose output was refused reports just OverLimit, so the outcome from further down,
    // such as Corrupt, has to win.
    if (later != W::DecodedWhole)
        return later;
    // The next stage is ended only after this one has ended whole; a Truncated stage stops the
    // chain here.
    if (own == W::DecodedWhole && last)
        return feedFrom(stage + 1, std::string_view(), true, out);
    return own;
}

bool VOAIContentDecoder::write(std::string_view piece, const VOAIDecodingStage::Output& out) {
    if (m_outcome != W::DecodedWhole)
        return false;
    // Added before decoding, so the bomb test already counts this piece as input.
    m_in += piece.size();
    try {
        m_outcome = feedFrom(0, piece, false, out);
    } catch (const std::bad_alloc&) {
        m_outcome = W::OutOfMemory;
    }
    return m_outcome == W::DecodedWhole;
}

DecodeOutcome VOAIContentDecoder::finish(const VOAIDecodingStage::Output& out) {
    if (m_outcome != W::DecodedWhole)
        return m_outcome;
    try {
        m_outcome = feedFrom(0, std::string_view(), true, out);
    } catch (const std::bad_alloc&) {
        m_outcome = W::OutOfMemory;
    }
    return m_outcome;
}

Inflated decodeInMemory(VOAIDecodingStage& stage, std::string_view data, InflateLimits limits) {
    try {
        std::string body;
        // The whole body goes in with one feed, so the ratio is taken against its full size from
        // the first piece on.
        std::uint64_t consumed = data.size();
        const auto keep = [&](std::string_view piece) {
            // Zero or less means no limit, and testing that first keeps a negative value from
            // being cast to a huge unsigned one. With a limit of 100 and 90 bytes held, a piece of
            // 20 is refused whole.
            if (limits.maxOutput > 0 &&
                body.size() + piece.size() > static_cast<std::uint64_t>(limits.maxOutput))
                return false;
            if (limits.refuseBombs && isBomb(body.size() + piece.size(), consumed))
                return false;
            body.append(piece);
            return true;
        };
        DecodeOutcome outcome = stage.feed(data, keep);
        if (outcome == W::DecodedWhole)
            outcome = stage.end(keep);
        if (outcome == W::Truncated)
            return {VByteArray(std::move(body)), outcome};
        if (outcome != W::DecodedWhole)
            return {{}, outcome};
        return {VByteArray(std::move(body)), outcome};
    } catch (const std::bad_alloc&) {
        return {{}, W::OutOfMemory};
    } catch (const std::length_error&) {
        // Thrown by std::string when the body would outgrow its maximum size; reported like a
        // failed allocation.
        return {{}, W::OutOfMemory};
    }
}

} // namespace VessaOpenApiCommon::detail
