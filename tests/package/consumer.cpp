// A tiny client built against the installed package: a generated-style API class with one
// server, its URL expanded, a credential stored and a value converted to JSON and back.
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIConversions.h>
#include <VessaOpenApiCommon/VOAIServerConfiguration.h>

#include <cstdio>

using namespace VessaOpenApiCommon;

class HelloApi : public VOAIBaseApi {
public:
    HelloApi() {
        VMap<VString, VOAIServerVariable> variables;
        variables.emplace("port", VOAIServerVariable("The port", "8080", {}));
        setServersForOperation("hello", {VOAIServerConfiguration("http://127.0.0.1:{port}/v1", "Local", variables)});
    }
};

int main() {
    HelloApi api;
    api.setApiKey("api_key", "secret");
    if (api.setServerVariable("hello", 0, "port", "9090") != VOAIServerVariable::NoError)
        return 1;
    const VString url = api.serverConfigurations("hello").front().url().toString();
    std::int64_t value = 0;
    const bool converted = fromJsonValue(value, toJsonValue(std::int64_t{9007199254740993}));
    std::printf("url=%s key=%s value=%lld\n", url.toUtf8().constData(), api.apiKey("api_key")->toUtf8().constData(),
                static_cast<long long>(value));
    return url == VString("http://127.0.0.1:9090/v1") && converted && value == 9007199254740993 ? 0 : 1;
}
