// The transport against real servers on 127.0.0.1: verbs and bodies, headers on the wire, status
// and headers of replies, errors, redirects, abort and lifetimes, connection reuse.
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VPointer.h>
#include <VessaNetwork/VNetworkAccessManager.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace nettest;
using loopback::LoopbackServer;
using loopback::RawConnection;
using loopback::RawServer;
using loopback::RecordedRequest;

namespace {

// Sends requests through one manager to servers in the same process, turns the event loop until
// the reply has finished, and compares both ends: what the reply reports and what the server
// recorded. The shared server parses requests and keeps them in a list; tests that need exact
// bytes, or a response that breaks the rules, start a RawServer with a script of their own. The
// loop is declared first and so destroyed last, after the server and the manager. Replies that a
// test does not delete are children of the manager and go with it.
class AccessManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Finished means ended, not succeeded, so callers check error() themselves. The reply is
    // handed back so that starting and waiting fit in one expression.
    VNetworkReply* finished(VNetworkReply* reply) {
        EXPECT_TRUE(reply);
        EXPECT_TRUE(waitFor(loop, reply));
        return reply;
    }
    // Records a failure when nothing has arrived and returns an empty record, since the ASSERT
    // macros cannot be used in a function that returns a value.
    RecordedRequest last() {
        auto rec = server.lastRequest();
        EXPECT_TRUE(rec.has_value());
        return rec.value_or(RecordedRequest{});
    }

    VEventLoop loop;
    VNetworkAccessManager manager;
    LoopbackServer server;
};

// Names on the wire other than Host, which libcurl adds, in order.
std::vector<std::string> sentNames(const RecordedRequest& rec) {
    std::vector<std::string> names;
    for (const auto& name : rec.headerNames())
        if (name != "host")
            names.push_back(name);
    return names;
}

} // namespace

TEST_F(AccessManagerTest, EveryVerbArrivesWithItsBodyAndFraming) {
    struct Case {
        const char* verb;
        const char* body;
        // PUT, POST and PATCH announce a length even for an empty body, as Content-Length: 0. GET,
        // HEAD, DELETE and OPTIONS without a body send no such header.
        bool expectLength; // Content-Length on the wire
    };
    // One after another, so that libcurl handles are used again where the engine reuses them: the
    // GETs after a HEAD, a body and a custom verb carry none of their options.
    const Case cases[] = {
        {"GET", "", false},        {"HEAD", "", false},      {"GET", "", false},
        {"DELETE", "", false},     {"DELETE", "gone", true}, {"PUT", "", true},
        {"PUT", "put body", true}, {"POST", "", true},       {"POST", "post body", true},
        {"GET", "", false},        {"PATCH", "", true},      {"PATCH", "{\"a\":1}", true},
        {"OPTIONS", "", false},    {"GET", "", false},
    };
    // Registered with an empty method, this one handler has to answer all the verbs in the table.
    // Status 201 tells its answer from an ordinary 200.
    server.on("", "/verb", LoopbackServer::respond(201, "done"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " '" + c.body + "'");
        // Emptied on each round, so that last() cannot return the record of an earlier verb.
        server.clearRequests();
        VNetworkRequest request = requestFor(server.url("/verb?x=1"));
        const VByteArray verb(c.verb);
        // Verbs with a call of their own go through it. DELETE with a body, PATCH and OPTIONS take
        // the custom path, so both routes face the same checks.
        VNetworkReply* reply = nullptr;
        if (verb == "GET")
            reply = manager.get(request);
        else if (verb == "HEAD")
            reply = manager.head(request);
        else if (verb == "DELETE" && !*c.body)
            reply = manager.deleteResource(request);
        else if (verb == "PUT")
            reply = manager.put(request, VByteArray(c.body));
        else if (verb == "POST")
            reply = manager.post(request, VByteArray(c.body));
        else
            reply = manager.sendCustomRequest(request, verb, VByteArray(c.body));
        finished(reply);
        EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->httpStatusCode(), 201);
        // A response to HEAD has no body, whatever the handler would have sent.
        EXPECT_EQ(str(reply->readAll()), verb == "HEAD" ? "" : "done");
        const RecordedRequest rec = last();
        EXPECT_EQ(rec.method, c.verb);
        EXPECT_EQ(rec.path, "/verb");
        EXPECT_EQ(rec.query, "x=1");
        EXPECT_EQ(rec.body, c.body);
        EXPECT_EQ(rec.hasHeader("content-length"), c.expectLength);
        if (c.expectLength) {
            EXPECT_EQ(rec.header("content-length"), std::to_string(std::strlen(c.body)));
        }
        EXPECT_FALSE(rec.hasHeader("transfer-encoding"));
        EXPECT_FALSE(rec.hasHeader("content-type")) << "no default type for a body without one";
        delete reply;
    }
}

TEST_F(AccessManagerTest, CustomVerbsAndGetWithBodyGoOutAsGiven) {
    std::mutex mutex;
    std::vector<std::string> heads, bodies;
    RawServer raw([&](RawConnection& c) {
        std::string head, body;
        // Serves one request after another on the same connection until no more can be read, so
        // the second request may reuse the first one's connection.
        while (c.readRequest(head, body)) {
            {
                // The handler and the test body share both lists, so each side takes the mutex;
                // the test holds it from here on for its own reading further down.
                std::lock_guard lock(mutex);
                heads.push_back(head);
                bodies.push_back(body);
            }
            c.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        }
    });
    ASSERT_TRUE(raw.start());
    VNetworkReply* purge = finished(manager.sendCustomRequest(requestFor(raw.url("/cache")), "PURGE"));
    VNetworkReply* getWithBody =
        finished(manager.sendCustomRequest(requestFor(raw.url("/search")), "GET", VByteArray("{\"q\":1}")));
    EXPECT_EQ(purge->error(), VNetworkReply::NoError);
    EXPECT_EQ(getWithBody->error(), VNetworkReply::NoError);
    std::lock_guard lock(mutex);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_TRUE(heads[0].starts_with("PURGE /cache HTTP/1.1\r\n")) << heads[0];
    EXPECT_EQ(heads[0].find("Content-Length"), std::string::npos);
    EXPECT_TRUE(heads[1].starts_with("GET /search HTTP/1.1\r\n")) << heads[1];
    // {"q":1} is 7 bytes long. The body is announced although the verb is GET, while PURGE above,
    // sent without a body, announces none.
    EXPECT_NE(heads[1].find("Content-Length: 7\r\n"), std::string::npos);
    EXPECT_EQ(bodies[1], "{\"q\":1}");
}

