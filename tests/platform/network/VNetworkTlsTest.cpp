// HTTPS against a loopback server whose certificates are made when the test runs: the peer is
// verified by default, trusted through a CA file or PEM text, client certificates, protocol floor.
#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkAccessManager.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <iterator>

using namespace nettest;
using loopback::LoopbackServer;
using loopback::TestCertificates;
using testfiles::readFile;

namespace {

// Runs real HTTPS exchanges between a VNetworkAccessManager and a loopback server, varying only
// the VSslConfiguration from request to request. The certificates come from one static object,
// built on first use and shared by the tests, so a configuration made from it always matches the
// server that start() creates. A test calls start() first, because get() takes its address from
// the server, then sends through get() and reads the outcome from the reply's error. The server's
// own record of requests serves as the second witness: it shows whether anything got past the
// handshake.
const TestCertificates& certificates() {
    static const TestCertificates made;
    return made;
}

// GoogleTest builds a new fixture for each test, so no connection kept by one manager carries over
// into the next test. Members are destroyed in reverse order: the server first, then the manager,
// and the loop last.
class TlsTest : public ::testing::Test {
protected:
    // ASSERT_TRUE needs a function returning void, so the setup that can fail lives here and not
    // in a helper that returns a value.
    void start(bool requireClientCertificate = false) {
        ASSERT_TRUE(certificates().isValid());
        server = std::make_unique<LoopbackServer>(certificates().serverFiles(requireClientCertificate));
        ASSERT_TRUE(server->start());
        server->on("GET", "/secret", LoopbackServer::respond(200, "over tls"));
    }
    // Runs the loop until the reply is finished, so callers can read its error and body at once.
    // The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
    VNetworkReply* get(const VSslConfiguration& ssl, const std::string& path = "/secret") {
        VNetworkRequest request = requestFor(server->url(path));
        request.setSslConfiguration(ssl);
        VNetworkReply* reply = manager.get(request);
        EXPECT_TRUE(waitFor(loop, reply));
        return reply;
    }
    // Sets the issuing CA and nothing else, so peer and host name checks keep their defaults. Each
    // call returns a fresh object that a test can extend without affecting others.
    static VSslConfiguration trusting() {
        VSslConfiguration ssl;
        ssl.setCaCertificatesFile(VString::fromUtf8(certificates().caFile()));
        return ssl;
    }

    VEventLoop loop;
    VNetworkAccessManager manager;
    std::unique_ptr<LoopbackServer> server;
};

} // namespace

