// A tiny client built against the installed package: a generated-style API class with one
// server, its URL expanded, a credential stored and a value converted to JSON and back, and one
// call of its operation answered by the fake transport of the testing library.
#include <VessaOpenApiCommon/Testing/VOAIFakeTransport.h>
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIConversions.h>
#include <VessaOpenApiCommon/VOAIOperation.h>
#include <VessaOpenApiCommon/VOAIServerConfiguration.h>

#include <VessaCore/VEventLoop.h>

#include <cstdio>

using namespace VessaOpenApiCommon;

// The constructor registers the server under the operation name "hello", and hello() gives the
// same name to VOAIOperation. The string must match in both places, and also in main where the
// server is configured.
class HelloApi : public VOAIBaseApi {
public:
    HelloApi() {
        VMap<VString, VOAIServerVariable> variables;
        // 8080 is the default for {port}, and main replaces it with 9090. The empty last argument
        // lists no permitted values, and 9090 is accepted.
        variables.emplace("port", VOAIServerVariable("The port", "8080", {}));
        setServersForOperation("hello",
                               {VOAIServerConfiguration("http://127.0.0.1:{port}/v1", "Local", variables)});
    }

    using HelloResult = VOAIResult<VString>;
    VOAICall hello(const VObject* context, VOAICallback<HelloResult> callback) {
        VOAIOperation op(*this, "hello", "GET", "/hello");
        // Static storage keeps the table alive after hello() has returned, while the call may
        // still be running.
        static constexpr VOAIResponseCase responses[] = {{"200", VOAIBodyFormat::Text}};
        return op.send(responses, helloFinished, context, std::move(callback));
    }
    VSignal<HelloResult> helloFinished;
};

int main() {
    VEventLoop loop;
    HelloApi api;
    api.setApiKey("api_key", "secret");
    if (api.setServerVariable("hello", 0, "port", "9090") != VOAIServerVariable::NoError)
        return 1;
    const VString url = api.serverConfigurations("hello").front().url().toString();
    std::int64_t value = 0;
    // This number is 2^53 + 1, which a double cannot hold. A conversion that went through floating
    // point would return a neighbouring value and fail the final check.
    const bool converted = fromJsonValue(value, toJsonValue(std::int64_t{9007199254740993}));

    auto fake = std::make_shared<VOAIFakeTransport>();
    fake->installIn(api);
    // The path joins the server's /v1 with the operation's /hello.
    fake->on("GET", "/v1/hello", VOAIFakeResponse::text(200, "hello"));
    VString greeting;
    VObject context;
    // The lambda captures locals by reference. That works because main stays in loop.exec() until
    // the callback quits the loop.
    api.hello(&context, [&](const HelloApi::HelloResult& result) {
        greeting = result.value;
        loop.quit();
    });
    loop.exec();

    std::printf("url=%s key=%s value=%lld greeting=%s\n", url.toUtf8().constData(),
                api.apiKey("api_key")->toUtf8().constData(), static_cast<long long>(value),
                greeting.toUtf8().constData());
    // The exit code is the test result: 0 needs the right URL, number and greeting, and exactly
    // one recorded request.
    return url == VString("http://127.0.0.1:9090/v1") && converted && value == 9007199254740993 &&
                   greeting == VString("hello") && fake->requests().size() == 1
               ? 0
               : 1;
}