// A method name cannot hold a space. The error is still delivered from the loop, so the reply is
// unfinished when the call returns, as with any other request.
TEST_F(AccessManagerTest, InvalidVerbFailsFromTheLoop) {
    VNetworkReply* reply = manager.sendCustomRequest(requestFor(server.url("/")), "GE T");
    EXPECT_FALSE(reply->isFinished());
    finished(reply);
    EXPECT_EQ(reply->error(), VNetworkReply::ProtocolInvalidOperationError);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AccessManagerTest, HeadersGoOutExactlyAsSetInOrder) {
    VNetworkRequest request = requestFor(server.url("/h"));
    ASSERT_TRUE(request.setRawHeader("X-First", "1"));
    ASSERT_TRUE(request.setRawHeader("Accept", "application/json"));
    // libcurl takes a header with nothing after the colon as an order to remove it, so an empty
    // value needs special handling to reach the wire at all.
    ASSERT_TRUE(request.setRawHeader("X-Empty", ""));
    ASSERT_TRUE(request.setRawHeader("Cookie", "a=1; b=2"));
    ASSERT_TRUE(request.setRawHeader("Accept-Encoding", "gzip"));
    ASSERT_TRUE(request.setRawHeader("X-Last", "z  z"));
    finished(manager.post(request, VByteArray("abc")));
    const RecordedRequest rec = last();
    // The request's own fields come first, in the order they were set, and the framing header
    // follows. Host is left out by sentNames.
    EXPECT_EQ(sentNames(rec), (std::vector<std::string>{"x-first", "accept", "x-empty", "cookie",
                                                        "accept-encoding", "x-last", "content-length"}));
    EXPECT_EQ(rec.header("accept"), "application/json");
    EXPECT_TRUE(rec.hasHeader("x-empty"));
    EXPECT_EQ(rec.header("x-empty"), "");
    EXPECT_EQ(rec.header("cookie"), "a=1; b=2");
    EXPECT_EQ(rec.header("x-last"), "z  z");
}

// libcurl adds an Accept header by itself unless it is told not to, so an empty list here takes
// active suppression.
TEST_F(AccessManagerTest, NothingIsAddedToARequestWithoutHeaders) {
    finished(manager.get(requestFor(server.url("/plain"))));
    const RecordedRequest rec = last();
    EXPECT_TRUE(sentNames(rec).empty()) << rec.rawHead;
    EXPECT_FALSE(rec.hasHeader("user-agent"));
    EXPECT_FALSE(rec.hasHeader("accept"));
    EXPECT_FALSE(rec.hasHeader("expect"));
}

TEST_F(AccessManagerTest, LargeBodySendsNoExpectAndFramingHeadersOfTheRequestAreNotTrusted) {
    VNetworkRequest request = requestFor(server.url("/big"));
    // A wrong length and a framing that contradicts it. Sent as given, they would make the server
    // misread where the body ends.
    ASSERT_TRUE(request.setRawHeader("Content-Length", "3"));
    ASSERT_TRUE(request.setRawHeader("Transfer-Encoding", "chunked"));
    // 2 << 20 is 2097152 bytes, a size at which libcurl would by itself ask for a 100 Continue
    // first.
    const VByteArray body(2 << 20, 'b');
    finished(manager.post(request, body));
    const RecordedRequest rec = last();
    EXPECT_FALSE(rec.hasHeader("expect"));
    // The given 3 must be replaced, not joined by a second value, so the whole list is compared
    // with one entry of 2097152.
    EXPECT_EQ(rec.headerValues("content-length"), std::vector<std::string>{std::to_string(body.size())});
    EXPECT_FALSE(rec.hasHeader("transfer-encoding"));
    EXPECT_EQ(rec.bodySize, static_cast<std::uint64_t>(body.size()));
}

TEST_F(AccessManagerTest, HeaderValueWithLineBreakIsRefusedAndNeverReachesTheWire) {
    VNetworkRequest request = requestFor(server.url("/inject"));
    // A refused field is dropped whole, not cut at the line break: the request is still sent
    // afterwards, and x-evil is absent from it.
    EXPECT_FALSE(request.setRawHeader("X-Evil", "a\r\nInjected: yes"));
    EXPECT_FALSE(request.setRawHeader("X-Evil", "a\nInjected: yes"));
    EXPECT_FALSE(request.setHeader(VNetworkRequest::UserAgentHeader, "ua\r\nInjected: yes"));
    VHttpHeaders headers;
    EXPECT_FALSE(headers.append("X-Evil", "x\r\n\r\nGET /smuggled HTTP/1.1"));
    request.setHeaders(headers);
    finished(manager.get(request));
    // Exactly one: text after a blank line that got through would be read by the server as a
    // second request.
    EXPECT_EQ(server.requestCount(), 1u);
    const RecordedRequest rec = last();
    EXPECT_FALSE(rec.hasHeader("x-evil"));
    EXPECT_FALSE(rec.hasHeader("injected"));
    EXPECT_EQ(rec.rawHead.find("smuggled"), std::string::npos);
}

TEST_F(AccessManagerTest, ErrorStatusIsDataWithHeadersInReceivedOrder) {
    // Written by hand, so that the order on the wire is known (cpp-httplib sorts its header fields
    // in one version and hashes them in another).
    RawServer raw([](RawConnection& c) {
        std::string head, body;
        while (c.readRequest(head, body))
            c.write("HTTP/1.1 404 Not Found\r\nZeta: last-in-alphabet\r\nAlpha: first\r\n"
                    "Content-Type: application/json\r\nContent-Length: 16\r\n\r\n{\"error\":\"nope\"}");
    });
    ASSERT_TRUE(raw.start());
    VNetworkReply* reply = finished(manager.get(requestFor(raw.url("/missing"))));
    // An HTTP error status is a complete answer, so error() stays NoError and the body can be read
    // like any other.
    EXPECT_EQ(reply->error(), VNetworkReply::NoError);
    EXPECT_TRUE(reply->errorString().isEmpty());
    EXPECT_EQ(reply->httpStatusCode(), 404);
    EXPECT_EQ(str(reply->httpReasonPhrase()), "Not Found");
    EXPECT_EQ(str(reply->httpVersion()), "1.1");
    EXPECT_EQ(str(reply->readAll()), "{\"error\":\"nope\"}");
    EXPECT_EQ(reply->bytesAvailable(), 0);
    EXPECT_TRUE(reply->readAll().isEmpty()) << "readAll clears what it returned";
    const VHttpHeaders& headers = reply->headers();
    EXPECT_EQ(reply->rawHeaderPairsCount(), headers.size());
    std::vector<std::string> names;
    for (std::ptrdiff_t i = 0; i < headers.size(); ++i)
        names.emplace_back(headers.nameAt(i));
    // Names come back in lower case but in wire order. Sorted, alpha would be first.
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha", "content-type", "content-length"}));
    EXPECT_EQ(str(reply->rawHeader("content-type")), "application/json");
    EXPECT_EQ(str(reply->rawHeader("ZETA")), "last-in-alphabet");
    // headers is a reference to the reply's own collection, which takeHeaders() empties, so a copy
    // has to be made first to compare with.
    const VHttpHeaders copy = headers;
    EXPECT_EQ(reply->takeHeaders(), copy) << "taken as the collection was";
    EXPECT_TRUE(reply->headers().isEmpty());
    EXPECT_EQ(reply->lastRawHeader("alpha"), "first") << "still read from the received lines";
}

