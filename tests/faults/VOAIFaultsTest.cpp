// Faults of peers and of the local system, met through the call path a generated operation uses
// (request input, request construction, execute, the event loop, response parsing): resets,
// silent servers, slow and damaged bodies, many calls in flight, downloads that cannot be saved.
// Every server is a real socket on 127.0.0.1.
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "support/LoopbackServer.h"
#include "support/MessageCapture.h"
#include "support/NetworkTestUtil.h"
#include "support/OperationCall.h"

#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VOAI_FAULTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOAI_FAULTS_ASAN 1
#endif
#endif

#ifdef VOAI_FAULTS_ASAN
// From the sanitizer runtime (its header is not installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
// Freed blocks wait in ASan's quarantine (256 MB by default) before reuse, which would read as
// growth in the memory check below; a small quarantine keeps resident memory meaningful. So
// does leaving off the fake stacks that find stack use after return (on by default from GCC 13's
// runtime): every one of the check's 256 server threads would have one, growing as it is touched.
// ASAN_OPTIONS given at run time still take precedence.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "quarantine_size_mb=8:thread_local_quarantine_size_kb=256:detect_stack_use_after_return=0";
}
#endif

using namespace VessaOpenApiCommon;
using loopback::RawConnection;
using loopback::RawServer;
using namespace std::chrono_literals;

namespace {

std::string httpHead(const std::string& extra, std::size_t contentLength) {
    return "HTTP/1.1 200 OK\r\n" + extra + "Content-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

std::string bytes(const VByteArray& b) {
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

VByteArray gzip(const std::string& text) {
    return VOAIHttpRequestWorker::compressData(
        VByteArray(text.data(), static_cast<std::ptrdiff_t>(text.size())), 6, VOAIHttpRequestWorker::Gzip);
}

// Text that does not repeat much, so that its gzip form has many blocks to cut into.
std::string sampleText(std::size_t size) {
    std::string s;
    s.reserve(size);
    unsigned x = 12345;
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s += "line " + std::to_string(x % 100000) + " of the sample\n";
    }
    s.resize(size);
    return s;
}

// Resident memory of this process in bytes.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

struct Outcome {
    VNetworkReply::NetworkError error = VNetworkReply::UnknownNetworkError;
    std::string body;
    VOAIHttpRequestWorker::DecodeOutcome decoding = VOAIHttpRequestWorker::DecodedWhole;
    std::chrono::milliseconds elapsed{0};
};

class Faults : public ::testing::Test {
protected:
    void use(const std::string& baseUrl) {
        api.setNetworkRequestFactory(VNetworkRequestFactory(VUrl(VString::fromUtf8(baseUrl))));
    }
    // Builds, sends and parses one request the way a generated operation does.
    Outcome call(VOAIHttpRequestInput& input, VMap<VString, VOAIHttpFileElement>* files = nullptr) {
        Outcome outcome;
        const auto start = std::chrono::steady_clock::now();
        VNetworkReply* reply = nettest::sendAsOperation(api, input);
        if (!reply)
            return outcome;
        // The limit is a safety net only: every case here ends long before it.
        EXPECT_TRUE(nettest::waitFor(loop, reply, 60s));
        outcome.error = reply->error();
        outcome.body = bytes(VOAIHttpRequestWorker::parseResponse(VRestReply(reply), api.workingDirectory(),
                                                                  files, outcome.decoding));
        loop.processEvents(); // the reply is deleted here
        outcome.elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return outcome;
    }
    Outcome get(const std::string& base, VMap<VString, VOAIHttpFileElement>* files = nullptr) {
        use(base);
        VOAIHttpRequestInput input("/fault", "GET");
        return call(input, files);
    }

    VEventLoop loop;
    VOAIBaseApi api;
};

// Answers every request with `response`, then ends the connection as `finish` says.
RawServer::Script answer(std::string response, std::function<void(RawConnection&)> finish = nullptr) {
    return [response = std::move(response), finish = std::move(finish)](RawConnection& c) {
        std::string head, body;
        while (c.readRequest(head, body)) {
            c.write(response);
            if (finish) {
                finish(c);
                return;
            }
        }
    };
}

} // namespace

TEST_F(Faults, ConnectionResetMidBodyGivesAReplyErrorAndNoCrash) {
    const std::string part(3000, 'x');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"length", httpHead("", 100000) + part},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n" + part},
        {"gzip",
         httpHead("Content-Encoding: gzip\r\n", 100000) + bytes(gzip(sampleText(200000))).substr(0, 3000)},
    };
    for (const auto& [name, response] : cases) {
        SCOPED_TRACE(name);
        RawServer server(answer(response, [](RawConnection& c) {
            std::this_thread::sleep_for(100ms); // let the client read the first bytes
            c.reset();
        }));
        ASSERT_TRUE(server.start());
        const Outcome outcome = get(server.url(""));
        EXPECT_NE(outcome.error, VNetworkReply::NoError);
        EXPECT_LE(outcome.body.size(), 100000u);
    }
}

