// Hostile input and secrets: CR/LF in header names or values never reaches the wire from any entry
// point, credentials never appear in a logged message, and TLS verifies the peer unless told not to.
// Requests go to real servers on 127.0.0.1.
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "support/LoopbackServer.h"
#include "support/MessageCapture.h"
#include "support/NetworkTestUtil.h"
#include "support/OperationCall.h"

#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>
#include <VessaNetwork/VSslConfiguration.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace VessaOpenApiCommon;
using loopback::RawConnection;
using loopback::RawServer;

namespace {

// Sends awkward requests through VOAIBaseApi and judges them by evidence from outside the API: the
// raw heads a socket server received, the messages that were logged, and the error of the reply.
// use() points the API at a server, and call() then sends, waits and parses as one step.
// HeadRecorder collects heads in its connection handler under a mutex, and the test reads a copy
// of them afterwards. expectCleanHead() then checks the form of each head and searches it for the
// marker word carried by every hostile row.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Records every request head as read from the socket and answers with a fixed response.
class HeadRecorder {
public:
    // Content-Length has to match the body, here 2 for "ok", so that the client knows where the
    // response ends while the connection stays open for more requests.
    explicit HeadRecorder(std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
        : m_response(std::move(response)), m_server([this](RawConnection& c) {
              std::string head, body;
              // One connection may carry several requests, so heads are read until readRequest()
              // reports that there are no more.
              while (c.readRequest(head, body)) {
                  {
                      // The lock covers only the append; the socket write below runs without it,
                      // so a slow client does not block heads().
                      std::lock_guard lock(m_mutex);
                      m_heads.push_back(head);
                  }
                  c.write(m_response);
              }
          }) {}
    bool start() { return m_server.start(); }
    std::string url() const { return m_server.url(""); }
    int port() const { return m_server.port(); }
    // Returns a copy made under the lock, so the caller can go through it while the server is
    // still recording.
    std::vector<std::string> heads() const {
        std::lock_guard lock(m_mutex);
        return m_heads;
    }

private:
    std::string m_response;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
    // Declared last so that the mutex and the list its handler uses are built before the server
    // and destroyed after it.
    RawServer m_server;
};

class Security : public ::testing::Test {
protected:
    // Installs a whole new request factory, which also drops common headers set on the previous
    // one. The header test depends on this to clear a hostile header between its steps.
    void use(const std::string& baseUrl) {
        api.setNetworkRequestFactory(VNetworkRequestFactory(VUrl(VString::fromUtf8(baseUrl))));
    }
    // Builds, sends and parses one request the way a generated operation does; the reply's error.
    VNetworkReply::NetworkError call(VOAIHttpRequestInput& input,
                                     VMap<VString, VOAIHttpFileElement>* files = nullptr) {
        VNetworkReply* reply = nettest::sendAsOperation(api, input);
        if (!reply)
            return VNetworkReply::UnknownNetworkError;
        nettest::waitFor(loop, reply);
        // Taken before parsing and before the loop runs again, so the result does not depend on
        // the state of the reply after those steps.
        const VNetworkReply::NetworkError error = reply->error();
        VOAIHttpRequestWorker::parseResponse(VRestReply(reply), api.workingDirectory(), files);
        loop.processEvents();
        return error;
    }

