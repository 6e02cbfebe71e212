// Sending a built request by its HTTP method, the multipart body's lifetime, and the registry of
// caller records. Requests go to real servers on 127.0.0.1.
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VPointer.h>
#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestAccessManager.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace VessaOpenApiCommon;
using loopback::LoopbackServer;
using loopback::RawConnection;
using loopback::RawServer;
using nettest::waitFor;

namespace {

// The head is the raw text from the request line on, and the method is cut from it up to the first
// space, so it keeps the letter case that went over the wire.
struct Exchange {
    std::string method;
    std::string head;
    std::string body;
};

// Records every request as read from the socket, whatever its verb; answers 200 "ok".
class VerbRecorder {
public:
    // The handler stays on one connection until readRequest returns false, so several requests
    // sent over a kept-alive connection are each recorded.
    VerbRecorder()
        : m_server([this](RawConnection& c) {
              std::string head, body;
              while (c.readRequest(head, body)) {
                  const std::string method = head.substr(0, head.find(' '));
                  {
                      // The exchange is stored before the answer is written. Once a test has seen
                      // its reply finish, the last entry of exchanges() is therefore the request
                      // behind that reply.
                      std::lock_guard lock(m_mutex);
                      m_exchanges.push_back({method, head, body});
                  }
                  // An answer to HEAD may state a length but must not carry a body. The two bytes
                  // "ok" would otherwise be taken as the start of the next response on the same
                  // connection.
                  c.write(method == "HEAD" ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"
                                           : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
              }
          }) {}
    bool start() { return m_server.start(); }
    std::string url() const { return m_server.url(""); }
    // Returns a copy made under the lock, so a test can look through it while the handler goes on
    // recording.
    std::vector<Exchange> exchanges() const {
        std::lock_guard lock(m_mutex);
        return m_exchanges;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Exchange> m_exchanges;
    // Declared last, so the server is constructed after the mutex and the list its handler uses,
    // and destroyed before them.
    RawServer m_server;
};

class Dispatch : public ::testing::Test {
protected:
    // Has to run before build(), which takes the base URL from the factory the api object holds at
    // that moment.
    void use(const std::string& baseUrl) {
        VNetworkRequestFactory factory(VUrl(VString::fromUtf8(baseUrl)));
        api.setNetworkRequestFactory(factory);
    }
    // The request comes back as the return value and the bytes to send come back through `body`,
    // which the caller then passes to execute().
    VNetworkRequest build(VOAIHttpRequestInput& input, VByteArray& body) {
        return VOAIHttpRequestWorker::getNetworkRequest(input, body, api.networkRequestFactory(), false,
                                                        false);
    }
    // A multipart input with one variable and one file.
    void addMultipart(VOAIHttpRequestInput& input) {
        input.setVariableLayout(VOAIHttpRequestInput::MultipartForm);
        input.addVariable("field", "value");
        const std::string path = dir.file("upload.txt");
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the input gets the path.
        std::ofstream(path) << "file content";
        input.addFile("file", VString::fromUtf8(path), "text/plain");
    }

    VEventLoop loop;
    VOAIBaseApi api;
    loopback::TempDir dir;
};

// Expects the name in lower case, since only the head is lowered here. The line break in front and
// the colon behind make it match whole names: "content-length" is not found in a line
// "X-Content-Length: 2".
bool hasHeaderLine(const std::string& head, const std::string& lowerName) {
    std::string lower;
    for (char c : head)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("\r\n" + lowerName + ":") != std::string::npos;
}

} // namespace

TEST_F(Dispatch, TheMethodTextPicksTheOperationExactlyAndEveryMethodButGetAndHeadSendsTheBody) {
    VerbRecorder server;
    ASSERT_TRUE(server.start());
    use(server.url());
    struct Case {
        const char* method;
        bool bodySent;
    };
    // GET and HEAD are matched with their case, so "get" counts as a custom verb: it arrives as
    // "get" and carries the payload, while "GET" drops it. "GOT" shows that a similar verb is not
    // taken for GET either.
    const Case cases[] = {
        {"GET", false}, {"HEAD", false}, {"DELETE", true}, {"PUT", true},   {"POST", true},
        {"get", true},  {"Post", true},  {"delete", true}, {"PATCH", true}, {"OPTIONS", true},
        {"GOT", true},  {"COPY", true},  {"UPDATE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        VOAIHttpRequestInput input("/verb", c.method);
        input.setRequestBody("payload");
        VByteArray body;
        VNetworkRequest request = build(input, body);
        ASSERT_EQ(body, VByteArray("payload"));
        VNetworkReply* reply = api.execute(input, request, body);
        ASSERT_TRUE(waitFor(loop, reply));
        EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(body, VByteArray("payload")) << "execute leaves the body alone";
        const Exchange sent = server.exchanges().back();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.body, c.bodySent ? "payload" : "");
        // Without a body there must be no framing header either, not even a length of zero.
        if (!c.bodySent) {
            EXPECT_FALSE(hasHeaderLine(sent.head, "content-length"));
            EXPECT_FALSE(hasHeaderLine(sent.head, "transfer-encoding"));
        }
        delete reply;
    }
    // One exchange per case: no request was repeated or lost on the way.
    EXPECT_EQ(server.exchanges().size(), std::size(cases));

    // A DELETE without a body is the request alone.
    VOAIHttpRequestInput input("/verb", "DELETE");
    VByteArray body;
    VNetworkRequest request = build(input, body);
    ASSERT_TRUE(body.isEmpty());
    VNetworkReply* reply = api.execute(input, request, body);
    ASSERT_TRUE(waitFor(loop, reply));
    const Exchange sent = server.exchanges().back();
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_FALSE(hasHeaderLine(sent.head, "content-length"));
    EXPECT_FALSE(hasHeaderLine(sent.head, "transfer-encoding"));
    delete reply;
}

TEST_F(Dispatch, AMultipartBodyIsSentByBodyMethodsAndAlwaysMovesToTheReply) {
    LoopbackServer server;
    ASSERT_TRUE(server.start());
    use(server.baseUrl());
    struct Case {
        const char* method;
        bool sent;
    };
    // DELETE differs from the plain body test above: there it sends its bytes, here the multipart
    // body is left out, as for GET.
    const Case cases[] = {{"POST", true}, {"PUT", true}, {"PATCH", true}, {"DELETE", false}, {"GET", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // With the old records gone, a request that never arrives leaves lastRequest() empty. The
        // default record then fails the method check instead of passing on the data of the case
        // before.
        server.clearRequests();
        VOAIHttpRequestInput input("/upload", c.method);
        addMultipart(input);
        // A competing plain body. For POST, PUT and PATCH the parts must win over it, and for
        // DELETE and GET the body size of zero shows that it is not sent in their place.
        input.setRequestBody("not this");
        VByteArray body;
        VNetworkRequest request = build(input, body);
        ASSERT_TRUE(input.hasMultiPart());
        // A guarded pointer reads null once its object is destroyed, which lets the end of the
        // loop check the deletion without touching freed memory.
        VPointer<VHttpMultiPart> multiPart(input.multiPart());

        VNetworkReply* reply = api.execute(input, request, body);
        ASSERT_NE(reply, nullptr);
        EXPECT_FALSE(input.hasMultiPart());
        EXPECT_EQ(input.multiPart(), nullptr);
        ASSERT_FALSE(multiPart.isNull());
        // Ownership passes to the reply as its parent even when the method sends no body, so
        // deleting the reply is enough to free the parts.
        EXPECT_EQ(multiPart->parent(), reply);
        ASSERT_TRUE(waitFor(loop, reply));
        EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();

        const loopback::RecordedRequest rec = server.lastRequest().value_or(loopback::RecordedRequest{});
        EXPECT_EQ(rec.method, c.method);
        if (c.sent) {
            EXPECT_TRUE(rec.multipart);
            ASSERT_EQ(rec.parts.size(), 2u);
            EXPECT_EQ(rec.parts[0].name, "field");
            EXPECT_EQ(rec.parts[0].content, "value");
            EXPECT_EQ(rec.parts[1].name, "file");
            EXPECT_EQ(rec.parts[1].fileName, "upload.txt");
            EXPECT_EQ(rec.parts[1].content, "file content");
        } else {
            EXPECT_FALSE(rec.multipart);
            EXPECT_EQ(rec.bodySize, 0u);
            EXPECT_FALSE(rec.hasHeader("content-length") && rec.header("content-length") != "0");
        }
        delete reply;
        EXPECT_TRUE(multiPart.isNull()) << "the multipart body goes with its reply";
    }
}

TEST_F(Dispatch, WithoutAReplyTheInputKeepsItsMultipartBody) {
    // A REST access manager without a network manager sends nothing and returns no reply.
    auto* idle = new VRestAccessManager(nullptr, &api);
    api.setRestAccessManager(idle);
    use("http://127.0.0.1:9");
    VOAIHttpRequestInput input("/upload", "POST");
    addMultipart(input);
    VByteArray body;
    VNetworkRequest request = build(input, body);
    VHttpMultiPart* multiPart = input.multiPart();
    EXPECT_EQ(api.execute(input, request, body), nullptr);
    // With no reply to become the parent, ownership must not move: the input still hands out the
    // same object, and that object still has no parent.
    EXPECT_TRUE(input.hasMultiPart());
    EXPECT_EQ(input.multiPart(), multiPart);
    EXPECT_EQ(multiPart->parent(), nullptr);
}

namespace {

// A callable whose life can be watched through a weak reference.
struct WatchedCallable {
    // Each slot captures a copy of this pointer. The weak reference from watch() expires only when
    // the token here has been reset and the last slot holding a copy is gone.
    std::shared_ptr<int> token = std::make_shared<int>(0);
    std::weak_ptr<int> watch() const { return token; }
    VSlotObjectPtr slot() {
        return vMakeSlotObject([keep = token] { (void)keep; });
    }
};

VNetworkReply* fakeReply(const void* address) {
    // The registry compares replies by address and never reads through them.
    return static_cast<VNetworkReply*>(const_cast<void*>(address));
}

} // namespace

TEST_F(Dispatch, SettingTwiceKeepsTheSecondRecordAndReleasesTheFirstCallable) {
    alignas(16) static const char replyA[1] = {};
    VNetworkReply* reply = fakeReply(replyA);
    WatchedCallable first;
    WatchedCallable second;
    VObject context;
    {
        // The inner scope ends the local copy of the record, so that after the token is reset only
        // the registry can keep the first callable alive.
        VOAIBaseApi::VOAICallerInfo info{VPointer<VObject>(&context), first.slot()};
        api.setCallerInfo(reply, info);
    }
    const std::weak_ptr<int> firstAlive = first.watch();
    first.token.reset();
    EXPECT_FALSE(firstAlive.expired()) << "the registry holds the first callable";

    // The second record has a null context on purpose. Taking it must give that null and not the
    // context of the first, which shows that the record is replaced as a whole.
    api.setCallerInfo(reply, VOAIBaseApi::VOAICallerInfo{VPointer<VObject>(), second.slot()});
    EXPECT_TRUE(firstAlive.expired());

    VOAIBaseApi::VOAICallerInfo taken = api.takeCallerInfo(reply);
    EXPECT_TRUE(taken.context.isNull());
    ASSERT_FALSE(taken.callback.isNull());
    EXPECT_TRUE(taken.callback.call());
}

TEST_F(Dispatch, TakingTwiceGivesTheRecordThenADefaultAndRepliesStayApart) {
    alignas(16) static const char addresses[2] = {};
    VNetworkReply* a = fakeReply(&addresses[0]);
    VNetworkReply* b = fakeReply(&addresses[1]);
    WatchedCallable callable;
    auto context = std::make_unique<VObject>();
    // Both slots share one token but are separate objects, so comparing the callbacks tells which
    // record was returned.
    const VSlotObjectPtr slotA = callable.slot();
    const VSlotObjectPtr slotB = callable.slot();
    api.setCallerInfo(a, {VPointer<VObject>(context.get()), slotA});
    api.setCallerInfo(b, {VPointer<VObject>(), slotB});

    VOAIBaseApi::VOAICallerInfo takenA = api.takeCallerInfo(a);
    EXPECT_EQ(takenA.context.data(), context.get());
    EXPECT_EQ(takenA.callback, slotA);
    // Taking removes the record, so a second take for the same reply finds nothing and returns an
    // empty context and callback.
    VOAIBaseApi::VOAICallerInfo again = api.takeCallerInfo(a);
    EXPECT_TRUE(again.context.isNull());
    EXPECT_TRUE(again.callback.isNull());

    // The stored guard reads null once the context is gone.
    context.reset();
    EXPECT_TRUE(takenA.context.isNull());
    EXPECT_EQ(api.takeCallerInfo(b).callback, slotB);
    EXPECT_TRUE(api.takeCallerInfo(b).callback.isNull());
}

// Uses no fixture, because the api object has to be destroyed inside the test body, before the
// last check.
TEST(DispatchLifetime, DestroyingTheApiObjectReleasesTheRecordsStillRegistered) {
    WatchedCallable callable;
    const std::weak_ptr<int> alive = callable.watch();
    alignas(16) static const char address[1] = {};
    {
        VEventLoop loop;
        VOAIBaseApi api;
        api.setCallerInfo(fakeReply(address), {VPointer<VObject>(), callable.slot()});
        // From here the callable in the registry is the only owner of the token, since the
        // temporary slot ended with the statement above.
        callable.token.reset();
        EXPECT_FALSE(alive.expired());
    }
    EXPECT_TRUE(alive.expired());
}
