#include "VNetworkEngine.h"

#include "VCurlExchange.h"

#include <VessaNetwork/VNetworkAccessManager.h>

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <utility>

namespace detail {

namespace {

// Marks a watch that libcurl gave up while a round runs (see socketCallback).
constexpr std::uint8_t kRemovalPending = 0x80;
// Sockets watched one by one by the loop before they move into an epoll set (see watch()).
constexpr std::size_t kDirectWatches = 4;
// Reserving the announced body size avoids re-copying large downloads; a larger announcement is
// not trusted with memory up front.
constexpr std::int64_t kMaxReserve = 64 << 20;

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

VByteArray wireUrl(const VUrl& url) {
    if (!url.hasFragment())
        return url.toEncoded();
    VUrl copy = url;
    copy.setFragment(VString());
    return copy.toEncoded();
}

} // namespace

// ---------------------------------------------------------------------------------------------

VNetworkTransfer::~VNetworkTransfer() {
    if (engine)
        engine->detach(*this);
}

namespace {

// Raised when the reply is destroyed while its signals run, so that the engine stops touching it.
struct DestroyGuard {
    explicit DestroyGuard(VNetworkTransfer& t) : transfer(t), previous(t.destroyedFlag) {
        t.destroyedFlag = &destroyed;
    }
    ~DestroyGuard() {
        if (!destroyed)
            transfer.destroyedFlag = previous;
        else if (previous)
            *previous = true;
    }
    DestroyGuard(const DestroyGuard&) = delete;
    DestroyGuard& operator=(const DestroyGuard&) = delete;
    VNetworkTransfer& transfer;
    bool* previous;
    bool destroyed = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------

std::uint64_t VNetworkEngine::TransferTable::add(VNetworkTransfer* t) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    slot.transfer = t;
    ++slot.generation;
    ++m_count;
    return (static_cast<std::uint64_t>(slot.generation) << 32) | index;
}

VNetworkTransfer* VNetworkEngine::TransferTable::find(std::uint64_t id) const {
    const std::size_t index = static_cast<std::uint32_t>(id);
    if (index >= m_slots.size())
        return nullptr;
    const Slot& slot = m_slots[index];
    return slot.transfer && slot.generation == static_cast<std::uint32_t>(id >> 32) ? slot.transfer : nullptr;
}

void VNetworkEngine::TransferTable::remove(std::uint64_t id) {
    if (!find(id))
        return;
    const auto index = static_cast<std::uint32_t>(id);
    m_slots[index].transfer = nullptr;
    m_free.push_back(index);
    --m_count;
}

std::vector<VNetworkTransfer*> VNetworkEngine::TransferTable::takeAll() {
    std::vector<VNetworkTransfer*> all;
    for (std::uint32_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].transfer) {
            all.push_back(m_slots[i].transfer);
            m_slots[i].transfer = nullptr;
            m_free.push_back(i);
        }
    }
    m_count = 0;
    return all;
}

VNetworkEngine::VNetworkEngine(VNetworkAccessManager* manager) : m_manager(manager) {
    initialiseCurl();
    m_multi = curl_multi_init();
    m_share = curl_share_init();
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &VNetworkEngine::socketCallback);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &VNetworkEngine::timerCallback);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
}

VNetworkEngine::~VNetworkEngine() {
    shutdown();
}

void VNetworkEngine::setMaxConnectionsPerHost(int count) {
    maxConnectionsPerHost = std::max(0, count);
    if (m_multi)
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(maxConnectionsPerHost));
}

void VNetworkEngine::shutdown() {
    if (m_dead)
        return;
    m_dead = true;
    for (VNetworkTransfer* t : m_transfers.takeAll()) {
        release(*t);
        t->engine = nullptr;
        if (t->state != VNetworkTransfer::State::Finished) {
            t->state = VNetworkTransfer::State::Finished;
            t->error = VNetworkReply::OperationCanceledError;
            t->errorString = VString("Operation canceled: the network access manager was destroyed");
        }
    }
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, nullptr);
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
    tidy();
    if (m_spare)
        curl_easy_cleanup(std::exchange(m_spare, nullptr));
    curl_multi_cleanup(m_multi);
    m_multi = nullptr;
    curl_share_cleanup(m_share);
    m_share = nullptr;
}

