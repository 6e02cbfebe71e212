// br and zstd bodies as the command-line tools make them, decoded to the original: whole in memory
// by response parsing (replies from a server on 127.0.0.1), and piece by piece by the decoder that
// downloads stream through, gzip and stacked codings included; with the same limits and outcomes
// as gzip.
//
// The bodies in codings/ were made from pets.json with brotli 1.0.9 and zstd 1.5.4:
//   pets.json.br          brotli -q 11
//   pets.json.zst         zstd -19
//   pets.json.frames.zst  two zstd -3 frames (the first 30000 bytes, then the rest) one after another
//   pets.json.gz.br       gzip -9 -n, then brotli -q 5 (Content-Encoding "gzip, br")
//   zeros-100MiB.zst      zstd -3 of 100 MiB of zero bytes
//   window-32MiB.zst      zstd --long=25 of 20 MiB of zero bytes (its frame asks for a 32 MiB window)
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "../../src/http/VOAIContentDecoder_p.h"
#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"
#include "support/TestFiles.h"

#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VRestReply.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace VessaOpenApiCommon;
using W = VOAIHttpRequestWorker;

namespace {

// Found relative to this source file's compile-time path, so the tests need the source tree in
// place when they run. A missing or empty file fails the test here by name, but does not stop it:
// ASSERT_* cannot be used in a function that returns a value, so the caller goes on with an empty
// string.
std::string fixture(const char* name) {
    const std::string content =
        testfiles::readFile((std::filesystem::path(__FILE__).parent_path() / "codings" / name).string());
    EXPECT_FALSE(content.empty()) << name;
    return content;
}

// Each call makes one complete gzip member, so joining two results gives a two-member body.
std::string gzip(const std::string& data) {
    return W::compressData(VByteArray(data), 6, W::Gzip).toStdString();
}

} // namespace

TEST(ContentCoding, BrAndZstdBodiesHeldInMemoryDecodeToTheOriginal) {
    const std::string original = fixture("pets.json");
    const std::string br = fixture("pets.json.br");
    const std::string zst = fixture("pets.json.zst");
    struct Case {
        const char* what;
        const char* coding;
        std::string body;
        // In bytes; 0 sets no limit for the case, yet the 100 MiB body must still end as
        // OverLimit.
        std::int64_t limit;
        W::DecodeOutcome outcome;
        // Not used for Truncated, where the body is checked as a prefix of the original. For
        // Corrupt and OverLimit the empty string means that no partial body may be handed out.
        std::string expected;
    };
    // "ZSTD" checks that coding names match in any letter case. A limit equal to the decoded size
    // must still pass, so the limit is inclusive.
    const Case cases[] = {
        {"br", "br", br, 0, W::DecodedWhole, original},
        {"zstd", "zstd", zst, 0, W::DecodedWhole, original},
        {"zstd frames one after another", "ZSTD", fixture("pets.json.frames.zst"), 0, W::DecodedWhole,
         original},
        {"gzip, then br", "gzip, br", fixture("pets.json.gz.br"), 0, W::DecodedWhole, original},
        {"br cut short", "br", br.substr(0, br.size() / 2), 0, W::Truncated, ""},
        {"zstd cut short", "zstd", zst.substr(0, zst.size() - 3), 0, W::Truncated, ""},
        {"br corrupt", "br", "garbage-garbage", 0, W::Corrupt, ""},
        {"zstd corrupt", "zstd", "(\xb5/\xfd garbage", 0, W::Corrupt, ""},
        {"br past the limit", "br", br, 95000, W::OverLimit, ""},
        {"zstd at the limit", "zstd", zst, static_cast<std::int64_t>(original.size()), W::DecodedWhole,
         original},
        {"zstd bomb without a limit", "zstd", fixture("zeros-100MiB.zst"), 0, W::OverLimit, ""},
        {"zstd window above 8 MiB", "zstd", fixture("window-32MiB.zst"), 0, W::Corrupt, ""},
    };
    loopback::CannedServer server;
    ASSERT_TRUE(server.start());
    VEventLoop loop;
    VNetworkAccessManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Content-Length is the size of the body as sent, cut or not, so the HTTP transfer itself
        // is complete and only the decoder can notice that a stream ends early.
        server.setResponse(std::string("HTTP/1.1 200 OK\r\nContent-Encoding: ") + c.coding +
                           "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
        // Set in every round because the manager is shared: the 95000 of one case would otherwise
        // still hold for the cases after it.
        manager.setMaxResponseSize(c.limit);
        VNetworkReply* reply = manager.get(nettest::requestFor(server.url("/body")));
        ASSERT_TRUE(nettest::waitFor(loop, reply));
        // No case expects this starting value, so an outcome that parseResponse left unset would
        // fail the check.
        W::DecodeOutcome outcome = W::OutOfMemory;
        const VByteArray body = W::parseResponse(VRestReply(reply), VString(), nullptr, outcome);
        EXPECT_EQ(outcome, c.outcome);
        // Where the decoder stops in a cut stream is not fixed, so the test asks only for a
        // non-empty prefix of the original.
        if (c.outcome == W::Truncated) {
            EXPECT_GT(body.size(), 0);
            EXPECT_EQ(original.compare(0, static_cast<std::size_t>(body.size()), body.toStdString()), 0);
        } else {
            EXPECT_EQ(body.size(), static_cast<std::ptrdiff_t>(c.expected.size()));
            // Compared inside EXPECT_TRUE so that a mismatch does not print two whole bodies; the
            // size check above gives the readable hint.
            EXPECT_TRUE(body.toStdString() == c.expected);
        }
    }
}

