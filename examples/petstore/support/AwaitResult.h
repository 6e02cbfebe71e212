// For programs that make one call at a time (the demo, the peer test): runs the event loop until
// the call delivers its result.
#pragma once

#include <VessaOpenApiCommon/VOAIResult.h>

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VObject.h>

namespace PetStore {

// `start(context, done)` starts the call with a context object and the callable that receives
// its result; the loop runs until the result is there.
template <typename R, typename Start> R awaitResult(VEventLoop& loop, Start start) {
    R outcome;
    VObject context;
    start(&context, [&](const R& result) {
        outcome = result;
        loop.quit();
    });
    loop.exec();
    return outcome;
}

} // namespace PetStore
