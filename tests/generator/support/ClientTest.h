// Helpers for the tests that run generated clients against a loopback server: pointing every
// operation of an API object at the server, and waiting for one call's result.
#pragma once

#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAICall.h>

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VObject.h>

#include <chrono>
#include <string>

namespace clienttest {

// Every operation of `api` goes to `url` (its only server).
inline void pointAt(VessaOpenApiCommon::VOAIBaseApi& api, const std::string& url) {
    for (const VString& operation : api.operations())
        api.setServersForOperation(
            operation, {VessaOpenApiCommon::VOAIServerConfiguration(VString::fromUtf8(url.c_str()), "", {})});
}

// `start(context, done)` starts a call with a context object and the callable that receives its
// result; the loop (made before the API objects) runs until the result is there, or 30 s have passed.
template <typename R, typename Start> R await(VEventLoop& loop, Start start) {
    R outcome;
    VObject context;
    start(&context, [&](const R& result) {
        outcome = result;
        loop.quit();
    });
    const VEventLoop::TimerId timer = loop.startTimer(std::chrono::seconds(30), [&] { loop.quit(); });
    loop.exec();
    loop.cancelTimer(timer);
    return outcome;
}

} // namespace clienttest