    VEventLoop loop;
    VOAIBaseApi api;
};

// Every line of a request head is "name: value" with a token name, and no line was smuggled in.
void expectCleanHead(const std::string& head) {
    ASSERT_GE(head.find("\r\n"), 1u);
    std::size_t at = head.find("\r\n") + 2; // after the request line
    while (at < head.size()) {
        // The last line may lack a closing CRLF; end is then npos, and the line runs to the end of
        // the head.
        const std::size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? head.size() : end + 2;
        if (line.empty())
            continue;
        // Lines were split at CRLF pairs, so a CR or LF still found here stood alone.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        const std::size_t colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        // These separators cannot occur in a header name, so finding one means that foreign text
        // got in before the colon.
        EXPECT_EQ(line.substr(0, colon).find_first_of(" \t\"(),/;<=>?@[\\]{}"), std::string::npos) << line;
    }
    // Catches text that was joined to a well-formed line, such as "X-Value: v Injected: 1", which
    // passes the checks above. Lower case makes the search match "Injected" and "/injected" alike.
    EXPECT_EQ(lower(head).find("injected"), std::string::npos) << head;
}

} // namespace

TEST_F(Security, CrOrLfInHeaderNamesOrValuesNeverReachesTheWireFromAnyEntryPoint) {
    HeadRecorder server;
    ASSERT_TRUE(server.start());
    use(server.url());
    // The rows cover CRLF, a lone CR, a lone LF and a NUL, in names as well as values. The final
    // value tries to end the head early and start a second request.
    const std::vector<std::pair<std::string, std::string>> hostile = {
        {"X-Value", "v\r\nInjected: 1"},
        {"X-Value", "v\nInjected: 1"},
        {"X-Value", "v\rInjected: 1"},
        {"X-Evil\r\nInjected", "1"},
        {"X-Evil\nInjected: 1\n", "v"},
        {"Cookie", "a=b\r\nInjected: 1"},
        {"Cookie", "a=b\nInjected: 1"},
        {"X-Value", std::string("v\0Injected: 1", 13)},
        {"X-Value", "v\r\n\r\nGET /injected HTTP/1.1"},
    };
    for (const auto& [name, value] : hostile) {
        SCOPED_TRACE(::testing::PrintToString(name) + " " + ::testing::PrintToString(value));
        // The length is passed explicitly because one value contains a NUL; read as a C string it
        // would end after "v" and test nothing.
        const VString n = VString::fromUtf8(name.data(), static_cast<std::ptrdiff_t>(name.size()));
        const VString v = VString::fromUtf8(value.data(), static_cast<std::ptrdiff_t>(value.size()));

        VOAIBaseApi common; // common headers of the API object
        common.setNetworkRequestFactory(api.networkRequestFactory());
        common.setHeader(n, v);
        VOAIHttpRequestInput commonInput("/common", "GET");
        // call() always sends through api, so the factory holding the common header is moved there
        // for this one request.
        api.setNetworkRequestFactory(common.networkRequestFactory());
        EXPECT_EQ(call(commonInput), VNetworkReply::NoError);

        // Removes the common header again, so the next two requests test only their own headers.
        use(server.url());
        VOAIHttpRequestInput appended("/input", "GET"); // the operation's own headers
        (void)appended.headers().append(n, v);
        (void)appended.headers().replaceOrAppend(VString("X-Second"), v);
        EXPECT_EQ(call(appended), VNetworkReply::NoError);

        // Only the value is used here: the name is always Cookie, and the hostile text meets an
        // existing "session=1".
        VOAIHttpRequestInput cookie("/cookie", "GET"); // a cookie parameter joined to an existing one
        (void)cookie.headers().append(VString("Cookie"), VString("session=1"));
        (void)cookie.headers().append(VString("Cookie"), v);
        EXPECT_EQ(call(cookie), VNetworkReply::NoError);
    }
    const std::vector<std::string> heads = server.heads();
    // Nine rows with three requests each give 27 heads. A smuggled second request would be read as
    // an extra head and break the count.
    EXPECT_EQ(heads.size(), hostile.size() * 3); // every request went, without the bad header
    for (const std::string& head : heads)
        expectCleanHead(head);
}

TEST_F(Security, CredentialsNeverAppearInAnyLoggedMessageAcrossSuccessesAndFailures) {
    const std::string token = "tok-SECRET-6a1f", password = "pw-SECRET-93b2", key = "key-SECRET-77c4";
    api.setBearerToken(VString::fromUtf8(token));
    api.setUsername("alice");
    api.setPassword(VString::fromUtf8(password));
    api.setApiKey("api_key", VString::fromUtf8(key));
    loopback::TempDir dir;
    MessageCapture capture;

    // What a generated operation sends: the credentials read back from the base.
    auto withCredentials = [&](VOAIHttpRequestInput& input) {
        (void)input.headers().append(VString("Authorization"), "Bearer " + api.bearerToken());
        (void)input.headers().append(VString("api_key"), *api.apiKey("api_key"));
        (void)input.headers().append(VString("Cookie"), "api_key=" + *api.apiKey("api_key"));
    };

    HeadRecorder ok;
    // The body is not valid brotli, so this server combines an HTTP error with a decoding failure.
    // The next one pairs a file download with a body that is not gzip.
    HeadRecorder failing("HTTP/1.1 500 Oops\r\nContent-Encoding: br\r\nContent-Length: 4\r\n\r\nbody");
    HeadRecorder download("HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"a.bin\"\r\n"
                          "Content-Encoding: gzip\r\nContent-Length: 7\r\n\r\nnotgzip");
    ASSERT_TRUE(ok.start() && failing.start() && download.start());
    // Puts the password into the URL itself, so a message that quotes the address would reveal it.
    const std::string userInfo = "alice:" + password + "@";
    const std::vector<std::string> bases = {
        ok.url(), failing.url(), "http://" + userInfo + "127.0.0.1:" + std::to_string(download.port()),
        "http://" + userInfo + "127.0.0.1:" + std::to_string(loopback::unusedPort()), // refused
    };
    // Four bases, two methods and two requests per method make 16 calls, covering success, a
    // server error, a bad download and a refused connection.
    for (const std::string& base : bases) {
        use(base);
        for (const char* method : {"GET", "POST"}) {
            VOAIHttpRequestInput input(VString("/pets?api_key=") + *api.apiKey("api_key"), method);
            withCredentials(input);
            input.addVariable("password", api.password());
            // The file is never created, and its name contains the key, so a message that quotes
            // the path of the missing file would be caught.
            input.addFile("upload", VString::fromUtf8(dir.file("missing-" + key)), "text/plain");
            VMap<VString, VOAIHttpFileElement> files;
            api.setWorkingDirectory(VString::fromUtf8(dir.path()));
            (void)call(input, &files);
            // A download into a directory that cannot be written.
            ::chmod(dir.path().c_str(), 0500);
            // The working directory set above now has mode 0500, so its owner cannot create files
            // in it. The mode returns to 0700 after the call, so the next round starts with a
            // writable directory.
            VOAIHttpRequestInput again("/pets", method);
            withCredentials(again);
            (void)call(again, &files);
            ::chmod(dir.path().c_str(), 0700);
        }
    }
    ASSERT_FALSE(ok.heads().empty());
    EXPECT_NE(ok.heads().front().find(token), std::string::npos); // the secrets did travel
    // Without this check an empty log would pass the loop below without proving anything.
    ASSERT_FALSE(capture.empty());                                // the failures were logged
    for (const CapturedMessage& m : capture.messages()) {
        EXPECT_EQ(m.text.find(token), std::string::npos) << m.text;
        EXPECT_EQ(m.text.find(password), std::string::npos) << m.text;
        EXPECT_EQ(m.text.find(key), std::string::npos) << m.text;
    }
}

TEST_F(Security, TlsVerifiesThePeerAndItsNameByDefault) {
    EXPECT_TRUE(VSslConfiguration().peerVerify());
    EXPECT_TRUE(VSslConfiguration().verifyHostName());
    EXPECT_TRUE(api.sslConfiguration().peerVerify());
    // The defaults are checked on a bare configuration, on the API object and on its factory,
    // since a request's settings could be weakened at any of these levels.
    EXPECT_TRUE(api.networkRequestFactory().sslConfiguration().peerVerify());

    // A server whose certificate no trusted authority issued: refused unless told otherwise.
    loopback::TestCertificates certificates;
    ASSERT_TRUE(certificates.isValid());
    loopback::LoopbackServer server(certificates.serverFiles());
    ASSERT_TRUE(server.start());
    use(server.baseUrl());
    VOAIHttpRequestInput input("/", "GET");
    // call() returns UnknownNetworkError when there is no reply, so this exact error shows that a
    // connection was tried and failed in the handshake.
    EXPECT_EQ(call(input), VNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(server.requests().empty());
}
