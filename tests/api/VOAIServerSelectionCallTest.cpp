// A generated-style operation whose request goes to the active server's URL after setServer and
// setServerVariable, checked on the loopback server: the server variable chooses its port.
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "support/LoopbackServer.h"

#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <gtest/gtest.h>

using namespace VessaOpenApiCommon;

namespace {

// One operation with two servers that differ in host and path, so the request received shows which
// of them was active and which variables went into its URL.
class ListPetsApi : public VOAIBaseApi {
public:
    ListPetsApi() {
        VMap<VString, VOAIServerVariable> first;
        // Port 1 is only the default: unless the variable is set, the request does not go to the
        // loopback server.
        first.emplace("port", VOAIServerVariable("", "1", {}));
        VMap<VString, VOAIServerVariable> second;
        second.emplace("port", VOAIServerVariable("", "1", {}));
        second.emplace("version", VOAIServerVariable("", "v1", {"v1", "v2"}));
        // The second URL ends in a slash and the operation's path starts with one. The request
        // must still go to /v2/pets, with a single slash between them.
        setServersForOperation("listPets",
                               {VOAIServerConfiguration("http://127.0.0.1:{port}/first", "", first),
                                VOAIServerConfiguration("http://localhost:{port}/{version}/", "", second)});
    }

    // The generated operation: base URL, input, request, send, and the body once finished.
    VByteArray listPets(VEventLoop& loop, int* status) {
        // Must come before the request is built, because getNetworkRequest takes the base URL from
        // the factory.
        setBaseServerUrl("listPets");
        VOAIHttpRequestInput input("/pets?limit=2", "GET");
        VByteArray body;
        VNetworkRequest request = VOAIHttpRequestWorker::getNetworkRequest(
            input, body, networkRequestFactory(), responseCompressionEnabled(), requestCompressionEnabled());
        VNetworkReply* reply = execute(input, request, body);
        VByteArray result;
        // The callback writes to locals and to the caller's status by reference. They stay valid
        // because exec() blocks until the quit() at its end.
        reply->finished.connect(this, [&, reply] {
            *status = reply->httpStatusCode();
            result = VOAIHttpRequestWorker::parseResponse(VRestReply(reply), workingDirectory(), nullptr);
            loop.quit();
        });
        loop.exec();
        return result;
    }
};

TEST(VOAIServerSelectionCall, RequestGoesToTheActiveServerWithItsVariables) {
    loopback::LoopbackServer server;
    ASSERT_TRUE(server.start());
    // The route is registered without the query, while the recorded target below includes it.
    server.on("GET", "/v2/pets", loopback::LoopbackServer::respond(200, "[]", "application/json"));

    VEventLoop loop;
    ListPetsApi api;
    // Servers are counted from 0, so 1 is the localhost one.
    ASSERT_EQ(api.setServer("listPets", 1), VOAIServerVariable::NoError);
    ASSERT_EQ(api.setServerVariable("listPets", 1, "port", VString::number(server.port())),
              VOAIServerVariable::NoError);
    // The variable lists v1 and v2 as its values, so v3 is refused. The port's list is empty and
    // does not restrict it.
    ASSERT_EQ(api.setServerVariable("listPets", 1, "version", "v3"), VOAIServerVariable::EnumValueNotFound);
    // Set to v2 rather than v1, since v1 is the default and would not show that the change took
    // effect.
    ASSERT_EQ(api.setServerVariable("listPets", 1, "version", "v2"), VOAIServerVariable::NoError);

    int status = 0;
    EXPECT_EQ(api.listPets(loop, &status), VByteArray("[]"));
    EXPECT_EQ(status, 200);
    const auto request = server.lastRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->target, "/v2/pets?limit=2");
    // The host name tells the two servers apart: the first would have sent 127.0.0.1.
    EXPECT_EQ(request->header("Host"), "localhost:" + std::to_string(server.port()));
}

TEST(VOAIServerSelectionCall, ARelativeServerUrlGivesARequestTheTransportRefuses) {
    VEventLoop loop;
    VOAIBaseApi api;
    api.setServersForOperation("op", {VOAIServerConfiguration("/v1", "relative", {})});
    api.setBaseServerUrl("op");
    VOAIHttpRequestInput input("/pets", "GET");
    VByteArray body;
    VNetworkRequest request =
        VOAIHttpRequestWorker::getNetworkRequest(input, body, api.networkRequestFactory(), false, false);
    // Joined as usual, but without scheme or host there is nowhere to send it.
    EXPECT_EQ(request.url().toString(), VString("/v1/pets"));
    // The refusal does not come as a null reply. It is reported through finished, which is
    // connected after this call and must therefore be emitted later, from the loop.
    VNetworkReply* reply = api.execute(input, request, body);
    ASSERT_NE(reply, nullptr);
    VNetworkReply::NetworkError error = VNetworkReply::NoError;
    reply->finished.connect(&api, [&] {
        error = reply->error();
        reply->deleteLater();
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(error, VNetworkReply::ProtocolUnknownError);
}

} // namespace
