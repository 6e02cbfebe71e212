// For programs that make one call at a time: runs the event loop until the call delivers.
#pragma once

#include "ApiResult.h"

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VObject.h>

namespace PetStore {

// `start(context, done)` starts the call with a context object and the callable that receives
// its result; the loop runs until the result is there.
template <typename T, typename Start> ApiResult<T> awaitResult(VEventLoop& loop, Start start) {
    ApiResult<T> outcome;
    VObject context;
    start(&context, [&](const ApiResult<T>& result) {
        outcome = result;
        loop.quit();
    });
    loop.exec();
    return outcome;
}

} // namespace PetStore