TEST(ContentCoding, PieceByPieceEveryCodingDecodesToTheOriginal) {
    const std::string original = fixture("pets.json");
    // Splitting at byte 1000 puts a member boundary inside the body, which the decoder has to
    // cross without losing output.
    const std::string twoMembers = gzip(original.substr(0, 1000)) + gzip(original.substr(1000));
    struct Case {
        const char* coding;
        std::string body;
    };
    const Case cases[] = {
        {"br", fixture("pets.json.br")},
        {"zstd", fixture("pets.json.zst")},
        {"zstd", fixture("pets.json.frames.zst")},
        {"gzip, br", fixture("pets.json.gz.br")},
        {"gzip", twoMembers},
        {"deflate", W::compressData(VByteArray(original), 9, W::Zlib).toStdString()},
        {"identity", original},
    };
    for (const Case& c : cases) {
        // One-byte pieces split every header and trailer across writes, while the body's own size
        // sends everything in a single write. With 4096, a 10000-byte body would arrive as 4096 +
        // 4096 + 1808.
        for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096), c.body.size()}) {
            SCOPED_TRACE(std::string(c.coding) + " in pieces of " + std::to_string(piece));
            // A decoder carries its state from one write to the next, so each piece size needs a
            // new one.
            VessaOpenApiCommon::detail::VOAIContentDecoder decoder(c.coding, true);
            std::string decoded;
            const auto keep = [&](std::string_view bytes) {
                decoded.append(bytes);
                return true;
            };
            for (std::size_t at = 0; at < c.body.size(); at += piece)
                ASSERT_TRUE(decoder.write(std::string_view(c.body).substr(at, piece), keep));
            // The outcome comes from finish, after the last write; a true from write only means
            // that decoding may go on.
            EXPECT_EQ(decoder.finish(keep), W::DecodedWhole);
            EXPECT_EQ(decoded.size(), original.size());
            EXPECT_TRUE(decoded == original);
        }
    }
}

TEST(ContentCoding, PieceByPieceWhatWentWrongIsTold) {
    const std::string original = fixture("pets.json");
    const std::string br = fixture("pets.json.br");
    const std::string packed = gzip(original);
    struct Case {
        const char* what;
        const char* coding;
        std::string body;
        // What the sink returns on each call; false asks the decoder to stop.
        bool sinkTakes;
        W::DecodeOutcome outcome;
    };
    // Trailing bytes are judged by coding: one extra byte after a br stream is Corrupt, but text
    // after a gzip stream is ignored. Without its 8-byte trailer a gzip body is Truncated even
    // though its deflate data is complete. One unknown name in the list is enough for
    // UnsupportedCoding.
    const Case cases[] = {
        {"cut short", "br", br.substr(0, br.size() - 10), true, W::Truncated},
        {"gzip without its trailer", "gzip", packed.substr(0, packed.size() - 8), true, W::Truncated},
        {"corrupt", "gzip", "\x1f\x8b\x08 not a gzip stream", true, W::Corrupt},
        {"bytes after the br stream", "br", br + "x", true, W::Corrupt},
        {"what follows a gzip stream is ignored", "gzip", packed + "trailing", true, W::DecodedWhole},
        {"a bomb", "zstd", fixture("zeros-100MiB.zst"), true, W::OverLimit},
        {"an unknown coding", "gzip, compress", packed, true, W::UnsupportedCoding},
        {"the sink refuses", "gzip", packed, false, W::OverLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VessaOpenApiCommon::detail::VOAIContentDecoder decoder(c.coding, true);
        // Bytes are counted, not stored, so the bomb case does not fill memory with its output.
        std::size_t out = 0;
        const auto sink = [&](std::string_view bytes) {
            out += bytes.size();
            return c.sinkTakes;
        };
        // Feeds 1000 bytes at a time and stops at the first write that returns false; finish is
        // still called then, and must give the reason.
        for (std::size_t at = 0;
             at < c.body.size() && decoder.write(std::string_view(c.body).substr(at, 1000), sink);
             at += 1000) {
        }
        EXPECT_EQ(decoder.finish(sink), c.outcome);
        // Tells a refusing sink from the decoder's own limit, since both end as OverLimit.
        EXPECT_EQ(decoder.sinkRefused(), !c.sinkTakes);
        // The 65 MiB bound leaves 1 MiB for output already under way when the limit is reached.
        if (c.outcome == W::OverLimit && c.sinkTakes) {
            EXPECT_LT(out, std::size_t(65) << 20); // stopped soon after 64 MiB
        }
    }
}
