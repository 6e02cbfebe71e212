// The fake transport as users' tests meet it, through a network access manager: which canned
// response answers which request, what it records, and how its replies behave as replies (order of
// signals, delays, errors, aborts, bounded read buffers, size limits, replacing a transport).
#include <VessaOpenApiCommon/Testing/VOAIFakeTransport.h>
#include <VessaOpenApiCommon/VOAIBaseApi.h>

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>
#include <VessaNetwork/VFormDataBuilder.h>
#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VRestAccessManager.h>

#include "support/LoopbackServer.h"
#include "support/MessageCapture.h"
#include "support/NetworkTestUtil.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

using namespace VessaOpenApiCommon;
using namespace std::chrono_literals;
using nettest::runFor;
using nettest::waitFor;

namespace {

// GoogleTest builds a new fixture for each test, so routes, recorded requests and limits never
// carry over. Members are destroyed in reverse order, which keeps the loop alive until the manager
// is gone.
class FakeTransportTest : public ::testing::Test {
protected:
    void SetUp() override { manager.setTransport(fake); }

    VNetworkRequest request(const char* url) { return VNetworkRequest(VUrl(url)); }
    // Runs the loop until the reply finishes and hands the same pointer back, so calls can be
    // chained. The check is non-fatal: after 10 s the test goes on with a reply that is still
    // running.
    VNetworkReply* finished(VNetworkReply* reply) {
        EXPECT_TRUE(waitFor(loop, reply, 10s));
        return reply;
    }

    VEventLoop loop;
    VNetworkAccessManager manager;
    std::shared_ptr<VOAIFakeTransport> fake = std::make_shared<VOAIFakeTransport>();
};

} // namespace

