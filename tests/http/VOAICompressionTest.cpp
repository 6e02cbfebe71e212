// Body compression: round trips in both wrappings, level clamping, malformed input, gzip bodies of
// several members, and interchange with the system's gzip and Python's zlib.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "../../src/http/VOAIInflate_p.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace VessaOpenApiCommon;
using Worker = VOAIHttpRequestWorker;

namespace {

VByteArray randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return VByteArray(std::move(s));
}

VByteArray jsonText(std::size_t n) {
    std::string s = "[";
    for (int i = 0; s.size() < n; ++i)
        s += "{\"id\":" + std::to_string(i) + ",\"name\":\"pet " + std::to_string(i * 7 % 131) +
             "\",\"status\":\"available\"},";
    s.resize(n);
    return VByteArray(std::move(s));
}

unsigned char byteAt(const VByteArray& b, std::ptrdiff_t i) {
    return static_cast<unsigned char>(b.at(i));
}

// A scratch directory for the files handed to outside programs; removed with the fixture.
class CompressionInterchange : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/voai-compression-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    void write(const char* name, const VByteArray& data) const {
        std::ofstream(path(name), std::ios::binary).write(data.constData(), data.size());
    }
    VByteArray read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        return VByteArray(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // Runs a shell command whose only variable parts are paths inside the scratch directory.
    static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    std::filesystem::path dir;
};

} // namespace

TEST(Compression, RoundTripsInEitherWrappingDecodedAsEitherType) {
    const VByteArray inputs[] = {VByteArray("x"), jsonText(5000), randomBytes(3000, 1)};
    for (const auto& data : inputs) {
        const VByteArray gz = Worker::compressData(data, 7, Worker::Gzip);
        const VByteArray zl = Worker::compressData(data, 7, Worker::Zlib);
        ASSERT_GE(gz.size(), 2);
        EXPECT_EQ(byteAt(gz, 0), 0x1f);
        EXPECT_EQ(byteAt(gz, 1), 0x8b);
        ASSERT_GE(zl.size(), 1);
        EXPECT_EQ(byteAt(zl, 0), 0x78);
        for (auto type : {Worker::Gzip, Worker::Zlib}) {
            EXPECT_EQ(Worker::decompressData(gz, type), data);
            EXPECT_EQ(Worker::decompressData(zl, type), data);
        }
    }
}

TEST(Compression, EmptyInputGivesEmptyOutputForEveryType) {
    for (int type : {0, 1, 2, 3}) {
        EXPECT_TRUE(Worker::compressData({}, 7, Worker::CompressionType(type)).isEmpty()) << type;
        EXPECT_TRUE(Worker::decompressData({}, Worker::CompressionType(type)).isEmpty()) << type;
    }
}

TEST(Compression, IdentityLeavesDataUnchangedBothWays) {
    const VByteArray data = jsonText(300);
    for (int level : {-5, 0, 7, 12})
        EXPECT_EQ(Worker::compressData(data, level, Worker::Identity), data);
    const VByteArray gz = Worker::compressData(data, 7, Worker::Gzip);
    EXPECT_EQ(Worker::decompressData(gz, Worker::Identity), gz);
}

TEST(Compression, TypeOutsideTheEnumerationCompressesToNothingAndDecompressesToItself) {
    const VByteArray data = jsonText(300);
    EXPECT_TRUE(Worker::compressData(data, 7, Worker::CompressionType(3)).isEmpty());
    const VByteArray gz = Worker::compressData(data, 7, Worker::Gzip);
    EXPECT_EQ(Worker::decompressData(gz, Worker::CompressionType(3)), gz);
}

TEST(Compression, LevelsAboveNineAndBelowZeroAreClamped) {
    const VByteArray data = jsonText(40000);
    for (auto type : {Worker::Gzip, Worker::Zlib}) {
        EXPECT_EQ(Worker::compressData(data, 12, type), Worker::compressData(data, 9, type));
        EXPECT_EQ(Worker::compressData(data, 1000, type), Worker::compressData(data, 9, type));
        EXPECT_EQ(Worker::compressData(data, -5, type), Worker::compressData(data, -1, type));
        // -1 is zlib's default level, 6; 0 stores without compressing.
        EXPECT_EQ(Worker::compressData(data, -1, type), Worker::compressData(data, 6, type));
        EXPECT_GT(Worker::compressData(data, 0, type).size(), data.size());
        EXPECT_NE(Worker::compressData(data, 1, type), Worker::compressData(data, 9, type));
    }
}

