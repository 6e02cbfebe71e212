// The security requirements of a generated client on the wire (tests/generator/features/
// security.yaml): the document's default, alternatives of schemes used together (the first whose
// credentials are all set wins), apiKeys in header, query and cookie looked up by scheme name,
// basic, bearer, oauth2 and openIdConnect as bearer tokens, an optional requirement, and none.
#include "DefaultApi.h"

#include "generator/support/ClientTest.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace Security;
using namespace VessaOpenApiCommon;
using loopback::LoopbackServer;

namespace {

class SecurityRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        server.on("", "/*", LoopbackServer::respond(204, ""));
        clienttest::pointAt(api, server.url("/"));
    }

    // Calls one operation of the API and gives the request the server received.
    template <typename R, typename Call> loopback::RecordedRequest sent(Call call) {
        auto result = clienttest::await<R>(loop, [&](auto* c, auto f) { (api.*call)(c, f); });
        EXPECT_TRUE(result.isSuccess()) << result.errorString.toStdString();
        EXPECT_EQ(server.requestCount(), 1u);
        auto request = server.lastRequest();
        server.clearRequests();
        return request.value_or(loopback::RecordedRequest{});
    }

    VEventLoop loop;
    LoopbackServer server;
    DefaultApi api;
};

TEST_F(SecurityRun, NothingSetSendsNoCredentials) {
    const auto request = sent<DefaultApi::DocumentLevelResult>(&DefaultApi::documentLevel);
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("X-Api-Key"));
}

TEST_F(SecurityRun, BearerSchemesAndTheDocumentsDefault) {
    api.setBearerToken("t0ken");
    EXPECT_EQ(sent<DefaultApi::DocumentLevelResult>(&DefaultApi::documentLevel).header("Authorization"),
              "Bearer t0ken");
    EXPECT_EQ(sent<DefaultApi::OptionalAuthResult>(&DefaultApi::optionalAuth).header("Authorization"),
              "Bearer t0ken");
    EXPECT_EQ(sent<DefaultApi::OpenIdResult>(&DefaultApi::openId).header("Authorization"), "Bearer t0ken");
    EXPECT_FALSE(sent<DefaultApi::NoAuthResult>(&DefaultApi::noAuth).hasHeader("Authorization"));
}

TEST_F(SecurityRun, AnAlternativeNeedsAllItsCredentials) {
    api.setApiKey("headerKey", "h-key");
    api.setUsername("ann");
    api.setPassword("secret");
    // One key of the pair is not enough: basic, the next alternative, is used.
    auto request = sent<DefaultApi::EitherOrResult>(&DefaultApi::eitherOr);
    EXPECT_EQ(request.header("Authorization"), "Basic YW5uOnNlY3JldA==");
    EXPECT_FALSE(request.hasHeader("X-Api-Key"));

    api.setApiKey("queryKey", "q-key");
    request = sent<DefaultApi::EitherOrResult>(&DefaultApi::eitherOr);
    EXPECT_EQ(request.header("X-Api-Key"), "h-key");
    EXPECT_EQ(request.query, "key=q-key");
    EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST_F(SecurityRun, ACookieKey) {
    api.setApiKey("cookieKey", "c-key");
    EXPECT_EQ(sent<DefaultApi::CookieKeyResult>(&DefaultApi::cookieKey).header("Cookie"), "session=c-key");
}

} // namespace
