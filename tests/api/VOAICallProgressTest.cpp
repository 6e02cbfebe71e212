// The progress of a call reaches the caller through its handle: bytes sent of the request body and
// received of the response body, against a server on 127.0.0.1.
#include <VessaOpenApiCommon/VOAIOperation.h>

#include "support/LoopbackServer.h"

#include <VessaCore/VEventLoop.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace VessaOpenApiCommon;
using loopback::LoopbackServer;

namespace {

using BytesResult = VOAIResult<VByteArray>;

class ProgressApi : public VOAIBaseApi {
public:
    explicit ProgressApi(const std::string& url) {
        setServersForOperation("upload", {VOAIServerConfiguration(VString::fromUtf8(url), "", {})});
    }
    VSignal<BytesResult> finished;
};

using Steps = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Each step no smaller than the one before, the last one complete.
void expectRisingTo(const Steps& steps, std::int64_t total) {
    ASSERT_FALSE(steps.empty());
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_GE(steps[i].first, steps[i - 1].first);
    EXPECT_EQ(steps.back(), std::make_pair(total, total));
}

} // namespace

TEST(VOAICallProgress, UploadAndDownloadProgressReachTheCaller) {
    const std::string sent(1 << 20, 's');
    // Larger than what one round of the transport reads (up to 11 reads of 256 KiB with libcurl 8.x).
    const std::string answer(8 << 20, 'a');
    LoopbackServer server;
    ASSERT_TRUE(server.start());
    server.on("POST", "/v1/upload", LoopbackServer::respond(200, answer, "application/octet-stream"));
    VEventLoop loop;
    ProgressApi api(server.baseUrl() + "/v1");

    VOAIOperation op(api, "upload", "POST", "/upload");
    op.setBinaryBody(VByteArray(sent));
    static constexpr VOAIResponseCase responses[] = {{"200", VOAIBodyFormat::Binary}};
    BytesResult result;
    VObject context;
    const VOAICall call = op.send(responses, api.finished, &context, [&](const BytesResult& r) {
        result = r;
        loop.quit();
    });
    Steps up, down, dropped;
    call.onUploadProgress(&context,
                          [&](std::int64_t done, std::int64_t total) { up.emplace_back(done, total); });
    call.onDownloadProgress(nullptr,
                            [&](std::int64_t done, std::int64_t total) { down.emplace_back(done, total); });
    {
        auto gone = std::make_unique<VObject>();
        call.onDownloadProgress(
            gone.get(), [&](std::int64_t done, std::int64_t total) { dropped.emplace_back(done, total); });
    }
    loop.exec();

    ASSERT_TRUE(result.isSuccess()) << result.errorString.toStdString();
    EXPECT_EQ(result.value.size(), static_cast<std::ptrdiff_t>(answer.size()));
    expectRisingTo(up, static_cast<std::int64_t>(sent.size()));
    expectRisingTo(down, static_cast<std::int64_t>(answer.size()));
    EXPECT_GT(down.size(), 1u); // in steps, as it arrives
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(call.attempts(), 1);
    EXPECT_FALSE(call.isActive());

    VOAICall none;
    EXPECT_FALSE(none.onUploadProgress(nullptr, [](std::int64_t, std::int64_t) {}).isConnected());
    EXPECT_EQ(none.attempts(), 0);
}
