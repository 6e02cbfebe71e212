// Body compression of the request worker, on zlib's deflate and inflate streams.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "http/VOAIInflate_p.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace VessaOpenApiCommon {

namespace {

// Handed to the initialisation calls as the library's own macros would. zlib compares only the
// major version digit with its own, so the installed 1.2 series accepts it.
constexpr const char kZlibVersion[] = "1.3.1";

constexpr std::size_t kDeflatePiece = 8192;
constexpr std::size_t kDeflateWindow = 8192;
// deflate cannot shrink data by more than this factor; a larger size claim in a gzip trailer is
// not believed.
constexpr std::size_t kMaxInflateRatio = 1032;
constexpr std::size_t kMinInflateBuffer = 4096;
constexpr std::size_t kInflateStep = 1024 * 1024;
// Under a size limit, an output that outgrows this takes the rest of the limit at once.
constexpr std::size_t kEagerReserve = 1024 * 1024;
// A response body that decodes to more than kBombFloor bytes at more than kBombRatio times the
// input it came from is a decompression bomb, whatever the size limit.
constexpr std::size_t kBombFloor = std::size_t(64) << 20;
constexpr std::size_t kBombRatio = 1000;

Bytef* toBytes(const char* p) {
    // zlib's next_in is not const-qualified but is only read.
    return reinterpret_cast<Bytef*>(const_cast<char*>(p));
}

bool startsWithGzipMagic(std::string_view data, std::size_t at) {
    return data.size() >= at + 2 && static_cast<unsigned char>(data[at]) == 0x1f &&
           static_cast<unsigned char>(data[at + 1]) == 0x8b;
}

// First guess at the decoded size. Only reserved: memory is touched as the output reaches it, so a
// generous guess costs address space, not pages. A gzip body ends with the size of its (last)
// member modulo 4 GiB.
std::size_t initialInflateCapacity(std::string_view data) {
    // JSON bodies shrink about 5 to 10 times; very large bodies are not given a huge reservation
    // that could be refused.
    const std::size_t guess =
        std::max(kMinInflateBuffer, std::min(data.size() * 8, data.size() + (std::size_t(1) << 30)));
    if (!startsWithGzipMagic(data, 0) || data.size() < 18)
        return guess;
    const auto* tail = reinterpret_cast<const unsigned char*>(data.data() + data.size() - 4);
    const std::size_t isize = std::size_t(tail[0]) | std::size_t(tail[1]) << 8 | std::size_t(tail[2]) << 16 |
                              std::size_t(tail[3]) << 24;
    if (isize == 0 || isize / kMaxInflateRatio > data.size())
        return guess;
    return std::max(kMinInflateBuffer, isize);
}

class InflateStream {
public:
    InflateStream() = default;
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream() {
        if (m_open)
            inflateEnd(&stream);
    }
    // 15 + 32: a 32 KiB window and detection of the zlib or gzip header.
    int open() {
        const int rc = inflateInit2_(&stream, 15 + 32, kZlibVersion, int(sizeof(z_stream)));
        m_open = rc == Z_OK;
        return rc;
    }
    bool close() {
        m_open = false;
        return inflateEnd(&stream) == Z_OK;
    }
    z_stream stream{};

private:
    bool m_open = false;
};

using W = VOAIHttpRequestWorker;
using detail::Inflated;
using detail::InflateLimits;

// Capacity after `capacity` for an output held to `cap` bytes: doubled, but under a limit, once
// past kEagerReserve, the rest at once. Reserved address space
// costs no memory until written, while each doubling copies the output and holds it twice.
std::size_t grownCapacity(std::size_t capacity, std::size_t cap, bool limited) {
    if (limited && capacity >= kEagerReserve)
        return cap;
    return std::min(capacity * 2, cap);
}

Inflated inflateImpl(std::string_view data, std::size_t maxFeed, InflateLimits limits) {
    if (data.empty())
        return {};
    maxFeed = std::clamp<std::size_t>(maxFeed, 1, UINT_MAX);
    const bool limited = limits.maxOutput > 0;
    const std::size_t cap =
        limited ? static_cast<std::size_t>(limits.maxOutput) : std::numeric_limits<std::size_t>::max();

    InflateStream inflater;
    if (const int rc = inflater.open(); rc != Z_OK)
        return {{}, rc == Z_MEM_ERROR ? W::OutOfMemory : W::Corrupt};
    z_stream& s = inflater.stream;

    std::string out;
    out.reserve(std::min(initialInflateCapacity(data), cap));
    std::size_t produced = 0;
    std::size_t fed = 0;         // input bytes handed to zlib so far
    std::size_t memberStart = 0; // where the current gzip member (or zlib stream) began
    W::DecodeOutcome outcome = W::DecodedWhole;

    for (;;) {
        if (s.avail_in == 0 && fed < data.size()) {
            const std::size_t take = std::min(data.size() - fed, maxFeed);
            s.next_in = toBytes(data.data() + fed);
            s.avail_in = static_cast<uInt>(take);
            fed += take;
        }
        if (produced == out.size() && out.size() < cap) {
            // Grown a step at a time within the capacity, so that the zero fill of resize() runs
            // on memory that inflate is about to write anyway.
            if (out.size() == out.capacity())
                out.reserve(grownCapacity(out.capacity(), cap, limited));
            out.resize(std::min(out.capacity(), out.size() + kInflateStep));
        }
        // Full at the limit: one byte more, into a probe, passes it.
        unsigned char probe = 0;
        const bool probing = produced == out.size();
        const std::size_t room = probing ? 1 : std::min<std::size_t>(out.size() - produced, UINT_MAX);
        s.next_out = probing ? &probe : reinterpret_cast<Bytef*>(out.data() + produced);
        s.avail_out = static_cast<uInt>(room);

        const int rc = inflate(&s, Z_NO_FLUSH);
        if (probing && s.avail_out == 0)
            return {{}, W::OverLimit};
        produced += room - s.avail_out;
        const std::size_t consumed = fed - s.avail_in;
        if (limits.refuseBombs && produced > kBombFloor && produced / kBombRatio > consumed)
            return {{}, W::OverLimit};
        const bool inputLeft = s.avail_in != 0 || fed < data.size();

        if (rc == Z_STREAM_END) {
            // Members of a gzip body follow one another (RFC 1952); anything else after the end
            // of the stream is ignored, as before.
            if (inputLeft && startsWithGzipMagic(data, memberStart) && startsWithGzipMagic(data, consumed)) {
                if (inflateReset(&s) != Z_OK)
                    return {{}, W::Corrupt};
                memberStart = consumed;
                continue;
            }
            break;
        }
        if (rc == Z_OK || rc == Z_BUF_ERROR) {
            // Input used up without reaching the end: the body decoded so far is the result.
            if (!inputLeft && s.avail_out != 0) {
                outcome = W::Truncated;
                break;
            }
            continue;
        }
        if (rc == Z_MEM_ERROR)
            return {{}, W::OutOfMemory};
        // A negative code, or Z_NEED_DICT: a preset dictionary is never supplied.
        return {{}, W::Corrupt};
    }
    if (!inflater.close())
        return {{}, W::Corrupt};
    if (data.size() <= 4)
        return {{}, outcome};
    out.resize(produced);
    // A wrong guess may have left a large unused capacity; only a small body is copied to shed it,
    // a large one keeps it (address space, not memory) rather than being held twice for a moment.
    if (produced <= kInflateStep && out.capacity() - produced > std::max(produced, kMinInflateBuffer))
        out.shrink_to_fit();
    return {VByteArray(std::move(out)), outcome};
}

} // namespace

