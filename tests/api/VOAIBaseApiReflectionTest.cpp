#include <VessaOpenApiCommon/VOAIBaseApi.h>

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VMetaObject.h>
#include <VessaCore/VMetaType.h>
#include <VessaCore/VPointer.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VRestAccessManager.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace VessaOpenApiCommon;
using ServerError = VOAIServerVariable::ServerError;
using namespace std::chrono_literals;

namespace {

// A generated API class adds its own reflected slots after the base's.
class PetApi : public VOAIBaseApi {
    V_OBJECT
public:
    explicit PetApi(VObject* parent = nullptr) : VOAIBaseApi(parent) {}
    VString tagged(const VString& tag) const { return tag + ":" + bearerToken(); }
};

const VMetaParameter taggedParameters[] = {vMetaParameter<VString>("tag")};
const VMetaMethodData petApiMethods[] = {{"tagged", vMetaParameter<VString>(), taggedParameters, true}};

} // namespace

const VMetaObject PetApi::staticMetaObject{"PetApi", &VOAIBaseApi::staticMetaObject, petApiMethods,
                                           &PetApi::staticMetaCall};

void PetApi::staticMetaCall(VObject* object, VMetaObject::Call call, int index, void** args) {
    if (call == VMetaObject::InvokeMetaMethod && index == 0)
        vMetaSetResult(args, static_cast<PetApi*>(object)->tagged(vMetaArgument<VString>(args, 0)));
}

V_OBJECT_IMPLEMENT(PetApi, VOAIBaseApi)

namespace {

const int objectSlots = VObject::staticMetaObject.methodCount();
const VMetaObject& baseMeta = VOAIBaseApi::staticMetaObject;

std::string text(const VString& s) {
    return std::string(s.toUtf8().view());
}

std::string joined(const VList<VByteArray>& parts) {
    std::string out;
    for (const VByteArray& p : parts)
        out += (out.empty() ? "" : ",") + std::string(p.view());
    return out;
}

// A value no slot returns, so that a result place left untouched shows.
template <class R> R staleValue() {
    if constexpr (std::is_same_v<R, ServerError>)
        return static_cast<ServerError>(1);
    else
        return R{};
}

// Invokes `member` (a name or a signature) through type-erased places: the result place first,
// then one place per argument.
template <class R, class... A> R byName(VOAIBaseApi& api, const char* member, A... arguments) {
    void* places[] = {nullptr, static_cast<void*>(&arguments)...};
    if constexpr (std::is_void_v<R>) {
        EXPECT_TRUE(VMetaObject::invokeMethod(&api, member, places, sizeof...(A))) << member;
    } else {
        R result = staleValue<R>();
        places[0] = &result;
        EXPECT_TRUE(VMetaObject::invokeMethod(&api, member, places, sizeof...(A))) << member;
        return result;
    }
}

VOAIServerConfiguration server(const char* urlTemplate) {
    VMap<VString, VOAIServerVariable> variables;
    variables.emplace("port", VOAIServerVariable("The port", "8080", {}));
    return VOAIServerConfiguration(urlTemplate, "A server", variables);
}

VSslConfiguration customTls() {
    VSslConfiguration tls;
    tls.setCaCertificatesFile("/etc/test-ca.pem");
    tls.setMinimumProtocol(VSslConfiguration::TlsV1_3);
    return tls;
}

// ---- The listed interface ----------------------------------------------------------------

// Registration races only on the first request of the process, so this runs first.
TEST(VOAIBaseApiReflectionTypes, RegisteredTypeIdsAreTheSameFromEveryThreadAndEveryCall) {
    struct Seen {
        int tls = 0, header = 0, tlsParameter = 0, headerParameter = 0, classType = 0;
    };
    std::vector<Seen> seen(8);
    std::vector<std::thread> threads;
    for (Seen& s : seen)
        threads.emplace_back([&s] {
            s.tlsParameter = baseMeta.method(objectSlots + 14).parameterType(0);
            s.headerParameter = baseMeta.method(objectSlots + 22).parameterType(0);
            s.tls = VOAIBaseApi::sslConfigurationMetaTypeId();
            s.header = VOAIBaseApi::wellKnownHeaderMetaTypeId();
            s.classType = baseMeta.metaType();
        });
    for (std::thread& t : threads)
        t.join();

    const int tls = VOAIBaseApi::sslConfigurationMetaTypeId();
    const int header = VOAIBaseApi::wellKnownHeaderMetaTypeId();
    EXPECT_GE(tls, VMetaType::FirstUserType);
    EXPECT_GE(header, VMetaType::FirstUserType);
    EXPECT_NE(tls, header);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.tls, tls);
        EXPECT_EQ(s.tlsParameter, tls);
        EXPECT_EQ(s.header, header);
        EXPECT_EQ(s.headerParameter, header);
        EXPECT_EQ(s.classType, baseMeta.metaType());
    }
    EXPECT_EQ(VOAIBaseApi::sslConfigurationMetaTypeId(), tls);
    EXPECT_EQ(VMetaType::idFromName("VSslConfiguration"), tls);
    EXPECT_EQ(VMetaType::idFromName("VHttpHeaders::WellKnownHeader"), header);
    EXPECT_EQ(VMetaType::registerType<VSslConfiguration>("VSslConfiguration"), tls);
    EXPECT_EQ(VMetaType::registerType<VHttpHeaders::WellKnownHeader>("VHttpHeaders::WellKnownHeader"),
              header);
}