TEST_F(AccessManagerTest, HeadersOfInterimResponsesAreNotTheReplys) {
    RawServer raw([](RawConnection& c) {
        std::string head, body;
        if (!c.readRequest(head, body))
            return;
        // Both heads go out in one write, so the end of the interim response has to be found in
        // the data itself.
        c.write(
            "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
            "HTTP/1.1 200 OK\r\nX-B: 2\r\nX-A: 1\r\nX-Folded: one\r\n two\r\nContent-Length: 3\r\n\r\nabc");
    });
    ASSERT_TRUE(raw.start());
    VNetworkReply* reply = finished(manager.post(requestFor(raw.url("/")), VByteArray("x")));
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->httpStatusCode(), 200);
    // X-B, X-A, X-Folded and Content-Length. A fifth would be the interim field left over.
    EXPECT_EQ(reply->rawHeaderPairsCount(), 4);
    EXPECT_FALSE(reply->hasRawHeader("x-interim"));
    EXPECT_EQ(reply->headers().nameAt(0), "x-b");
    EXPECT_EQ(reply->headers().nameAt(1), "x-a");
    // The line break and the space that starts the next line fold into a single space.
    EXPECT_EQ(str(reply->rawHeader("x-folded")), "one two");
    EXPECT_EQ(str(reply->readAll()), "abc");
}

// The last field of a name, read without building the collection, agrees with the collection:
// duplicates, any case, folded lines, a value holding a bare CR (which the collection refuses).
TEST_F(AccessManagerTest, LastRawHeaderIsTheLastFieldTheCollectionHolds) {
    struct Case {
        const char* label;
        std::string fields;
        // Recent libcurl (8.21 and 8.23 here) refuses a head with a bare CR itself; 8.14 and older
        // pass the line on.
        bool libcurlMayRefuse = false;
    };
    const std::vector<Case> cases = {
        {"plain", "X-Dup: first\r\nContent-Type: text/plain\r\nx-dup: second \r\n"},
        {"folded", "X-Dup: first\r\nX-Other: a\r\n b\r\nx-dup: sec\r\n\tond\r\n"},
        {"bare CR", "X-Dup: first\r\nX-Dup: bad\rvalue\r\n", true},
    };
    // Advances with each request served. The test sends one at a time and waits for it, so request
    // i gets the fields of cases[i].
    std::size_t next = 0;
    RawServer raw([&](RawConnection& c) {
        std::string head, body;
        while (c.readRequest(head, body))
            c.write("HTTP/1.1 200 OK\r\n" + cases[next++].fields + "Content-Length: 2\r\n\r\nok");
    });
    ASSERT_TRUE(raw.start());
    // The first value loses its trailing space, the second has its line break and tab folded into
    // one space, and in the third the field with the bare CR is refused, so the one before it
    // counts as last.
    const std::vector<std::string> expected = {"second", "sec ond", "first"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        VNetworkReply* reply = finished(manager.get(requestFor(raw.url("/"))));
        // Only the bare CR case may end this way, and only with the text that names the cause;
        // there is then no header to compare, so the round ends here.
        if (cases[i].libcurlMayRefuse && reply->error() == VNetworkReply::ProtocolFailure) {
            EXPECT_NE(reply->errorString().toStdString().find("Carriage return"), std::string::npos)
                << reply->errorString().toStdString();
            reply->deleteLater();
            continue;
        }
        ASSERT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
        // Asked before headers() is called, so the answer comes from the received lines. The same
        // question is put again after the collection has been built, and must get the same answer.
        EXPECT_EQ(reply->lastRawHeader("X-DUP"), expected[i]);
        EXPECT_EQ(reply->lastRawHeader("x-missing"), "");
        const VHttpHeaders& all = reply->headers(); // built now; the answer stays the same
        // A view into the collection held by the reply, so it is used only before the reply is
        // deleted.
        std::string_view lastInCollection;
        for (std::ptrdiff_t k = 0; k < all.size(); ++k)
            if (all.nameAt(k) == "x-dup")
                lastInCollection = all.valueAt(k);
        EXPECT_EQ(lastInCollection, expected[i]);
        EXPECT_EQ(reply->lastRawHeader("x-dup"), expected[i]);
        reply->deleteLater();
    }
}

// The manager's proxy carries every request, whatever the environment's proxy variables say.
TEST_F(AccessManagerTest, TheManagersProxyIsUsedAndTheEnvironmentIsNot) {
    std::string requestLine;
    RawServer proxy([&](RawConnection& c) {
        std::string head, body;
        if (!c.readRequest(head, body))
            return;
        requestLine = head.substr(0, head.find("\r\n"));
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nproxied");
    });
    ASSERT_TRUE(proxy.start());
    ::setenv("no_proxy", "*", 1);
    ::setenv("http_proxy", "http://127.0.0.1:9", 1);
    // Each variable would spoil the test if it were obeyed: no_proxy set to "*" would bypass the
    // proxy, and http_proxy names a different one.
    manager.setProxy(VByteArray(proxy.url("")));
    // Names under .invalid never resolve, so an answer can come only by way of the proxy.
    VNetworkReply* reply = finished(manager.get(requestFor("http://example.invalid/pets?x=1")));
    ::unsetenv("no_proxy");
    ::unsetenv("http_proxy");
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(str(reply->readAll()), "proxied");
    // A proxy is sent the whole URL in the request line, not only the path, because it has to find
    // the host itself.
    EXPECT_EQ(requestLine, "GET http://example.invalid/pets?x=1 HTTP/1.1");
}

// A header line without a colon is no field: the transfer fails as a protocol failure, so no
// such line ever reaches the reply's headers.
TEST_F(AccessManagerTest, AHeaderLineWithoutAColonFailsTheTransfer) {
    RawServer raw([](RawConnection& c) {
        std::string head, body;
        if (!c.readRequest(head, body))
            return;
        // The broken line stands between two proper fields, so it can pass neither as the status
        // line nor as the end of the head.
        c.write("HTTP/1.1 200 OK\r\nX-A: 1\r\ngarbage\r\nX-B: 2\r\nContent-Length: 2\r\n\r\nok");
    });
    ASSERT_TRUE(raw.start());
    VNetworkReply* reply = finished(manager.get(requestFor(raw.url("/"))));
    EXPECT_EQ(reply->error(), VNetworkReply::ProtocolFailure) << reply->errorString().toStdString();
    EXPECT_FALSE(reply->hasRawHeader("garbage"));
}