TEST_F(TlsTest, UnknownAuthorityIsRefusedByDefault) {
    start();
    VNetworkReply* reply = get(VSslConfiguration());
    EXPECT_EQ(reply->error(), VNetworkReply::SslHandshakeFailedError) << reply->errorString().toStdString();
    // The handshake fails before any HTTP is sent, so the server must not have recorded a request.
    EXPECT_EQ(server->requestCount(), 0u);

    // Having some CA configured is not enough: this one did not issue the server's certificate.
    VSslConfiguration wrongCa;
    wrongCa.setCaCertificatesFile(VString::fromUtf8(certificates().otherCaFile()));
    EXPECT_EQ(get(wrongCa)->error(), VNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(TlsTest, AcceptedWithItsAuthorityConfigured) {
    start();
    VNetworkReply* byFile = get(trusting());
    EXPECT_EQ(byFile->error(), VNetworkReply::NoError) << byFile->errorString().toStdString();
    EXPECT_EQ(str(byFile->readAll()), "over tls");

    VSslConfiguration pem;
    pem.setCaCertificatesPem(VByteArray(certificates().caPem()));
    VNetworkReply* byPem = get(pem);
    EXPECT_EQ(byPem->error(), VNetworkReply::NoError) << byPem->errorString().toStdString();

    // PEM text and a file together: both are trusted.
    VSslConfiguration both;
    // The issuing CA is set first and an unrelated one second. If the second setter replaced the
    // first instead of adding to it, the handshake would fail.
    both.setCaCertificatesPem(VByteArray(certificates().caPem()));
    both.setCaCertificatesFile(VString::fromUtf8(certificates().otherCaFile()));
    EXPECT_EQ(get(both)->error(), VNetworkReply::NoError);
    VSslConfiguration bothOther;
    // The same check with the sources swapped: now the file holds the issuing CA and the later PEM
    // text the unrelated one.
    bothOther.setCaCertificatesFile(VString::fromUtf8(certificates().caFile()));
    bothOther.setCaCertificatesPem(VByteArray(readFile(certificates().otherCaFile())));
    EXPECT_EQ(get(bothOther)->error(), VNetworkReply::NoError);
    const auto rec = server->lastRequest();
    // Checked before the dereference below; the server's record then confirms that the exchange
    // ran over TLS.
    ASSERT_TRUE(rec);
    EXPECT_TRUE(rec->tls);
}

TEST_F(TlsTest, HostNameIsVerifiedAgainstTheCertificate) {
    start();
    // The certificate names 127.0.0.1 and localhost; both verify.
    VNetworkRequest request = requestFor(server->localhostUrl("/secret"));
    // The request is built by hand because get() uses url(), not localhostUrl(). Name checking
    // stays at its default, so success means the name matched.
    request.setSslConfiguration(trusting());
    VNetworkReply* reply = manager.get(request);
    ASSERT_TRUE(waitFor(loop, reply));
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
}

TEST_F(TlsTest, VerificationCanBeSwitchedOffExplicitly) {
    start();
    // No CA is set here, which is what fails in the first test, so success can only come from the
    // two switches.
    VSslConfiguration insecure;
    insecure.setPeerVerify(false);
    insecure.setVerifyHostName(false);
    VNetworkReply* reply = get(insecure);
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
}

TEST_F(TlsTest, ClientCertificateFromFilesOrPem) {
    start(true);
    // The server's CA is trusted here, so the missing client certificate is the only reason left
    // for a refusal.
    VNetworkReply* without = get(trusting());
    // Under TLS 1.3 the refusal comes after the client's handshake is done: as an alert when the
    // client reads it, or as a closed connection when the server is quicker to close.
    EXPECT_TRUE(without->error() == VNetworkReply::SslHandshakeFailedError ||
                without->error() == VNetworkReply::RemoteHostClosedError)
        << without->errorString().toStdString();
    EXPECT_EQ(server->requestCount(), 0u);

    VSslConfiguration files = trusting();
    files.setLocalCertificateFile(VString::fromUtf8(certificates().clientCertificateFile()));
    files.setPrivateKeyFile(VString::fromUtf8(certificates().clientKeyFile()));
    VNetworkReply* byFiles = get(files);
    EXPECT_EQ(byFiles->error(), VNetworkReply::NoError) << byFiles->errorString().toStdString();
    ASSERT_TRUE(server->lastRequest());
    EXPECT_NE(server->lastRequest()->clientCertificateSubject.find("Vessa Test Client"), std::string::npos);

    // The same identity given as text. NoError is enough here, since the first request showed that
    // this server turns away a client without a certificate.
    VSslConfiguration pem = trusting();
    pem.setLocalCertificatePem(VByteArray(certificates().clientCertificatePem()));
    pem.setPrivateKeyPem(VByteArray(certificates().clientKeyPem()));
    VNetworkReply* byPem = get(pem);
    EXPECT_EQ(byPem->error(), VNetworkReply::NoError) << byPem->errorString().toStdString();
}

TEST_F(TlsTest, MinimumProtocolVersionIsEnforced) {
    start();
    auto& tlsServer = dynamic_cast<httplib::SSLServer&>(server->server());
    // Caps the server at TLS 1.2. This has to happen before the first connection, because each
    // connection takes its limits from the context when it is created.
    SSL_CTX_set_max_proto_version(tlsServer.ssl_context(), TLS1_2_VERSION);
    // A floor of 1.2 meets the server's ceiling of 1.2, leaving exactly one version in common.
    VSslConfiguration floor12 = trusting();
    floor12.setMinimumProtocol(VSslConfiguration::TlsV1_2);
    EXPECT_EQ(get(floor12)->error(), VNetworkReply::NoError);
    // A floor of 1.3 lies above the ceiling, so no version is shared and the handshake must fail.
    VSslConfiguration floor13 = trusting();
    floor13.setMinimumProtocol(VSslConfiguration::TlsV1_3);
    VNetworkReply* refused = get(floor13);
    EXPECT_EQ(refused->error(), VNetworkReply::SslHandshakeFailedError)
        << refused->errorString().toStdString();
}

TEST_F(TlsTest, ConnectionsAreReusedPerConfiguration) {
    start();
    get(trusting());
    get(trusting());
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    // Equal client ports mean one TCP connection served both requests. The two trusting() calls
    // made separate objects, so reuse depends on equal settings, not on the same object.
    EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);
    // A connection trusted under one configuration is not lent to a request that trusts nothing.
    EXPECT_EQ(get(VSslConfiguration())->error(), VNetworkReply::SslHandshakeFailedError);
}
