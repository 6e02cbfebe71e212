// The REST front: each verb reaches the network manager, nothing is sent without one, and the
// REST reply's status helpers and body readers.
#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VFormDataBuilder.h>
#include <VessaNetwork/VRestAccessManager.h>
#include <VessaNetwork/VRestReply.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"

#include <gtest/gtest.h>

using namespace nettest;
using loopback::LoopbackServer;
using loopback::RecordedRequest;

namespace {

// Drives VRestAccessManager against a loopback server and checks both ends: what the server
// received and what VRestReply reports. SetUp() starts the server with an echo route, tests add
// further routes of their own, and run() waits for each reply before it is inspected. rest holds a
// pointer to network and is declared after it, so it is destroyed first. Most replies are then
// wrapped in a VRestReply, which is a view of the network reply and does not replace it.
class RestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        // The empty verb lets one handler answer whatever method is sent. It replies with method,
        // body and part count, so a POST of "p" comes back as "POST:p:0".
        server.on("", "/echo", [](const RecordedRequest& rec, httplib::Response& res) {
            res.set_content(rec.method + ":" + rec.body + ":" + std::to_string(rec.parts.size()),
                            "text/plain");
        });
    }
    // A null reply is recorded as a failure and returned without waiting, so the caller can stop
    // with its own assertion.
    VNetworkReply* run(VNetworkReply* reply) {
        EXPECT_TRUE(reply);
        if (reply) {
            EXPECT_TRUE(waitFor(loop, reply));
        }
        return reply;
    }

    VEventLoop loop;
    VNetworkAccessManager network;
    VRestAccessManager rest{&network};
    LoopbackServer server;
};

} // namespace

TEST_F(RestTest, EveryOperationReachesTheNetworkManager) {
    EXPECT_EQ(rest.networkAccessManager(), &network);
    const VNetworkRequest request = requestFor(server.url("/echo"));
    VFormDataBuilder form;
    form.part("a").setBody("1");
    // The call is stored as a function so that each request starts only when its row is reached,
    // after the previous reply has finished.
    struct Case {
        std::string expected;
        std::function<VNetworkReply*()> call;
    };
    // Multipart rows expect an empty body and a count of 1, because the server files the form's
    // single part under parts, not body. Each of them builds a new multipart from the same
    // builder.
    const Case cases[] = {
        {"GET::0", [&] { return rest.get(request); }},
        {"DELETE::0", [&] { return rest.deleteResource(request); }},
        {"POST:p:0", [&] { return rest.post(request, VByteArray("p")); }},
        {"PUT:u:0", [&] { return rest.put(request, VByteArray("u")); }},
        {"PATCH:c:0", [&] { return rest.sendCustomRequest(request, "PATCH", VByteArray("c")); }},
        {"POST::1", [&] { return rest.post(request, form.buildMultiPart(&rest)); }},
        {"PUT::1", [&] { return rest.put(request, form.buildMultiPart(&rest)); }},
        {"PATCH::1", [&] { return rest.sendCustomRequest(request, "PATCH", form.buildMultiPart(&rest)); }},
    };
    for (const Case& c : cases) {
        VNetworkReply* reply = run(c.call());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->manager(), &network);
        EXPECT_EQ(str(reply->readAll()), c.expected);
    }
    // A HEAD response carries no body, so the echo cannot be read back; the verb is taken from the
    // server's record instead.
    VNetworkReply* head = run(rest.head(request));
    EXPECT_EQ(head->httpStatusCode(), 200);
    EXPECT_EQ(server.lastRequest()->method, "HEAD");
}