struct SlotRow {
    const char* signature;
    const char* parameterNames;
    const char* result;
    bool isConst;
};

// In index order: the order is the interface.
const SlotRow slotTable[] = {
    {"operations()", "", "VStringList", true},
    {"serverConfigurations(VString)", "operation", "VList<VOAIServerConfiguration>", true},
    {"setServerVariable(VString,std::int64_t,VString,VString)", "operation,serverIndex,variable,value",
     "ServerError", false},
    {"setServer(VString,std::int64_t)", "operation,serverIndex", "ServerError", false},
    {"activeServer(VString)", "operation", "std::optional<std::int64_t>", true},
    {"setApiKey(VString,VString)", "apiKeyName,apiKey", "void", false},
    {"apiKey(VString)", "name", "std::optional<VString>", true},
    {"setBearerToken(VString)", "token", "void", false},
    {"bearerToken()", "", "VString", true},
    {"setUsername(VString)", "username", "void", false},
    {"username()", "", "VString", true},
    {"setPassword(VString)", "password", "void", false},
    {"password()", "", "VString", true},
    {"setTimeOut(std::chrono::milliseconds)", "timeOut", "void", false},
    {"setSslConfiguration(VSslConfiguration)", "config", "void", false},
    {"sslConfiguration()", "", "VSslConfiguration", true},
    {"setWorkingDirectory(VString)", "path", "void", false},
    {"workingDirectory()", "", "VString", true},
    {"setRestAccessManager(VRestAccessManager*)", "ram", "void", false},
    {"restAccessManager()", "", "VRestAccessManager*", true},
    {"setNetworkRequestFactory(VNetworkRequestFactory)", "factory", "void", false},
    {"networkRequestFactory()", "", "VNetworkRequestFactory", true},
    {"setHeader(VHttpHeaders::WellKnownHeader,VAnyStringView)", "key,value", "void", false},
    {"setHeader(VAnyStringView,VAnyStringView)", "key,value", "void", false},
    {"setRequestCompressionEnabled(bool)", "enabled", "void", false},
    {"requestCompressionEnabled()", "", "bool", true},
    {"setResponseCompressionEnabled(bool)", "enabled", "void", false},
    {"responseCompressionEnabled()", "", "bool", true},
    {"errorString(ServerError)", "error", "VString", true},
};

