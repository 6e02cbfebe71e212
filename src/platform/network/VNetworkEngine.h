// Internal: the transport behind VNetworkAccessManager — one libcurl multi handle per manager,
// driven by the thread's VEventLoop (socket watches and a single-shot timer), and the per-reply
// transfer record. libcurl calls back only into record-keeping code; every signal is emitted
// after curl_multi_socket_action has returned, so a slot may delete replies or the manager.
// Thread-safety: the thread of the manager only.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VPointer.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>

#include "VBodySource.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class VNetworkAccessManager;

namespace detail {

class VNetworkEngine;

struct VNetworkTransfer {
    enum class Body { None, Bytes, Device, MultiPart };
    enum class State { Created, Running, Finished };
    enum PendingEvent : unsigned { MetaData = 1, Download = 2, ReadyRead = 4, Upload = 8 };

    explicit VNetworkTransfer(VNetworkReply* reply) : q(reply) {}
    ~VNetworkTransfer();

    VNetworkReply* q;
    VNetworkEngine* engine = nullptr; // null once the engine is gone
    VPointer<VNetworkAccessManager> manager;
    std::uint64_t id = 0;

    VNetworkRequest request;
    VByteArray verb;        // as asked
    VByteArray currentVerb; // of the exchange in progress (303 turns it into GET)
    VUrl url;               // of the exchange in progress
    Body body = Body::None;
    VByteArray bodyBytes;
    VPointer<VIODevice> bodyDevice;
    VPointer<VHttpMultiPart> multiPart;
    std::unique_ptr<VBodySource> source;
    bool bodyDropped = false;
    int redirects = 0;
    std::chrono::steady_clock::time_point deadline{}; // zero: none

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    VNetworkReply::NetworkError abortReason = VNetworkReply::NoError;
    VString abortText;

    State state = State::Created;
    VNetworkReply::NetworkError error = VNetworkReply::NoError;
    VString errorString;

    // Response of the exchange in progress.
    int status = 0;
    VByteArray reason;
    VByteArray version;
    std::vector<std::pair<std::string, std::string>> parsing; // header lines of the response being read
    bool headersComplete = false;
    bool discardBody = false; // a redirect that will be followed
    VHttpHeaders headers;

    std::string buffer;
    std::size_t readOffset = 0;
    std::int64_t readBufferSize = 0;
    bool paused = false;
    std::int64_t received = 0;
    std::int64_t expected = -1;
    std::int64_t sent = 0;
    std::int64_t sendTotal = -1;
    unsigned pending = 0;

    std::int64_t available() const { return static_cast<std::int64_t>(buffer.size() - readOffset); }
    void resetResponse();
};

class VNetworkEngine : public std::enable_shared_from_this<VNetworkEngine> {
public:
    explicit VNetworkEngine(VNetworkAccessManager* manager);
    ~VNetworkEngine();
    VNetworkEngine(const VNetworkEngine&) = delete;
    VNetworkEngine& operator=(const VNetworkEngine&) = delete;

    // Makes the reply, a child of the manager, and starts its transfer.
    VNetworkReply* start(const VNetworkRequest& request, const VByteArray& verb, VNetworkTransfer::Body body,
                         const VByteArray* bytes, VIODevice* device, VHttpMultiPart* multiPart);
    void abort(VNetworkTransfer& t);
    // The reply is going away: its transfer stops without a word.
    void detach(VNetworkTransfer& t);
    // After reads: resume a transfer paused for a full read buffer.
    void resumeIfRoom(VNetworkTransfer& t);
    // The manager is going away.
    void shutdown();

    int maxRedirects = 10;
    int maxConnectionsPerHost = 0;
    void setMaxConnectionsPerHost(int count);
    VByteArray proxy;
    int running() const { return static_cast<int>(m_transfers.size()); }

private:
    friend struct VNetworkTransfer;
    static int socketCallback(CURL* easy, curl_socket_t s, int what, void* userp, void* socketp);
    static int timerCallback(CURLM* multi, long timeoutMs, void* userp);
    static std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* userp);
    static std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* userp);
    static std::size_t readCallback(char* data, std::size_t size, std::size_t count, void* userp);
    static int seekCallback(void* userp, curl_off_t offset, int origin);

    void drive(curl_socket_t socket, int events);
    void markPending(VNetworkTransfer& t, unsigned events);
    // Emits what the transfer has pending; false when a slot destroyed the reply or the engine.
    bool emitPending(std::uint64_t id);
    void completed(std::uint64_t id, CURLcode result);
    bool beginExchange(VNetworkTransfer& t, VString* error, VNetworkReply::NetworkError* code);
    bool configure(VNetworkTransfer& t, VString* error, VNetworkReply::NetworkError* code);
    void release(VNetworkTransfer& t);
    void finish(std::uint64_t id, VNetworkReply::NetworkError error, const VString& text);
    void failLater(VNetworkTransfer& t, VNetworkReply::NetworkError error, const VString& text);
    bool followRedirect(VNetworkTransfer& t);
    CURL* takeEasy();
    void returnEasy(CURL* easy);

    VNetworkAccessManager* m_manager;
    CURLM* m_multi = nullptr;
    VEventLoop* m_loop = nullptr;
    VEventLoop::TimerId m_timer = 0;
    std::unordered_map<curl_socket_t, int> m_watched;
    std::unordered_map<std::uint64_t, VNetworkTransfer*> m_transfers;
    std::vector<std::uint64_t> m_dirty;
    std::vector<CURL*> m_freeEasy;
    std::uint64_t m_lastId = 0;
    bool m_dead = false;
};

} // namespace detail