TEST_F(AccessManagerTest, ExactRequestBytesOfAPost) {
    std::string captured;
    std::atomic<bool> done{false};
    RawServer raw([&](RawConnection& c) {
        std::string head, body;
        if (!c.readRequest(head, body))
            return;
        captured = head + body;
        // Set after captured is complete. Once the test has read true from the atomic, it also
        // sees the finished string.
        done = true;
        c.write("HTTP/1.1 204 No Content\r\n\r\n");
    });
    ASSERT_TRUE(raw.start());
    VNetworkRequest request = requestFor(raw.url("/v1/pets?limit=2"));
    request.setHeader(VNetworkRequest::ContentTypeHeader, "application/json");
    request.setHeader(VNetworkRequest::UserAgentHeader, "Brindle/6.11.1/cpp-vessa");
    request.setRawHeader("Accept-Encoding", "identity");
    VNetworkReply* reply = finished(manager.post(request, VByteArray("{\"name\":\"Rex\"}")));
    EXPECT_EQ(reply->httpStatusCode(), 204);
    ASSERT_TRUE(done);
    // Fields set on the request go out with lower-case names, while Host and Content-Length, which
    // the test does not set, are capitalised. The length 14 is that of {"name":"Rex"}.
    EXPECT_EQ(captured, "POST /v1/pets?limit=2 HTTP/1.1\r\n"
                        "Host: 127.0.0.1:" +
                            std::to_string(raw.port()) +
                            "\r\n"
                            "content-type: application/json\r\n"
                            "user-agent: Brindle/6.11.1/cpp-vessa\r\n"
                            "accept-encoding: identity\r\n"
                            "Content-Length: 14\r\n"
                            "\r\n"
                            "{\"name\":\"Rex\"}");
}

TEST_F(AccessManagerTest, ContentCodingsAreNotDecoded) {
    // The length is given because the data holds zero bytes, at the first of which a plain C
    // string would end.
    const std::string gzipped(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x4c\x4a\x06\x00\xc2\x41\x24\x35\x03\x00\x00\x00", 23);
    server.on("GET", "/gz", [&](const RecordedRequest&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(gzipped, "application/octet-stream"); // a type cpp-httplib does not compress itself
    });
    VNetworkRequest request = requestFor(server.url("/gz"));
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    VNetworkReply* reply = finished(manager.get(request));
    // The body must equal the bytes the handler sent, and Content-Encoding must still be there, so
    // that a caller can decode the body itself.
    EXPECT_EQ(str(reply->readAll()), gzipped);
    EXPECT_EQ(str(reply->rawHeader("content-encoding")), "gzip");
    EXPECT_EQ(last().headerValues("accept-encoding"), std::vector<std::string>{"gzip, deflate"});
}

TEST_F(AccessManagerTest, FinishedComesFromTheLoopNeverFromTheStartingCall) {
    int finishedCount = 0;
    VNetworkReply* reply = manager.get(requestFor(server.url("/")));
    // Connecting after get() loses nothing, because the starting call never emits finished itself;
    // many tests here rely on that.
    reply->finished.connect([&] { ++finishedCount; });
    EXPECT_FALSE(reply->isFinished());
    EXPECT_TRUE(reply->isRunning());
    EXPECT_EQ(manager.runningReplies(), 1);
    EXPECT_EQ(reply->parent(), &manager);
    finished(reply);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(manager.runningReplies(), 0);
    // More turns of the loop give a second emission the chance to show itself.
    runFor(loop, std::chrono::milliseconds(20));
    EXPECT_EQ(finishedCount, 1);
}

TEST_F(AccessManagerTest, ManagerFinishedFollowsTheReplysOwn) {
    std::vector<std::string> order;
    VNetworkReply* reply = manager.get(requestFor(server.url("/")));
    // Both slots write to one list, which shows the order of the two signals. The manager's slot
    // also checks that it is handed this very reply.
    reply->finished.connect([&] { order.push_back("reply"); });
    manager.finished.connect([&](VNetworkReply* r) { order.push_back(r == reply ? "manager" : "other"); });
    finished(reply);
    EXPECT_EQ(order, (std::vector<std::string>{"reply", "manager"}));
}

TEST_F(AccessManagerTest, UnsendableUrlsFailClearlyFromTheLoop) {
    // Two relative references, two schemes that are not HTTP and a URL without a host. All must
    // fail with the same error code.
    const char* urls[] = {"/pets", "pets?x=1", "ftp://127.0.0.1/file", "file:///etc/passwd",
                          "http:///nohost"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        // Stays true until the starting code is done, so a finished signal emitted too early would
        // fail inside the slot.
        bool inside = true;
        VNetworkReply* reply = manager.get(requestFor(url));
        reply->finished.connect([&] { EXPECT_FALSE(inside); });
        inside = false;
        EXPECT_FALSE(reply->isFinished());
        finished(reply);
        EXPECT_EQ(reply->error(), VNetworkReply::ProtocolUnknownError);
        EXPECT_FALSE(reply->errorString().isEmpty());
        // Zero means that no response was received.
        EXPECT_EQ(reply->httpStatusCode(), 0);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AccessManagerTest, RelativeUrlErrorSaysWhatToDo) {
    // The text must name both the problem and the URL given, since a relative URL usually means
    // that a base address was left out.
    VNetworkReply* reply = finished(manager.get(requestFor("/v1/pets")));
    const std::string text = reply->errorString().toStdString();
    EXPECT_NE(text.find("relative"), std::string::npos) << text;
    EXPECT_NE(text.find("/v1/pets"), std::string::npos) << text;
}

// Error texts end up in logs: the URLs in them show neither user information nor query values.
TEST_F(AccessManagerTest, UrlsInErrorTextsKeepCredentialsOut) {
    for (const char* url :
         {"/v1/pets?api_key=s3cret&limit=5", "http://user:s3cret@:8080/v1/pets?token=s3cret"}) {
        SCOPED_TRACE(url);
        VNetworkReply* reply = finished(manager.get(requestFor(url)));
        const std::string text = reply->errorString().toStdString();
        // Neither the password nor the values of the query may appear, and the user name must be
        // gone too. The path and the question mark stay, so the failing endpoint can still be told
        // from the text.
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
        EXPECT_EQ(text.find("user"), std::string::npos) << text;
        EXPECT_NE(text.find("/v1/pets?"), std::string::npos) << text;
        delete reply;
    }
}

TEST(AccessManagerWithoutLoop, RequestFinishesAtOnceWithAnError) {
    // The case needs a thread with no current loop, which is why it does not use the fixture: that
    // one owns a loop.
    ASSERT_EQ(VEventLoop::current(), nullptr);
    VNetworkAccessManager manager;
    VNetworkReply* reply = manager.get(requestFor("http://127.0.0.1:9/"));
    ASSERT_TRUE(reply);
    // Without a loop nothing could deliver the result later, so this is the one case where a reply
    // is finished when the starting call returns.
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), VNetworkReply::UnknownNetworkError);
    EXPECT_NE(reply->errorString().toStdString().find("event loop"), std::string::npos);
}