TEST_F(Faults, ServerThatAcceptsAndNeverAnswersEndsInTimeoutErrorWithinTheRequestTimeout) {
    std::atomic<bool> stop{false};
    RawServer server([&stop](RawConnection& c) {
        (void)c.readHead();
        while (!stop) // hold the connection open, silent
            std::this_thread::sleep_for(10ms);
    });
    ASSERT_TRUE(server.start());
    use(server.url(""));
    api.setTimeOut(700ms);
    VOAIHttpRequestInput input("/silent", "GET");
    const Outcome outcome = call(input);
    stop = true;
    EXPECT_EQ(outcome.error, VNetworkReply::TimeoutError);
    EXPECT_TRUE(outcome.body.empty());
    // Not a speed check: a timeout that is not enforced would run into the 60 s safety net.
    EXPECT_GE(outcome.elapsed, 600ms);
    EXPECT_LT(outcome.elapsed, 15s);
}

TEST_F(Faults, VerySlowBodyArrivesWhole) {
    const std::string body = sampleText(4000);
    RawServer server([&body](RawConnection& c) {
        std::string head, requestBody;
        if (!c.readRequest(head, requestBody))
            return;
        c.write(httpHead("Content-Type: text/plain\r\n", body.size()));
        for (std::size_t at = 0; at < body.size(); at += 100) { // 40 pieces over about 2 s
            std::this_thread::sleep_for(50ms);
            if (!c.write(std::string_view(body).substr(at, 100)))
                return;
        }
    });
    ASSERT_TRUE(server.start());
    use(server.url(""));
    api.setTimeOut(20s);
    VOAIHttpRequestInput input("/slow", "GET");
    const Outcome outcome = call(input);
    EXPECT_EQ(outcome.error, VNetworkReply::NoError);
    EXPECT_EQ(outcome.body, body);
}

TEST_F(Faults, TruncatedGzipBodyGivesAPrefixOfTheTextAndNoCrash) {
    const std::string text = sampleText(300000);
    const std::string packed = bytes(gzip(text));
    ASSERT_GT(packed.size(), 1000u);
    for (const std::size_t keep : {packed.size() / 2, packed.size() - 8 /* trailer lost */}) {
        SCOPED_TRACE(keep);
        RawServer server(answer(httpHead("Content-Encoding: gzip\r\n", keep) + packed.substr(0, keep)));
        ASSERT_TRUE(server.start());
        const Outcome outcome = get(server.url(""));
        EXPECT_EQ(outcome.error, VNetworkReply::NoError);
        ASSERT_FALSE(outcome.body.empty());
        EXPECT_LE(outcome.body.size(), text.size());
        EXPECT_EQ(outcome.body, text.substr(0, outcome.body.size()));
        EXPECT_EQ(outcome.decoding, VOAIHttpRequestWorker::Truncated);
    }
}