CURL* VNetworkEngine::makeHandle() {
    CURL* e = curl_easy_init();
    if (!e)
        return nullptr;
    curl_easy_setopt(e, CURLOPT_SHARE, m_share);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &VNetworkEngine::closeSocketCallback);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    // Proxies come from the manager only: the environment's no-proxy list is not read either.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    // Content codings are the caller's business: never decode them here.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &VNetworkEngine::headerCallback);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &VNetworkEngine::writeCallback);
    return e;
}

CURL* VNetworkEngine::takeHandle() {
    CURL* e = std::exchange(m_spare, nullptr);
    if (!e)
        e = makeHandle();
    tidyWhenIdle();
    return e;
}

void VNetworkEngine::retire(CURL* easy) {
    // Nothing of the transfer may stay reachable from a handle that outlives it.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    // One handle waits for idle time. When transfers end faster than the loop gets idle, the
    // older one is cleaned up at once: the next handle made then reuses its memory while that is
    // still in the cache, where a pile of handles cleaned up later would leave it cold.
    tidy();
    m_retired = easy;
    tidyWhenIdle();
}

void VNetworkEngine::tidyWhenIdle() {
    if (m_tidyToken.use_count() > 1 || m_dead || !m_loop)
        return;
    std::weak_ptr<VNetworkEngine> weak = weak_from_this();
    m_loop->postWhenIdle([weak, token = m_tidyToken]() mutable {
        token.reset();
        if (auto self = weak.lock()) {
            self->tidy();
            if (!self->m_spare && !self->m_dead)
                self->m_spare = self->makeHandle();
        }
    });
}

void VNetworkEngine::tidy() {
    if (m_retired)
        curl_easy_cleanup(std::exchange(m_retired, nullptr));
}

VNetworkReply* VNetworkEngine::start(const VNetworkRequest& request, const VByteArray& verb,
                                     VNetworkTransfer::Body body, const VByteArray* bytes, VIODevice* device,
                                     VHttpMultiPart* multiPart) {
    auto* reply = new VNetworkReply(m_manager, request);
    VNetworkTransfer& t = *reply->d;
    t.manager = m_manager;
    t.verb = verb;
    t.currentVerb = verb;
    t.url = request.url();
    t.body = body;
    if (bytes)
        t.bodyBytes = *bytes;
    t.bodyDevice = device;
    t.multiPart = multiPart;
    if (request.transferTimeout().count() > 0)
        t.deadline = std::chrono::steady_clock::now() + request.transferTimeout();

    if (m_dead) {
        t.state = VNetworkTransfer::State::Finished;
        t.error = VNetworkReply::OperationCanceledError;
        t.errorString = VString("Operation canceled: the network access manager was destroyed");
        return reply;
    }
    // The loop is chosen afresh whenever nothing of the previous one is in use.
    if (m_transfers.empty() && m_watchedCount == 0 && m_timer == 0)
        m_loop = VEventLoop::current();
    if (!m_loop) {
        t.state = VNetworkTransfer::State::Finished;
        t.error = VNetworkReply::UnknownNetworkError;
        t.errorString =
            VString("No event loop runs in this thread; create a VEventLoop before sending requests");
        return reply;
    }
    t.engine = this;
    t.id = m_transfers.add(&t);
    t.state = VNetworkTransfer::State::Running;

    VString error;
    VNetworkReply::NetworkError code = VNetworkReply::NoError;
    if (!beginExchange(t, &error, &code))
        failLater(t, code, error);
    return reply;
}

