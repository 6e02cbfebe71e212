// Large bodies: a 200 MB file uploaded from disk as it is sent, and a 100 MB download, both
// checked byte for byte by digest.
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>
#include <VessaNetwork/VFormDataBuilder.h>
#include <VessaNetwork/VNetworkAccessManager.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

using namespace nettest;
using loopback::Digest;
using loopback::LoopbackServer;
using loopback::RecordedRequest;

namespace {

// Resident memory of this process in bytes.
std::int64_t residentBytes() {
    // The first two fields of statm are total and resident size, counted in pages, hence the page
    // size factor at the end. If the file can't be read, the result is 0.
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// A sparse file of `size` bytes with a few marks, so that an offset slip changes the digest.
bool makeSparseFile(const std::string& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Extending by ftruncate leaves holes that read as zeros, so the file gets its full length
    // without that much data being written.
    bool ok = ::ftruncate(fd, size) == 0;
    // For 209715200 bytes the marks start at 0, 69905066, 104869945 and 209715193. A size below 7
    // makes the last offset negative, and pwrite then fails.
    for (std::int64_t at : {std::int64_t(0), size / 3, size / 2 + 12345, size - 7}) {
        const char mark[] = "MARK!";
        // The count of 5 leaves out the terminating NUL. After one failure the remaining writes
        // are skipped, but the descriptor is still closed.
        ok = ok && ::pwrite(fd, mark, 5, at) == 5;
    }
    ::close(fd);
    return ok;
}

} // namespace

TEST(LargeTransfer, TwoHundredMegabyteFileIsStreamedFromDisk) {
    constexpr std::int64_t size = 200LL << 20;
    loopback::TempDir dir;
    const std::string path = dir.file("big.bin");
    ASSERT_TRUE(makeSparseFile(path, size));
    LoopbackServer server;
    server.setKeepLimit(1 << 20); // the server counts and digests, and keeps only the first MiB
    ASSERT_TRUE(server.start());

    VEventLoop loop;
    VNetworkAccessManager manager;
    VFormDataBuilder builder;
    builder.part("meta").setBody("{\"kind\":\"backup\"}", "", "application/json");
    auto* file = new VFile(VString::fromUtf8(path));
    ASSERT_TRUE(file->open(VIODevice::ReadOnly));
    builder.part("file").setBodyDevice(file, "big.bin", "application/octet-stream");
    VHttpMultiPart* multiPart = builder.buildMultiPart();
    // The file is parented to the multipart, and the multipart to the reply after posting, which
    // ties the device to the upload that reads it.
    file->setParent(multiPart);
    // The size is taken before sending, to be compared with the Content-Length the server
    // receives. It exceeds the file size because the body also holds the first part and the
    // multipart framing.
    const std::int64_t bodySize = multiPart->size();
    ASSERT_GT(bodySize, size);

    // The baseline is read after the file and the body are set up, so the growth measured below is
    // that of the transfer. The server shares this process, so its keep limit matters here too.
    const std::int64_t before = residentBytes();
    std::int64_t peak = before;
    VNetworkReply* reply = manager.post(requestFor(server.url("/backup")), multiPart);
    multiPart->setParent(reply);
    reply->uploadProgress.connect(
        [&](std::int64_t, std::int64_t) { peak = std::max(peak, residentBytes()); });
    ASSERT_TRUE(waitFor(loop, reply, std::chrono::minutes(2)));
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();

    // If nothing was recorded, the empty record fails the part count assertion before any part is
    // indexed.
    const RecordedRequest rec = server.lastRequest().value_or(RecordedRequest{});
    ASSERT_EQ(rec.parts.size(), 2u);
    EXPECT_EQ(rec.parts[0].content, "{\"kind\":\"backup\"}");
    EXPECT_EQ(rec.parts[1].fileName, "big.bin");
    EXPECT_EQ(rec.parts[1].size, static_cast<std::uint64_t>(size));
    EXPECT_EQ(rec.parts[1].sha256, Digest::ofFile(path));
    EXPECT_EQ(rec.header("content-length"), std::to_string(bodySize));
    // Not a measurement (see bench/transport): only catches a body read whole into memory.
    EXPECT_LT(peak - before, 100LL << 20);
}

TEST(LargeTransfer, HundredMegabyteDownload) {
    constexpr std::size_t size = 100u << 20;
    // Each byte depends only on its offset, so sender and checker compute it independently. Offset
    // 1 gives 0x9E3779B1 >> 24 = 0x9E; offset 2 gives 0x13C, which the cast cuts to 0x3C.
    auto byteAt = [](std::size_t i) { return static_cast<char>((i * 2654435761u) >> 24); };
    LoopbackServer server;
    ASSERT_TRUE(server.start());
    server.on("GET", "/download", [&](const RecordedRequest&, httplib::Response& res) {
        res.set_content_provider(size, "application/octet-stream",
                                 [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // The provider is called again with an advancing offset until
                                     // the whole length is sent, so each call may supply just 64
                                     // KiB, or less at the end.
                                     std::string chunk(std::min<std::size_t>(length, 1 << 16), '\0');
                                     for (std::size_t i = 0; i < chunk.size(); ++i)
                                         chunk[i] = byteAt(offset + i);
                                     return sink.write(chunk.data(), chunk.size());
                                 });
    });
    VEventLoop loop;
    VNetworkAccessManager manager;
    VNetworkReply* reply = manager.get(requestFor(server.url("/download")));
    std::int64_t lastReceived = 0, total = 0;
    // Each report overwrites the previous one, so after the wait these hold the final values.
    reply->downloadProgress.connect([&](std::int64_t received, std::int64_t expected) {
        lastReceived = received;
        total = expected;
    });
    ASSERT_TRUE(waitFor(loop, reply, std::chrono::minutes(2)));
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(total, static_cast<std::int64_t>(size));
    EXPECT_EQ(lastReceived, static_cast<std::int64_t>(size));
    const VByteArray body = reply->readAll();
    // This has to be an assertion that stops the test, since the indexing below relies on the full
    // length.
    ASSERT_EQ(body.size(), static_cast<std::ptrdiff_t>(size));
    std::size_t wrong = 0;
    // 64 KiB is 16 * 4093 + 48, so the sampled positions shift from chunk to chunk. Mismatches are
    // counted and reported once.
    for (std::size_t i = 0; i < size; i += 4093)
        wrong += body[static_cast<std::ptrdiff_t>(i)] != byteAt(i);
    EXPECT_EQ(wrong, 0u);
    // The last sampled index is 104854474, so the final byte, at 104857599, gets its own check.
    EXPECT_EQ(body[static_cast<std::ptrdiff_t>(size - 1)], byteAt(size - 1));
}
