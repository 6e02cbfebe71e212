// The decoders of single content codings, fed piece by piece: zlib's inflate for gzip and deflate,
// brotli's decoder for br and zstd's streaming decompression for zstd.
#include "http/VOAIContentDecoder_p.h"

#include <VessaCore/VString.h>

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <string>

namespace VessaOpenApiCommon::detail {

namespace {

using W = VOAIHttpRequestWorker;

// Output is handed on in pieces of this size.
constexpr std::size_t kPiece = 64 * 1024;
// Handed to zlib's initialisation as its own macros would (see the compression code).
constexpr const char kZlibVersion[] = "1.3.1";
// The largest window a zstd body may ask for (RFC 9659: 8 MiB); a frame that wants more would
// make the decoder take that much memory for one response.
constexpr int kZstdWindowLogMax = 23;

Bytef* toBytes(const char* p) {
    return reinterpret_cast<Bytef*>(const_cast<char*>(p));
}

// gzip and deflate: a zlib or gzip stream (the header is detected), every member of a gzip body
// that holds several; what follows the last stream, if it is not another member, is ignored.
class InflateStage final : public VOAIDecodingStage {
public:
    InflateStage() { m_ready = inflateInit2_(&m_z, 15 + 32, kZlibVersion, int(sizeof(z_stream))) == Z_OK; }
    ~InflateStage() override {
        if (m_ready)
            inflateEnd(&m_z);
    }

    DecodeOutcome feed(std::string_view in, const Output& out) override {
        if (!m_ready)
            return W::OutOfMemory;
        if (m_ignoring || in.empty())
            return W::DecodedWhole;
        for (std::size_t i = 0; m_headSeen < 2 && i < in.size(); ++i)
            m_head[m_headSeen++] = static_cast<unsigned char>(in[i]);
        if (m_carry.empty())
            return inflateFrom(in, out);
        // What follows a member began in the piece before, too short to tell what it is.
        std::string joined = std::move(m_carry);
        m_carry.clear();
        joined.append(in);
        return inflateFrom(joined, out);
    }

    DecodeOutcome end(const Output&) override {
        return m_headSeen == 0 || m_memberEnded ? W::DecodedWhole : W::Truncated;
    }

private:
    static bool isGzipMagic(std::string_view bytes) {
        return static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
    }

    DecodeOutcome inflateFrom(std::string_view in, const Output& out) {
        while (!in.empty()) {
            if (m_memberEnded) {
                const bool gzip = m_headSeen == 2 && m_head[0] == 0x1f && m_head[1] == 0x8b;
                if (gzip && in.size() == 1 && static_cast<unsigned char>(in[0]) == 0x1f) {
                    m_carry.assign(in);
                    return W::DecodedWhole;
                }
                if (!gzip || in.size() < 2 || !isGzipMagic(in)) {
                    m_ignoring = true;
                    return W::DecodedWhole;
                }
                if (inflateReset(&m_z) != Z_OK)
                    return W::Corrupt;
                m_memberEnded = false;
            }
            m_z.next_in = toBytes(in.data());
            m_z.avail_in = static_cast<uInt>(in.size());
            do {
                m_z.next_out = m_buffer;
                m_z.avail_out = sizeof m_buffer;
                const int rc = inflate(&m_z, Z_NO_FLUSH);
                const std::size_t produced = sizeof m_buffer - m_z.avail_out;
                if (produced && !out(std::string_view(reinterpret_cast<const char*>(m_buffer), produced)))
                    return W::OverLimit;
                if (rc == Z_STREAM_END) {
                    m_memberEnded = true;
                    break;
                }
                if (rc == Z_BUF_ERROR)
                    break; // no progress without more input
                if (rc == Z_MEM_ERROR)
                    return W::OutOfMemory;
                if (rc != Z_OK)
                    return W::Corrupt; // a negative code, or Z_NEED_DICT: no dictionary is supplied
            } while (m_z.avail_in > 0 || m_z.avail_out == 0);
            in.remove_prefix(in.size() - m_z.avail_in);
        }
        return W::DecodedWhole;
    }

    z_stream m_z{};
    Bytef m_buffer[kPiece];
    unsigned char m_head[2] = {};
    std::size_t m_headSeen = 0;
    std::string m_carry;
    bool m_ready = false;
    bool m_memberEnded = false;
    bool m_ignoring = false;
};

// br: one brotli stream; bytes after its end make the body corrupt.
class BrotliStage final : public VOAIDecodingStage {
public:
    BrotliStage() : m_state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~BrotliStage() override { BrotliDecoderDestroyInstance(m_state); }