TEST_F(AccessManagerTest, ConnectionRefusedOnAClosedPort) {
    // Taken right before use, as the test depends on nothing listening there when the connection
    // is tried.
    const int port = loopback::unusedPort();
    VNetworkReply* reply =
        finished(manager.get(requestFor("http://127.0.0.1:" + std::to_string(port) + "/")));
    EXPECT_EQ(reply->error(), VNetworkReply::ConnectionRefusedError) << reply->errorString().toStdString();
    EXPECT_EQ(reply->httpStatusCode(), 0);
    EXPECT_EQ(reply->rawHeaderPairsCount(), 0);
}

TEST_F(AccessManagerTest, TransferTimeoutIsEnforced) {
    server.on("GET", "/slow", [&](const RecordedRequest&, httplib::Response& res) {
        // Far longer than the 200 ms limit set below, so the reply can only end through the
        // timeout.
        server.pause(std::chrono::seconds(5));
        res.set_content("late", "text/plain");
    });
    VNetworkRequest request = requestFor(server.url("/slow"));
    request.setTransferTimeout(std::chrono::milliseconds(200));
    const auto started = std::chrono::steady_clock::now();
    VNetworkReply* reply = finished(manager.get(request));
    EXPECT_EQ(reply->error(), VNetworkReply::TimeoutError) << reply->errorString().toStdString();
    // The bound lies below the server's 5 seconds, which shows that the limit ended the transfer
    // and not the late answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

TEST_F(AccessManagerTest, ServerClosingEarlyIsRemoteHostClosed) {
    struct Case {
        const char* name;
        std::function<void(RawConnection&)> script;
    };
    // Each script reads the request and then gives less than was promised: nothing at all, 10 of
    // 1000 bytes, 3 bytes of a chunk announced as hexadecimal 20 (32 bytes), or 4 of 1000 bytes
    // followed by a reset.
    const Case cases[] = {
        {"no response", [](RawConnection& c) { c.readHead(); }},
        {"mid body, length",
         [](RawConnection& c) {
             c.readHead();
             c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
         }},
        {"mid body, chunked",
         [](RawConnection& c) {
             c.readHead();
             c.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n20\r\nabc");
         }},
        {"reset",
         [](RawConnection& c) {
             c.readHead();
             c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123");
             c.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer raw(c.script);
        ASSERT_TRUE(raw.start());
        VNetworkReply* reply = finished(manager.get(requestFor(raw.url("/"))));
        // Data that did arrive does not turn a cut-off response into a success, even though status
        // 200 had been received.
        EXPECT_EQ(reply->error(), VNetworkReply::RemoteHostClosedError) << reply->errorString().toStdString();
        EXPECT_TRUE(reply->isFinished());
        raw.stop();
    }
}

TEST_F(AccessManagerTest, ErrorOccurredPrecedesFinished) {
    std::vector<std::string> order;
    // The port is unused, so the request is certain to fail. Both slots are connected before the
    // loop runs and write to one list.
    VNetworkReply* reply =
        manager.get(requestFor("http://127.0.0.1:" + std::to_string(loopback::unusedPort())));
    reply->errorOccurred.connect([&](VNetworkReply::NetworkError e) {
        order.push_back("error " + std::to_string(static_cast<int>(e)));
    });
    reply->finished.connect([&] { order.push_back("finished"); });
    finished(reply);
    EXPECT_EQ(order, (std::vector<std::string>{
                         "error " + std::to_string(static_cast<int>(VNetworkReply::ConnectionRefusedError)),
                         "finished"}));
}

TEST_F(AccessManagerTest, ConnectionsAreReused) {
    finished(manager.get(requestFor(server.url("/a"))));
    finished(manager.post(requestFor(server.url("/b")), VByteArray("x")));
    finished(manager.get(requestFor(server.url("/c"))));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The same client port on consecutive requests means that they came over the same connection.
    // Each request waits for the one before it, so a single connection is enough.
    EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);
    EXPECT_EQ(requests[1].remotePort, requests[2].remotePort);
}

TEST_F(AccessManagerTest, ManyRequestsInFlightAllFinish) {
    // substr(3) drops "/n/", so "/n/17" is answered with "17". Each reply can then be checked
    // against its own number, which would reveal answers that were mixed up.
    server.on("GET", "/n/*", [](const RecordedRequest& rec, httplib::Response& res) {
        res.set_content(rec.path.substr(3), "text/plain");
    });
    std::vector<VNetworkReply*> replies;
    for (int i = 0; i < 64; ++i)
        replies.push_back(manager.get(requestFor(server.url("/n/" + std::to_string(i)))));
    // Counted before the loop has run: a request is running from the moment it is started, sent or
    // not.
    EXPECT_EQ(manager.runningReplies(), 64);
    ASSERT_TRUE(waitFor(loop, replies));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(replies[i]->error(), VNetworkReply::NoError);
        EXPECT_EQ(str(replies[i]->readAll()), std::to_string(i));
    }
    EXPECT_EQ(server.requestCount(), 64u);
    // Back to a few sockets, and to many again.
    VNetworkReply* single = finished(manager.get(requestFor(server.url("/n/single"))));
    EXPECT_EQ(str(single->readAll()), "single");
    std::vector<VNetworkReply*> again;
    for (int i = 0; i < 32; ++i)
        again.push_back(manager.get(requestFor(server.url("/n/" + std::to_string(i)))));
    ASSERT_TRUE(waitFor(loop, again));
    for (VNetworkReply* r : again)
        EXPECT_EQ(r->error(), VNetworkReply::NoError);
}

// A client that sends its next request from the finished slot of the last: requests started while
// slots run go out once those slots are done, and one aborted or unsendable meanwhile ends as any
// other would.
TEST_F(AccessManagerTest, RequestsStartedFromFinishedSlotsAllGoOut) {
    // Eight are started up front and each one that finishes starts another, so 32 of the 40 are
    // started from inside a slot.
    constexpr int kInFlight = 8, kTotal = 40;
    int started = 0, succeeded = 0, abortedFinished = 0, unsendableFinished = 0;
    // The function and the counters are captured by reference, so the test must not return while
    // replies are pending. The bounded wait further down is there for that.
    std::function<void()> startOne = [&] {
        // n takes the value before the increment, so the paths run from /chain/0 to /chain/39.
        const int n = started++;
        VNetworkReply* reply = manager.get(requestFor(server.url("/chain/" + std::to_string(n))));
        reply->finished.connect([&, reply, n] {
            if (reply->error() == VNetworkReply::NoError && reply->httpStatusCode() == 200)
                ++succeeded;
            if (n == 0) {
                // Done once, in the slot of the first request: one reply is aborted before it
                // could be sent, and one has a URL that cannot be sent.
                VNetworkReply* aborted = manager.get(requestFor(server.url("/aborted")));
                // Connected before abort(), which emits finished before it returns.
                aborted->finished.connect([&, aborted] {
                    ++abortedFinished;
                    EXPECT_EQ(aborted->error(), VNetworkReply::OperationCanceledError);
                });
                aborted->abort();
                VNetworkReply* unsendable = manager.get(requestFor("ftp://127.0.0.1/file"));
                unsendable->finished.connect([&, unsendable] {
                    ++unsendableFinished;
                    EXPECT_EQ(unsendable->error(), VNetworkReply::ProtocolUnknownError);
                });
            }
            if (started < kTotal)
                startOne();
        });
    };
    for (int i = 0; i < kInFlight; ++i)
        startOne();
    // Waits at most 2000 turns of 5 ms, about 10 seconds. The aborted reply is not waited for, as
    // it ended inside abort().
    for (int i = 0; i < 2000 && (succeeded < kTotal || unsendableFinished == 0); ++i)
        runFor(loop, std::chrono::milliseconds(5));
    EXPECT_EQ(succeeded, kTotal);
    EXPECT_EQ(abortedFinished, 1);
    EXPECT_EQ(unsendableFinished, 1);
    EXPECT_EQ(manager.runningReplies(), 0);
    for (const auto& request : server.requests())
        EXPECT_NE(request.path, "/aborted");
    // Only the 40 chained requests may arrive, so neither the aborted nor the unsendable one is
    // counted.
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kTotal));
}