TEST(VOAIBaseApiReflectionListing, TheClassListsItsTwentyNineSlotsInOrderAfterTheObjectBase) {
    EXPECT_STREQ(baseMeta.className(), "VessaOpenApiCommon::VOAIBaseApi");
    EXPECT_EQ(baseMeta.superClass(), &VObject::staticMetaObject);
    EXPECT_EQ(baseMeta.ownMethodCount(), 29);
    EXPECT_EQ(baseMeta.methodOffset(), objectSlots);
    EXPECT_EQ(baseMeta.methodCount(), objectSlots + 29);
    ASSERT_EQ(std::size(slotTable), 29u);

    for (int i = 0; i < 29; ++i) {
        const SlotRow& row = slotTable[i];
        SCOPED_TRACE(row.signature);
        const VMetaMethod m = baseMeta.method(objectSlots + i);
        ASSERT_TRUE(m.isValid());
        EXPECT_EQ(m.enclosingMetaObject(), &baseMeta);
        EXPECT_EQ(m.relativeMethodIndex(), i);
        EXPECT_EQ(m.methodSignature().view(), row.signature);
        EXPECT_EQ(joined(m.parameterNames()), row.parameterNames);
        EXPECT_STREQ(m.typeName(), row.result);
        EXPECT_EQ(m.isConst(), row.isConst);
        EXPECT_EQ(m.access(), VMetaMethod::Public);
        EXPECT_EQ(m.methodType(), VMetaMethod::Slot);
        EXPECT_EQ(baseMeta.indexOfMethod(row.signature), objectSlots + i);
    }
    // Lookup by signature as a caller writes it; the two overloads stay apart.
    EXPECT_EQ(baseMeta.indexOfMethod("setServer(const VString&, std::int64_t)"), objectSlots + 3);
    EXPECT_EQ(baseMeta.indexOfMethod("setHeader(VHttpHeaders::WellKnownHeader, VAnyStringView)"),
              objectSlots + 22);
    EXPECT_EQ(baseMeta.resolveMethod("setHeader", 2), -1); // ambiguous without types
    EXPECT_EQ(baseMeta.indexOfMethod("execute(VOAIHttpRequestInput&,VNetworkRequest&,VByteArray&)"), -1);
    EXPECT_EQ(baseMeta.resolveMethod("setServersForOperation"), -1);
    EXPECT_EQ(baseMeta.resolveMethod("setBaseServerUrl"), -1);
}

// The registry's name of each type as the signatures write it: fully qualified.
std::string qualified(const std::string& typeName) {
    if (typeName == "ServerError")
        return "VessaOpenApiCommon::VOAIServerVariable::ServerError";
    if (typeName == "VList<VOAIServerConfiguration>")
        return "VList<VessaOpenApiCommon::VOAIServerConfiguration>";
    return typeName;
}

TEST(VOAIBaseApiReflectionTypes, EveryParameterAndResultHasAQualifiedDescriptorButTheManagerPointer) {
    for (int i = 0; i < 29; ++i) {
        const VMetaMethod m = baseMeta.method(objectSlots + i);
        SCOPED_TRACE(m.methodSignature().view());
        std::vector<std::pair<std::string, int>> types{{m.typeName(), m.returnType()}};
        for (int p = 0; p < m.parameterCount(); ++p)
            types.emplace_back(m.parameterTypeName(p), m.parameterType(p));
        for (const auto& [name, id] : types) {
            if (name == "VRestAccessManager*") {
                EXPECT_EQ(id, 0) << "known by its name alone";
                continue;
            }
            const VMetaType type(id);
            ASSERT_TRUE(type.isValid()) << name;
            EXPECT_EQ(std::string(type.name()), qualified(name));
        }
    }
    EXPECT_EQ(baseMeta.method(objectSlots + 2).returnType(), VOAIServerVariable::serverErrorMetaTypeId());
    EXPECT_EQ(baseMeta.method(objectSlots + 1).returnType(), VOAIServerConfiguration::listMetaTypeId());
    EXPECT_EQ(baseMeta.method(objectSlots + 4).returnType(), VMetaType::OptionalInt64);
}

