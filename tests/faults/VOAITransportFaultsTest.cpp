// Faults that reach the transport underneath the library: response heads that the HTTP layer has
// to refuse or tolerate, met by replies that reuse the transport's resources of earlier calls.
// Kept apart from the other fault tests so that a crash here does not hide their results.
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"
#include "support/OperationCall.h"

#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

using namespace VessaOpenApiCommon;
using loopback::RawConnection;
using loopback::RawServer;

namespace {

// One request through the library's call path; true when the reply finished.
bool call(VEventLoop& loop, VOAIBaseApi& api, const VString& path) {
    VOAIHttpRequestInput input(path, "GET");
    VNetworkReply* reply = nettest::sendAsOperation(api, input);
    if (!reply)
        return false;
    const bool finished = nettest::waitFor(loop, reply);
    (void)VOAIHttpRequestWorker::parseResponse(VRestReply(reply), api.workingDirectory(), nullptr);
    loop.processEvents();
    return finished;
}

} // namespace

// A header line that begins with white space continues the previous header (obsolete line
// folding). When it is the first line after the status line there is nothing to continue; a
// transfer that runs after an earlier one must not reach back into that earlier one's headers.
TEST(TransportFaults, FoldedFirstHeaderLineAfterAnEarlierCallNeitherCrashesNorHangs) {
    const std::vector<std::string> responses = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-First: 1\r\nContent-Length: 2\r\n\r\nok",
        "HTTP/1.1 200 OK\r\n\tX-Folded: a\r\nContent-Length: 2\r\n\r\nok",
        "HTTP/1.1 500 Whatever\r\n Contepe: ap\r\nConnection: close\r\n\r\n",
    };
    const std::vector<std::size_t> order = {0, 1, 0, 2, 1}; // answers in the order of the requests
    std::atomic<std::size_t> next{0};
    RawServer server([&](RawConnection& c) {
        std::string head, body;
        while (c.readRequest(head, body))
            c.write(responses[order[next++ % order.size()]]);
    });
    ASSERT_TRUE(server.start());
    VEventLoop loop;
    VOAIBaseApi api;
    api.setNetworkRequestFactory(VNetworkRequestFactory(VUrl(VString::fromUtf8(server.url("")))));
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(call(loop, api, VString("/call")));
    }
}