TEST_F(AccessManagerTest, ProgressSignalsEndAtTheTotals) {
    server.on("POST", "/echo", [](const RecordedRequest& rec, httplib::Response& res) {
        res.set_content(rec.body + rec.body, "application/octet-stream");
    });
    const VByteArray body(300000, 'p');
    VNetworkReply* reply = manager.post(requestFor(server.url("/echo")), body);
    // Starts at -2, a value that is no byte count, so a signal that never fires cannot pass for a
    // correct one.
    std::pair<std::int64_t, std::int64_t> lastDown{-2, -2}, lastUp{-2, -2};
    int readyReads = 0, metaData = 0;
    reply->downloadProgress.connect([&](std::int64_t a, std::int64_t b) { lastDown = {a, b}; });
    reply->uploadProgress.connect([&](std::int64_t a, std::int64_t b) { lastUp = {a, b}; });
    reply->readyRead.connect([&] { ++readyReads; });
    // Fires once per reply, and the status must already be readable inside the slot.
    reply->metaDataChanged.connect([&] {
        ++metaData;
        EXPECT_EQ(reply->httpStatusCode(), 200);
    });
    finished(reply);
    using Progress = std::pair<std::int64_t, std::int64_t>;
    // The handler sends the body back twice, so 300000 bytes up give 600000 down, and the two
    // directions cannot be mistaken for each other.
    EXPECT_EQ(lastDown, Progress(600000, 600000));
    EXPECT_EQ(lastUp, Progress(300000, 300000));
    EXPECT_GE(readyReads, 1);
    EXPECT_EQ(metaData, 1);
    EXPECT_EQ(reply->readAll().size(), 600000);
}

TEST_F(AccessManagerTest, ReadInPiecesReturnsTheBodyInOrder) {
    std::string body;
    for (int i = 0; i < 50000; ++i)
        body += static_cast<char>('a' + i % 26);
    server.on("GET", "/pieces", LoopbackServer::respond(200, body));
    VNetworkReply* reply = finished(manager.get(requestFor(server.url("/pieces"))));
    std::string got;
    // 777 does not divide 50000: 64 full pieces make 49728 bytes and a last one holds 272. Since
    // 777 is no multiple of 26 either, a piece that was repeated or lost would break the run of
    // letters.
    while (reply->bytesAvailable() > 0)
        got += str(reply->read(777));
    EXPECT_EQ(got, body);
    EXPECT_TRUE(reply->read(10).isEmpty());
}

// --- abort and lifetimes ---------------------------------------------------------------------

class SlowServerTest : public AccessManagerTest {
protected:
    void SetUp() override {
        AccessManagerTest::SetUp();
        server.on("GET", "/slow", [this](const RecordedRequest&, httplib::Response& res) {
            // Holds the answer back for longer than these tests take, so the reply is still
            // running when it is aborted or deleted.
            server.pause(std::chrono::seconds(10));
            res.set_content("late", "text/plain");
        });
    }
    // Runs the loop until the server has the request.
    void untilArrived(std::size_t count = 1) {
        // At most 500 turns of 5 ms, about 2.5 seconds. The ASSERT after the loop marks the test
        // as failed but leaves only this helper, not the test itself.
        for (int i = 0; i < 500 && server.requestCount() < count; ++i)
            runFor(loop, std::chrono::milliseconds(5));
        ASSERT_GE(server.requestCount(), count);
    }
};

TEST_F(SlowServerTest, AbortFinishesOnceWithOperationCanceled) {
    VNetworkReply* reply = manager.get(requestFor(server.url("/slow")));
    int finishedCount = 0, errors = 0;
    reply->finished.connect([&] { ++finishedCount; });
    reply->errorOccurred.connect([&](VNetworkReply::NetworkError e) {
        ++errors;
        EXPECT_EQ(e, VNetworkReply::OperationCanceledError);
    });
    // Makes sure that the abort hits a transfer already under way; the next test covers one that
    // has not begun.
    untilArrived();
    reply->abort();
    // Unlike other endings, an abort takes effect before the call returns: state, error and both
    // signals are checked without turning the loop.
    EXPECT_TRUE(reply->isFinished());
    EXPECT_EQ(reply->error(), VNetworkReply::OperationCanceledError);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(errors, 1);
    // Aborting a finished reply does nothing, so the counts stay at one.
    reply->abort();
    runFor(loop, std::chrono::milliseconds(20));
    EXPECT_EQ(finishedCount, 1);
    EXPECT_EQ(manager.runningReplies(), 0);
}

