// What bounds a transfer against a hostile or broken server: the size of the body held in memory,
// a Content-Length that cannot be trusted, a reply that is not HTTP, and the connect and idle
// timeouts. Every server is a real socket on 127.0.0.1.
#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkAccessManager.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

using namespace nettest;
using namespace std::chrono_literals;
using loopback::RawConnection;
using loopback::RawServer;

namespace {

// The tests of a row table share this manager, so a limit or timeout set on it stays in force
// until the same test sets another.
class LimitsTest : public ::testing::Test {
protected:
    // Runs the loop until the reply finishes or 20 s pass. The default of -1 leaves the size limit
    // to the manager. An unfinished reply is reported as a failure but still returned.
    VNetworkReply* get(const std::string& url, std::int64_t requestLimit = -1, const char* verb = "GET") {
        VNetworkRequest request = requestFor(url);
        request.setMaxResponseSize(requestLimit);
        VNetworkReply* reply = manager.sendCustomRequest(request, verb);
        EXPECT_TRUE(waitFor(loop, reply, 20s));
        return reply;
    }

    VEventLoop loop;
    VNetworkAccessManager manager;
};

// Answers each request with `head`, then the body that `body` writes.
RawServer::Script respond(std::string head, std::function<void(RawConnection&)> body = nullptr) {
    // Answers request after request on one connection and leaves it open in between, so the client
    // learns where a body ends from its framing and not from a close.
    return [head = std::move(head), body = std::move(body)](RawConnection& c) {
        std::string requestHead, requestBody;
        while (c.readRequest(requestHead, requestBody)) {
            if (!c.write(head))
                return;
            if (body)
                body(c);
        }
    };
}

// Chunks of 16 KiB for as long as the client reads them.
void endlessChunks(RawConnection& c) {
    // The size line is hexadecimal: 4000 is 16384, the number of z bytes that follow. No
    // zero-length chunk is ever written, so the body has no end and the loop stops only when a
    // write fails.
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'z') + "\r\n";
    while (c.write(chunk)) {
    }
}

} // namespace

TEST_F(LimitsTest, ABodyPastItsLimitStopsTheTransferAndIsDropped) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::int64_t managerLimit;
        std::int64_t requestLimit; // -1: the manager's
        const char* verb;
        std::string head;
        std::function<void(RawConnection&)> body;
        VNetworkReply::NetworkError error;
        std::int64_t bodySize;
    };
    // Builds a body of n bytes as one chunk plus the closing zero chunk. The size goes out in
    // hexadecimal: 1000 becomes 3e8 and 5000 becomes 1388.
    const auto exactly = [](std::size_t n) {
        return [n](RawConnection& c) {
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            c.write(size + std::string(n, 'a') + "\r\n0\r\n\r\n");
        };
    };
    // The announced 1001 bytes are never sent, so that error has to come from the header alone.
    // The endless row has to count what arrives: 64 chunks of 16 KiB make exactly 1 MiB, and the
    // 65th goes over. A HEAD reply and a 204 carry no body whatever they announce, so their
    // lengths must not be held against the limit.
    const Case cases[] = {
        {"announced above the limit", 1000, -1, "GET", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n",
         nullptr, VNetworkReply::ResponseTooLargeError, 0},
        {"endless chunks", 1 << 20, -1, "GET", chunked, endlessChunks, VNetworkReply::ResponseTooLargeError,
         0},
        {"chunked, exactly the limit", 1000, -1, "GET", chunked, exactly(1000), VNetworkReply::NoError, 1000},
        {"HEAD announces more", 1000, -1, "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n",
         nullptr, VNetworkReply::NoError, 0},
        {"204 announces more", 1000, -1, "GET", "HTTP/1.1 204 No Content\r\nContent-Length: 5000\r\n\r\n",
         nullptr, VNetworkReply::NoError, 0},
        {"the request lifts the manager's limit", 1000, 0, "GET", chunked, exactly(5000),
         VNetworkReply::NoError, 5000},
        {"the request sets a limit of its own", 0, 1000, "GET", chunked, exactly(5000),
         VNetworkReply::ResponseTooLargeError, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(respond(c.head, c.body));
        ASSERT_TRUE(server.start());
        manager.setMaxResponseSize(c.managerLimit);
        VNetworkReply* reply = get(server.url("/"), c.requestLimit, c.verb);
        EXPECT_EQ(reply->error(), c.error) << reply->errorString().toStdString();
        // The reply reports the limit in force for it: the request's own if that is 0 or more,
        // otherwise the manager's. Zero is a setting too and means no limit, which is how 5000
        // bytes get past a manager limit of 1000.
        EXPECT_EQ(reply->maxResponseSize(), c.requestLimit >= 0 ? c.requestLimit : c.managerLimit);
        EXPECT_EQ(reply->bytesAvailable(), c.bodySize);
        delete reply;
    }
    EXPECT_EQ(VNetworkAccessManager().maxResponseSize(), VNetworkAccessManager::DefaultMaxResponseSize);
}

