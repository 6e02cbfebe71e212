// Redirects: followed on the same host and to others, verbs and bodies after each status,
// headers that may carry credentials kept from other origins, https to http refused, the limit.
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>
#include <VessaNetwork/VFormDataBuilder.h>
#include <VessaNetwork/VNetworkAccessManager.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace nettest;
using loopback::HeaderList;
using loopback::LoopbackServer;
using loopback::RecordedRequest;

namespace {

class RedirectTest : public ::testing::Test {
protected:
    // Each test starts with /target in place. Its answer repeats the verb and body that arrived,
    // so the reply shows what the last hop sent. The empty verb registers it for whatever method a
    // redirect turns the request into.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        server.on("", "/target", [](const RecordedRequest& rec, httplib::Response& res) {
            res.set_header("X-Final", "yes");
            res.set_content("final " + rec.method + " " + rec.body, "text/plain");
        });
    }
    VNetworkReply* run(VNetworkReply* reply) {
        EXPECT_TRUE(waitFor(loop, reply));
        return reply;
    }
    // Returns copies of the requests recorded for one path, in the server's order. The query is
    // held apart from the path, so /middle?step=1 is found as /middle.
    std::vector<RecordedRequest> at(const std::string& path) {
        std::vector<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    VEventLoop loop;
    VNetworkAccessManager manager;
    LoopbackServer server;
};

} // namespace

// The two hops use different kinds of Location: /middle?step=1 is an absolute path, while target
// is relative and resolves against /middle to /target. What the reply shows afterwards belongs to
// the last response; the hops are visible only through the redirected signal.
TEST_F(RedirectTest, FollowedOnTheSameHostWithTheFinalResponseOnly) {
    server.on("GET", "/start", [](const RecordedRequest&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/middle?step=1");
        res.set_header("X-Hop", "first");
        res.set_content("moved", "text/plain");
    });
    server.on("GET", "/middle", LoopbackServer::redirect(301, "target"));
    VNetworkReply* reply = manager.get(requestFor(server.url("/start")));
    std::vector<std::string> redirects;
    reply->redirected.connect([&](const VUrl& url) { redirects.push_back(url.toString().toStdString()); });
    int metaData = 0;
    reply->metaDataChanged.connect([&] { ++metaData; });
    run(reply);
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->httpStatusCode(), 200);
    EXPECT_EQ(str(reply->readAll()), "final GET ");
    EXPECT_EQ(reply->url().toString().toStdString(), server.url("/target"));
    EXPECT_EQ(redirects, (std::vector<std::string>{server.url("/middle?step=1"), server.url("/target")}));
    EXPECT_TRUE(reply->hasRawHeader("x-final"));
    EXPECT_FALSE(reply->hasRawHeader("x-hop"));
    EXPECT_FALSE(reply->hasRawHeader("location"));
    // Counted once per reply, not per hop: a listener that reads headers on metaDataChanged must
    // not be shown those of a redirect.
    EXPECT_EQ(metaData, 1);
    ASSERT_EQ(at("/middle").size(), 1u);
    EXPECT_EQ(at("/middle")[0].query, "step=1");
}

