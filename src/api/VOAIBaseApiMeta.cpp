// The reflected interface of VOAIBaseApi: its static meta-object (29 public slots, in a fixed
// order that reflected callers rely on by index) and the dispatcher that calls them.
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

using ServerError = VOAIServerVariable::ServerError;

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

constexpr bool isConst = true;

// The order is part of the interface: reflected callers and derived classes count on it.
constexpr VMetaMethodData baseApiMethods[] = {
    {"operations", parameter("VStringList", "", &VMetaType::id<VStringList>), {}, isConst},
    {"serverConfigurations",
     parameter("VList<VOAIServerConfiguration>", "", &VOAIServerConfiguration::listMetaTypeId),
     operationParameters, isConst},
    {"setServerVariable", serverErrorResult, setServerVariableParameters},
    {"setServer", serverErrorResult, setServerParameters},
    {"activeServer",
     parameter("std::optional<std::int64_t>", "", &VMetaType::id<std::optional<std::int64_t>>),
     operationParameters, isConst},
    {"setApiKey", noResult, setApiKeyParameters},
    {"apiKey", parameter("std::optional<VString>", "", &VMetaType::id<std::optional<VString>>),
     apiKeyParameters, isConst},
    {"setBearerToken", noResult, setBearerTokenParameters},
    {"bearerToken", stringResult, {}, isConst},
    {"setUsername", noResult, setUsernameParameters},
    {"username", stringResult, {}, isConst},
    {"setPassword", noResult, setPasswordParameters},
    {"password", stringResult, {}, isConst},
    {"setTimeOut", noResult, setTimeOutParameters},
    {"setSslConfiguration", noResult, setSslConfigurationParameters},
    {"sslConfiguration",
     parameter("VSslConfiguration", "", &VOAIBaseApi::sslConfigurationMetaTypeId),
     {},
     isConst},
    {"setWorkingDirectory", noResult, setWorkingDirectoryParameters},
    {"workingDirectory", stringResult, {}, isConst},
    {"setRestAccessManager", noResult, setRestAccessManagerParameters},
    {"restAccessManager", parameter("VRestAccessManager*", "", nullptr), {}, isConst},
    {"setNetworkRequestFactory", noResult, setNetworkRequestFactoryParameters},
    {"networkRequestFactory",
     parameter("VNetworkRequestFactory", "", &requestFactoryMetaTypeId),
     {},
     isConst},
    {"setHeader", noResult, setWellKnownHeaderParameters},
    {"setHeader", noResult, setNamedHeaderParameters},
    {"setRequestCompressionEnabled", noResult, enabledParameters},
    {"requestCompressionEnabled", boolResult, {}, isConst},
    {"setResponseCompressionEnabled", noResult, enabledParameters},
    {"responseCompressionEnabled", boolResult, {}, isConst},
    {"errorString", stringResult, errorStringParameters, isConst},
};

static_assert(std::size(baseApiMethods) == 29);

} // namespace

constinit const VMetaObject VOAIBaseApi::staticMetaObject{"VessaOpenApiCommon::VOAIBaseApi",
                                                          &VObject::staticMetaObject, baseApiMethods,
                                                          &VOAIBaseApi::staticMetaCall, &classMetaTypeId};

void VOAIBaseApi::staticMetaCall(VObject* object, VMetaObject::Call call, int index, void** args) {
    if (call == VMetaObject::RegisterMethodArgumentMetaType) {
        // Only the TLS configuration needs registering before it can travel through argument
        // places; every other answer stays "no type".
        if (index == 14 && vMetaArgumentIndex(args) == 0)
            vMetaSetArgumentType(args, sslConfigurationMetaTypeId());
        return;
    }
    if (call != VMetaObject::InvokeMetaMethod || !object)
        return;
    auto* self = static_cast<VOAIBaseApi*>(object);
    switch (index) {
    case 0:
        vMetaSetResult(args, self->operations());
        break;
    case 1:
        vMetaSetResult(args, self->serverConfigurations(vMetaArgument<VString>(args, 0)));
        break;
    case 2:
        vMetaSetResult(args, self->setServerVariable(
                                 vMetaArgument<VString>(args, 0), vMetaArgument<std::int64_t>(args, 1),
                                 vMetaArgument<VString>(args, 2), vMetaArgument<VString>(args, 3)));
        break;
    case 3:
        vMetaSetResult(
            args, self->setServer(vMetaArgument<VString>(args, 0), vMetaArgument<std::int64_t>(args, 1)));
        break;
    case 4:
        vMetaSetResult(args, self->activeServer(vMetaArgument<VString>(args, 0)));
        break;
    case 5:
        self->setApiKey(vMetaArgument<VString>(args, 0), vMetaArgument<VString>(args, 1));
        break;
    case 6:
        vMetaSetResult(args, self->apiKey(vMetaArgument<VString>(args, 0)));
        break;
    case 7:
        self->setBearerToken(vMetaArgument<VString>(args, 0));
        break;
    case 8:
        vMetaSetResult(args, self->bearerToken());
        break;
    case 9:
        self->setUsername(vMetaArgument<VString>(args, 0));
        break;
    case 10:
        vMetaSetResult(args, self->username());
        break;
    case 11:
        self->setPassword(vMetaArgument<VString>(args, 0));
        break;
    case 12:
        vMetaSetResult(args, self->password());
        break;
    case 13:
        self->setTimeOut(vMetaArgument<std::chrono::milliseconds>(args, 0));
        break;
    case 14:
        // Taken by value: the caller's configuration in its place is copied, not moved from.
        self->setSslConfiguration(vMetaArgument<VSslConfiguration>(args, 0));
        break;
    case 15:
        vMetaSetResult(args, self->sslConfiguration());
        break;
    case 16:
        self->setWorkingDirectory(vMetaArgument<VString>(args, 0));
        break;
    case 17:
        vMetaSetResult(args, self->workingDirectory());
        break;
    case 18:
        self->setRestAccessManager(vMetaArgument<VRestAccessManager*>(args, 0));
        break;
    case 19:
        vMetaSetResult(args, self->restAccessManager());
        break;
    case 20:
        self->setNetworkRequestFactory(vMetaArgument<VNetworkRequestFactory>(args, 0));
        break;
    case 21:
        vMetaSetResult(args, self->networkRequestFactory());
        break;
    case 22:
        self->setHeader(vMetaArgument<VHttpHeaders::WellKnownHeader>(args, 0),
                        vMetaArgument<VAnyStringView>(args, 1));
        break;
    case 23:
        self->setHeader(vMetaArgument<VAnyStringView>(args, 0), vMetaArgument<VAnyStringView>(args, 1));
        break;
    case 24:
        self->setRequestCompressionEnabled(vMetaArgument<bool>(args, 0));
        break;
    case 25:
        vMetaSetResult(args, self->requestCompressionEnabled());
        break;
    case 26:
        self->setResponseCompressionEnabled(vMetaArgument<bool>(args, 0));
        break;
    case 27:
        vMetaSetResult(args, self->responseCompressionEnabled());
        break;
    case 28:
        vMetaSetResult(args, self->errorString(vMetaArgument<ServerError>(args, 0)));
        break;
    default:
        break;
    }
}

// Meta-call: VObject's own methods first, negative indices and other kinds of call passed back
// unchanged, indices below 29 dispatched here, the rest returned reduced by 29 for derived classes.
V_OBJECT_IMPLEMENT(VOAIBaseApi, VObject)

} // namespace VessaOpenApiCommon
