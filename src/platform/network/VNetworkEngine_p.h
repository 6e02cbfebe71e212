// Internal: the default transport of VNetworkAccessManager — one libcurl multi handle per manager,
// driven by the thread's VEventLoop (VNetworkLoopBridge_p.h), and the transfers of its replies
// (VNetworkTransfer_p.h): starting them, following redirects, finishing them. It reads its settings
// from the manager of each reply.
// libcurl calls back only into record-keeping code; every signal is emitted after
// curl_multi_socket_action has returned, so a slot may delete replies or the manager.
// Thread-safety: the thread of the manager only.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VPointer.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VNetworkTransport.h>

#include "VNetworkLoopBridge_p.h"
#include "VNetworkTransfer_p.h"
#include "VTransferTable_p.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class VNetworkAccessManager;

namespace Vessa::detail {

class VNetworkEngine final : public VNetworkTransport, public std::enable_shared_from_this<VNetworkEngine> {
public:
    VNetworkEngine();
    ~VNetworkEngine() override;

    // Makes the reply, a child of the manager, and starts its transfer.
    VNetworkReply* start(VNetworkAccessManager& manager, const VNetworkRequest& request,
                         const VByteArray& verb, const VNetworkRequestBody& body) override;
    // The transfer stops without a word.
    void stop(VNetworkReply& reply) override;
    // After reads: resume a transfer paused for a full read buffer.
    void resume(VNetworkReply& reply) override;
    // The transfer has events to emit after the round of libcurl's actions (VNetworkReplyState::Event).
    void markPending(VNetworkTransfer& t, unsigned events);

private:
    friend struct VNetworkTransfer;
    friend class VNetworkLoopBridge;
    static std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* userp);
    static std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* userp);

    // After libcurl's actions of a round: signals, completions, and transfers just started.
    void settle();
    void act();

    // The URL as libcurl gets it, cached for the common case of the same URL again.
    const VByteArray& wireUrlOf(const VUrl& url);
    // Emits what the transfer has pending; false when a slot destroyed the reply or the engine.
    bool emitPending(std::uint64_t id);
    void detach(VNetworkTransfer& t);
    void resumeIfRoom(VNetworkTransfer& t);
    void shutdown();
    // Lets the multi handle keep enough idle connections for this many transfers in flight.
    void keepConnectionsFor(std::size_t inFlight);
    void completed(std::uint64_t id, CURLcode result);
    // Begins the transfer's exchange, or has it fail from the loop.
    void begin(VNetworkTransfer& t);
    // Transfers started while slots run are begun when they have all run (see act()).
    void queueBegin(std::uint64_t id);
    void beginQueued();
    bool beginExchange(VNetworkTransfer& t, VString* error, VNetworkReply::NetworkError* code);
    bool configure(VNetworkTransfer& t, VString* error, VNetworkReply::NetworkError* code);
    void release(VNetworkTransfer& t);
    // Checks the manager's idle timeout for the transfer `after` from now.
    void watchIdle(VNetworkTransfer& t, std::chrono::milliseconds after);
    void finish(std::uint64_t id, VNetworkReply::NetworkError error, const VString& text);
    void failLater(VNetworkTransfer& t, VNetworkReply::NetworkError error, const VString& text);
    void followRedirect(VNetworkTransfer& t);
    // Easy handles for exchanges. libcurl 7.88 keeps a pointer to the last header it stored across
    // transfers of a handle (freed when the next one starts), and a response whose first header
    // line is folded makes it use that freed memory: there every exchange gets a fresh handle.
    // libcurl 8.1.0 clears that pointer when a transfer starts, so from there on a handle that is
    // done with is reset and used again. Connections, the DNS cache and TLS sessions are shared
    // through the multi and share handles either way; a handle whose exchange set only the options
    // that every exchange sets is used again as it is. Making, resetting and cleaning up handles
    // are left to the loop's idle time where they can be (tidyWhenIdle), so that a request does
    // not wait for them: takeHandle() hands out one made ready then, with the options every
    // exchange has set.
    CURL* takeHandle();
    CURL* makeHandle();
    void setCommonOptions(CURL* easy);
    void prepareForReuse(CURL* easy);
    // A handle done with; `onlyCommonOptions`: its exchange set no option that the next one would
    // not set again (VCurlExchange::onlyCommonOptions), so it needs no reset before reuse.
    void retire(CURL* easy, bool onlyCommonOptions);
    void tidyWhenIdle();
    void tidy();

    CURLM* m_multi = nullptr;
    int m_maxConnectionsPerHost = 0; // as set on the multi handle
    VNetworkLoopBridge m_bridge{*this};
    VTransferTable m_transfers;
    std::vector<std::uint64_t> m_dirty;
    std::vector<std::uint64_t> m_dirtySpare;                     // capacity kept between rounds
    std::vector<std::pair<std::uint64_t, CURLcode>> m_doneSpare; // likewise
    CURLSH* m_share = nullptr;
    const bool m_reuseHandles;    // see takeHandle
    std::vector<CURL*> m_ready;   // handles with only the common options set, not in use
    std::vector<CURL*> m_retired; // handles done with: reset for reuse, or cleaned up
    long m_maxConnects = 0;       // the multi handle's limit of connections kept
    // Shared with the idle function while one is posted: it is pending while the count is above
    // one, and a loop that drops it unrun (by going away) leaves nothing stale behind.
    std::shared_ptr<int> m_tidyToken = std::make_shared<int>(0);
    VUrl m_lastUrl;
    VByteArray m_lastWireUrl;
    bool m_dead = false;
    bool m_started = false;               // a transfer was added since the last action
    int m_acting = 0;                     // depth of act() calls running slots
    std::vector<std::uint64_t> m_toBegin; // transfers started from those slots
};

} // namespace Vessa::detail