TEST_F(RedirectTest, VerbAndBodyAfterEachStatus) {
    struct Case {
        int status;
        const char* verb;
        const char* expectedVerb;
        bool bodyKept;
    };
    // In these rows 301 and 302 turn only a POST into a GET, 303 does so for PUT as well, and 307
    // and 308 repeat the request unchanged. So a 302 makes a bodiless GET out of a POST, but a PUT
    // arrives as PUT with its payload.
    const Case cases[] = {
        {301, "POST", "GET", false}, {302, "POST", "GET", false},     {303, "POST", "GET", false},
        {303, "PUT", "GET", false},  {307, "POST", "POST", true},     {308, "PUT", "PUT", true},
        {302, "PUT", "PUT", true},   {301, "DELETE", "DELETE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.verb);
        // Without this, the check for a single arrival below would also count the requests of
        // earlier rows.
        server.clearRequests();
        server.on("", "/from", LoopbackServer::redirect(c.status, "/target"));
        VNetworkRequest request = requestFor(server.url("/from"));
        request.setHeader(VNetworkRequest::ContentTypeHeader, "text/plain");
        VNetworkReply* reply = run(manager.sendCustomRequest(request, c.verb, VByteArray("payload")));
        EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
        // The reply keeps the verb the caller asked for, even when the last hop went out as GET.
        EXPECT_EQ(reply->verb(), VByteArray(c.verb));
        const auto finals = at("/target");
        ASSERT_EQ(finals.size(), 1u);
        EXPECT_EQ(finals[0].method, c.expectedVerb);
        EXPECT_EQ(finals[0].body, c.bodyKept ? "payload" : "");
        // Headers that describe the body must vanish along with it: the GET after a redirected
        // POST carries neither its type nor a length.
        EXPECT_EQ(finals[0].hasHeader("content-type"), c.bodyKept);
        EXPECT_EQ(finals[0].hasHeader("content-length"), c.bodyKept);
        delete reply;
    }
}

// A 307 sends the body twice, once to /from and once to /target, but a device has moved on after
// the first pass. Both uploads arrive whole only if the client rewinds the file between the hops;
// otherwise /target would get fewer than 100000 bytes.
TEST_F(RedirectTest, StreamedBodyIsSentAgainFromItsStart) {
    loopback::TempDir dir;
    const std::string path = dir.file("upload.bin");
    std::ofstream(path) << std::string(100000, 'u');
    server.on("POST", "/from", LoopbackServer::redirect(307, "/target"));
    VFile file(VString::fromUtf8(path));
    ASSERT_TRUE(file.open(VIODevice::ReadOnly));
    VNetworkReply* reply = run(manager.post(requestFor(server.url("/from")), &file));
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
    ASSERT_EQ(at("/target").size(), 1u);
    EXPECT_EQ(at("/target")[0].body, std::string(100000, 'u'));

    VFormDataBuilder form;
    form.part("field").setBody("value");
    form.part("file").setBodyDevice(&file, "upload.bin", "application/octet-stream");
    ASSERT_TRUE(file.seek(0));
    VHttpMultiPart* multiPart = form.buildMultiPart();
    VNetworkReply* second = run(manager.post(requestFor(server.url("/from")), multiPart));
    multiPart->setParent(second);
    EXPECT_EQ(second->error(), VNetworkReply::NoError) << second->errorString().toStdString();
    // The record was not cleared, so the first upload is entry 0 and the multipart one is entry 1.
    ASSERT_EQ(at("/target").size(), 2u);
    const RecordedRequest rec = at("/target")[1];
    ASSERT_EQ(rec.parts.size(), 2u);
    EXPECT_EQ(rec.parts[1].content, std::string(100000, 'u'));
}

// Every hop of the table starts at the server on 127.0.0.1 with a POST that carries credentials
// in every way a client puts them (API keys in custom headers included) and records what arrives
// where the redirect points: another host name for the same server, another port, another address,
// or the same origin; and once there and back again.
TEST_F(RedirectTest, NoHeaderOutsideTheAllowListReachesAnotherOrigin) {
    // An origin is scheme, host and port together. One server shares the fixture's address but not
    // its port, the other listens on a second loopback address, so both count as foreign.
    LoopbackServer otherPort;
    LoopbackServer otherHost;
    ASSERT_TRUE(otherPort.start());
    ASSERT_TRUE(otherHost.start("127.0.0.2"));
    server.on("", "/back", LoopbackServer::redirect(307, server.url("/target")));
    const HeaderList callerHeaders = {
        {"Authorization", "Bearer secret-token"},
        {"Cookie", "session=abc"},
        {"Proxy-Authorization", "Basic cHJveHk6c2VjcmV0"},
        {"api_key", "key-1"},
        {"X-API-Key", "key-2"},
        {"X-Other", "harmless"},
        {"Accept", "application/json"},
        {"Accept-Language", "de"},
        {"Accept-Encoding", "identity"},
        {"User-Agent", "test-client/1"},
        {"Content-Type", "text/plain"},
    };
    // These names are lower case because they are matched exactly against headerNames(). A
    // caller's header found in none of the three sets must stay behind, so a custom name is held
    // back without having to be listed.
    const std::set<std::string> allowed = {"accept", "accept-language", "accept-encoding", "user-agent"};
    const std::set<std::string> describeTheBody = {"content-type"};
    const std::set<std::string> transportOwn = {"host", "content-length"};

    struct Target {
        const char* name;
        std::string url;
        // The server whose record shows the final arrival. For the way there and back that is the
        // starting server again, not the one named in url.
        LoopbackServer* at;
        bool sameOrigin;
    };
    const Target targets[] = {
        {"other host name", server.localhostUrl("/target"), &server, false},
        {"other port", otherPort.url("/target"), &otherPort, false},
        {"other host", otherHost.url("/target"), &otherHost, false},
        {"same origin", "/target", &server, true},
        {"there and back", otherPort.url("/bounce"), &server, true},
    };
    // The second hop is a 307, so it repeats what the first one produced: a bare GET after a 302,
    // the POST with its payload after a 308. Credentials may not travel on the first hop but must
    // be there again on return, so the client has to decide per hop and not strip the request for
    // good.
    otherPort.on("", "/bounce", LoopbackServer::redirect(307, server.url("/target")));
    for (const int status : {301, 302, 303, 307, 308}) {
        const bool bodyKept = status == 307 || status == 308;
        for (const Target& target : targets) {
            SCOPED_TRACE(std::to_string(status) + " to " + target.name);
            server.clearRequests();
            otherPort.clearRequests();
            otherHost.clearRequests();
            for (LoopbackServer* s : {&server, &otherPort, &otherHost})
                s->on("", "/target", [](const RecordedRequest&, httplib::Response& res) {
                    res.set_content("arrived", "text/plain");
                });
            server.on("", "/from", LoopbackServer::redirect(status, target.url));
            VNetworkRequest request = requestFor(server.url("/from"));
            for (const auto& [name, value] : callerHeaders)
                ASSERT_TRUE(request.setRawHeader(VString::fromUtf8(name), VString::fromUtf8(value)));
            VNetworkReply* reply = run(manager.post(request, VByteArray("payload")));
            EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
            EXPECT_EQ(str(reply->readAll()), "arrived");
            delete reply;

            std::vector<RecordedRequest> arrived;
            // The starting server has recorded the /from request too, so the path picks out the
            // arrival.
            for (const RecordedRequest& r : target.at->requests())
                if (r.path == "/target")
                    arrived.push_back(r);
            ASSERT_EQ(arrived.size(), 1u);
            const RecordedRequest& last = arrived.front();
            EXPECT_EQ(last.body, bodyKept ? "payload" : "");
            for (const std::string& name : last.headerNames()) {
                // For instance, content-type at the other port is fine after a 307 but not after a
                // 302, while x-api-key is fine only at the request's own origin.
                const bool fine = target.sameOrigin || allowed.count(name) || transportOwn.count(name) ||
                                  (bodyKept && describeTheBody.count(name));
                EXPECT_TRUE(fine) << name << " reached another origin";
            }
            // Dropping every header would satisfy the loop above, so this checks that the allowed
            // ones do arrive.
            for (const char* name : {"accept", "accept-language", "accept-encoding", "user-agent"})
                EXPECT_TRUE(last.hasHeader(name)) << name;
            EXPECT_EQ(last.hasHeader("content-type"), bodyKept);
            if (target.sameOrigin) { // the request's own origin gets everything
                EXPECT_EQ(last.header("authorization"), "Bearer secret-token");
                EXPECT_EQ(last.header("api_key"), "key-1");
                EXPECT_EQ(last.header("x-api-key"), "key-2");
                EXPECT_EQ(last.header("cookie"), "session=abc");
            }
        }
    }
}

TEST_F(RedirectTest, LimitAndDisabledFollowing) {
    server.on("GET", "/loop", LoopbackServer::redirect(302, "/loop"));
    // Three redirects are followed and the next one is refused, so /loop sees the first request
    // plus three more, 4 in all.
    manager.setMaxRedirects(3);
    VNetworkReply* reply = run(manager.get(requestFor(server.url("/loop"))));
    EXPECT_EQ(reply->error(), VNetworkReply::TooManyRedirectsError);
    EXPECT_EQ(at("/loop").size(), 4u);

    // With 0 a redirect is no error but the response itself: status, Location and body reach the
    // caller and nothing is followed.
    manager.setMaxRedirects(0);
    VNetworkReply* plain = run(manager.get(requestFor(server.url("/loop"))));
    EXPECT_EQ(plain->error(), VNetworkReply::NoError);
    EXPECT_EQ(plain->httpStatusCode(), 302);
    EXPECT_EQ(str(plain->rawHeader("location")), "/loop");
    EXPECT_EQ(str(plain->readAll()), "moved");
}

TEST_F(RedirectTest, TargetsOfOtherProtocolsAreRefused) {
    server.on("GET", "/ftp", LoopbackServer::redirect(302, "ftp://127.0.0.1/file"));
    server.on("GET", "/file", LoopbackServer::redirect(302, "file:///etc/passwd"));
    // The scheme of the Location decides: a target that is not http or https ends in an error,
    // local files included.
    for (const char* path : {"/ftp", "/file"}) {
        VNetworkReply* reply = run(manager.get(requestFor(server.url(path))));
        EXPECT_EQ(reply->error(), VNetworkReply::ProtocolUnknownError) << path;
    }
}

// Without a Location there is nowhere to go, so the 302 is delivered as an ordinary response with
// its body, although following is left on.
TEST_F(RedirectTest, RedirectWithoutLocationIsAResponse) {
    server.on("GET", "/nowhere", LoopbackServer::respond(302, "no location"));
    VNetworkReply* reply = run(manager.get(requestFor(server.url("/nowhere"))));
    EXPECT_EQ(reply->error(), VNetworkReply::NoError);
    EXPECT_EQ(reply->httpStatusCode(), 302);
    EXPECT_EQ(str(reply->readAll()), "no location");
}

TEST_F(RedirectTest, AbortFromTheRedirectedSignal) {
    server.on("GET", "/start", LoopbackServer::redirect(302, "/target"));
    VNetworkReply* reply = manager.get(requestFor(server.url("/start")));
    reply->redirected.connect([&] { reply->abort(); });
    run(reply);
    EXPECT_EQ(reply->error(), VNetworkReply::OperationCanceledError);
    // The error alone would not show that the hop was dropped. The loop runs 20 ms more, so that a
    // request still on its way would reach /target and be recorded.
    runFor(loop, std::chrono::milliseconds(20));
    EXPECT_TRUE(at("/target").empty());
}

TEST(HttpsRedirect, ToHttpIsRefused) {
    loopback::TestCertificates certificates;
    ASSERT_TRUE(certificates.isValid());
    LoopbackServer plain;
    LoopbackServer secure(certificates.serverFiles());
    ASSERT_TRUE(plain.start());
    ASSERT_TRUE(secure.start());
    secure.on("GET", "/down", LoopbackServer::redirect(302, plain.url("/target")));
    secure.on("GET", "/up", LoopbackServer::redirect(302, "/final"));
    VEventLoop loop;
    VNetworkAccessManager manager;
    VSslConfiguration ssl;
    // The server's certificate is checked against this authority; the handshake has to succeed
    // first, or no redirect would be seen at all.
    ssl.setCaCertificatesFile(VString::fromUtf8(certificates.caFile()));

    VNetworkRequest down = requestFor(secure.url("/down"));
    down.setSslConfiguration(ssl);
    VNetworkReply* reply = manager.get(down);
    ASSERT_TRUE(waitFor(loop, reply));
    // The refused 302 stays readable as the reply's status, while the plain server's count of 0
    // shows that it was never asked.
    EXPECT_EQ(reply->error(), VNetworkReply::InsecureRedirectError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->httpStatusCode(), 302);
    EXPECT_EQ(plain.requestCount(), 0u);

    // The counterpart: a redirect that stays on https under the same configuration is followed, so
    // the refusal above is due to the change of scheme.
    VNetworkRequest up = requestFor(secure.url("/up"));
    up.setSslConfiguration(ssl);
    VNetworkReply* same = manager.get(up);
    ASSERT_TRUE(waitFor(loop, same));
    EXPECT_EQ(same->error(), VNetworkReply::NoError) << same->errorString().toStdString();
    EXPECT_EQ(same->httpStatusCode(), 200);
}