// The body hello has 5 bytes, so a parser that stops at the first odd character would take "5, 6"
// for a complete reply, and one that gives up on the length would let the close end the body. The
// long run of nines lies above 9223372036854775807, the largest signed 64-bit value.
TEST_F(LimitsTest, AContentLengthThatCannotBeTrustedIsAProtocolFailure) {
    // A length too large for 63 bits used to read as "unknown": the body then ended wherever the
    // connection did, and a cut-off body counted as complete.
    for (const char* value : {"99999999999999999999", "12abc", "-5", "5, 6", "", "0x10"}) {
        SCOPED_TRACE(value);
        RawServer server([value](RawConnection& c) {
            c.readHead();
            c.write(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + value + "\r\n\r\nhello");
            c.close();
        });
        ASSERT_TRUE(server.start());
        VNetworkReply* reply = get(server.url("/"));
        EXPECT_EQ(reply->error(), VNetworkReply::ProtocolFailure) << reply->errorString().toStdString();
        delete reply;
    }
    // Several lengths are acceptable when all agree: 5, 5 and 5 count as one 5. The script keeps
    // the connection open, so the reply can finish only by counting the 5 bytes.
    RawServer repeated(respond("HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\nContent-Length: 5\r\n\r\nhello"));
    ASSERT_TRUE(repeated.start());
    VNetworkReply* reply = get(repeated.url("/"));
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(str(reply->readAll()), "hello");
}

TEST_F(LimitsTest, AReplyThatIsNotHttpIsAProtocolFailure) {
    for (const char* banner : {"SSH-2.0-OpenSSH_9.2\r\n", "hello\r\n\r\n", "\x16\x03\x01\x02\x00\x01"}) {
        RawServer server([banner](RawConnection& c) {
            c.readHead();
            c.write(banner);
            c.close();
        });
        ASSERT_TRUE(server.start());
        VNetworkReply* reply = get(server.url("/"));
        EXPECT_EQ(reply->error(), VNetworkReply::ProtocolFailure) << reply->errorString().toStdString();
        delete reply;
    }
}

TEST_F(LimitsTest, NoBytesForTheIdleTimeoutEndTheTransfer) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n";
    struct Case {
        const char* name;
        std::function<void(RawConnection&)> script;
        VNetworkReply::NetworkError error;
    };
    // The last row takes about 1 s in all, more than twice the 400 ms timeout, and still succeeds:
    // arriving bytes have to restart the wait. In the middle row 10 of the 20 announced bytes
    // arrive, which must not count as a finished body.
    const Case cases[] = {
        {"silent from the start",
         [](RawConnection& c) {
             c.readHead();
             std::this_thread::sleep_for(1500ms);
         },
         VNetworkReply::TimeoutError},
        {"stalls after the head",
         [&](RawConnection& c) {
             c.readHead();
             c.write(head + "0123456789");
             std::this_thread::sleep_for(1500ms);
         },
         VNetworkReply::TimeoutError},
        {"slow but steady", // 20 bytes over 1 s, never quiet for the timeout
         [&](RawConnection& c) {
             c.readHead();
             c.write(head);
             for (int i = 0; i < 20 && c.write("x"); ++i)
                 std::this_thread::sleep_for(50ms);
         },
         VNetworkReply::NoError},
    };
    manager.setIdleTimeout(400ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.script);
        ASSERT_TRUE(server.start());
        const auto start = std::chrono::steady_clock::now();
        VNetworkReply* reply = get(server.url("/"));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(reply->error(), c.error) << reply->errorString().toStdString();
        if (c.error == VNetworkReply::TimeoutError) { // not a speed check: the servers hold on for 1.5 s
            // The lower bound gives the timer 50 ms of slack. The upper one lies below 1500 ms, so
            // a transfer that ended only because the server let go would not pass.
            EXPECT_GE(elapsed, 350ms);
            EXPECT_LT(elapsed, 1400ms);
        }
        delete reply;
        server.stop();
    }
}

TEST_F(LimitsTest, ConnectingLongerThanTheConnectTimeoutFails) {
    EXPECT_EQ(manager.connectTimeout(), 30s);
    // A listening socket whose accept queue is full: the kernel drops further connection attempts,
    // so connecting never completes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the kernel pick a free one; getsockname below writes the chosen
    // port back into this struct for the URL.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    // Non-blocking, because a connect that stays pending would otherwise hang the test here. The
    // sockets remain open until the end, so the queue stays full while the manager tries.
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(100ms);
    manager.setConnectTimeout(500ms);
    const auto start = std::chrono::steady_clock::now();
    VNetworkReply* reply = get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply->error(), VNetworkReply::TimeoutError) << reply->errorString().toStdString();
    // The upper bound lies under both the 30 s default and the 20 s that get() waits, so neither
    // of those can pass for the 500 ms setting.
    EXPECT_GE(elapsed, 450ms);
    EXPECT_LT(elapsed, 10s);
    delete reply;
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}
