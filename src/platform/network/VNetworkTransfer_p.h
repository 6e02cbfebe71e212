// Internal: the libcurl engine's record of one reply — the reply's state, the course of its
// request through redirects (verb, URL and body of the exchange in progress), and the libcurl
// exchange that carries it. One per VNetworkReply the engine makes.
// Thread-safety: the thread of the reply's manager only.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VPointer.h>
#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>

#include "VBodySource_p.h"
#include "VCurlExchange_p.h"
#include "VNetworkReplyState_p.h"
#include "platform/core/VBlockCache_p.h"

#include <chrono>
#include <cstdint>
#include <memory>

class VNetworkAccessManager;

namespace Vessa::detail {

class VNetworkEngine;

struct VNetworkTransfer : VNetworkReplyState {
    static void* operator new(std::size_t size) {
        return size == sizeof(VNetworkTransfer) ? VBlockCache<sizeof(VNetworkTransfer)>::take()
                                                : ::operator new(size);
    }
    static void operator delete(void* block, std::size_t size) {
        if (size == sizeof(VNetworkTransfer))
            VBlockCache<sizeof(VNetworkTransfer)>::give(block);
        else
            ::operator delete(block);
    }

    using Body = VNetworkRequestBody::Kind;

    VNetworkTransfer() = default;
    ~VNetworkTransfer() override = default;
    VNetworkTransfer(const VNetworkTransfer&) = delete;
    VNetworkTransfer& operator=(const VNetworkTransfer&) = delete;

    VNetworkEngine* engine = nullptr; // null once the engine has let go of the transfer
    std::uint64_t id = 0;

    VByteArray currentVerb; // of the exchange in progress (303 turns it into GET)
    Body body = Body::None;
    VByteArray bodyBytes;
    VPointer<VIODevice> bodyDevice;
    VPointer<VHttpMultiPart> multiPart;
    std::unique_ptr<VBodySource> source;
    bool bodyDropped = false;
    int redirects = 0;
    std::chrono::steady_clock::time_point deadline{}; // zero: none
    // The manager's idle timeout: the timer that checks it, and when bytes last moved.
    VEventLoop::TimerId idleTimer = 0;
    std::chrono::steady_clock::time_point lastActivity{};
    bool discardBody = false; // the response is a redirect that will be followed
    unsigned pending = 0;     // Event bits not emitted yet

    VCurlExchange curl;
};

} // namespace Vessa::detail