TEST_F(Faults, ContentEncodingThatLiesGivesAnEmptyBodyAndNoCrash) {
    const std::string plain = "{\"name\": \"plain text, not compressed at all\"}";
    for (const char* coding : {"gzip", "deflate", "identity, gzip", "GZIP"}) {
        SCOPED_TRACE(coding);
        RawServer server(
            answer(httpHead(std::string("Content-Encoding: ") + coding + "\r\n", plain.size()) + plain));
        ASSERT_TRUE(server.start());
        VMap<VString, VOAIHttpFileElement> files;
        loopback::TempDir dir;
        api.setWorkingDirectory(VString::fromUtf8(dir.path()));
        const Outcome outcome = get(server.url(""), &files);
        EXPECT_EQ(outcome.error, VNetworkReply::NoError);
        EXPECT_TRUE(outcome.body.empty());
        EXPECT_EQ(outcome.decoding, VOAIHttpRequestWorker::Corrupt); // which the caller can tell
        ASSERT_EQ(files.size(), 1u);                                 // and the empty body is what was saved
        EXPECT_TRUE(files.begin()->second.loadFromLocalFile().isEmpty());
    }
}

TEST_F(Faults, TheApiObjectsSizeLimitHoldsForTheBodyAsReceivedAndAsDecoded) {
    EXPECT_EQ(api.maxResponseSize(), VNetworkAccessManager::DefaultMaxResponseSize);
    const std::string text = sampleText(5000);
    const std::string packed = bytes(gzip(text));
    ASSERT_LT(packed.size(), 1000u);
    RawServer plain(answer(httpHead("", text.size()) + text));
    RawServer coded(answer(httpHead("Content-Encoding: gzip\r\n", packed.size()) + packed));
    ASSERT_TRUE(plain.start());
    ASSERT_TRUE(coded.start());
    // The limit lives in the request factory, which use() replaces: set it afterwards.
    auto callWithLimit = [&](const std::string& base, std::int64_t limit) {
        use(base);
        api.setMaxResponseSize(limit);
        EXPECT_EQ(api.maxResponseSize(), limit);
        VOAIHttpRequestInput input("/limited", "GET");
        return call(input);
    };

    const Outcome large = callWithLimit(plain.url(""), 1000);
    EXPECT_EQ(large.error, VNetworkReply::ResponseTooLargeError);
    EXPECT_TRUE(large.body.empty());

    const Outcome expands = callWithLimit(coded.url(""), 1000);
    EXPECT_EQ(expands.error, VNetworkReply::NoError);
    EXPECT_EQ(expands.decoding, VOAIHttpRequestWorker::OverLimit);
    EXPECT_TRUE(expands.body.empty());

    EXPECT_EQ(callWithLimit(plain.url(""), 0).body, text);
}