TEST(VOAIBaseApiReflectionTypes, TheClassDescriptorMakesAnObjectWithoutParentAndRefusesCopies) {
    const VMetaType type(baseMeta.metaType());
    ASSERT_TRUE(type.isValid());
    EXPECT_STREQ(type.name(), "VessaOpenApiCommon::VOAIBaseApi");
    EXPECT_EQ(VMetaType::idFromName("VessaOpenApiCommon::VOAIBaseApi"), type.id());
    EXPECT_FALSE(type.isCopyable());

    auto* api = static_cast<VOAIBaseApi*>(type.create());
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->parent(), nullptr);
    EXPECT_EQ(api->metaObject(), &baseMeta);
    ASSERT_NE(api->restAccessManager(), nullptr);
    EXPECT_EQ(api->restAccessManager()->parent(), api);
    EXPECT_EQ(type.create(api), nullptr);
    type.destroy(api);

    // The TLS configuration travels by copy through its descriptor.
    const VSslConfiguration tls = customTls();
    const VMetaType tlsType(VOAIBaseApi::sslConfigurationMetaTypeId());
    auto* copy = static_cast<VSslConfiguration*>(tlsType.create(&tls));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*copy == tls);
    tlsType.destroy(copy);
}

TEST(VOAIBaseApiReflectionTypes, OnlyTheTlsParameterOfSetSslConfigurationAsksForRegistration) {
    auto ask = [](int slot, int parameter) {
        int type = 0;
        void* args[] = {&type, &parameter};
        baseMeta.staticMetaCall(nullptr, VMetaObject::RegisterMethodArgumentMetaType, slot, args);
        return type;
    };
    EXPECT_EQ(ask(14, 0), VOAIBaseApi::sslConfigurationMetaTypeId());
    EXPECT_EQ(ask(14, 1), 0);
    for (int slot = 0; slot < 29; ++slot) {
        if (slot != 14) {
            EXPECT_EQ(ask(slot, 0), 0) << slot;
            EXPECT_EQ(ask(slot, 1), 0) << slot;
        }
    }
}

// ---- Invoking every slot by name ---------------------------------------------------------

// Two objects in the same, non-default state: one is driven by name, the other directly.
class VOAIBaseApiInvokeBySlot : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        for (VOAIBaseApi* api : {&reflected, &direct}) {
            api->setServersForOperation("findPets",
                                        {server("http://a:{port}/v1"), server("http://b:{port}/v2")});
            api->setServersForOperation("addPet", {server("http://c:{port}/")});
            api->setServer("findPets", 1);
            api->setApiKey("api_key", "k0");
            api->setBearerToken("t0");
            api->setUsername("u0");
            api->setPassword("p0");
            api->setWorkingDirectory("/srv/files");
            api->setTimeOut(1500ms);
            api->setSslConfiguration(customTls());
            api->setHeader("X-Client", "reflection");
            api->setRequestCompressionEnabled(true);
            api->setResponseCompressionEnabled(true);
        }
    }

    static std::vector<std::string> describe(const VOAIBaseApi& api) {
        std::vector<std::string> out{"token=" + text(api.bearerToken()),
                                     "user=" + text(api.username()),
                                     "password=" + text(api.password()),
                                     "dir=" + text(api.workingDirectory()),
                                     "request=" + std::to_string(api.requestCompressionEnabled()),
                                     "response=" + std::to_string(api.responseCompressionEnabled())};
        for (const VString& operation : api.operations()) {
            const std::optional<std::int64_t> active = api.activeServer(operation);
            out.push_back(text(operation) + " active=" + (active ? std::to_string(*active) : "none"));
            for (const VOAIServerConfiguration& s : api.serverConfigurations(operation))
                out.push_back(text(operation) + " -> " + text(s.url().toString()));
        }
        for (const char* name : {"api_key", "other"}) {
            const std::optional<VString> key = api.apiKey(name);
            out.push_back(std::string(name) + "=" + (key ? text(*key) : "unset"));
        }
        const VRestAccessManager* ram = api.restAccessManager();
        out.push_back(ram && ram->parent() == &api ? "ram=own" : "ram=foreign");
        return out;
    }

    void expectSameState() {
        EXPECT_EQ(describe(reflected), describe(direct));
        EXPECT_TRUE(reflected.sslConfiguration() == direct.sslConfiguration());
        EXPECT_TRUE(reflected.networkRequestFactory() == direct.networkRequestFactory());
        EXPECT_EQ(reflected.restAccessManager()->parent() == &reflected,
                  direct.restAccessManager()->parent() == &direct);
    }

    VObject foreignOwner; // outlives both API objects
    VOAIBaseApi reflected;
    VOAIBaseApi direct;
};

