#include "VNetworkLoopBridge_p.h"

#include "VNetworkEngine_p.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace Vessa::detail {

namespace {

// Marks a watch that libcurl gave up while a round runs (see socketCallback).
constexpr std::uint8_t kRemovalPending = 0x80;
// Sockets watched one by one by the loop before they move into an epoll set (see watch()).
constexpr std::size_t kDirectWatches = 4;
} // namespace

struct VNetworkLoopBridge::Round {
    explicit Round(VNetworkLoopBridge& b) : bridge(b) { ++bridge.m_driveDepth; }
    ~Round() {
        if (--bridge.m_driveDepth == 0)
            bridge.endRound();
    }
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;
    VNetworkLoopBridge& bridge;
};

void VNetworkLoopBridge::endRound() {
    if (m_engine.m_dead)
        return;
    for (curl_socket_t s : m_pendingRemovals)
        if (m_watched[static_cast<std::size_t>(s)] & kRemovalPending)
            dropWatch(s);
    m_pendingRemovals.clear();
}

void VNetworkLoopBridge::drive(curl_socket_t socket, int events) {
    if (m_engine.m_dead)
        return;
    std::shared_ptr<VNetworkEngine> self = m_engine.shared_from_this();
    Round round(*this);
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    m_engine.settle();
}

void VNetworkLoopBridge::onSocketsReady() {
    if (m_engine.m_dead)
        return;
    std::shared_ptr<VNetworkEngine> self = m_engine.shared_from_this();
    Round round(*this);
    // Every socket that is ready now, then the signals of all of them: one round, as libcurl's own
    // perform loop would do it.
    epoll_event ready[64];
    for (int batch = 0; batch < 8; ++batch) {
        const int n = ::epoll_wait(m_epoll, ready, 64, 0);
        for (int i = 0; i < n; ++i) {
            const int fd = ready[i].data.fd;
            const std::uint8_t watched = isWatched(fd) ? m_watched[static_cast<std::size_t>(fd)] : 0;
            if (!watched || (watched & kRemovalPending)) {
                dropWatch(fd); // given up by libcurl (a nested loop ran before the round ended)
                continue;
            }
            int flags = 0;
            if (ready[i].events & (EPOLLIN | EPOLLHUP | EPOLLRDHUP))
                flags |= CURL_CSELECT_IN;
            if (ready[i].events & EPOLLOUT)
                flags |= CURL_CSELECT_OUT;
            if (ready[i].events & EPOLLERR)
                flags |= CURL_CSELECT_ERR;
            int running = 0;
            curl_multi_socket_action(m_multi, fd, flags, &running);
        }
        if (n < 64)
            break;
    }
    m_engine.settle();
}

int VNetworkLoopBridge::socketCallback(CURL*, curl_socket_t s, int what, void* userp, void*) {
    auto* bridge = static_cast<VNetworkLoopBridge*>(userp);
    if (!bridge->m_loop || s < 0)
        return 0;
    if (what == CURL_POLL_REMOVE) {
        if (!bridge->isWatched(s))
            return 0;
        if (bridge->m_driveDepth > 0) {
            // A connection that finished one exchange is often given the next before this round
            // ends: keep the watch until then instead of dropping and making it again.
            bridge->m_watched[static_cast<std::size_t>(s)] |= kRemovalPending;
            bridge->m_pendingRemovals.push_back(s);
        } else {
            bridge->dropWatch(s);
        }
        return 0;
    }
    const int events = ((what & CURL_POLL_IN) ? VEventLoop::SocketReadable : 0) |
                       ((what & CURL_POLL_OUT) ? VEventLoop::SocketWritable : 0);
    bridge->watch(s, events);
    return 0;
}

// A few sockets are watched by the loop one by one. Past kDirectWatches, libcurl's sockets move
// into one epoll set that the loop watches as a single descriptor, until none is left: the loop's
// cost per turn then does not grow with the transfers in flight, and one turn serves every socket
// that is ready.
void VNetworkLoopBridge::watch(curl_socket_t s, int events) {
    const auto index = static_cast<std::size_t>(s);
    if (index >= m_watched.size())
        m_watched.resize(index + 64, 0);
    std::uint8_t& watched = m_watched[index];
    // A socket closed by libcurl is dropped at once (closeSocketCallback), so a watch still here is
    // the same socket as before.
    watched &= static_cast<std::uint8_t>(~kRemovalPending);
    if (watched == events)
        return;
    const bool added = !watched;
    watched = static_cast<std::uint8_t>(events);
    if (added)
        ++m_watchedCount;
    if (!m_useEpoll && m_watchedCount > kDirectWatches)
        useEpoll();
    if (m_useEpoll)
        epollWatch(s, events, added);
    else
        directWatch(s, events);
}

