// The reflected interface of VOAIBaseApi: its static meta-object, 29 public slots in a fixed order
// that reflected callers rely on by index, each described and invoked from one line.
#include <VessaOpenApiCommon/VOAIBaseApi.h>

#include <VessaNetwork/VRestAccessManager.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>

namespace VessaOpenApiCommon {

int VOAIBaseApi::sslConfigurationMetaTypeId() {
    // A function-local static: registered once per process, the id kept for every later request.
    static const int id = VMetaType::registerType<VSslConfiguration>("VSslConfiguration");
    return id;
}

int VOAIBaseApi::wellKnownHeaderMetaTypeId() {
    static const int id =
        VMetaType::registerType<VHttpHeaders::WellKnownHeader>("VHttpHeaders::WellKnownHeader");
    return id;
}

namespace {

// Constructs as VOAIBaseApi(nullptr); the registry cannot copy it (an object of the object tree).
int classMetaTypeId() {
    static const int id = VMetaType::registerType<VOAIBaseApi>("VessaOpenApiCommon::VOAIBaseApi");
    return id;
}

int requestFactoryMetaTypeId() {
    static const int id = VMetaType::registerType<VNetworkRequestFactory>("VNetworkRequestFactory");
    return id;
}

// Type names are written as the declarations write them (inside the namespace, ServerError
// without its class); the id functions give the fully qualified type descriptors.
constexpr VMetaParameter parameter(const char* typeName, const char* name, VMetaTypeIdFn typeId) {
    return VMetaParameter{typeName, name, typeId};
}

constexpr VMetaParameter stringParameter(const char* name) {
    return parameter("VString", name, &VMetaType::id<VString>);
}

constexpr VMetaParameter noResult = parameter("void", "", &VMetaType::id<void>);
constexpr VMetaParameter stringResult = parameter("VString", "", &VMetaType::id<VString>);
constexpr VMetaParameter boolResult = parameter("bool", "", &VMetaType::id<bool>);
constexpr VMetaParameter serverErrorResult =
    parameter("ServerError", "", &VOAIServerVariable::serverErrorMetaTypeId);

constexpr VMetaParameter operationParameters[] = {stringParameter("operation")};
constexpr VMetaParameter setServerVariableParameters[] = {
    stringParameter("operation"), parameter("std::int64_t", "serverIndex", &VMetaType::id<std::int64_t>),
    stringParameter("variable"), stringParameter("value")};
constexpr VMetaParameter setServerParameters[] = {
    stringParameter("operation"), parameter("std::int64_t", "serverIndex", &VMetaType::id<std::int64_t>)};
constexpr VMetaParameter setApiKeyParameters[] = {stringParameter("apiKeyName"), stringParameter("apiKey")};
constexpr VMetaParameter apiKeyParameters[] = {stringParameter("name")};
constexpr VMetaParameter setBearerTokenParameters[] = {stringParameter("token")};
constexpr VMetaParameter setUsernameParameters[] = {stringParameter("username")};
constexpr VMetaParameter setPasswordParameters[] = {stringParameter("password")};
constexpr VMetaParameter setTimeOutParameters[] = {
    parameter("std::chrono::milliseconds", "timeOut", &VMetaType::id<std::chrono::milliseconds>)};
constexpr VMetaParameter setSslConfigurationParameters[] = {
    parameter("VSslConfiguration", "config", &VOAIBaseApi::sslConfigurationMetaTypeId)};
constexpr VMetaParameter setWorkingDirectoryParameters[] = {stringParameter("path")};
// The manager's pointer type is known by its name alone.
constexpr VMetaParameter setRestAccessManagerParameters[] = {
    parameter("VRestAccessManager*", "ram", nullptr)};
constexpr VMetaParameter setNetworkRequestFactoryParameters[] = {
    parameter("VNetworkRequestFactory", "factory", &requestFactoryMetaTypeId)};
constexpr VMetaParameter setWellKnownHeaderParameters[] = {
    parameter("VHttpHeaders::WellKnownHeader", "key", &VOAIBaseApi::wellKnownHeaderMetaTypeId),
    parameter("VAnyStringView", "value", &VMetaType::id<VAnyStringView>)};
constexpr VMetaParameter setNamedHeaderParameters[] = {
    parameter("VAnyStringView", "key", &VMetaType::id<VAnyStringView>),
    parameter("VAnyStringView", "value", &VMetaType::id<VAnyStringView>)};
constexpr VMetaParameter enabledParameters[] = {parameter("bool", "enabled", &VMetaType::id<bool>)};
constexpr VMetaParameter errorStringParameters[] = {
    parameter("ServerError", "error", &VOAIServerVariable::serverErrorMetaTypeId)};

using Api = VOAIBaseApi;
using SetWellKnownHeader = void (Api::*)(VHttpHeaders::WellKnownHeader, VAnyStringView);
using SetNamedHeader = void (Api::*)(VAnyStringView, VAnyStringView);

// The order is part of the interface: reflected callers and derived classes count on it. Each
// line is both the slot's description and its invoker.
constexpr VMetaMethodData baseApiMethods[] = {
    vMetaSlot<&Api::operations>("operations", parameter("VStringList", "", &VMetaType::id<VStringList>)),
    vMetaSlot<&Api::serverConfigurations>(
        "serverConfigurations",
        parameter("VList<VOAIServerConfiguration>", "", &VOAIServerConfiguration::listMetaTypeId),
        operationParameters),
    vMetaSlot<&Api::setServerVariable>("setServerVariable", serverErrorResult, setServerVariableParameters),
    vMetaSlot<&Api::setServer>("setServer", serverErrorResult, setServerParameters),
    vMetaSlot<&Api::activeServer>(
        "activeServer",
        parameter("std::optional<std::int64_t>", "", &VMetaType::id<std::optional<std::int64_t>>),
        operationParameters),
    vMetaSlot<&Api::setApiKey>("setApiKey", noResult, setApiKeyParameters),
    vMetaSlot<&Api::apiKey>("apiKey",
                            parameter("std::optional<VString>", "", &VMetaType::id<std::optional<VString>>),
                            apiKeyParameters),
    vMetaSlot<&Api::setBearerToken>("setBearerToken", noResult, setBearerTokenParameters),
    vMetaSlot<&Api::bearerToken>("bearerToken", stringResult),
    vMetaSlot<&Api::setUsername>("setUsername", noResult, setUsernameParameters),
    vMetaSlot<&Api::username>("username", stringResult),
    vMetaSlot<&Api::setPassword>("setPassword", noResult, setPasswordParameters),
    vMetaSlot<&Api::password>("password", stringResult),
    vMetaSlot<&Api::setTimeOut>("setTimeOut", noResult, setTimeOutParameters),
    // Taken by value: the caller's configuration in its place is copied, not moved from.
    vMetaSlot<&Api::setSslConfiguration>("setSslConfiguration", noResult, setSslConfigurationParameters),
    vMetaSlot<&Api::sslConfiguration>(
        "sslConfiguration", parameter("VSslConfiguration", "", &VOAIBaseApi::sslConfigurationMetaTypeId)),
    vMetaSlot<&Api::setWorkingDirectory>("setWorkingDirectory", noResult, setWorkingDirectoryParameters),
    vMetaSlot<&Api::workingDirectory>("workingDirectory", stringResult),
    vMetaSlot<&Api::setRestAccessManager>("setRestAccessManager", noResult, setRestAccessManagerParameters),
    vMetaSlot<&Api::restAccessManager>("restAccessManager", parameter("VRestAccessManager*", "", nullptr)),
    vMetaSlot<&Api::setNetworkRequestFactory>("setNetworkRequestFactory", noResult,
                                              setNetworkRequestFactoryParameters),
    vMetaSlot<&Api::networkRequestFactory>(
        "networkRequestFactory", parameter("VNetworkRequestFactory", "", &requestFactoryMetaTypeId)),
    vMetaSlot<static_cast<SetWellKnownHeader>(&Api::setHeader)>("setHeader", noResult,
                                                                setWellKnownHeaderParameters),
    vMetaSlot<static_cast<SetNamedHeader>(&Api::setHeader)>("setHeader", noResult, setNamedHeaderParameters),
    vMetaSlot<&Api::setRequestCompressionEnabled>("setRequestCompressionEnabled", noResult,
                                                  enabledParameters),
    vMetaSlot<&Api::requestCompressionEnabled>("requestCompressionEnabled", boolResult),
    vMetaSlot<&Api::setResponseCompressionEnabled>("setResponseCompressionEnabled", noResult,
                                                   enabledParameters),
    vMetaSlot<&Api::responseCompressionEnabled>("responseCompressionEnabled", boolResult),
    vMetaSlot<&Api::errorString>("errorString", stringResult, errorStringParameters),
};

static_assert(std::size(baseApiMethods) == 29);

} // namespace

constinit const VMetaObject VOAIBaseApi::staticMetaObject{"VessaOpenApiCommon::VOAIBaseApi",
                                                          &VObject::staticMetaObject, baseApiMethods,
                                                          &VOAIBaseApi::staticMetaCall, &classMetaTypeId};

// Invocations go to the slots' own invokers; this answers the registration of argument types.
void VOAIBaseApi::staticMetaCall(VObject*, VMetaObject::Call call, int index, void** args) {
    // Only the TLS configuration needs registering before it can travel through argument places;
    // every other answer stays "no type".
    if (call == VMetaObject::RegisterMethodArgumentMetaType && index == 14 && vMetaArgumentIndex(args) == 0)
        vMetaSetArgumentType(args, sslConfigurationMetaTypeId());
}

// Meta-call: VObject's own methods first, negative indices and other kinds of call passed back
// unchanged, indices below 29 dispatched here, the rest returned reduced by 29 for derived classes.
V_OBJECT_IMPLEMENT(VOAIBaseApi, VObject)

} // namespace VessaOpenApiCommon