bool VNetworkEngine::beginExchange(VNetworkTransfer& t, VString* error, VNetworkReply::NetworkError* code) {
    *code = VNetworkReply::ProtocolUnknownError;
    const VUrl& url = t.url;
    if (!url.isValid() || url.isEmpty()) {
        *error = VString("Cannot send a request for an invalid URL: ") + url.errorString();
        return false;
    }
    if (url.isRelative()) {
        *error = VString("Cannot send a request for the relative URL \"") + url.toDisplayString() +
                 "\"; resolve it against an absolute base URL first";
        return false;
    }
    const VByteArray& wire = wireUrlOf(url);
    if (!wire.startsWith("http://") && !wire.startsWith("https://")) {
        *error = VString("Protocol \"") + url.scheme() + "\" is unknown";
        return false;
    }
    // The host sits between "//" and the next "/", "?" or "#", after any user information and
    // before any port.
    std::string_view authority = wire.view().substr(wire.indexOf("//") + 2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    authority = authority.substr(authority.find('@') == std::string_view::npos ? 0 : authority.find('@') + 1);
    if (authority.empty() || authority.front() == ':') {
        *error = VString("The URL \"") + url.toDisplayString() + "\" names no host";
        return false;
    }
    if (!VHttpHeaders::isValidName(t.verb)) {
        *code = VNetworkReply::ProtocolInvalidOperationError;
        *error = VString("Invalid HTTP verb \"") + VString::fromLatin1(t.verb) + "\"";
        return false;
    }
    if (t.body == VNetworkTransfer::Body::Device || t.body == VNetworkTransfer::Body::MultiPart) {
        t.source = t.body == VNetworkTransfer::Body::Device ? makeDeviceSource(t.bodyDevice.data(), error)
                                                            : makeMultiPartSource(t.multiPart.data(), error);
        if (!t.source) {
            *code = VNetworkReply::ContentReadError;
            return false;
        }
    }
    if (!configure(t, error, code))
        return false;
    if (curl_multi_add_handle(m_multi, t.curl.easy) != CURLM_OK) {
        *code = VNetworkReply::UnknownNetworkError;
        *error = VString("The transfer could not be started");
        return false;
    }
    m_started = true;
    return true;
}

bool VNetworkEngine::configure(VNetworkTransfer& t, VString* error, VNetworkReply::NetworkError* code) {
    const VByteArray& url = wireUrlOf(t.url);
    const bool https = url.startsWith("https:");
    t.curl.https = https;
    if (t.curl.easy) {
        // A redirect: the next exchange on a fresh handle as well (see takeHandle).
        retire(t.curl.easy);
        t.curl.easy = nullptr;
    }
    t.curl.easy = takeHandle();
    if (!t.curl.easy) {
        *code = VNetworkReply::UnknownNetworkError;
        *error = VString("Out of transfer handles");
        return false;
    }
    CURL* e = t.curl.easy;
    t.curl.errorBuffer[0] = '\0';

    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(t.id)));
    // Only http and https URLs get here (checked before, and for every redirect).
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.curl.errorBuffer);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    if (https)
        curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
    // An empty proxy also keeps libcurl from reading proxy environment variables.
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.constData());

    if (t.deadline != std::chrono::steady_clock::time_point{}) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            t.deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            *code = VNetworkReply::TimeoutError;
            *error = VString("Operation timed out");
            return false;
        }
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }

    if (https)
        applyTls(e, t.request.sslConfiguration());
    applyHeaderList(t, applyVerbAndBody(t));
    return true;
}

const VByteArray& VNetworkEngine::wireUrlOf(const VUrl& url) {
    if (!(url == m_lastUrl) || m_lastWireUrl.isEmpty()) {
        m_lastUrl = url;
        m_lastWireUrl = wireUrl(url);
    }
    return m_lastWireUrl;
}

void VNetworkEngine::failLater(VNetworkTransfer& t, VNetworkReply::NetworkError error, const VString& text) {
    std::weak_ptr<VNetworkEngine> weak = weak_from_this();
    const std::uint64_t id = t.id;
    m_loop->post([weak, id, error, text] {
        if (auto self = weak.lock())
            self->finish(id, error, text);
    });
}

void VNetworkEngine::release(VNetworkTransfer& t) {
    if (t.curl.easy) {
        if (m_multi)
            curl_multi_remove_handle(m_multi, t.curl.easy);
        if (m_dead)
            curl_easy_cleanup(t.curl.easy);
        else
            retire(t.curl.easy);
        t.curl.easy = nullptr;
    }
    t.source.reset();
}

void VNetworkEngine::detach(VNetworkTransfer& t) {
    if (t.engine != this)
        return;
    m_transfers.remove(t.id);
    if (!m_dead)
        release(t);
    t.engine = nullptr;
}

void VNetworkEngine::abort(VNetworkTransfer& t) {
    if (t.engine != this || t.state != VNetworkTransfer::State::Running)
        return;
    finish(t.id, VNetworkReply::OperationCanceledError, VString("Operation canceled"));
}