TEST_F(FakeTransportTest, RoutesChooseTheAnswer) {
    fake->on("GET", "/pets/7", VOAIFakeResponse::json(200, R"({"id":7})"));
    fake->on("", "/any", VOAIFakeResponse::text(202, "any verb"));
    fake->on("GET", "/files/*", VOAIFakeResponse::text(200, "prefix"));
    fake->on("GET", "/files/special", VOAIFakeResponse::text(200, "added later"));
    // In turn, then the last one for good.
    fake->on("POST", "/flaky", VOAIFakeResponse::text(503));
    fake->on("POST", "/flaky", VOAIFakeResponse::text(201, "made"));
    struct Case {
        const char* verb;
        const char* url;
        int status;
        const char* body;
    };
    // The rows run in order against one fake, and the three /flaky rows depend on that: they use
    // up 503, then 201, then get 201 again. The first row shows that the query plays no part in
    // matching, and the "get" row that the verb is compared with its case.
    const Case cases[] = {
        {"GET", "http://api.test/pets/7?x=1", 200, R"({"id":7})"},
        {"DELETE", "http://api.test/any", 202, "any verb"},
        {"GET", "http://api.test/files/a/b.txt", 200, "prefix"},
        {"GET", "http://api.test/files/special", 200, "added later"},
        {"POST", "http://api.test/flaky", 503, ""},
        {"POST", "http://api.test/flaky", 201, "made"},
        {"POST", "http://api.test/flaky", 201, "made"},
        {"get", "http://api.test/pets/7", 404, "No canned response for get /pets/7"},
        {"GET", "http://api.test/pets/8", 404, "No canned response for GET /pets/8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + c.url);
        VNetworkReply* reply = finished(manager.sendCustomRequest(request(c.url), c.verb));
        // Holds for the 503 and 404 rows too: an HTTP error status is still an answer, and only a
        // canned failure() sets an error on the reply.
        EXPECT_EQ(reply->error(), VNetworkReply::NoError);
        EXPECT_EQ(reply->httpStatusCode(), c.status);
        EXPECT_EQ(reply->readAll().toStdString(), c.body);
    }
    // Set after the loop because the last two rows need the built-in 404 answer, which this
    // fallback replaces.
    fake->setFallback(VOAIFakeResponse::failure(VNetworkReply::HostNotFoundError, "no such host"));
    VNetworkReply* reply = finished(manager.get(request("http://api.test/elsewhere")));
    EXPECT_EQ(reply->error(), VNetworkReply::HostNotFoundError);
    EXPECT_EQ(reply->errorString().toStdString(), "no such host");
}

TEST_F(FakeTransportTest, RecordsEachRequestAsSent) {
    fake->on("", "/*", VOAIFakeResponse::text(200));
    VNetworkRequest json = request("http://api.test/pets?status=sold");
    json.setRawHeader("Authorization", "Bearer secret");
    json.setRawHeader("Content-Type", "application/json");
    finished(manager.post(json, VByteArray(R"({"name":"Rex"})")));

    VFormDataBuilder form;
    form.part("name").setBody("Rex", VAnyStringView(), "text/plain");
    VHttpMultiPart* multiPart = form.buildMultiPart();
    // A fixed boundary makes the recorded body predictable, so it can be compared byte for byte
    // below.
    multiPart->setBoundary("b0undary");
    finished(manager.put(request("http://api.test/upload"), multiPart));
    // The test still owns the multipart body after put(), and deletes it only once the reply has
    // finished and nothing needs to read it any more.
    delete multiPart;

    const std::vector<VOAIFakeRequest>& sent = fake->requests();
    // Fatal on purpose: with fewer than two records, the indexing below would run past the end of
    // the list.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path().toStdString(), "/pets");
    EXPECT_EQ(sent[0].query().toStdString(), "status=sold");
    // The header was set as "Authorization" and is found in lower case, so lookup in the recorded
    // headers ignores case.
    EXPECT_EQ(sent[0].headers.value("authorization"), "Bearer secret");
    EXPECT_EQ(sent[0].body, R"({"name":"Rex"})");
    EXPECT_EQ(sent[1].method, "PUT");
    EXPECT_EQ(sent[1].headers.value("content-type"), "multipart/form-data; boundary=b0undary");
    EXPECT_EQ(sent[1].body.toStdString(), "--b0undary\r\nContent-Disposition: form-data; name=\"name\"\r\n"
                                          "Content-Type: text/plain\r\n\r\nRex\r\n--b0undary--\r\n");
    fake->clearRequests();
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(FakeTransportTest, RepliesBehaveAsTheyDoFromAServer) {
    fake->on("PUT", "/late", VOAIFakeResponse::json(200, "{}").withHeader("ETag", "\"1\"").after(150ms));
    // The delay counts from the request, so the clock starts before it.
    const auto started = std::chrono::steady_clock::now();
    // Connecting the signals after put() loses nothing, because the fake emits none of them from
    // inside the call.
    VNetworkReply* reply = manager.put(request("http://api.test/late"), VByteArray("abc"));
    // All handlers append to one string, so a single comparison checks the order of the signals,
    // their counts and their numbers together.
    std::string events;
    reply->uploadProgress.connect([&](std::int64_t sent, std::int64_t total) {
        events += "upload " + std::to_string(sent) + "/" + std::to_string(total) + ";";
    });
    reply->metaDataChanged.connect([&] { events += "head;"; });
    reply->downloadProgress.connect([&](std::int64_t received, std::int64_t total) {
        events += "download " + std::to_string(received) + "/" + std::to_string(total) + ";";
    });
    reply->readyRead.connect([&] { events += "read;"; });
    reply->finished.connect([&] { events += "finished;"; });
    runFor(loop, 50ms);
    EXPECT_TRUE(reply->isRunning()); // nothing from inside put(), nothing before the delay
    EXPECT_EQ(events, "");
    finished(reply);
    // Only a lower bound is checked; a slow machine may take longer than 150 ms without failing
    // the test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
    // The 3 uploaded bytes are "abc" and the 2 downloaded ones are "{}". Each signal must come
    // exactly once, with the headers before the body.
    EXPECT_EQ(events, "upload 3/3;head;download 2/2;read;finished;");
    EXPECT_EQ(reply->rawHeader("etag"), "\"1\"");
    EXPECT_EQ(reply->rawHeader("content-type"), "application/json");
    EXPECT_EQ(reply->rawHeader("content-length"), "2");
    EXPECT_EQ(manager.runningReplies(), 0);
    EXPECT_EQ(fake->pendingReplies(), 0);
}

TEST_F(FakeTransportTest, ErrorsTimeoutsAndAborts) {
    fake->on("GET", "/refused", VOAIFakeResponse::failure(VNetworkReply::ConnectionRefusedError));
    fake->on("GET", "/slow", VOAIFakeResponse::text(200, "late").after(10s));

    VNetworkReply* refused = finished(manager.get(request("http://api.test/refused")));
    EXPECT_EQ(refused->error(), VNetworkReply::ConnectionRefusedError);
    // No response ever arrived, so there is no status code to report and it stays 0.
    EXPECT_EQ(refused->httpStatusCode(), 0);

    VNetworkRequest impatient = request("http://api.test/slow");
    // Far shorter than the route's 10 s delay, so the reply can only end in time through its own
    // timeout.
    impatient.setTransferTimeout(100ms);
    VNetworkReply* timedOut = finished(manager.get(impatient));
    EXPECT_EQ(timedOut->error(), VNetworkReply::TimeoutError);

    VNetworkReply* aborted = manager.get(request("http://api.test/slow"));
    int finishedCount = 0;
    aborted->finished.connect([&] { ++finishedCount; });
    aborted->abort();
    // Checked before the loop runs again: abort() sets the error at once rather than on a later
    // turn.
    EXPECT_EQ(aborted->error(), VNetworkReply::OperationCanceledError);
    VNetworkReply* deleted = manager.get(request("http://api.test/slow"));
    // Deleting a running reply must also remove it from the fake, which the pending count confirms
    // without running the loop.
    delete deleted;
    EXPECT_EQ(fake->pendingReplies(), 0);
    // Gives a stray second finished signal time to show up; the count must still be 1 afterwards.
    runFor(loop, 50ms);
    EXPECT_EQ(finishedCount, 1);
}

TEST_F(FakeTransportTest, BodyFilesStreamToABoundedReader) {
    loopback::TempDir dir;
    std::string content;
    // Makes 588,890 bytes: 488,890 digits plus 100,000 newlines. That is about 36 times the 16 KiB
    // read buffer, so the body cannot arrive in one go.
    for (int i = 0; i < 100000; ++i)
        content += std::to_string(i) + '\n';
    const std::string path = dir.file("body.txt");
    testfiles::writeFile(path, content);
    fake->on("GET", "/big", VOAIFakeResponse::file(200, VString::fromUtf8(path), "text/plain"));

    VNetworkReply* reply = manager.get(request("http://api.test/big"));
    reply->setReadBufferSize(16 * 1024);
    std::string received;
    std::int64_t mostWaiting = 0;
    // The reader drains the buffer later, from the loop: the transport waits for it meanwhile.
    bool drainPosted = false;
    reply->readyRead.connect([&] {
        mostWaiting = std::max(mostWaiting, reply->bytesAvailable());
        // The exchange sets the flag and returns its old value, so the first signal posts a drain
        // and later ones return until that drain has started.
        if (std::exchange(drainPosted, true))
            return;
        loop.post([&] {
            // Cleared before reading, so that a readyRead raised during the reads can post another
            // drain instead of being dropped.
            drainPosted = false;
            while (reply->bytesAvailable() > 0)
                received += reply->read(4096).toStdString();
        });
    });
    finished(reply);
    // The loop may stop on finished before the last posted drain has run, so the rest is read
    // here.
    received += reply->readAll().toStdString();
    EXPECT_EQ(received.size(), content.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of over half a
    // megabyte.
    EXPECT_TRUE(received == content);
    EXPECT_LE(mostWaiting, 16 * 1024 + 64 * 1024); // the buffer's bound and one piece

    // Registering a route for a file that does not exist is accepted; the failure appears only on
    // the reply.
    fake->on("GET", "/missing", VOAIFakeResponse::file(200, VString::fromUtf8(dir.file("none"))));
    EXPECT_EQ(finished(manager.get(request("http://api.test/missing")))->error(),
              VNetworkReply::UnknownNetworkError);
}

TEST_F(FakeTransportTest, TheSizeLimitHolds) {
    fake->on("GET", "/big", VOAIFakeResponse::text(200, VString(std::string(1000, 'x').c_str())));
    // One byte below the body's 1000, so the reply fails and keeps no partial data. The later
    // limit of exactly 1000 lets the same body through, which makes the limit inclusive.
    manager.setMaxResponseSize(999);
    VNetworkReply* reply = finished(manager.get(request("http://api.test/big")));
    EXPECT_EQ(reply->error(), VNetworkReply::ResponseTooLargeError);
    EXPECT_EQ(reply->bytesAvailable(), 0);
    manager.setMaxResponseSize(1000);
    EXPECT_EQ(finished(manager.get(request("http://api.test/big")))->readAll().size(), 1000);
}

TEST_F(FakeTransportTest, ReplacingTheTransportAbortsItsReplies) {
    fake->on("GET", "/slow", VOAIFakeResponse::text(200).after(10s));
    VNetworkReply* reply = manager.get(request("http://api.test/slow"));
    bool errorSeen = false;
    reply->errorOccurred.connect([&] { errorSeen = true; });
    EXPECT_EQ(manager.runningReplies(), 1);
    manager.setTransport(nullptr); // a libcurl engine again
    // The loop has not run since the transport was replaced, so the abort and its signal must
    // happen inside setTransport().
    EXPECT_TRUE(errorSeen);
    EXPECT_EQ(reply->error(), VNetworkReply::OperationCanceledError);
    EXPECT_EQ(manager.runningReplies(), 0);
    EXPECT_EQ(fake->pendingReplies(), 0);
    EXPECT_NE(manager.transport(), fake);

    // A manager that goes away ends the replies of its fake transport without a word.
    auto other = std::make_unique<VNetworkAccessManager>();
    other->setTransport(fake);
    VPointer<VNetworkReply> left = other->get(request("http://api.test/slow"));
    // Without a parent the reply outlives the manager, and the test has to delete it. The VPointer
    // would turn null if the reply were destroyed anyway, which the ASSERT below catches before it
    // is used.
    left->setParent(nullptr);
    other.reset();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->error(), VNetworkReply::OperationCanceledError);
    EXPECT_EQ(fake->pendingReplies(), 0);
    delete left.data();
}

TEST(FakeTransportInstall, OnlyAFakeHeldByASharedPointerIsInstalled) {
    VOAIBaseApi api;
    VNetworkAccessManager* manager = api.restAccessManager()->networkAccessManager();
    const std::shared_ptr<VNetworkTransport> engine = manager->transport();
    {
        // Limited to this block, so the earlier message handler is back before the valid install
        // is tried.
        MessageCapture capture;
        VOAIFakeTransport unowned;
        unowned.installIn(api);
        // The refused install must leave the manager's own transport in place, not merely warn.
        EXPECT_EQ(manager->transport(), engine);
        EXPECT_EQ(
            capture.warnings(),
            std::vector<std::string>{"VOAIFakeTransport::installIn: the fake transport must be held by a "
                                     "std::shared_ptr"});
    }
    auto fake = std::make_shared<VOAIFakeTransport>();
    fake->installIn(api);
    EXPECT_EQ(manager->transport(), fake);
}