TEST(Compression, InputLongerThanOnePieceRoundTrips) {
    // 20,000 bytes reach deflate as 8192 + 8192 + 3616; incompressible data keeps every piece's
    // output visible in the stream, stored level 0 included.
    const VByteArray data = randomBytes(20000, 2);
    for (int level : {0, 1, 7, 9})
        for (auto type : {Worker::Gzip, Worker::Zlib})
            EXPECT_EQ(Worker::decompressData(Worker::compressData(data, level, type), type), data) << level;
}

TEST(Compression, MalformedInputDecodesToNothing) {
    const VByteArray data = jsonText(20000);
    const VByteArray gz = Worker::compressData(data, 7, Worker::Gzip);
    const VByteArray zl = Worker::compressData(data, 7, Worker::Zlib);

    VByteArray corrupt = gz; // the check at the end catches altered content
    corrupt[gz.size() / 2] = char(corrupt[gz.size() / 2] ^ 0x55);
    VByteArray badMagic = gz;
    badMagic[1] = char(0x8c);
    // The zlib stream without its 2-byte header and 4-byte checksum is a raw deflate stream.
    const VByteArray rawDeflate = zl.mid(2, zl.size() - 6);

    const struct {
        const char* name;
        VByteArray input;
    } cases[] = {
        {"four bytes of a gzip header", gz.left(4)},
        {"four zero bytes", VByteArray(4, '\0')},
        {"text", VByteArray("hello, world")},
        {"altered content", corrupt},
        {"altered gzip magic", badMagic},
        {"raw deflate", rawDeflate},
    };
    for (const auto& c : cases)
        for (auto type : {Worker::Gzip, Worker::Zlib})
            EXPECT_TRUE(Worker::decompressData(c.input, type).isEmpty()) << c.name;
}

TEST(Compression, TruncatedStreamGivesTheBodyDecodedSoFar) {
    const VByteArray data = randomBytes(50000, 3);
    for (auto type : {Worker::Gzip, Worker::Zlib}) {
        const VByteArray packed = Worker::compressData(data, 6, type);
        for (std::ptrdiff_t keep : {packed.size() / 3, packed.size() - 9}) {
            const VByteArray out = Worker::decompressData(packed.left(keep), type);
            ASSERT_FALSE(out.isEmpty()) << keep;
            EXPECT_LT(out.size(), data.size());
            EXPECT_EQ(out, data.left(out.size()));
        }
    }
}

TEST(Compression, StreamCutBeforeItsTrailerKeepsABodyOfWholeOutputWindows) {
    // Only the trailer is missing and the body is an exact multiple of 8 KiB: everything decodes
    // and the missing end must not turn the result into nothing.
    const VByteArray data = jsonText(16384);
    const VByteArray gz = Worker::compressData(data, 7, Worker::Gzip);
    const VByteArray zl = Worker::compressData(data, 7, Worker::Zlib);
    EXPECT_EQ(Worker::decompressData(gz.left(gz.size() - 8), Worker::Gzip), data);
    EXPECT_EQ(Worker::decompressData(zl.left(zl.size() - 4), Worker::Zlib), data);
}

TEST(Compression, EveryMemberOfAMultiMemberGzipBodyIsDecoded) {
    const VByteArray a = jsonText(30000);
    const VByteArray b = randomBytes(10000, 4);
    const VByteArray c("tail");
    const VByteArray gzA = Worker::compressData(a, 7, Worker::Gzip);
    const VByteArray gzB = Worker::compressData(b, 1, Worker::Gzip);
    const VByteArray gzC = Worker::compressData(c, 9, Worker::Gzip);

    EXPECT_EQ(Worker::decompressData(gzA + gzB + gzC, Worker::Gzip), a + b + c);
    EXPECT_EQ(Worker::decompressData(gzA + gzA, Worker::Zlib), a + a);
    // Zero padding after the last member is not a member and is ignored.
    EXPECT_EQ(Worker::decompressData(gzA + VByteArray(16, '\0'), Worker::Gzip), a);
    // A cut-off second member gives the first member and a prefix of the second.
    const VByteArray cut = Worker::decompressData(gzA + gzB.left(gzB.size() / 2), Worker::Gzip);
    ASSERT_GT(cut.size(), a.size());
    EXPECT_EQ(cut, (a + b).left(cut.size()));
    // A corrupt second member makes the body corrupt.
    VByteArray badB = gzB;
    badB[badB.size() / 2] = char(badB[badB.size() / 2] ^ 0x55);
    EXPECT_TRUE(Worker::decompressData(gzA + badB, Worker::Gzip).isEmpty());
    // A zlib stream is a single stream: what follows it is not decoded.
    EXPECT_EQ(Worker::decompressData(Worker::compressData(a, 7, Worker::Zlib) + gzB, Worker::Zlib), a);
}