TEST_F(RestTest, NoManagerMeansNoReply) {
    VRestAccessManager none(nullptr);
    EXPECT_EQ(none.networkAccessManager(), nullptr);
    EXPECT_EQ(none.get(requestFor(server.url("/echo"))), nullptr);
    // The manager is deleted while the REST object still refers to it. The REST object must notice
    // and report null, not keep a dangling pointer.
    auto* network2 = new VNetworkAccessManager;
    VRestAccessManager orphaned(network2);
    delete network2;
    EXPECT_EQ(orphaned.networkAccessManager(), nullptr);
    EXPECT_EQ(orphaned.post(requestFor(server.url("/echo")), VByteArray("x")), nullptr);
    EXPECT_EQ(orphaned.sendCustomRequest(requestFor(server.url("/echo")), "PATCH"), nullptr);
    // Gives the loop time to send anything that was queued by mistake; without it the count below
    // could be zero merely because nothing had run yet.
    runFor(loop, std::chrono::milliseconds(10));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RestTest, RestReplyStatusHelpers) {
    server.on("GET", "/status/*", [](const RecordedRequest& rec, httplib::Response& res) {
        // "/status/" is 8 characters long, so "/status/204" yields 204.
        res.status = std::stoi(rec.path.substr(8));
        // 204 and 304 carry no body; a stray byte after them would be read as the start of the
        // next response on the reused connection.
        if (res.status != 204 && res.status != 304)
            res.set_content("s", "text/plain");
    });
    struct Case {
        int status;
        bool success;
    };
    // 299 and 304 probe the edge of the 2xx range. Even 404 and 500 leave hasError() false,
    // because a complete HTTP answer is not a network error.
    for (const Case c : {Case{200, true}, Case{204, true}, Case{299, true}, Case{304, false},
                         Case{404, false}, Case{500, false}}) {
        SCOPED_TRACE(c.status);
        VRestReply reply(run(rest.get(requestFor(server.url("/status/" + std::to_string(c.status))))));
        EXPECT_EQ(reply.httpStatus(), c.status);
        EXPECT_EQ(reply.isSuccess(), c.success);
        EXPECT_EQ(reply.isHttpStatusSuccess(), c.success);
        EXPECT_FALSE(reply.hasError());
        EXPECT_EQ(reply.error(), VNetworkReply::NoError) << reply.errorString().toStdString();
    }
    // Nothing listens on this port, so there is no HTTP status at all; here hasError() is true as
    // well as isSuccess() being false.
    VRestReply refused(
        run(rest.get(requestFor("http://127.0.0.1:" + std::to_string(loopback::unusedPort())))));
    EXPECT_FALSE(refused.isSuccess());
    EXPECT_TRUE(refused.hasError());
    EXPECT_EQ(refused.error(), VNetworkReply::ConnectionRefusedError);
    EXPECT_FALSE(refused.errorString().isEmpty());
}

TEST_F(RestTest, RestReplyWithoutNetworkReply) {
    VRestReply none;
    EXPECT_EQ(none.networkReply(), nullptr);
    EXPECT_FALSE(none.isSuccess());
    // An empty reply has hasError() false although error() gives UnknownNetworkError, so code that
    // must detect this state should look at networkReply() or isSuccess().
    EXPECT_FALSE(none.hasError());
    EXPECT_EQ(none.httpStatus(), 0);
    EXPECT_EQ(none.error(), VNetworkReply::UnknownNetworkError);
    EXPECT_TRUE(none.readBody().isEmpty());
    EXPECT_TRUE(none.headers().isEmpty());
    EXPECT_FALSE(none.readJson().has_value());

    VNetworkReply* reply = run(rest.get(requestFor(server.url("/echo"))));
    VRestReply view(reply);
    EXPECT_EQ(view.networkReply(), reply);
    // The view does not keep the reply alive. Once it is deleted, the view behaves like an empty
    // one.
    delete reply;
    EXPECT_EQ(view.networkReply(), nullptr) << "a destroyed reply reads as none";
    EXPECT_TRUE(view.readBody().isEmpty());
}

TEST_F(RestTest, RestReplyBodyReaders) {
    server.on("GET", "/json",
              LoopbackServer::respond(200, "{\"id\":7,\"name\":\"Rex\"}", "application/json"));
    server.on("GET", "/broken", LoopbackServer::respond(200, "{\"id\":", "application/json"));
    // The byte e9 is é in ISO-8859-1 but incomplete as UTF-8, so readText() has to follow the
    // declared charset. The next route declares none and is expected to decode as UTF-8.
    server.on("GET", "/latin1", LoopbackServer::respond(200, "caf\xe9", "text/plain; charset=ISO-8859-1"));
    server.on("GET", "/utf8", LoopbackServer::respond(200, "caf\xc3\xa9", "text/plain"));

    VRestReply json(run(rest.get(requestFor(server.url("/json")))));
    VJsonParseError error;
    const auto document = json.readJson(&error);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(error.error, VJsonParseError::NoError);
    EXPECT_EQ(document->object().value("id").toInt(), 7);
    EXPECT_EQ(str(json.headers().value("content-type")), "application/json");

    VRestReply broken(run(rest.get(requestFor(server.url("/broken")))));
    // The same error object is passed again, so this parse must overwrite the NoError left by the
    // previous one.
    EXPECT_FALSE(broken.readJson(&error).has_value());
    EXPECT_NE(error.error, VJsonParseError::NoError);

    VRestReply latin1(run(rest.get(requestFor(server.url("/latin1")))));
    EXPECT_EQ(latin1.readText(), VString(u"caf\u00e9"));
    VRestReply utf8(run(rest.get(requestFor(server.url("/utf8")))));
    EXPECT_EQ(utf8.readText(), VString(u"caf\u00e9"));
    // A new request is made because reading uses up the body, as the second readBody() below shows
    // by returning nothing.
    VRestReply body(run(rest.get(requestFor(server.url("/utf8")))));
    EXPECT_EQ(str(body.readBody()), "caf\xc3\xa9");
    EXPECT_TRUE(body.readBody().isEmpty());
}
