// HTTP/2: over TLS the transport takes h2 when the server offers it, and requests in flight at
// once share one connection. nginx serves it (cpp-httplib speaks HTTP/1.1 only).
#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkAccessManager.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"

#include <gtest/gtest.h>

#include <set>

using namespace nettest;

// The nginx location answers each request with its connection serial number and protocol, so the
// response bodies themselves show which connection carried which request.
TEST(Http2, TakenOverTlsAndMultiplexed) {
    ASSERT_TRUE(loopback::NginxServer::available())
        << "nginx, the HTTP/2 peer, is not installed at /usr/sbin/nginx (scripts/deps test installs it)";
    loopback::TestCertificates certificates;
    ASSERT_TRUE(certificates.isValid());
    loopback::NginxServer nginx;
    ASSERT_TRUE(nginx.start(
        "    listen 127.0.0.1:$PORT ssl http2;\n"
        "    ssl_certificate " +
        certificates.serverCertificateFile() +
        ";\n"
        "    ssl_certificate_key " +
        certificates.serverKeyFile() +
        ";\n"
        "    location / { default_type text/plain; return 200 \"$connection $server_protocol\"; }\n"));
    VEventLoop loop;
    VNetworkAccessManager manager;
    VSslConfiguration ssl;
    // The server certificate is issued locally, so the test's CA file is given to each request to
    // verify against.
    ssl.setCaCertificatesFile(VString::fromUtf8(certificates.caFile()));
    auto request = [&](int i) {
        VNetworkRequest r =
            requestFor("https://127.0.0.1:" + std::to_string(nginx.port()) + "/r" + std::to_string(i));
        r.setSslConfiguration(ssl);
        return r;
    };

    // This request finishes alone before the burst below, and its connection serial is the
    // reference for the last check.
    VNetworkReply* first = manager.get(request(0));
    ASSERT_TRUE(waitFor(loop, first));
    ASSERT_EQ(first->error(), VNetworkReply::NoError) << first->errorString().toStdString();
    EXPECT_EQ(str(first->httpVersion()), "2");
    EXPECT_EQ(first->httpStatusCode(), 200);
    // HTTP/2 carries a status code but no reason phrase, so an empty string is expected.
    EXPECT_TRUE(first->httpReasonPhrase().isEmpty());
    const std::string body = str(first->readAll());
    EXPECT_NE(body.find("HTTP/2.0"), std::string::npos) << body;
    EXPECT_EQ(str(first->rawHeader("content-type")), "text/plain");

    std::vector<VNetworkReply*> replies;
    // All 20 requests are issued before waiting on any of them, so that they can overlap.
    for (int i = 1; i <= 20; ++i)
        replies.push_back(manager.get(request(i)));
    ASSERT_TRUE(waitFor(loop, replies));
    std::set<std::string> connections;
    for (VNetworkReply* r : replies) {
        EXPECT_EQ(r->error(), VNetworkReply::NoError);
        EXPECT_EQ(str(r->httpVersion()), "2");
        const std::string b = str(r->readAll());
        // A body such as "7 HTTP/2.0" contributes "7", and the set collapses equal serials.
        connections.insert(b.substr(0, b.find(' ')));
    }
    EXPECT_EQ(connections.size(), 1u) << "requests in flight together share one HTTP/2 connection";
    // Matching the first serial shows that the burst reused the already open connection instead of
    // replacing it.
    EXPECT_EQ(*connections.begin(), body.substr(0, body.find(' ')));
}
