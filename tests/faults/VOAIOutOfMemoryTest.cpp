// Memory that runs out while a response is received or decoded: the caller gets a failure it can
// tell from success, never a plain 200 with an empty body. This program replaces the global
// operator new so that, while a test arms it, every allocation from a given size on fails as it
// would when memory is exhausted (sanitizers end the process instead of failing an allocation).
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "support/LoopbackServer.h"
#include "support/MessageCapture.h"
#include "support/NetworkTestUtil.h"
#include "support/OperationCall.h"

#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {
std::atomic<std::size_t> failFrom{0}; // 0: no allocation fails

void* allocate(std::size_t size) {
    const std::size_t limit = failFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit)
        throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
} // namespace

#define VOAI_REPLACED __attribute__((visibility("default")))
VOAI_REPLACED void* operator new(std::size_t size) {
    return allocate(size);
}
VOAI_REPLACED void* operator new[](std::size_t size) {
    return allocate(size);
}
VOAI_REPLACED void operator delete(void* block) noexcept {
    std::free(block);
}
VOAI_REPLACED void operator delete[](void* block) noexcept {
    std::free(block);
}
VOAI_REPLACED void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
VOAI_REPLACED void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
// The sanitizer's own forms of new (nothrow, aligned) pair with these deletes.
extern "C" VOAI_REPLACED const char* __asan_default_options() {
    return "alloc_dealloc_mismatch=0";
}

using namespace VessaOpenApiCommon;
using loopback::RawConnection;
using loopback::RawServer;

namespace {

// Allocations of `bytes` and more fail while it lives.
struct MemoryRunsOut {
    explicit MemoryRunsOut(std::size_t bytes) { failFrom = bytes; }
    ~MemoryRunsOut() { failFrom = 0; }
    MemoryRunsOut(const MemoryRunsOut&) = delete;
    MemoryRunsOut& operator=(const MemoryRunsOut&) = delete;
};

class OutOfMemory : public ::testing::Test {
protected:
    void serve(const std::string& response) {
        server = std::make_unique<RawServer>([response](RawConnection& c) {
            std::string head, body;
            while (c.readRequest(head, body))
                c.write(response);
        });
        ASSERT_TRUE(server->start());
        api.setNetworkRequestFactory(VNetworkRequestFactory(VUrl(VString::fromUtf8(server->url("")))));
    }
    VNetworkReply* send() {
        VOAIHttpRequestInput input("/large", "GET");
        VNetworkReply* reply = nettest::sendAsOperation(api, input);
        EXPECT_TRUE(nettest::waitFor(loop, reply));
        return reply;
    }

    VEventLoop loop;
    VOAIBaseApi api;
    std::unique_ptr<RawServer> server;
};

std::string head(std::size_t length, const std::string& extra = "") {
    return "HTTP/1.1 200 OK\r\n" + extra + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

} // namespace

TEST_F(OutOfMemory, WhileDecodingTheCallerIsTold) {
    const std::string text(8 << 20, 'j'); // gzip's trailer announces 8 MiB, which decoding reserves
    const VByteArray packed =
        VOAIHttpRequestWorker::compressData(VByteArray(text), 6, VOAIHttpRequestWorker::Gzip);
    serve(head(static_cast<std::size_t>(packed.size()), "Content-Encoding: gzip\r\n") + packed.toStdString());
    VNetworkReply* reply = send();
    EXPECT_EQ(reply->error(), VNetworkReply::NoError);
    MessageCapture capture;
    VOAIHttpRequestWorker::DecodeOutcome outcome = VOAIHttpRequestWorker::DecodedWhole;
    VByteArray body;
    {
        const MemoryRunsOut exhausted(4 << 20);
        body =
            VOAIHttpRequestWorker::parseResponse(VRestReply(reply), api.workingDirectory(), nullptr, outcome);
    }
    EXPECT_EQ(outcome, VOAIHttpRequestWorker::OutOfMemory);
    EXPECT_TRUE(body.isEmpty());
    EXPECT_EQ(capture.warnings(), std::vector<std::string>{"Response body not decoded whole: out of memory"});
    loop.processEvents();
}

TEST_F(OutOfMemory, WhileReceivingTheReplyFails) {
    const std::string body(8 << 20, 'r'); // the announced length is reserved when the body starts
    serve(head(body.size()) + body);
    VNetworkReply* reply = nullptr;
    {
        const MemoryRunsOut exhausted(4 << 20);
        reply = send();
    }
    EXPECT_EQ(reply->error(), VNetworkReply::UnknownNetworkError);
    EXPECT_EQ(reply->errorString().toStdString(), "Out of memory for the response");
    delete reply;
}
