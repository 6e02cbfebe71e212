/*
 * Checks the general state of an API object: credentials, directory, compression flags, timeout,
 * TLS, common headers and the access managers it uses. Timeout, TLS and headers are read back
 * through the request factory or disappear when it is replaced, whereas credentials are kept apart
 * from its headers. The manager tests follow object lifetimes with guarded pointers, because
 * replacing a manager deletes the ones the API object owns and spares those owned elsewhere. The
 * last test copies and modifies a returned server list from several threads.
 */
#include <VessaOpenApiCommon/VOAIBaseApi.h>

#include "support/MessageCapture.h"

#include <VessaCore/VDir.h>
#include <VessaCore/VPointer.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VRestAccessManager.h>

#include <gtest/gtest.h>

#include <thread>

using namespace VessaOpenApiCommon;

namespace {

TEST(VOAIBaseApiSettings, FreshObjectHasEmptyCredentialsOwnManagersAndTheCurrentDirectory) {
    // Read before construction, so the later comparison shows that the constructor takes over the
    // process's current directory.
    const VString before = VDir::currentPath();
    VOAIBaseApi api;
    EXPECT_TRUE(api.bearerToken().isEmpty());
    EXPECT_TRUE(api.username().isEmpty());
    EXPECT_TRUE(api.password().isEmpty());
    EXPECT_EQ(api.workingDirectory(), before);
    EXPECT_FALSE(api.requestCompressionEnabled());
    EXPECT_FALSE(api.responseCompressionEnabled());
    ASSERT_NE(api.restAccessManager(), nullptr);
    // The parent link means that both managers are deleted together with the API object unless
    // they are replaced earlier.
    EXPECT_EQ(api.restAccessManager()->parent(), &api);
    ASSERT_NE(api.restAccessManager()->networkAccessManager(), nullptr);
    EXPECT_EQ(api.restAccessManager()->networkAccessManager()->parent(), &api);
    EXPECT_FALSE(api.apiKey("api_key").has_value());
}

TEST(VOAIBaseApiSettings, StringSettersStoreExactlyAndTouchNothingElse) {
    VOAIBaseApi api;
    // The surrounding spaces must survive, as must the ".." and trailing slash of the directory
    // below: the setters neither trim nor normalise.
    api.setBearerToken(" token ");
    api.setUsername("user");
    api.setPassword("p\u00E4ss");
    api.setWorkingDirectory("relative/../dir/");
    EXPECT_EQ(api.bearerToken(), VString(" token "));
    EXPECT_EQ(api.username(), VString("user"));
    EXPECT_EQ(api.password(), VString("p\u00E4ss"));
    EXPECT_EQ(api.workingDirectory(), VString("relative/../dir/"));
    // Setting a token, user name or password must not add a common header to the factory.
    EXPECT_TRUE(api.networkRequestFactory().commonHeaders().isEmpty());
    api.setRequestCompressionEnabled(true);
    api.setResponseCompressionEnabled(true);
    EXPECT_TRUE(api.requestCompressionEnabled());
    EXPECT_TRUE(api.responseCompressionEnabled());
}

TEST(VOAIBaseApiSettings, ApiKeysAreCaseSensitiveAndMayBeEmpty) {
    VOAIBaseApi api;
    // An empty key counts as set. Callers can tell it from a missing key only by has_value(), not
    // by looking at the text.
    api.setApiKey("api_key", "");
    ASSERT_TRUE(api.apiKey("api_key").has_value());
    EXPECT_TRUE(api.apiKey("api_key")->isEmpty());
    EXPECT_FALSE(api.apiKey("API_KEY").has_value());
    api.setApiKey("api_key", "one");
    api.setApiKey("Api_Key", "two");
    EXPECT_EQ(*api.apiKey("api_key"), VString("one"));
    EXPECT_EQ(*api.apiKey("Api_Key"), VString("two"));
}

TEST(VOAIBaseApiSettings, TimeoutAndTlsGoToTheFactoryAndAReplacedFactoryWins) {
    VOAIBaseApi api;
    api.setTimeOut(std::chrono::milliseconds(1500));
    EXPECT_EQ(api.networkRequestFactory().transferTimeout(), std::chrono::milliseconds(1500));
    VSslConfiguration tls;
    // Differs from the value a new factory gives, as the last check of this test shows, so the
    // comparison cannot pass on an untouched configuration.
    tls.setPeerVerify(false);
    api.setSslConfiguration(tls);
    EXPECT_EQ(api.sslConfiguration(), tls);

    VNetworkRequestFactory factory;
    factory.setTransferTimeout(std::chrono::milliseconds(42));
    // The new factory brings its own settings: 1500 ms becomes 42 ms and peer verification is on
    // again. Timeout and TLS therefore have to be set after a factory is installed, or they are
    // lost.
    api.setNetworkRequestFactory(factory);
    EXPECT_EQ(api.networkRequestFactory().transferTimeout(), std::chrono::milliseconds(42));
    EXPECT_TRUE(api.sslConfiguration().peerVerify());
}

TEST(VOAIBaseApiHeaders, AValueAlreadyHeldChangesNothingAndANewOneReplacesAllValues) {
    VOAIBaseApi api;
    VNetworkRequestFactory factory;
    VHttpHeaders headers;
    headers.append("Accept", "application/json");
    headers.append("X-Other", "1");
    // Accept now appears twice with another header in between, which lets the test check both the
    // matching of values and the resulting order.
    headers.append("Accept", "text/plain");
    factory.setCommonHeaders(headers);
    api.setNetworkRequestFactory(factory);

    // A match with any held value is enough, here the second Accept entry, and the name is matched
    // without regard to case. Both Accept values and their order stay as they were.
    api.setHeader("accept", "text/plain");
    EXPECT_EQ(api.networkRequestFactory().commonHeaders(), headers);

    // Neither Accept entry holds this value, so one new entry replaces both. Three entries become
    // two, with Accept still at index 0, ahead of x-other.
    api.setHeader(VHttpHeaders::WellKnownHeader::Accept, "application/xml");
    const VHttpHeaders after = api.networkRequestFactory().commonHeaders();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.nameAt(0), "accept");
    EXPECT_EQ(after.valueAt(0), "application/xml");
    EXPECT_EQ(after.nameAt(1), "x-other");