struct InvokeRow {
    int index;
    const char* member; // a name, or the signature where the name is ambiguous
    int argumentCount;
    std::function<void(VOAIBaseApi& reflected, VOAIBaseApi& direct, VObject& foreignOwner)> run;
};

// Setters run on both objects (then their states are compared); getters compare the result by
// name with the direct call on the same object.
const std::vector<InvokeRow>& invokeRows() {
    static const std::vector<InvokeRow> rows = {
        {0, "operations", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<VStringList>(r, "operations"), r.operations());
         }},
        {1, "serverConfigurations", 1,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             const auto list =
                 byName<VList<VOAIServerConfiguration>>(r, "serverConfigurations", VString("findPets"));
             EXPECT_EQ(list.size(), 2u);
             EXPECT_EQ(list, r.serverConfigurations("findPets"));
         }},
        {2, "setServerVariable", 4,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             EXPECT_EQ(byName<ServerError>(r, "setServerVariable", VString("findPets"), std::int64_t{0},
                                           VString("port"), VString("8443")),
                       d.setServerVariable("findPets", 0, "port", "8443"));
             EXPECT_EQ(byName<ServerError>(r, "setServerVariable", VString("findPets"), std::int64_t{0},
                                           VString("host"), VString("x")),
                       d.setServerVariable("findPets", 0, "host", "x"));
         }},
        {3, "setServer", 2,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             EXPECT_EQ(byName<ServerError>(r, "setServer", VString("findPets"), std::int64_t{0}),
                       d.setServer("findPets", 0));
             EXPECT_EQ(byName<ServerError>(r, "setServer", VString("addPet"), std::int64_t{1}),
                       d.setServer("addPet", 1));
         }},
        {4, "activeServer", 1,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<std::optional<std::int64_t>>(r, "activeServer", VString("findPets")),
                       r.activeServer("findPets"));
         }},
        {5, "setApiKey", 2,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setApiKey", VString("other"), VString("k2"));
             d.setApiKey("other", "k2");
         }},
        {6, "apiKey", 1,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<std::optional<VString>>(r, "apiKey", VString("api_key")), r.apiKey("api_key"));
         }},
        {7, "setBearerToken", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setBearerToken", VString("t1"));
             d.setBearerToken("t1");
         }},
        {8, "bearerToken", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<VString>(r, "bearerToken"), r.bearerToken());
         }},
        {9, "setUsername", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setUsername", VString("u1"));
             d.setUsername("u1");
         }},
        {10, "username", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<VString>(r, "username"), r.username());
         }},
        {11, "setPassword", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setPassword", VString("p1"));
             d.setPassword("p1");
         }},
        {12, "password", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<VString>(r, "password"), r.password());
         }},
        {13, "setTimeOut", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setTimeOut", std::chrono::milliseconds(2500));
             d.setTimeOut(2500ms);
             EXPECT_EQ(r.networkRequestFactory().transferTimeout(), 2500ms);
         }},
        {14, "setSslConfiguration", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             VSslConfiguration tls;
             tls.setPeerVerify(false);
             tls.setPrivateKeyPem("-----BEGIN PRIVATE KEY-----");
             const VSslConfiguration before = tls;
             void* places[] = {nullptr, &tls};
             EXPECT_TRUE(VMetaObject::invokeMethod(&r, "setSslConfiguration", places, 1));
             EXPECT_TRUE(tls == before) << "the argument is copied, not moved from";
             d.setSslConfiguration(before);
             EXPECT_TRUE(r.sslConfiguration() == before);
         }},
        {15, "sslConfiguration", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_TRUE(byName<VSslConfiguration>(r, "sslConfiguration") == r.sslConfiguration());
         }},
        {16, "setWorkingDirectory", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setWorkingDirectory", VString("relative/dir/"));
             d.setWorkingDirectory("relative/dir/");
         }},
        {17, "workingDirectory", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<VString>(r, "workingDirectory"), r.workingDirectory());
         }},
        {18, "setRestAccessManager", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject& owner) {
             auto* network = new VNetworkAccessManager(&owner);
             auto* ram = new VRestAccessManager(network, &owner);
             const VPointer<VRestAccessManager> ownManager(r.restAccessManager());
             byName<void>(r, "setRestAccessManager", ram);
             d.setRestAccessManager(ram);
             EXPECT_EQ(r.restAccessManager(), ram);
             EXPECT_TRUE(ownManager.isNull());
         }},
        {19, "restAccessManager", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             VRestAccessManager* ram = byName<VRestAccessManager*>(r, "restAccessManager");
             EXPECT_NE(ram, nullptr);
             EXPECT_EQ(ram, r.restAccessManager());
         }},
        {20, "setNetworkRequestFactory", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             VNetworkRequestFactory factory(VUrl("https://api.example.test/v3/"));
             factory.setTransferTimeout(40ms);
             const VNetworkRequestFactory before = factory;
             void* places[] = {nullptr, &factory};
             EXPECT_TRUE(VMetaObject::invokeMethod(&r, "setNetworkRequestFactory", places, 1));
             EXPECT_TRUE(factory == before) << "the argument is copied, not moved from";
             d.setNetworkRequestFactory(before);
             EXPECT_TRUE(r.networkRequestFactory() == before);
         }},
        {21, "networkRequestFactory", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_TRUE(byName<VNetworkRequestFactory>(r, "networkRequestFactory") ==
                         r.networkRequestFactory());
         }},
        {22, "setHeader(VHttpHeaders::WellKnownHeader,VAnyStringView)", 2,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setHeader(VHttpHeaders::WellKnownHeader,VAnyStringView)",
                          VHttpHeaders::WellKnownHeader::Accept, VAnyStringView("application/json"));
             d.setHeader(VHttpHeaders::WellKnownHeader::Accept, "application/json");
             EXPECT_EQ(r.networkRequestFactory().commonHeaders().combinedValue("accept").view(),
                       "application/json");
         }},
        {23, "setHeader(VAnyStringView,VAnyStringView)", 2,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setHeader(VAnyStringView,VAnyStringView)", VAnyStringView("X-Client"),
                          VAnyStringView("other"));
             d.setHeader("X-Client", "other");
             EXPECT_EQ(r.networkRequestFactory().commonHeaders().combinedValue("x-client").view(), "other");
         }},
        {24, "setRequestCompressionEnabled", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setRequestCompressionEnabled", false);
             d.setRequestCompressionEnabled(false);
         }},
        {25, "requestCompressionEnabled", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<bool>(r, "requestCompressionEnabled"), r.requestCompressionEnabled());
         }},
        {26, "setResponseCompressionEnabled", 1,
         [](VOAIBaseApi& r, VOAIBaseApi& d, VObject&) {
             byName<void>(r, "setResponseCompressionEnabled", false);
             d.setResponseCompressionEnabled(false);
         }},
        {27, "responseCompressionEnabled", 0,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<bool>(r, "responseCompressionEnabled"), r.responseCompressionEnabled());
         }},
        {28, "errorString", 1,
         [](VOAIBaseApi& r, VOAIBaseApi&, VObject&) {
             EXPECT_EQ(byName<VString>(r, "errorString", VOAIServerVariable::ServerIndexNotFound),
                       r.errorString(VOAIServerVariable::ServerIndexNotFound));
         }},
    };
    return rows;
}

