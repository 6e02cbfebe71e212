// Internal: ties an engine's libcurl multi handle to the thread's VEventLoop — the sockets libcurl
// asks to have watched (one by one, or in one epoll set once there are more than a few) and its
// single-shot timer. Every round of libcurl's socket actions ends with the engine's settle(), which
// emits what the round produced.
// Thread-safety: the thread of the manager only.
#pragma once

#include <VessaCore/VEventLoop.h>

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vessa::detail {

class VNetworkEngine;

class VNetworkLoopBridge {
public:
    explicit VNetworkLoopBridge(VNetworkEngine& engine) : m_engine(engine) {}
    VNetworkLoopBridge(const VNetworkLoopBridge&) = delete;
    VNetworkLoopBridge& operator=(const VNetworkLoopBridge&) = delete;

    // Takes libcurl's socket and timer requests for the multi handle.
    void attach(CURLM* multi);
    // Gives the loop up: no socket watched and no timer left, nothing more taken from libcurl.
    void shutdown();

    // The loop that drives the transfers; the engine picks it afresh whenever inUse() is false.
    VEventLoop* loop() const { return m_loop; }
    void setLoop(VEventLoop* loop) { m_loop = loop; }
    // Whether a socket watch or the timer of the loop is in use.
    bool inUse() const { return m_watchedCount != 0 || m_timer != 0; }

    // Runs what libcurl has due now (for transfers just added) and drops the timer when libcurl
    // has nothing left to time.
    void runTimeouts();
    // Has a round run from the loop's next turn unless one runs before: the timer, due now.
    void driveSoon() { setTimer(0); }

    // CURLOPT_CLOSESOCKETFUNCTION of every easy handle, with the bridge as its data: a socket
    // libcurl closes is no longer watched.
    static int closeSocketCallback(void* clientp, curl_socket_t s);

private:
    static int socketCallback(CURL* easy, curl_socket_t s, int what, void* userp, void* socketp);
    static int timerCallback(CURLM* multi, long timeoutMs, void* userp);

    void drive(curl_socket_t socket, int events);
    void onSocketsReady();
    void watch(curl_socket_t s, int events);
    void directWatch(curl_socket_t s, int events);
    void epollWatch(curl_socket_t s, int events, bool added);
    void useEpoll();
    void dropWatch(curl_socket_t s);
    bool isWatched(curl_socket_t s) const {
        return s >= 0 && static_cast<std::size_t>(s) < m_watched.size() &&
               m_watched[static_cast<std::size_t>(s)];
    }
    void setTimer(long timeoutMs);
    // One round of work: while it runs, watches that libcurl gives up are only marked, and
    // dropped when the outermost round ends unless libcurl took them up again meanwhile.
    struct Round;
    void endRound();

    VNetworkEngine& m_engine;
    CURLM* m_multi = nullptr;
    VEventLoop* m_loop = nullptr;
    VEventLoop::TimerId m_timer = 0;
    std::chrono::steady_clock::time_point m_timerDue{};
    std::vector<std::uint8_t> m_watched; // events watched, by socket
    std::size_t m_watchedCount = 0;
    std::vector<curl_socket_t> m_pendingRemovals;
    int m_epoll = -1;
    bool m_useEpoll = false; // libcurl's sockets are in m_epoll, which the loop watches
    int m_driveDepth = 0;
};

} // namespace Vessa::detail
