// Internal: the record of a VNetworkAccessManager — its transport, the settings that transports
// read, and the list of its running replies (which it ends when it goes away).
// Thread-safety: the thread of the manager only.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VNetworkTransport.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace Vessa::detail {

struct VNetworkReplyState;

struct VNetworkAccessManagerPrivate {
    static VNetworkAccessManagerPrivate& of(const VNetworkAccessManager& manager) { return *manager.d; }

    std::shared_ptr<VNetworkTransport> transport;
    int maxRedirects = 10;
    int maxConnectionsPerHost = 0;
    VByteArray proxy;
    std::int64_t maxResponseSize = VNetworkAccessManager::DefaultMaxResponseSize;
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds idleTimeout{0};

    // Running replies, most recent first (VNetworkReplyState::previousRunning/nextRunning).
    VNetworkReplyState* running = nullptr;
    int runningCount = 0;
    bool shuttingDown = false;
};

} // namespace Vessa::detail