TEST_F(SlowServerTest, AbortBeforeTheLoopRunsSendsNothing) {
    VNetworkReply* reply = manager.get(requestFor(server.url("/slow")));
    // get() only prepares the transfer and the loop sends it, so a request taken back before the
    // loop turns never reaches the server.
    reply->abort();
    EXPECT_EQ(reply->error(), VNetworkReply::OperationCanceledError);
    runFor(loop, std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SlowServerTest, DeletingARunningReplyStopsItsTransferQuietly) {
    VNetworkReply* reply = manager.get(requestFor(server.url("/slow")));
    VNetworkReply* other = manager.get(requestFor(server.url("/")));
    bool emitted = false;
    reply->finished.connect([&] { emitted = true; });
    untilArrived(1);
    delete reply;
    // The other request may already have been answered during the wait, so the expected count
    // depends on its state.
    EXPECT_EQ(manager.runningReplies(), other->isFinished() ? 0 : 1);
    finished(other);
    EXPECT_EQ(other->error(), VNetworkReply::NoError);
    runFor(loop, std::chrono::milliseconds(20));
    // Deleting is quieter than aborting: no finished signal is emitted for a reply that is being
    // destroyed.
    EXPECT_FALSE(emitted);
    // The manager still works after the abandoned transfer.
    VNetworkReply* again = finished(manager.get(requestFor(server.url("/"))));
    EXPECT_EQ(again->error(), VNetworkReply::NoError);
}

TEST_F(SlowServerTest, DeleteLaterOfARunningReply) {
    VPointer<VNetworkReply> reply = manager.get(requestFor(server.url("/slow")));
    untilArrived();
    // The reply is destroyed only when the loop next turns. The VPointer then becomes null, and
    // the manager must have stopped counting it.
    reply->deleteLater();
    runFor(loop, std::chrono::milliseconds(20));
    EXPECT_TRUE(reply.isNull());
    EXPECT_EQ(manager.runningReplies(), 0);
}

TEST_F(SlowServerTest, DeletingTheManagerCancelsItsRepliesAndKeepsAdoptedOnes) {
    auto* owner = new VNetworkAccessManager;
    VPointer<VNetworkReply> child = owner->get(requestFor(server.url("/slow")));
    VNetworkReply* adopted = owner->get(requestFor(server.url("/slow")));
    VObject keeper;
    // Moves the reply out of the manager's ownership while its transfer is still running, so that
    // deleting the manager destroys child but not this one.
    adopted->setParent(&keeper);
    bool emitted = false;
    adopted->finished.connect([&] { emitted = true; });
    untilArrived(2);
    delete owner;
    EXPECT_TRUE(child.isNull());
    // With its manager gone the transfer cannot go on, so the reply is ended as cancelled, without
    // a signal. Its manager() turns null, and a later abort() must do nothing.
    EXPECT_TRUE(adopted->isFinished());
    EXPECT_EQ(adopted->error(), VNetworkReply::OperationCanceledError);
    EXPECT_EQ(adopted->manager(), nullptr);
    adopted->abort();
    runFor(loop, std::chrono::milliseconds(20));
    EXPECT_FALSE(emitted);
}

TEST_F(AccessManagerTest, SlotsMayDeleteTheReplyOrTheManager) {
    {
        VNetworkReply* reply = manager.get(requestFor(server.url("/")));
        VPointer<VNetworkReply> guard = reply;
        bool managerSignal = false;
        // Destroys the object whose signal is being emitted, so the emitting code must not touch
        // the reply once the slot returns.
        reply->finished.connect([&] { delete reply; });
        manager.finished.connect([&](VNetworkReply*) { managerSignal = true; });
        // The wait watches the guard and not the reply, which may be gone after any turn of the
        // loop.
        for (int i = 0; i < 200 && guard; ++i)
            runFor(loop, std::chrono::milliseconds(5));
        EXPECT_TRUE(guard.isNull());
        EXPECT_FALSE(managerSignal) << "no signal with a deleted reply";
        // The slot refers to a local variable that is about to go out of scope, while the manager
        // lives on.
        manager.finished.disconnectAll();
    }
    {
        auto* owner = new VNetworkAccessManager;
        std::vector<VPointer<VNetworkReply>> replies;
        for (int i = 0; i < 4; ++i)
            replies.emplace_back(owner->get(requestFor(server.url("/"))));
        int calls = 0;
        // Every reply gets the same slot, but the first to finish deletes the manager and, with
        // it, all four replies. A second call would delete the manager again, so exactly one is
        // allowed.
        for (auto& r : replies)
            r->finished.connect([&] {
                ++calls;
                delete owner;
            });
        for (int i = 0; i < 200 && calls == 0; ++i)
            runFor(loop, std::chrono::milliseconds(5));
        runFor(loop, std::chrono::milliseconds(20));
        EXPECT_EQ(calls, 1);
        for (auto& r : replies)
            EXPECT_TRUE(r.isNull());
    }
}

TEST_F(AccessManagerTest, ReadBufferLimitPausesTheTransferUntilRead) {
    // 8 << 20 is 8388608 bytes, 32 times the read limit below, so the transfer cannot fit into the
    // buffer.
    const std::size_t total = 8 << 20;
    server.on("GET", "/stream", [&](const RecordedRequest&, httplib::Response& res) {
        res.set_content_provider(total, "application/octet-stream",
                                 [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     std::string chunk(std::min<std::size_t>(length, 65536), '\0');
                                     // Each byte follows from its absolute position alone, so the
                                     // receiver can check it however the stream was cut up. The
                                     // period 251 does not line up with buffer sizes that are
                                     // powers of two, so a lost or repeated block shows.
                                     for (std::size_t i = 0; i < chunk.size(); ++i)
                                         chunk[i] = static_cast<char>((offset + i) * 7 % 251);
                                     sink.write(chunk.data(), chunk.size());
                                     return true;
                                 });
    });
    VNetworkReply* reply = manager.get(requestFor(server.url("/stream")));
    const std::int64_t limit = 256 << 10;
    reply->setReadBufferSize(limit);
    std::int64_t peak = 0, got = 0;
    bool intact = true;
    int reads = 0;
    // Measures the fill level before reading, then empties the buffer only if it has reached the
    // limit. got is the position of the piece's first byte in the stream, so it is advanced only
    // after the comparison.
    auto consume = [&] {
        peak = std::max(peak, reply->bytesAvailable());
        // Read only once the buffer is full, so that the transfer has to pause.
        if (reply->bytesAvailable() < limit)
            return;
        ++reads;
        const VByteArray piece = reply->readAll();
        for (std::ptrdiff_t i = 0; i < piece.size(); ++i)
            if (piece[i] != static_cast<char>((got + i) * 7 % 251))
                intact = false;
        got += piece.size();
    };
    reply->readyRead.connect(consume);
    // What remains at the end may be less than the limit, and consume leaves such a rest alone, so
    // it is read and checked here.
    reply->finished.connect([&] {
        const VByteArray rest = reply->readAll();
        for (std::ptrdiff_t i = 0; i < rest.size(); ++i)
            if (rest[i] != static_cast<char>((got + i) * 7 % 251))
                intact = false;
        got += rest.size();
    });
    finished(reply);
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(got, static_cast<std::int64_t>(total));
    EXPECT_TRUE(intact);
    // Even if every read took the 262144 bytes of the limit and 65536 more, 8388608 bytes would
    // need more than 25 reads. Five is a lenient proof that the transfer paused and went on.
    EXPECT_GT(reads, 4);
    // libcurl hands over at most one buffer beyond the limit before it pauses.
    EXPECT_LE(peak, limit + (64 << 10));
}

TEST_F(AccessManagerTest, SlotsOfProgressSignalsMayAbortOrDeleteTheReply) {
    const std::string body(200000, 'x');
    server.on("GET", "/big", LoopbackServer::respond(200, body));
    {
        VNetworkReply* reply = manager.get(requestFor(server.url("/big")));
        int finishedCount = 0;
        reply->finished.connect([&] { ++finishedCount; });
        // Aborts while received data is being delivered. The reply must end as cancelled with one
        // finished signal, although most of the body is still to come.
        reply->readyRead.connect([&] { reply->abort(); });
        finished(reply);
        EXPECT_EQ(reply->error(), VNetworkReply::OperationCanceledError);
        runFor(loop, std::chrono::milliseconds(20));
        EXPECT_EQ(finishedCount, 1);
    }
    {
        VPointer<VNetworkReply> reply = manager.get(requestFor(server.url("/big")));
        // The slot destroys the reply as soon as its headers are known, before the body is
        // delivered. The VPointer lets the loop below see that it has gone.
        reply->metaDataChanged.connect([&] { delete reply.data(); });
        for (int i = 0; i < 200 && reply; ++i)
            runFor(loop, std::chrono::milliseconds(5));
        EXPECT_TRUE(reply.isNull());
        EXPECT_EQ(manager.runningReplies(), 0);
    }
    // A full transfer through the same manager shows that the two broken off before it left
    // nothing behind that disturbs the next.
    VNetworkReply* after = finished(manager.get(requestFor(server.url("/big"))));
    EXPECT_EQ(after->readAll().size(), static_cast<std::ptrdiff_t>(body.size()));
}

TEST_F(AccessManagerTest, FoldedFirstHeaderLineIsRefusedAfterEarlierExchanges) {
    // Obsolete line folding with nothing to continue; earlier exchanges left headers behind in
    // the transport, which must not be reached back into.
    std::atomic<int> served{0};
    RawServer raw([&](RawConnection& c) {
        std::string head, body;
        while (c.readRequest(head, body)) {
            // Even counts get a proper response and odd ones a head whose first field line begins
            // with a tab, so each refused response follows one that left headers behind.
            if (served++ % 2 == 0)
                c.write("HTTP/1.1 200 OK\r\nX-First: 1\r\nContent-Length: 2\r\n\r\nok");
            else
                c.write("HTTP/1.1 200 OK\r\n\tX-Folded: a\r\nContent-Length: 2\r\n\r\nok");
        }
    });
    ASSERT_TRUE(raw.start());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        VNetworkReply* reply = finished(manager.get(requestFor(raw.url("/x"))));
        // The test counts in step with the server: rounds 0, 2 and 4 succeed, and rounds 1, 3 and
        // 5 fail. The success after each failure shows that the refused head does no lasting
        // damage.
        if (i % 2 == 0) {
            EXPECT_EQ(reply->error(), VNetworkReply::NoError);
            EXPECT_EQ(str(reply->rawHeader("x-first")), "1");
        } else {
            EXPECT_EQ(reply->error(), VNetworkReply::ProtocolFailure) << reply->errorString().toStdString();
        }
        delete reply;
    }
}