void VNetworkLoopBridge::directWatch(curl_socket_t s, int events) {
    // A plain pointer: shutdown() removes every watch and the timer before the engine goes.
    m_loop->watchSocket(s, events, [this](int fd, int ready) {
        const std::uint8_t watched = m_watched[static_cast<std::size_t>(fd)];
        if (!watched || (watched & kRemovalPending)) {
            dropWatch(fd); // given up by libcurl (a nested loop ran before the round ended)
            return;
        }
        int flags = 0;
        if (ready & VEventLoop::SocketReadable)
            flags |= CURL_CSELECT_IN;
        if (ready & VEventLoop::SocketWritable)
            flags |= CURL_CSELECT_OUT;
        if (ready & VEventLoop::SocketError)
            flags |= CURL_CSELECT_ERR;
        drive(fd, flags);
    });
}

void VNetworkLoopBridge::epollWatch(curl_socket_t s, int events, bool added) {
    epoll_event ev{};
    ev.events = ((events & VEventLoop::SocketReadable) ? EPOLLIN : 0u) |
                ((events & VEventLoop::SocketWritable) ? EPOLLOUT : 0u);
    ev.data.fd = s;
    ::epoll_ctl(m_epoll, added ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, s, &ev);
}

void VNetworkLoopBridge::useEpoll() {
    if (m_epoll < 0)
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0)
        return; // stay with direct watches
    for (std::size_t fd = 0; fd < m_watched.size(); ++fd) {
        const std::uint8_t watched = m_watched[fd] & static_cast<std::uint8_t>(~kRemovalPending);
        if (!m_watched[fd])
            continue;
        m_loop->unwatchSocket(static_cast<int>(fd));
        epollWatch(static_cast<curl_socket_t>(fd), watched, true);
    }
    m_useEpoll = true;
    m_loop->watchSocket(m_epoll, VEventLoop::SocketReadable, [this](int, int) { onSocketsReady(); });
}

void VNetworkLoopBridge::dropWatch(curl_socket_t s) {
    if (!isWatched(s))
        return;
    m_watched[static_cast<std::size_t>(s)] = 0;
    --m_watchedCount;
    if (!m_useEpoll) {
        if (m_loop)
            m_loop->unwatchSocket(s);
        return;
    }
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, s, nullptr);
    if (m_watchedCount == 0) {
        // Back to direct watches, and nothing of the loop in use while idle.
        m_useEpoll = false;
        if (m_loop)
            m_loop->unwatchSocket(m_epoll);
    }
}

int VNetworkLoopBridge::closeSocketCallback(void* clientp, curl_socket_t s) {
    auto* bridge = static_cast<VNetworkLoopBridge*>(clientp);
    if (!bridge->m_engine.m_dead)
        bridge->dropWatch(s);
    return ::close(s);
}

int VNetworkLoopBridge::timerCallback(CURLM*, long timeoutMs, void* userp) {
    static_cast<VNetworkLoopBridge*>(userp)->setTimer(timeoutMs);
    return 0;
}

void VNetworkLoopBridge::setTimer(long timeoutMs) {
    if (!m_loop)
        return;
    if (timeoutMs < 0) {
        if (m_timer)
            m_loop->cancelTimer(m_timer);
        m_timer = 0;
        return;
    }
    // libcurl asks again and again for the same moment; keep the timer that is already there.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (m_timer && due >= m_timerDue && due - m_timerDue < std::chrono::milliseconds(1))
        return;
    if (m_timer)
        m_loop->cancelTimer(m_timer);
    m_timerDue = due;
    // A plain pointer: shutdown() cancels the timer before the engine goes.
    m_timer = m_loop->startTimer(std::chrono::milliseconds(timeoutMs), [this] {
        m_timer = 0;
        drive(CURL_SOCKET_TIMEOUT, 0);
    });
}

void VNetworkLoopBridge::attach(CURLM* multi) {
    m_multi = multi;
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &VNetworkLoopBridge::socketCallback);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &VNetworkLoopBridge::timerCallback);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
}

void VNetworkLoopBridge::runTimeouts() {
    int running = 0;
    curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
    // Run for timeouts, libcurl forgets the timer it asked for, and when none is left it does
    // not say so: the timer it asked for when the transfer was added would fire for nothing.
    long nextMs = -1;
    if (curl_multi_timeout(m_multi, &nextMs) == CURLM_OK && nextMs < 0)
        setTimer(-1);
}

void VNetworkLoopBridge::shutdown() {
    if (m_multi) {
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, nullptr);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, nullptr);
    }
    if (m_loop) {
        if (m_timer)
            m_loop->cancelTimer(m_timer);
        if (m_useEpoll)
            m_loop->unwatchSocket(m_epoll);
        else
            for (std::size_t fd = 0; fd < m_watched.size(); ++fd)
                if (m_watched[fd])
                    m_loop->unwatchSocket(static_cast<int>(fd));
    }
    m_timer = 0;
    m_useEpoll = false;
    m_watched.clear();
    m_watchedCount = 0;
    if (m_epoll >= 0)
        ::close(m_epoll);
    m_epoll = -1;
    m_multi = nullptr;
}

} // namespace Vessa::detail