TEST_P(VOAIBaseApiInvokeBySlot, ByNameMatchesTheDirectCall) {
    const InvokeRow& row = invokeRows()[static_cast<std::size_t>(GetParam())];
    ASSERT_EQ(row.index, GetParam());
    EXPECT_EQ(reflected.metaObject()->resolveMethod(row.member, row.argumentCount), objectSlots + row.index);
    row.run(reflected, direct, foreignOwner);
    expectSameState();
}

INSTANTIATE_TEST_SUITE_P(EverySlot, VOAIBaseApiInvokeBySlot, ::testing::Range(0, 29),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = invokeRows()[static_cast<std::size_t>(info.param)].member;
                             name = name.substr(0, name.find('('));
                             return std::to_string(info.param) + "_" + name;
                         });

// ---- Particular calls ----------------------------------------------------------------------

TEST(VOAIBaseApiReflectionInvoke, ANullResultPlaceRunsTheSlotAndDropsTheResult) {
    VOAIBaseApi api;
    api.setServersForOperation("op", {server("http://a/"), server("http://b/")});
    VString operation("op");
    std::int64_t index = 1;
    void* places[] = {nullptr, &operation, &index};
    EXPECT_TRUE(VMetaObject::invokeMethod(&api, "setServer", places, 2));
    EXPECT_EQ(api.activeServer("op"), 1);
    void* getter[] = {nullptr};
    EXPECT_TRUE(VMetaObject::invokeMethod(&api, "networkRequestFactory", getter, 0));
}