TEST(AccessManagerLoops, AnIdleManagerServesTheLoopOfItsNextRequest) {
    LoopbackServer server;
    ASSERT_TRUE(server.start());
    VNetworkAccessManager manager; // made before any loop, as an application object may be
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round has a loop of its own that is destroyed at the round's end while the manager
        // lives on, so the manager must let go of the old loop and take up the new one.
        VEventLoop loop;
        std::vector<VNetworkReply*> replies;
        // The middle round sends 16 requests at once and the others a single one, so the change of
        // loop is tried after both light and heavy use.
        for (int i = 0; i < (round == 1 ? 16 : 1); ++i)
            replies.push_back(manager.get(requestFor(server.url("/"))));
        ASSERT_TRUE(waitFor(loop, replies));
        for (VNetworkReply* r : replies)
            EXPECT_EQ(r->error(), VNetworkReply::NoError);
        // Deleted before the round ends, so that the manager is idle when the loop goes away.
        for (VNetworkReply* r : replies)
            delete r;
    }
}

TEST_F(AccessManagerTest, NestedLoopInsideAFinishedSlotRunsOtherTransfers) {
    // Run once with nothing else in flight and once with eleven other transfers, which may finish
    // inside the slot of the first.
    for (int inFlight : {1, 12}) {
        SCOPED_TRACE(inFlight);
        std::vector<VNetworkReply*> outer;
        for (int i = 0; i < inFlight; ++i)
            outer.push_back(manager.get(requestFor(server.url("/outer"))));
        bool nestedDone = false;
        outer[0]->finished.connect([&] {
            // A caller that waits for a second reply inside the slot of the first, turning the
            // loop itself (the other replies finish meanwhile, inside this slot).
            VNetworkReply* inner = manager.get(requestFor(server.url("/inner")));
            // A deadline, so that a nested loop that makes no progress fails the test and does not
            // hang it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!inner->isFinished() && std::chrono::steady_clock::now() < until)
                loop.processEvents();
            nestedDone = inner->isFinished() && inner->error() == VNetworkReply::NoError;
        });
        // The outer wait must still notice every reply, including those that finished while the
        // nested loop was running.
        ASSERT_TRUE(waitFor(loop, outer));
        EXPECT_TRUE(nestedDone);
        for (VNetworkReply* r : outer)
            EXPECT_EQ(r->error(), VNetworkReply::NoError);
    }
}

// libcurl converts such names with the process's locale; a test program runs in the "C" locale,
// where that conversion fails. Names under .localhost reach the loopback server.
TEST_F(AccessManagerTest, InternationalHostNamesGoOutInTheirAsciiForm) {
    server.on("", "/idn", LoopbackServer::respond(200, "ok"));
    const std::string port = std::to_string(server.port());
    VNetworkReply* reply = finished(manager.get(requestFor("http://b\u00FCcher.localhost:" + port + "/idn")));
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
    // The name is written with ü but must go out in its Punycode form, xn--bcher-kva, with the
    // rest of the name and the port unchanged.
    EXPECT_EQ(last().header("host"), "xn--bcher-kva.localhost:" + port);
}
