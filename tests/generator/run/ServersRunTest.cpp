// The servers of a generated client (tests/generator/features/servers.yaml): the document's, a
// path's and an operation's own, each with its variables and their defaults, as the requests use
// them; a variable's value outside its enumeration is refused.
#include "DefaultApi.h"

#include "generator/support/ClientTest.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace Servers;
using namespace VessaOpenApiCommon;
using loopback::LoopbackServer;

namespace {

// Checks the configured URLs first, then points each operation at the loopback server through its
// port variable, and last compares the paths the server received.
TEST(ServersRun, EachLevelsServersWithTheirVariables) {
    VEventLoop loop;
    LoopbackServer server;
    ASSERT_TRUE(server.start());
    server.on("", "/*", LoopbackServer::respond(204, ""));
    DefaultApi api;
    // The variables' default port is 80, so without setting this one the calls would not reach the
    // loopback server.
    const VString port = VString::number(server.port());

    // Every operation starts at its first server, the variables at their defaults.
    EXPECT_EQ(api.serverConfigurations("fromDocument").size(), 2u);
    EXPECT_EQ(api.serverConfigurations("fromDocument")[0].url().toString(),
              VString("http://127.0.0.1:80/v1"));
    EXPECT_EQ(api.serverConfigurations("fromDocument")[1].urlTemplate(), VString("http://backup.invalid/v1"));
    EXPECT_EQ(api.serverConfigurations("fromPath")[0].url().toString(),
              VString("http://127.0.0.1:80/path-level"));
    // One server only: the operation's own list stands in place of those of the other levels.
    EXPECT_EQ(api.serverConfigurations("fromOperation").size(), 1u);
    EXPECT_EQ(api.serverConfigurations("fromOperation")[0].urlTemplate(),
              VString("http://{host}:{port}/operation-level"));

    // Each expected path is the server's path followed by the operation's, as /v1 and /document.
    // The last two both end in /path and differ only by the level their server comes from.
    const std::pair<const char*, const char*> cases[] = {{"fromDocument", "/v1/document"},
                                                         {"fromPath", "/path-level/path"},
                                                         {"fromOperation", "/operation-level/path"}};
    // Index 0 is the first server, the one the requests use. Its other variables keep their
    // defaults, among them the host 127.0.0.1.
    for (const auto& [operation, path] : cases)
        EXPECT_EQ(api.setServerVariable(operation, 0, "port", port), VOAIServerVariable::NoError)
            << operation;
    // The refused value must not stick: the call to fromDocument below still has to arrive over
    // http.
    EXPECT_EQ(api.setServerVariable("fromDocument", 0, "scheme", "ftp"),
              VOAIServerVariable::EnumValueNotFound);

    clienttest::await<DefaultApi::FromDocumentResult>(loop, [&](auto* c, auto f) { api.fromDocument(c, f); });
    clienttest::await<DefaultApi::FromPathResult>(loop, [&](auto* c, auto f) { api.fromPath(c, f); });
    clienttest::await<DefaultApi::FromOperationResult>(loop,
                                                       [&](auto* c, auto f) { api.fromOperation(c, f); });
    std::vector<std::string> paths;
    // The record is not cleared between the calls, and each is awaited before the next starts, so
    // the requests stand in call order.
    for (const loopback::RecordedRequest& request : server.requests())
        paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/v1/document", "/path-level/path", "/operation-level/path"}));
}

} // namespace