void VNetworkEngine::resumeIfRoom(VNetworkTransfer& t) {
    if (!t.paused || !t.curl.easy || (t.readBufferSize > 0 && t.available() >= t.readBufferSize))
        return;
    t.paused = false;
    curl_easy_pause(t.curl.easy, CURLPAUSE_CONT);
}

void VNetworkEngine::finish(std::uint64_t id, VNetworkReply::NetworkError error, const VString& text) {
    VNetworkTransfer* found = m_transfers.find(id);
    if (!found)
        return;
    VNetworkTransfer& t = *found;
    m_transfers.remove(id);
    release(t);
    t.engine = nullptr;
    t.state = VNetworkTransfer::State::Finished;
    t.error = error;
    t.errorString = text;

    std::shared_ptr<VNetworkEngine> self = shared_from_this();
    VNetworkReply* reply = t.q;
    DestroyGuard guard(t);
    if (error != VNetworkReply::NoError) {
        reply->errorOccurred.emit(error);
        if (guard.destroyed)
            return;
    }
    reply->finished.emit();
    // A manager that is going away has shut its engine down first.
    if (!guard.destroyed && !m_dead)
        m_manager->finished.emit(reply);
}

void VNetworkEngine::markPending(VNetworkTransfer& t, unsigned events) {
    if (t.pending == 0)
        m_dirty.push_back(t.id);
    t.pending |= events;
}

bool VNetworkEngine::emitPending(std::uint64_t id) {
    VNetworkTransfer* found = m_transfers.find(id);
    if (!found)
        return false;
    VNetworkTransfer& t = *found;
    const unsigned events = t.pending;
    t.pending = 0;
    if (!events)
        return true;
    VNetworkReply* reply = t.q;
    DestroyGuard guard(t);
    auto alive = [&] { return !guard.destroyed && !m_dead && t.state == VNetworkTransfer::State::Running; };
    if (events & VNetworkTransfer::MetaData) {
        reply->metaDataChanged.emit();
        if (!alive())
            return false;
    }
    if (events & VNetworkTransfer::Upload) {
        reply->uploadProgress.emit(t.sent, t.sendTotal);
        if (!alive())
            return false;
    }
    if (events & VNetworkTransfer::Download) {
        reply->downloadProgress.emit(t.received, t.expected);
        if (!alive())
            return false;
    }
    if (events & VNetworkTransfer::ReadyRead) {
        reply->readyRead.emit();
        if (!alive())
            return false;
    }
    return true;
}

struct VNetworkEngine::Round {
    explicit Round(VNetworkEngine& e) : engine(e) { ++engine.m_driveDepth; }
    ~Round() {
        if (--engine.m_driveDepth == 0)
            engine.endRound();
    }
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;
    VNetworkEngine& engine;
};

void VNetworkEngine::endRound() {
    if (m_dead)
        return;
    for (curl_socket_t s : m_pendingRemovals)
        if (m_watched[static_cast<std::size_t>(s)] & kRemovalPending)
            dropWatch(s);
    m_pendingRemovals.clear();
}

void VNetworkEngine::drive(curl_socket_t socket, int events) {
    if (m_dead)
        return;
    std::shared_ptr<VNetworkEngine> self = shared_from_this();
    Round round(*this);
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    settle();
}

void VNetworkEngine::onSocketsReady() {
    if (m_dead)
        return;
    std::shared_ptr<VNetworkEngine> self = shared_from_this();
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
    settle();
}

void VNetworkEngine::settle() {
    act();
    // Transfers started by the slots just run (a client sending its next request from a finished
    // slot) get going now rather than one loop turn later. Once only, so that a client that always
    // starts another cannot keep the loop from its other work.
    if (m_started && !m_dead) {
        m_started = false;
        int running = 0;
        curl_multi_socket_action(m_multi, CURL_SOCKET_TIMEOUT, 0, &running);
        // Run for timeouts, libcurl forgets the timer it asked for, and when none is left it does
        // not say so: the timer it asked for when the transfer was added would fire for nothing.
        long nextMs = -1;
        if (curl_multi_timeout(m_multi, &nextMs) == CURLM_OK && nextMs < 0)
            setTimer(-1);
        act();
    }
}