    DecodeOutcome feed(std::string_view in, const Output& out) override {
        if (!m_state)
            return W::OutOfMemory;
        if (in.empty())
            return W::DecodedWhole;
        m_fed = true;
        if (m_done)
            return W::Corrupt;
        const auto* next = reinterpret_cast<const std::uint8_t*>(in.data());
        std::size_t available = in.size();
        for (;;) {
            std::uint8_t* to = m_buffer;
            std::size_t room = sizeof m_buffer;
            const BrotliDecoderResult result =
                BrotliDecoderDecompressStream(m_state, &available, &next, &room, &to, nullptr);
            const std::size_t produced = sizeof m_buffer - room;
            if (produced && !out(std::string_view(reinterpret_cast<const char*>(m_buffer), produced)))
                return W::OverLimit;
            switch (result) {
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                return W::DecodedWhole;
            case BROTLI_DECODER_RESULT_SUCCESS:
                m_done = true;
                return available == 0 ? W::DecodedWhole : W::Corrupt;
            case BROTLI_DECODER_RESULT_ERROR: {
                // The allocation failures are the codes from ALLOC_CONTEXT_MODES down.
                const BrotliDecoderErrorCode code = BrotliDecoderGetErrorCode(m_state);
                return code <= BROTLI_DECODER_ERROR_ALLOC_CONTEXT_MODES &&
                               code >= BROTLI_DECODER_ERROR_ALLOC_BLOCK_TYPE_TREES
                           ? W::OutOfMemory
                           : W::Corrupt;
            }
            }
        }
    }

    DecodeOutcome end(const Output&) override { return !m_fed || m_done ? W::DecodedWhole : W::Truncated; }

private:
    BrotliDecoderState* m_state;
    std::uint8_t m_buffer[kPiece];
    bool m_fed = false;
    bool m_done = false;
};

// zstd: one or more frames, one after another, with windows of at most 8 MiB.
class ZstdStage final : public VOAIDecodingStage {
public:
    ZstdStage() : m_stream(ZSTD_createDStream()) {
        if (m_stream)
            ZSTD_DCtx_setParameter(m_stream, ZSTD_d_windowLogMax, kZstdWindowLogMax);
    }
    ~ZstdStage() override { ZSTD_freeDStream(m_stream); }

    DecodeOutcome feed(std::string_view in, const Output& out) override {
        if (!m_stream)
            return W::OutOfMemory;
        if (in.empty())
            return W::DecodedWhole;
        m_fed = true;
        ZSTD_inBuffer input{in.data(), in.size(), 0};
        for (;;) {
            ZSTD_outBuffer output{m_buffer, sizeof m_buffer, 0};
            const std::size_t rc = ZSTD_decompressStream(m_stream, &output, &input);
            if (ZSTD_isError(rc))
                return ZSTD_getErrorCode(rc) == ZSTD_error_memory_allocation ? W::OutOfMemory : W::Corrupt;
            if (output.pos && !out(std::string_view(m_buffer, output.pos)))
                return W::OverLimit;
            m_frameOpen = rc != 0;
            // Done with this piece once it is used up and the decoder has nothing more to flush.
            if (input.pos == input.size && output.pos < output.size)
                return W::DecodedWhole;
        }
    }

    DecodeOutcome end(const Output&) override {
        return !m_fed || !m_frameOpen ? W::DecodedWhole : W::Truncated;
    }

private:
    ZSTD_DStream* m_stream;
    char m_buffer[kPiece];
    bool m_fed = false;
    bool m_frameOpen = false;
};

} // namespace

std::unique_ptr<VOAIDecodingStage> makeDecodingStage(std::string_view coding) {
    if (Vessa::asciiEqualsIgnoreCase(coding, "gzip") || Vessa::asciiEqualsIgnoreCase(coding, "deflate"))
        return std::make_unique<InflateStage>();
    if (Vessa::asciiEqualsIgnoreCase(coding, "br"))
        return std::make_unique<BrotliStage>();
    if (Vessa::asciiEqualsIgnoreCase(coding, "zstd"))
        return std::make_unique<ZstdStage>();
    return nullptr;
}

} // namespace VessaOpenApiCommon::detail