    // The name as text and the well-known identifier reach the same header.
    api.setHeader("Accept", "application/json");
    EXPECT_EQ(api.networkRequestFactory().commonHeaders().values(VHttpHeaders::WellKnownHeader::Accept),
              VList<VByteArray>{VByteArray("application/json")});
}

TEST(VOAIBaseApiHeaders, InvalidNamesOrValuesLeaveTheHeadersUnchanged) {
    VOAIBaseApi api;
    api.setHeader("X-Ok", "1");
    // A line break inside a value would begin another header line in an HTTP/1.1 message, so the
    // whole value is refused rather than cut at the break.
    api.setHeader("X-Bad", "a\r\nInjected: yes");
    // A space is not allowed in an HTTP field name.
    api.setHeader("Bad Name", "1");
    const VHttpHeaders headers = api.networkRequestFactory().commonHeaders();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers.nameAt(0), "x-ok");
}

TEST(VOAIBaseApiManagers, InstallingTheCurrentManagerChangesNothingAndLogsNothing) {
    MessageCapture capture;
    VOAIBaseApi api;
    VRestAccessManager* current = api.restAccessManager();
    // Replacing a manager normally deletes the owned one, so the same pointer has to be recognised
    // first; otherwise the object would go on using a deleted manager.
    api.setRestAccessManager(current);
    EXPECT_EQ(api.restAccessManager(), current);
    EXPECT_TRUE(capture.empty());
}

TEST(VOAIBaseApiManagers, NullManagerIsRefusedWithACriticalMessage) {
    MessageCapture capture;
    VOAIBaseApi api;
    VRestAccessManager* current = api.restAccessManager();
    api.setRestAccessManager(nullptr);
    EXPECT_EQ(api.restAccessManager(), current);
    // Comparing the whole list also proves that the message is logged exactly once.
    EXPECT_EQ(capture.criticals(), std::vector<std::string>{"VRestAccessManager cannot be nullptr."});
}