void VNetworkEngine::act() {
    if (m_dead)
        return;

    // Buffers borrowed from the engine for this round (a nested round gets fresh ones).
    std::vector<std::pair<std::uint64_t, CURLcode>> done;
    done.swap(m_doneSpare);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        void* privateData = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
        done.emplace_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(privateData)),
                          message->data.result);
    }
    if (!m_dirty.empty()) {
        std::vector<std::uint64_t> dirty;
        dirty.swap(m_dirtySpare);
        dirty.swap(m_dirty); // m_dirty now holds the spare, empty buffer
        for (std::uint64_t id : dirty) {
            if (m_dead)
                return;
            emitPending(id);
        }
        dirty.clear();
        if (dirty.capacity() > m_dirtySpare.capacity())
            m_dirtySpare.swap(dirty);
    }
    for (const auto& [id, result] : done) {
        if (m_dead)
            return;
        completed(id, result);
    }
    done.clear();
    if (done.capacity() > m_doneSpare.capacity())
        m_doneSpare.swap(done);
}

void VNetworkEngine::completed(std::uint64_t id, CURLcode result) {
    VNetworkTransfer* found = m_transfers.find(id);
    if (!found)
        return;
    VNetworkTransfer& t = *found;
    if (result == CURLE_OK) {
        if (t.discardBody) {
            followRedirect(t);
            return;
        }
        if (t.body == VNetworkTransfer::Body::Bytes && t.sendTotal > 0 && !t.bodyDropped) {
            t.sent = t.sendTotal;
            markPending(t, VNetworkTransfer::Upload);
        }
        if (!emitPending(id))
            return;
        finish(id, VNetworkReply::NoError, VString());
        return;
    }
    const auto [error, text] = describeFailure(result, t);
    if (!emitPending(id))
        return;
    finish(id, error, text);
}