namespace detail {

Inflated inflateBody(std::string_view data, InflateLimits limits, std::size_t maxFeed) {
    try {
        return inflateImpl(data, maxFeed, limits);
    } catch (const std::bad_alloc&) {
        return {{}, W::OutOfMemory};
    } catch (const std::length_error&) {
        return {{}, W::OutOfMemory};
    }
}

VByteArray inflateData(std::string_view data, std::size_t maxFeed) {
    return inflateBody(data, {}, maxFeed).data;
}

VByteArray inflateData(std::string_view data) {
    return inflateData(data, UINT_MAX);
}

} // namespace detail

VByteArray VOAIHttpRequestWorker::compressData(const VByteArray& data, std::int32_t level,
                                               CompressionType type) {
    if (data.isEmpty())
        return {};
    if (type == Identity)
        return data;
    // Window bits 0 for an unknown type: deflateInit2 refuses it.
    const int windowBits = type == Gzip ? 15 + 16 : type == Zlib ? 15 : 0;
    if (level >= 10)
        level = 9;
    else if (level < 0)
        level = Z_DEFAULT_COMPRESSION;

    z_stream s{};
    if (deflateInit2_(&s, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY, kZlibVersion,
                      int(sizeof(z_stream))) != Z_OK)
        return {};

    std::string out;
    try {
        unsigned char window[kDeflateWindow];
        const char* next = data.constData();
        std::size_t remaining = static_cast<std::size_t>(data.size());
        bool failed = false;
        while (!failed) {
            const std::size_t piece = std::min(remaining, kDeflatePiece);
            s.next_in = toBytes(next);
            s.avail_in = static_cast<uInt>(piece);
            next += piece;
            remaining -= piece;
            const int flush = remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
            do {
                s.next_out = window;
                s.avail_out = sizeof window;
                const int rc = deflate(&s, flush);
                // Z_BUF_ERROR only says that no progress was possible; it is not fatal.
                if (rc < 0 && rc != Z_BUF_ERROR) {
                    failed = true;
                    break;
                }
                out.append(reinterpret_cast<const char*>(window), sizeof window - s.avail_out);
            } while (s.avail_out == 0);
            if (remaining == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        deflateEnd(&s);
        return {};
    }
    deflateEnd(&s);
    return VByteArray(std::move(out));
}

VByteArray VOAIHttpRequestWorker::decompressData(const VByteArray& data, CompressionType type) {
    if (type == Zlib || type == Gzip)
        return detail::inflateData(data.view());
    return data;
}

} // namespace VessaOpenApiCommon