TEST(Compression, InputFedInSmallTurnsDecodesAsOneStream) {
    // A body too large for one zlib input count is fed in turns to one stream; small turns take
    // the same path.
    const VByteArray a = jsonText(30000);
    const VByteArray b = randomBytes(9000, 5);
    const VByteArray twoMembers =
        Worker::compressData(a, 7, Worker::Gzip) + Worker::compressData(b, 7, Worker::Gzip);
    const VByteArray zl = Worker::compressData(a, 7, Worker::Zlib);
    for (std::size_t turn : {1u, 7u, 8192u}) {
        EXPECT_EQ(detail::inflateData(twoMembers.view(), turn), a + b) << turn;
        EXPECT_EQ(detail::inflateData(zl.view(), turn), a) << turn;
    }
}

TEST(Compression, HighlyCompressedBodiesDecodeWhole) {
    // Far beyond the first output guess in both wrappings (the gzip size trailer and no hint).
    const VByteArray zeros(8 * 1024 * 1024, '\0');
    for (auto type : {Worker::Gzip, Worker::Zlib}) {
        const VByteArray packed = Worker::compressData(zeros, 9, type);
        EXPECT_LT(packed.size(), 20000);
        EXPECT_EQ(Worker::decompressData(packed, type), zeros);
    }
}

TEST(Compression, CallsInSeveralThreadsAtOnceDoNotInterfere) {
    std::vector<std::thread> threads;
    std::vector<int> ok(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &ok] {
            const VByteArray data = randomBytes(30000, 100 + t) + jsonText(30000);
            int good = 0;
            for (int i = 0; i < 10; ++i) {
                const auto type = i % 2 ? Worker::Gzip : Worker::Zlib;
                good += Worker::decompressData(Worker::compressData(data, 7, type), type) == data;
            }
            ok[t] = good;
        });
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(ok[t], 10) << t;
}

TEST_F(CompressionInterchange, CompressedBodiesDecodeWithGzipAndPythonZlib) {
    const VByteArray data = jsonText(100000) + randomBytes(20000, 6);
    write("plain", data);
    write("body.gz", Worker::compressData(data, 7, Worker::Gzip));
    write("body.zlib", Worker::compressData(data, 7, Worker::Zlib));

    run("gzip -dc '" + path("body.gz") + "' > '" + path("from-gzip") + "'");
    EXPECT_EQ(read("from-gzip"), data);
    run("python3 -c \"import zlib,sys; d=open(sys.argv[1],'rb').read(); "
        "open(sys.argv[3],'wb').write(zlib.decompress(d)); "
        "open(sys.argv[4],'wb').write(zlib.decompress(open(sys.argv[2],'rb').read(), 31))\" '" +
        path("body.zlib") + "' '" + path("body.gz") + "' '" + path("py-zlib") + "' '" + path("py-gzip") +
        "'");
    EXPECT_EQ(read("py-zlib"), data);
    EXPECT_EQ(read("py-gzip"), data);
}

TEST_F(CompressionInterchange, BodiesFromGzipAndPythonZlibDecode) {
    const VByteArray a = jsonText(100000);
    const VByteArray b = randomBytes(20000, 7);
    write("a", a);
    write("b", b);
    run("gzip -7 -c '" + path("a") + "' > '" + path("a.gz") + "'");
    // Two members, as `cat x.gz y.gz` or an appending writer produce.
    run("gzip -c '" + path("a") + "' > '" + path("ab.gz") + "' && gzip -1 -c '" + path("b") + "' >> '" +
        path("ab.gz") + "'");
    run("python3 -c \"import zlib,sys; d=open(sys.argv[1],'rb').read(); "
        "open(sys.argv[2],'wb').write(zlib.compress(d, 7)); "
        "c=zlib.compressobj(9, zlib.DEFLATED, 31); open(sys.argv[3],'wb').write(c.compress(d)+c.flush())\" "
        "'" +
        path("a") + "' '" + path("a.zlib") + "' '" + path("a.py.gz") + "'");

    for (auto type : {Worker::Gzip, Worker::Zlib}) {
        EXPECT_EQ(Worker::decompressData(read("a.gz"), type), a);
        EXPECT_EQ(Worker::decompressData(read("ab.gz"), type), a + b);
        EXPECT_EQ(Worker::decompressData(read("a.zlib"), type), a);
        EXPECT_EQ(Worker::decompressData(read("a.py.gz"), type), a);
    }
}