bool VNetworkEngine::followRedirect(VNetworkTransfer& t) {
    const std::uint64_t id = t.id;
    if (t.redirects >= maxRedirects) {
        finish(id, VNetworkReply::TooManyRedirectsError,
               VString("Too many redirects (more than %1)").arg(maxRedirects));
        return true;
    }
    const VUrl target = t.url.resolved(VUrl::fromEncoded(t.finalHeaders().value("location")));
    const VString scheme = target.scheme();
    if (!target.isValid() || target.isRelative() || (scheme != u"http" && scheme != u"https") ||
        target.host().isEmpty()) {
        finish(id, VNetworkReply::ProtocolUnknownError,
               VString("Cannot follow a redirect to an invalid URL or one of another protocol"));
        return true;
    }
    if (t.curl.https && scheme == u"http") {
        finish(id, VNetworkReply::InsecureRedirectError,
               VString("Refused to follow a redirect from https to http"));
        return true;
    }
    const bool toGet = (t.status == 303 && t.currentVerb != "HEAD") ||
                       ((t.status == 301 || t.status == 302) && t.currentVerb == "POST");
    if (toGet) {
        t.currentVerb = "GET";
        t.bodyDropped = true;
        t.source.reset();
    } else if (!t.bodyDropped && t.source && !t.source->rewind()) {
        finish(
            id, VNetworkReply::ContentReSendError,
            VString("The redirect needs the request body again, and its device cannot go back to its start"));
        return true;
    }
    ++t.redirects;
    curl_multi_remove_handle(m_multi, t.curl.easy);
    t.url = target;
    t.resetResponse();
    t.discardBody = false;
    t.buffer.clear();
    t.readOffset = 0;
    t.received = 0;

    std::shared_ptr<VNetworkEngine> self = shared_from_this();
    {
        DestroyGuard guard(t);
        t.q->redirected.emit(target);
        if (guard.destroyed)
            return true;
    }
    if (m_dead || t.state != VNetworkTransfer::State::Running)
        return true;

    VString error;
    VNetworkReply::NetworkError code = VNetworkReply::NoError;
    if (!configure(t, &error, &code)) {
        finish(id, code, error);
    } else if (curl_multi_add_handle(m_multi, t.curl.easy) != CURLM_OK) {
        finish(id, VNetworkReply::UnknownNetworkError, VString("The redirect could not be followed"));
    } else {
        m_started = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// libcurl callbacks: they only keep records.

int VNetworkEngine::socketCallback(CURL*, curl_socket_t s, int what, void* userp, void*) {
    auto* engine = static_cast<VNetworkEngine*>(userp);
    if (!engine->m_loop || s < 0)
        return 0;
    if (what == CURL_POLL_REMOVE) {
        if (!engine->isWatched(s))
            return 0;
        if (engine->m_driveDepth > 0) {
            // A connection that finished one exchange is often given the next before this round
            // ends: keep the watch until then instead of dropping and making it again.
            engine->m_watched[static_cast<std::size_t>(s)] |= kRemovalPending;
            engine->m_pendingRemovals.push_back(s);
        } else {
            engine->dropWatch(s);
        }
        return 0;
    }
    const int events = ((what & CURL_POLL_IN) ? VEventLoop::SocketReadable : 0) |
                       ((what & CURL_POLL_OUT) ? VEventLoop::SocketWritable : 0);
    engine->watch(s, events);
    return 0;
}

// A few sockets are watched by the loop one by one. Past kDirectWatches, libcurl's sockets move
// into one epoll set that the loop watches as a single descriptor, until none is left: the loop's
// cost per turn then does not grow with the transfers in flight, and one turn serves every socket
// that is ready.
void VNetworkEngine::watch(curl_socket_t s, int events) {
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

void VNetworkEngine::directWatch(curl_socket_t s, int events) {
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

void VNetworkEngine::epollWatch(curl_socket_t s, int events, bool added) {
    epoll_event ev{};
    ev.events = ((events & VEventLoop::SocketReadable) ? EPOLLIN : 0u) |
                ((events & VEventLoop::SocketWritable) ? EPOLLOUT : 0u);
    ev.data.fd = s;
    ::epoll_ctl(m_epoll, added ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, s, &ev);
}

void VNetworkEngine::useEpoll() {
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

void VNetworkEngine::dropWatch(curl_socket_t s) {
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

int VNetworkEngine::closeSocketCallback(void* clientp, curl_socket_t s) {
    auto* engine = static_cast<VNetworkEngine*>(clientp);
    if (!engine->m_dead)
        engine->dropWatch(s);
    return ::close(s);
}

int VNetworkEngine::timerCallback(CURLM*, long timeoutMs, void* userp) {
    static_cast<VNetworkEngine*>(userp)->setTimer(timeoutMs);
    return 0;
}

void VNetworkEngine::setTimer(long timeoutMs) {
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

std::size_t VNetworkEngine::headerCallback(char* data, std::size_t size, std::size_t count, void* userp) {
    auto& t = *static_cast<VNetworkTransfer*>(userp);
    const std::size_t length = size * count;
    if (t.headersComplete)
        return length; // trailers
    if (t.takeHeadLine(std::string_view(data, length)) != VNetworkReplyState::HeadLine::Complete)
        return length;
    VNetworkEngine* engine = t.engine;
    if (engine && engine->maxRedirects > 0 && isRedirectStatus(t.status) && t.hasField("location")) {
        t.discardBody = true;
        return length;
    }
    curl_off_t announced = -1;
    if (t.currentVerb != "HEAD" && t.curl.easy &&
        curl_easy_getinfo(t.curl.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
        t.expected = announced >= 0 ? announced : -1;
    if (engine)
        engine->markPending(t, VNetworkTransfer::MetaData);
    return length;
}

std::size_t VNetworkEngine::writeCallback(char* data, std::size_t size, std::size_t count, void* userp) {
    auto& t = *static_cast<VNetworkTransfer*>(userp);
    const std::size_t length = size * count;
    if (t.discardBody)
        return length;
    if (t.readBufferSize > 0 && t.available() >= t.readBufferSize) {
        t.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (t.readOffset > 0 && t.readOffset == t.buffer.size()) {
        t.buffer.clear();
        t.readOffset = 0;
    }
    if (t.buffer.capacity() == 0 && t.expected > 0 && t.readBufferSize == 0)
        t.buffer.reserve(static_cast<std::size_t>(std::min(t.expected, kMaxReserve)));
    t.buffer.append(data, length);
    t.received += static_cast<std::int64_t>(length);
    if (t.engine)
        t.engine->markPending(t, VNetworkTransfer::Download | VNetworkTransfer::ReadyRead);
    return length;
}

} // namespace detail