TEST(VOAIBaseApiReflectionInvoke, ErrorStringByNameGivesTheFixedText) {
    VOAIBaseApi api;
    EXPECT_EQ(text(byName<VString>(api, "errorString", VOAIServerVariable::OperationNotFound)),
              "Operation Not Found");
    // The typed form checks the argument against the registered ServerError type.
    VString result;
    EXPECT_TRUE(
        VMetaObject::invokeWithResult(&api, "errorString", result, VOAIServerVariable::OperationNotFound));
    EXPECT_EQ(text(result), "Operation Not Found");
    EXPECT_FALSE(VMetaObject::invokeWithResult(&api, "errorString", result, 3.5));
}

TEST(VOAIBaseApiReflectionInvoke, ApiKeyByNameForAnUnsetNameEmptiesTheResultPlace) {
    VOAIBaseApi api;
    api.setApiKey("api_key", "secret");
    std::optional<VString> result = VString("stale");
    VString name("API_KEY");
    void* places[] = {&result, &name};
    EXPECT_TRUE(VMetaObject::invokeMethod(&api, "apiKey", places, 1));
    EXPECT_FALSE(result.has_value());
}

TEST(VOAIBaseApiReflectionInvoke, SetRestAccessManagerByNameWithNullKeepsTheManager) {
    VOAIBaseApi api;
    VRestAccessManager* own = api.restAccessManager();
    byName<void>(api, "setRestAccessManager", static_cast<VRestAccessManager*>(nullptr));
    EXPECT_EQ(api.restAccessManager(), own);
}

// ---- Entry points ------------------------------------------------------------------------

TEST(VOAIBaseApiReflectionEntryPoints, MetaCastAnswersBothClassNames) {
    VOAIBaseApi api;
    VObject* object = &api;
    EXPECT_EQ(object->metaCast("VessaOpenApiCommon::VOAIBaseApi"), static_cast<void*>(&api));
    EXPECT_EQ(object->metaCast("VObject"), static_cast<void*>(object));
    EXPECT_EQ(object->metaCast(nullptr), nullptr);
    EXPECT_EQ(object->metaCast("VOAIBaseApi"), nullptr);
    EXPECT_EQ(vObjectCast<VOAIBaseApi*>(object), &api);
    EXPECT_TRUE(api.inherits("VObject"));

    EXPECT_EQ(api.metaObject(), &baseMeta);
    const VMetaObject dynamicMeta{"Dynamic", &baseMeta, {}, nullptr};
    api.setDynamicMetaObject(&dynamicMeta);
    EXPECT_EQ(api.metaObject(), &dynamicMeta);
    api.setDynamicMetaObject(nullptr);
    EXPECT_EQ(api.metaObject(), &baseMeta);
}