TEST(VOAIBaseApiManagers, ReplacingDeletesOwnedManagersButNeverOnesOwnedElsewhere) {
    VOAIBaseApi api;
    // A VPointer becomes null when its object is deleted, so the deletions can be checked without
    // touching freed memory.
    VPointer<VRestAccessManager> ownRest(api.restAccessManager());
    VPointer<VNetworkAccessManager> ownNetwork(api.restAccessManager()->networkAccessManager());

    // These managers live on the stack without a parent. If the API object deleted them, they
    // would be destroyed a second time at the end of the scope.
    VNetworkAccessManager outsideNetwork;
    VRestAccessManager second(&outsideNetwork);
    api.setRestAccessManager(&second);
    EXPECT_TRUE(ownRest.isNull());
    EXPECT_TRUE(ownNetwork.isNull());
    EXPECT_EQ(api.restAccessManager(), &second);
    // Installing a manager does not make the API object its parent, so ownership stays with the
    // caller.
    EXPECT_EQ(second.parent(), nullptr);

    VRestAccessManager third(&outsideNetwork);
    api.setRestAccessManager(&third);
    EXPECT_EQ(api.restAccessManager(), &third);
    EXPECT_EQ(second.networkAccessManager(), &outsideNetwork); // both still alive
}

TEST(VOAIBaseApiManagers, ANewManagerOverTheOwnedNetworkManagerKeepsIt) {
    VOAIBaseApi api;
    VPointer<VRestAccessManager> ownRest(api.restAccessManager());
    VNetworkAccessManager* ownNetwork = api.restAccessManager()->networkAccessManager();
    VPointer<VNetworkAccessManager> guard(ownNetwork);

    // The replacement is a child of the API object and works on the network manager that the
    // object already owns. Only the old REST manager may be deleted; removing the network manager
    // too would leave the replacement with a dangling pointer.
    auto* replacement = new VRestAccessManager(ownNetwork, &api);
    api.setRestAccessManager(replacement);
    EXPECT_TRUE(ownRest.isNull());
    EXPECT_FALSE(guard.isNull());
    EXPECT_EQ(api.restAccessManager()->networkAccessManager(), ownNetwork);
}

TEST(VOAIBaseApiManagers, DestroyingTheApiDeletesItsChildManagers) {
    VPointer<VRestAccessManager> rest;
    VPointer<VNetworkAccessManager> network;
    {
        // The inner scope ends the object's life before the guarded pointers are checked.
        VOAIBaseApi api;
        rest = api.restAccessManager();
        network = api.restAccessManager()->networkAccessManager();
    }
    EXPECT_TRUE(rest.isNull());
    EXPECT_TRUE(network.isNull());
}

TEST(VOAIBaseApiSettings, ReturnedServerListsShareRecordsSafelyAcrossThreads) {
    VOAIBaseApi api;
    VMap<VString, VOAIServerVariable> variables;
    variables.emplace("port", VOAIServerVariable("port", "8080", {}));
    api.setServersForOperation("op", {VOAIServerConfiguration("http://h:{port}/", "", variables)});
    const VList<VOAIServerConfiguration> shared = api.serverConfigurations("op");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread captures its own list by value and copies it 2000 times. Every hundredth
        // copy is modified (i = 0, 100, ... 1900), which makes 20 changes per thread and 80 in
        // all.
        threads.emplace_back([shared] {
            for (int i = 0; i < 2000; ++i) {
                VList<VOAIServerConfiguration> copy = shared;
                if (i % 100 == 0)
                    copy.front().setVariableValue("port", VString::number(i));
            }
        });
    }
    // Joining comes first because destroying a joinable std::thread ends the program, and because
    // the final check must see the state after all changes.
    for (auto& thread : threads)
        thread.join();
    // The default port is still there, so no change to a thread's copy reached the stored server.
    EXPECT_EQ(api.serverConfigurations("op").front().url().toString(), VString("http://h:8080/"));
}

} // namespace