TEST_F(Faults, TenThousandCallsWith256InFlightAllFinishWithFlatMemory) {
    const std::string response = httpHead("Content-Type: application/json\r\n", 13) + "{\"ok\": true }";
    RawServer server(answer(response));
    ASSERT_TRUE(server.start());
    use(server.url(""));
    api.setTimeOut(60s);

    constexpr int total = 10000, inFlight = 256;
    int started = 0, finished = 0, failures = 0, wrongBodies = 0;
    std::size_t residentAt1000 = 0;
#ifdef VOAI_FAULTS_ASAN
    std::size_t heapAt1000 = 0;
#endif
    std::function<void()> startOne = [&] {
        if (started == total)
            return;
        ++started;
        VOAIHttpRequestInput input("/pets/" + VString::number(started), "GET");
        VNetworkReply* reply = nettest::sendAsOperation(api, input);
        if (!reply) {
            ++failures;
            ++finished;
            loop.post(startOne);
            return;
        }
        auto onFinished = [&, reply] {
            if (reply->error() != VNetworkReply::NoError)
                ++failures;
            const VByteArray got =
                VOAIHttpRequestWorker::parseResponse(VRestReply(reply), api.workingDirectory(), nullptr);
            if (bytes(got) != "{\"ok\": true }")
                ++wrongBodies;
            ++finished;
            if (finished == 1000) {
                residentAt1000 = residentBytes();
#ifdef VOAI_FAULTS_ASAN
                heapAt1000 = __sanitizer_get_current_allocated_bytes();
#endif
            }
            if (finished == total)
                loop.quit();
            else
                loop.post(startOne); // the next call starts outside this reply's signal
        };
        if (reply->isFinished())
            loop.post(onFinished);
        else
            reply->finished.connect(onFinished);
    };
    for (int i = 0; i < inFlight; ++i)
        loop.post(startOne);
    const auto timer = loop.startTimer(std::chrono::minutes(5), [this] { loop.quit(); }); // safety net
    loop.exec();
    loop.cancelTimer(timer);
    loop.processEvents();

    EXPECT_EQ(finished, total);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(wrongBodies, 0);
    const std::size_t residentAtEnd = residentBytes();
    const double growthMb =
        (static_cast<double>(residentAtEnd) - static_cast<double>(residentAt1000)) / (1024.0 * 1024.0);
    std::printf(
        "resident memory after 1,000 calls %.1f MB, after 10,000 %.1f MB (growth %.1f MB); %d connections\n",
        static_cast<double>(residentAt1000) / (1024.0 * 1024.0),
        static_cast<double>(residentAtEnd) / (1024.0 * 1024.0), growthMb, server.connectionCount());
    // A fault check: growing with the number of calls, not a speed figure. Under ASan the sanitizer's
    // own per-thread caches of the 256 server threads fill for a while (up to 35 MB was seen on a
    // loaded machine, against a flat 0.2 MB without it), so the bound is wider there and the live
    // heap below is the exact check.
#ifdef VOAI_FAULTS_ASAN
    EXPECT_LT(growthMb, 64.0);
#else
    EXPECT_LT(growthMb, 32.0);
#endif
#ifdef VOAI_FAULTS_ASAN
    const double heapGrowthMb =
        (static_cast<double>(__sanitizer_get_current_allocated_bytes()) - static_cast<double>(heapAt1000)) /
        (1024.0 * 1024.0);
    std::printf("live heap growth %.2f MB\n", heapGrowthMb);
    EXPECT_LT(heapGrowthMb, 8.0);
#endif
}

// Root writes through any permission bits, so the directory is made unusable by its path: its
// parent is a regular file, and no one can create a file below it.
TEST_F(Faults, DownloadIntoADirectoryThatCannotBeWrittenIsWarnedOfAndLeavesNoElement) {
    loopback::TempDir dir;
    const std::string blocker = dir.file("not-a-directory");
    {
        std::ofstream(blocker) << "a regular file";
    }
    const std::string body = "the body of the download";
    const std::vector<std::string> dispositions = {"attachment; filename=\"report.txt\"", ""};
    for (const std::string& disposition : dispositions) {
        SCOPED_TRACE(disposition);
        const std::string extra = disposition.empty() ? "" : "Content-Disposition: " + disposition + "\r\n";
        RawServer server(answer(httpHead(extra + "Content-Type: text/plain\r\n", body.size()) + body));
        ASSERT_TRUE(server.start());
        api.setWorkingDirectory(VString::fromUtf8(blocker + "/downloads"));
        VMap<VString, VOAIHttpFileElement> files;
        MessageCapture capture;
        const Outcome outcome = get(server.url(""), &files);
        EXPECT_EQ(outcome.error, VNetworkReply::NoError);
        EXPECT_EQ(outcome.body, body);
        EXPECT_TRUE(files.empty()); // nothing names a file that is not there
        const std::vector<std::string> warnings = capture.warnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings.front().rfind("Failed to create the file \"" + blocker + "/downloads/", 0), 0u)
            << warnings.front();
    }
}