TEST(VOAIBaseApiReflectionEntryPoints, MetaCallHandlesItsOwnIndicesAndPassesTheRestOn) {
    VOAIBaseApi api;
    api.setBearerToken("t");
    VString token("stale");
    void* places[] = {&token};
    EXPECT_EQ(api.metaCall(VMetaObject::InvokeMetaMethod, objectSlots + 8, places), 8 - 29);
    EXPECT_EQ(text(token), "t");

    token = VString("stale");
    EXPECT_EQ(api.metaCall(VMetaObject::ReadProperty, objectSlots + 8, places), objectSlots + 8);
    EXPECT_EQ(text(token), "stale");
    EXPECT_EQ(api.metaCall(VMetaObject::InvokeMetaMethod, objectSlots + 29 + 3, places), 3);
    EXPECT_EQ(text(token), "stale");

    int type = 0;
    int parameter = 0;
    void* registerArgs[] = {&type, &parameter};
    EXPECT_EQ(api.metaCall(VMetaObject::RegisterMethodArgumentMetaType, objectSlots + 14, registerArgs),
              14 - 29);
    EXPECT_EQ(type, VOAIBaseApi::sslConfigurationMetaTypeId());

    // The object base's own slot (deleteLater) stays the base's: a negative index comes back.
    VEventLoop loop;
    auto* doomed = new VOAIBaseApi;
    const VPointer<VOAIBaseApi> guard(doomed);
    void* none[] = {nullptr};
    EXPECT_EQ(doomed->metaCall(VMetaObject::InvokeMetaMethod, 0, none), -1);
    loop.processEvents();
    EXPECT_TRUE(guard.isNull());
}

// ---- A derived class -----------------------------------------------------------------------

TEST(VOAIBaseApiReflectionDerived, ADerivedSlotFollowsTheTwentyNineAndTheBaseSlotsStillWork) {
    PetApi pet;
    const VMetaObject* meta = pet.metaObject();
    EXPECT_EQ(meta, &PetApi::staticMetaObject);
    EXPECT_EQ(meta->superClass(), &baseMeta);
    EXPECT_EQ(meta->methodOffset(), objectSlots + 29);
    EXPECT_EQ(meta->methodCount(), objectSlots + 30);
    EXPECT_EQ(meta->indexOfMethod("tagged(VString)"), objectSlots + 29);
    EXPECT_STREQ(meta->method(objectSlots + 29).name(), "tagged");
    EXPECT_STREQ(meta->method(objectSlots + 28).name(), "errorString");

    byName<void>(pet, "setBearerToken", VString("tok"));
    EXPECT_EQ(text(pet.bearerToken()), "tok");
    EXPECT_EQ(text(byName<VString>(pet, "tagged", VString("pet"))), "pet:tok");

    VString result;
    VString tag("direct");
    void* places[] = {&result, &tag};
    EXPECT_EQ(pet.metaCall(VMetaObject::InvokeMetaMethod, objectSlots + 29, places), -1);
    EXPECT_EQ(text(result), "direct:tok");
    EXPECT_TRUE(meta->method(objectSlots + 29).invoke(&pet, places));

    VObject* object = &pet;
    EXPECT_EQ(object->metaCast("PetApi"), static_cast<void*>(&pet));
    EXPECT_EQ(object->metaCast("VessaOpenApiCommon::VOAIBaseApi"),
              static_cast<void*>(static_cast<VOAIBaseApi*>(&pet)));
    EXPECT_EQ(vObjectCast<VOAIBaseApi*>(object), &pet);

    // A base object does not have the derived slot.
    VOAIBaseApi base;
    EXPECT_FALSE(meta->method(objectSlots + 29).invoke(&base, places));
}

} // namespace
