/*
 * Exercises the per-operation server lists of an API object: registering them, choosing the active
 * entry, changing template variables and reading the resolved URLs back. Tests register lists
 * through setServersForOperation, then check result codes, indexes or URLs. A resolved URL is
 * visible in the lists the object returns, and as the base URL of its request factory after
 * setBaseServerUrl has applied the active server.
 */
#include <VessaOpenApiCommon/VOAIBaseApi.h>

#include <gtest/gtest.h>

using namespace VessaOpenApiCommon;

namespace {

VOAIServerConfiguration server(const char* urlTemplate, const char* port = "8080") {
    VMap<VString, VOAIServerVariable> variables;
    variables.emplace("port", VOAIServerVariable("The port", port, {}));
    variables.emplace("scheme", VOAIServerVariable("The scheme", "http", {"http", "https"}));
    return VOAIServerConfiguration(urlTemplate, "A server", variables);
}

// GoogleTest builds a new fixture object for each test, so operations registered in one test
// cannot leak into another.
class VOAIBaseApiServers : public ::testing::Test {
protected:
    VOAIBaseApi api;
};

TEST_F(VOAIBaseApiServers, FreshObjectKnowsNoOperation) {
    EXPECT_TRUE(api.operations().empty());
    EXPECT_FALSE(api.activeServer("op").has_value());
    EXPECT_EQ(api.setServer("op", 0), VOAIServerVariable::OperationNotFound);
    EXPECT_EQ(api.setServerVariable("op", 0, "port", "1"), VOAIServerVariable::OperationNotFound);
    EXPECT_TRUE(api.serverConfigurations("op").empty());
}

TEST_F(VOAIBaseApiServers, SetServerChecksTheIndexAndRegisteringAgainResetsIt) {
    api.setServersForOperation("op", {server("{scheme}://a:{port}/"), server("{scheme}://b:{port}/")});
    EXPECT_EQ(api.activeServer("op"), 0);
    EXPECT_EQ(api.setServer("op", 1), VOAIServerVariable::NoError);
    EXPECT_EQ(api.activeServer("op"), 1);
    // Two servers make 0 and 1 the valid indexes. Both 2 and -1 are refused, and a refused call
    // must leave the active index at 1.
    EXPECT_EQ(api.setServer("op", 2), VOAIServerVariable::ServerIndexNotFound);
    EXPECT_EQ(api.setServer("op", -1), VOAIServerVariable::ServerIndexNotFound);
    EXPECT_EQ(api.activeServer("op"), 1);
    EXPECT_EQ(api.setServer("OP", 0), VOAIServerVariable::OperationNotFound);
    // The list is identical to the first one, yet the active index drops from 1 to 0: a selection
    // does not survive registration.
    api.setServersForOperation("op", {server("{scheme}://a:{port}/"), server("{scheme}://b:{port}/")});
    EXPECT_EQ(api.activeServer("op"), 0);
}

TEST_F(VOAIBaseApiServers, OperationsAreListedInCodeUnitOrderEvenWithoutServers) {
    api.setServersForOperation("listPets", {server("http://h/")});
    api.setServersForOperation("addPet", {server("http://h/")});
    // 'Z' (0x5A) sorts before 'a' (0x61), so "Zebra" comes first; an order that ignored case would
    // put it last.
    api.setServersForOperation("Zebra", {});
    EXPECT_EQ(api.operations(), (VStringList{"Zebra", "addPet", "listPets"}));
    // An operation with an empty list still reports index 0, so a present value does not prove
    // that a server exists.
    EXPECT_EQ(api.activeServer("Zebra"), 0);
    EXPECT_EQ(api.setServer("Zebra", 0), VOAIServerVariable::ServerIndexNotFound);
}

TEST_F(VOAIBaseApiServers, ServerVariablesChangeTheStoredServerButNotListsHandedOut) {
    api.setServersForOperation("op", {server("{scheme}://a:{port}/"), server("{scheme}://b:{port}/")});
    // Taken before the change, so the later comparison can show 8080 here and 9090 in a newly
    // fetched list.
    const auto before = api.serverConfigurations("op");
    EXPECT_EQ(api.setServerVariable("op", 1, "port", "9090"), VOAIServerVariable::NoError);
    EXPECT_EQ(api.setServerVariable("op", 1, "scheme", "ftp"), VOAIServerVariable::EnumValueNotFound);
    EXPECT_EQ(api.setServerVariable("op", 1, "missing", "x"), VOAIServerVariable::ServerVariableNotFound);
    EXPECT_EQ(api.setServerVariable("op", 2, "port", "1"), VOAIServerVariable::ServerIndexNotFound);
    EXPECT_EQ(before[1].url().toString(), VString("http://b:8080/"));
    EXPECT_EQ(api.serverConfigurations("op")[1].url().toString(), VString("http://b:9090/"));

    // The variable changed a server that is not active: the base URL still follows the active one.
    api.setBaseServerUrl("op");
    EXPECT_EQ(api.networkRequestFactory().baseUrl().toString(), VString("http://a:8080/"));
    EXPECT_EQ(api.setServer("op", 1), VOAIServerVariable::NoError);
    api.setBaseServerUrl("op");
    EXPECT_EQ(api.networkRequestFactory().baseUrl().toString(), VString("http://b:9090/"));
}

TEST_F(VOAIBaseApiServers, BaseServerUrlOfAnOperationWithoutServerLeavesTheBaseUrl) {
    api.setServersForOperation("op", {server("http://a:{port}/")});
    api.setBaseServerUrl("op");
    api.setServersForOperation("empty", {});
    // Neither this operation nor the unknown one has a server to supply a URL, so the earlier one
    // must stay. The unknown name must not be added to the operations either.
    api.setBaseServerUrl("empty");
    api.setBaseServerUrl("unknown");
    EXPECT_EQ(api.networkRequestFactory().baseUrl().toString(), VString("http://a:8080/"));
    EXPECT_EQ(api.operations(), (VStringList{"empty", "op"}));
}

TEST_F(VOAIBaseApiServers, ErrorStringsOfEveryResult) {
    const std::pair<VOAIServerVariable::ServerError, const char*> cases[] = {
        {VOAIServerVariable::NoError, "No Error"},
        {VOAIServerVariable::ServerVariableNotFound, "Server Variable Not Found"},
        {VOAIServerVariable::EnumValueNotFound, "Enum Value Not Found"},
        {VOAIServerVariable::OperationNotFound, "Operation Not Found"},
        {VOAIServerVariable::ServerIndexNotFound, "Server Index Not Found"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(api.errorString(error), VString(text));
}

} // namespace
