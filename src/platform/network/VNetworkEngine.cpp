#include "VNetworkEngine_p.h"

#include "VAsciiHostName_p.h"
#include "VCurlExchange_p.h"
#include "VNetworkAccessManager_p.h"
#include "VRedirectDecision_p.h"

#include <VessaNetwork/VNetworkAccessManager.h>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <utility>

namespace Vessa::detail {

namespace {

// Reserving the announced body size avoids re-copying large downloads; without a size limit, a
// larger announcement is not trusted with memory up front.
constexpr std::int64_t kMaxReserve = 64 << 20;
// Under a size limit, a body of unknown length that outgrows this takes the rest of its allowance
// at once: reserved address space costs no memory until written, while each doubling copies the
// body and holds it twice for a moment.
constexpr std::size_t kEagerReserve = 1 << 20;

// The URL for an error text, which may end up in a log: without user information, and with "***"
// for the values of the query, which often carry keys.
VString urlForMessages(const VUrl& url) {
    VUrl shown = url;
    shown.setUserInfo(VString());
    if (shown.hasQuery()) {
        VUrlQuery names;
        for (const auto& [name, value] : VUrlQuery(shown).queryItems(VUrl::FullyEncoded))
            names.addQueryItem(name, value.isEmpty() ? VString() : VString("***"));
        shown.setQuery(names);
    }
    return shown.toString();
}

VString tooLargeText(std::int64_t limit) {
    return VString("The response is larger than its limit of %1 bytes").arg(limit);
}

// Room in the transfer's buffer for `more` bytes of body.
void makeRoom(VNetworkTransfer& t, std::size_t more) {
    std::string& buffer = t.buffer;
    const std::size_t needed = buffer.size() + more;
    if (needed <= buffer.capacity() || t.readBufferSize > 0)
        return; // a reader that keeps the buffer short takes what append gives
    const auto limit = static_cast<std::size_t>(t.maxResponseSize);
    std::size_t room = 0;
    if (buffer.capacity() == 0 && t.expected > 0)
        room = static_cast<std::size_t>(std::min(t.expected, limit ? t.maxResponseSize : kMaxReserve));
    else if (limit && buffer.capacity() >= kEagerReserve)
        room = t.readOffset + limit; // the writer never lets the body held pass the limit
    if (room > needed)
        buffer.reserve(room);
}

// Whether an easy handle is safe for another transfer (see VNetworkEngine::takeHandle).
bool handlesAreReusable() {
    const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
    return version && version->version_num >= 0x080100;
}

// Handles kept for reuse beyond those in use; more are cleaned up when they are done with.
constexpr std::size_t kMaxKeptHandles = 256;
// What one read from a socket may take. libcurl 8.x reads into one buffer of its multi handle,
// as large as the largest that a handle asks for: a body arrives in fewer rounds of the loop.
// Before 8.1.0 each handle has a buffer of its own, and every exchange a fresh handle.
constexpr long kReceiveBufferSize = 256 * 1024;
// The least number of idle connections kept (see keepConnectionsFor).
constexpr long kMinConnectionsKept = 64;

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

VByteArray wireUrl(const VUrl& url) {
    if (!url.hasFragment())
        return withAsciiHost(url.toEncoded());
    VUrl copy = url;
    copy.setFragment(VString());
    return withAsciiHost(copy.toEncoded());
}

} // namespace

// ---------------------------------------------------------------------------------------------

VNetworkEngine::VNetworkEngine() : m_reuseHandles(handlesAreReusable()) {
    initialiseCurl();
    m_multi = curl_multi_init();
    m_share = curl_share_init();
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    m_bridge.attach(m_multi);
    keepConnectionsFor(0);
}

VNetworkEngine::~VNetworkEngine() {
    shutdown();
}

void VNetworkEngine::shutdown() {
    if (m_dead)
        return;
    m_dead = true;
    // Managers end their replies before they let go of their transport; whatever is left ends here.
    for (VNetworkTransfer* t : m_transfers.takeAll()) {
        release(*t);
        t->engine = nullptr;
        if (t->state == VNetworkTransfer::State::Running)
            t->end(VNetworkReply::OperationCanceledError,
                   VString("Operation canceled: the transport went away"));
    }
    m_bridge.shutdown();
    for (CURL* e : m_retired)
        curl_easy_cleanup(e);
    for (CURL* e : m_ready)
        curl_easy_cleanup(e);
    m_retired.clear();
    m_ready.clear();
    curl_multi_cleanup(m_multi);
    m_multi = nullptr;
    curl_share_cleanup(m_share);
    m_share = nullptr;
}

void VNetworkEngine::keepConnectionsFor(std::size_t inFlight) {
    // libcurl 8.x keeps idle connections up to four per transfer still running when one becomes
    // idle, so a round in which most transfers finish closes most connections and the next round
    // opens them again (with 64 in flight, 780 connections for 20,000 calls and half the rate);
    // 7.88 counted every transfer added. Four per transfer at the most ever in flight here keeps
    // on either version what 7.88 kept.
    const long wanted = std::max<long>(kMinConnectionsKept, 4 * static_cast<long>(inFlight));
    if (wanted <= m_maxConnects)
        return;
    m_maxConnects = wanted;
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, m_maxConnects);
}

CURL* VNetworkEngine::makeHandle() {
    CURL* e = curl_easy_init();
    if (!e)
        return nullptr;
    curl_easy_setopt(e, CURLOPT_SHARE, m_share);
    setCommonOptions(e);
    return e;
}

void VNetworkEngine::setCommonOptions(CURL* e) {
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &VNetworkLoopBridge::closeSocketCallback);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &m_bridge);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    // Proxies come from the manager only: the environment's no-proxy list is not read either.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    // Content codings are the caller's business: never decode them here.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &VNetworkEngine::headerCallback);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &VNetworkEngine::writeCallback);
    if (m_reuseHandles)
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
}

void VNetworkEngine::prepareForReuse(CURL* e) {
    // Every option back to its default (the share handle stays), then the common ones again.
    curl_easy_reset(e);
    setCommonOptions(e);
}

CURL* VNetworkEngine::takeHandle() {
    CURL* e = nullptr;
    if (!m_ready.empty()) {
        e = m_ready.back();
        m_ready.pop_back();
    } else if (m_reuseHandles && !m_retired.empty()) {
        e = m_retired.back();
        m_retired.pop_back();
        prepareForReuse(e);
    } else {
        if (!m_reuseHandles && !m_retired.empty()) {
            curl_easy_cleanup(m_retired.back());
            m_retired.pop_back();
        }
        e = makeHandle();
    }
    // Idle time has work when handles wait for a reset or a clean-up, or when no spare is left.
    if (!m_reuseHandles || !m_retired.empty() || m_ready.empty())
        tidyWhenIdle();
    return e;
}

void VNetworkEngine::retire(CURL* easy, bool onlyCommonOptions) {
    // Nothing of the transfer may stay reachable from a handle that outlives it.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    if (!m_reuseHandles) {
        // One handle waits for idle time. When transfers end faster than the loop gets idle, the
        // older one is cleaned up at once: the next handle made then reuses its memory while that
        // is still in the cache, where a pile of handles cleaned up later would leave it cold.
        // While slots run, the handles wait for the transfers those slots start, each of which
        // cleans up one just before it makes its own (takeHandle).
        if (m_acting == 0)
            tidy();
    } else if (m_ready.size() + m_retired.size() >= kMaxKeptHandles) {
        curl_easy_cleanup(easy);
        return;
    } else if (onlyCommonOptions) {
        // The next exchange sets again all that this one set.
        m_ready.push_back(easy);
        return;
    }
    m_retired.push_back(easy);
    tidyWhenIdle();
}

void VNetworkEngine::tidyWhenIdle() {
    VEventLoop* loop = m_bridge.loop();
    if (m_tidyToken.use_count() > 1 || m_dead || !loop)
        return;
    std::weak_ptr<VNetworkEngine> weak = weak_from_this();
    loop->postWhenIdle([weak, token = m_tidyToken]() mutable {
        token.reset();
        if (auto self = weak.lock()) {
            self->tidy();
            if (self->m_ready.empty() && !self->m_dead)
                if (CURL* e = self->makeHandle())
                    self->m_ready.push_back(e);
        }
    });
}

void VNetworkEngine::tidy() {
    for (CURL* e : m_retired) {
        if (m_reuseHandles) {
            prepareForReuse(e);
            m_ready.push_back(e);
        } else {
            curl_easy_cleanup(e);
        }
    }
    m_retired.clear();
}

VNetworkReply* VNetworkEngine::start(VNetworkAccessManager& manager, const VNetworkRequest& request,
                                     const VByteArray& verb, const VNetworkRequestBody& body) {
    VNetworkReply* reply =
        VNetworkReplyState::makeReply(std::make_unique<VNetworkTransfer>(), manager, this, request, verb);
    auto& t = static_cast<VNetworkTransfer&>(VNetworkReplyState::of(*reply));
    t.currentVerb = verb;
    t.body = body.kind;
    t.bodyBytes = body.bytes;
    t.bodyDevice = body.device;
    t.multiPart = body.multiPart;
    if (request.transferTimeout().count() > 0)
        t.deadline = std::chrono::steady_clock::now() + request.transferTimeout();

    // The loop is chosen afresh whenever nothing of the previous one is in use (the manager starts
    // nothing without a current loop).
    if (m_transfers.empty() && !m_bridge.inUse())
        m_bridge.setLoop(VEventLoop::current());
    if (t.managerRecord->maxConnectionsPerHost != m_maxConnectionsPerHost) {
        m_maxConnectionsPerHost = t.managerRecord->maxConnectionsPerHost;
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(m_maxConnectionsPerHost));
    }
    t.engine = this;
    t.id = m_transfers.add(&t);
    keepConnectionsFor(m_transfers.size());

    if (m_acting > 0)
        queueBegin(t.id);
    else
        begin(t);
    return reply;
}

void VNetworkEngine::begin(VNetworkTransfer& t) {
    VString error;
    VNetworkReply::NetworkError code = VNetworkReply::NoError;
    if (!beginExchange(t, &error, &code))
        failLater(t, code, error);
}

void VNetworkEngine::queueBegin(std::uint64_t id) {
    // The bridge's timer, due now, makes sure of the queue: a slot that runs a loop of its own
    // before the round ends (waiting for the reply it just started) gets a round from that loop,
    // which begins it. Otherwise the timer is the one that adding the transfer has libcurl ask for
    // anyway.
    if (m_toBegin.empty())
        m_bridge.driveSoon();
    m_toBegin.push_back(id);
}

void VNetworkEngine::beginQueued() {
    if (m_toBegin.empty())
        return;
    std::vector<std::uint64_t> ids;
    ids.swap(m_toBegin);
    for (const std::uint64_t id : ids) {
        if (m_dead)
            return;
        // A transfer aborted since it was queued is gone from the table.
        if (VNetworkTransfer* t = m_transfers.find(id))
            begin(*t);
    }
    ids.clear();
    if (m_toBegin.empty())
        m_toBegin.swap(ids); // keep the capacity
}

bool VNetworkEngine::beginExchange(VNetworkTransfer& t, VString* error, VNetworkReply::NetworkError* code) {
    *code = VNetworkReply::ProtocolUnknownError;
    const VUrl& url = t.url;
    if (!url.isValid() || url.isEmpty()) {
        *error = VString("Cannot send a request for an invalid URL: ") + url.errorString();
        return false;
    }
    if (url.isRelative()) {
        *error = VString("Cannot send a request for the relative URL \"") + urlForMessages(url) +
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
    // A plain scan: find_first_of searches the set once per character.
    const auto hostEnd = std::find_if(authority.begin(), authority.end(),
                                      [](char c) { return c == '/' || c == '?' || c == '#'; });
    authority = authority.substr(0, static_cast<std::size_t>(hostEnd - authority.begin()));
    authority = authority.substr(authority.find('@') == std::string_view::npos ? 0 : authority.find('@') + 1);
    if (authority.empty() || authority.front() == ':') {
        *error = VString("The URL \"") + urlForMessages(url) + "\" names no host";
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
        // A redirect: the next exchange on a handle made ready for it (see takeHandle).
        retire(t.curl.easy, t.curl.onlyCommonOptions);
        t.curl.easy = nullptr;
    }
    t.curl.easy = takeHandle();
    t.curl.onlyCommonOptions = false; // until every option of this exchange is set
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
    const VNetworkAccessManagerPrivate& settings = *t.managerRecord;
    curl_easy_setopt(e, CURLOPT_PROXY, settings.proxy.constData());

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
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
    if (settings.idleTimeout.count() > 0) {
        t.lastActivity = std::chrono::steady_clock::now();
        if (!t.idleTimer)
            watchIdle(t, settings.idleTimeout);
    }

    if (https)
        applyTls(e, t.request.sslConfiguration());
    const BodyFraming framing = applyVerbAndBody(t);
    applyHeaderList(t, framing);
    // Every exchange sets the options above that are not under a condition, and retire() clears
    // the pointers among them; an option set only for some exchanges (TLS, a deadline, a method
    // or body) stays on the handle until a reset. Any new conditional option belongs here.
    t.curl.onlyCommonOptions =
        !https && t.deadline == std::chrono::steady_clock::time_point{} && framing.plainGet;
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
    m_bridge.loop()->post([weak, id, error, text] {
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
            retire(t.curl.easy, t.curl.onlyCommonOptions);
        t.curl.easy = nullptr;
    }
    t.source.reset();
    if (t.idleTimer) {
        if (VEventLoop* loop = m_bridge.loop())
            loop->cancelTimer(t.idleTimer);
        t.idleTimer = 0;
    }
}

void VNetworkEngine::watchIdle(VNetworkTransfer& t, std::chrono::milliseconds after) {
    // One timer per transfer, moved on only when it fires: the callbacks just note the time.
    std::weak_ptr<VNetworkEngine> weak = weak_from_this();
    const std::uint64_t id = t.id;
    t.idleTimer = m_bridge.loop()->startTimer(after, [weak, id] {
        const std::shared_ptr<VNetworkEngine> self = weak.lock();
        VNetworkTransfer* found = self ? self->m_transfers.find(id) : nullptr;
        if (!found)
            return;
        found->idleTimer = 0;
        const std::chrono::milliseconds limit = found->managerRecord->idleTimeout;
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - found->lastActivity);
        if (quiet < limit)
            self->watchIdle(*found, limit - quiet);
        else
            self->finish(id, VNetworkReply::TimeoutError,
                         VString("No data received or sent for %1 ms").arg(limit.count()));
    });
}

void VNetworkEngine::detach(VNetworkTransfer& t) {
    if (t.engine != this)
        return;
    m_transfers.remove(t.id);
    if (!m_dead)
        release(t);
    t.engine = nullptr;
}

void VNetworkEngine::stop(VNetworkReply& reply) {
    detach(static_cast<VNetworkTransfer&>(VNetworkReplyState::of(reply)));
}

void VNetworkEngine::resume(VNetworkReply& reply) {
    resumeIfRoom(static_cast<VNetworkTransfer&>(VNetworkReplyState::of(reply)));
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
    const std::shared_ptr<VNetworkEngine> self = shared_from_this();
    t.finish(error, text);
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
    return !events || t.emit(events);
}

void VNetworkEngine::settle() {
    act();
    beginQueued();
    // Transfers started by the slots just run (a client sending its next request from a finished
    // slot) get going now rather than one loop turn later. Once only, so that a client that always
    // starts another cannot keep the loop from its other work.
    if (m_started && !m_dead) {
        m_started = false;
        m_bridge.runTimeouts();
        act();
        beginQueued();
    }
}

void VNetworkEngine::act() {
    if (m_dead)
        return;
    // Transfers that the slots start are begun after the round's slots have all run (see
    // beginQueued): each exchange's libcurl set-up then runs in one stretch for all of them
    // instead of between one reply's handling and the next.
    struct Acting {
        explicit Acting(int& depth) : depth(depth) { ++depth; }
        ~Acting() { --depth; }
        int& depth;
    } acting(m_acting);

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
    // Out of the multi handle all at once, before any slot runs: that part of libcurl then runs in
    // one stretch rather than between the slots (release() finds them removed).
    for (const auto& entry : done)
        if (const VNetworkTransfer* t = m_transfers.find(entry.first); t && t->curl.easy)
            curl_multi_remove_handle(m_multi, t->curl.easy);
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

void VNetworkEngine::followRedirect(VNetworkTransfer& t) {
    const std::uint64_t id = t.id;
    if (const int maxRedirects = t.managerRecord->maxRedirects; t.redirects >= maxRedirects) {
        finish(id, VNetworkReply::TooManyRedirectsError,
               VString("Too many redirects (more than %1)").arg(maxRedirects));
        return;
    }
    const VUrl target = t.url.resolved(VUrl::fromEncoded(t.finalHeaders().value("location")));
    const RedirectDecision decision = decideRedirect(t.status, t.currentVerb.view(), t.url, target);
    if (decision.action == RedirectDecision::Refuse) {
        finish(id, decision.error, VString(decision.reason));
        return;
    }
    if (decision.action == RedirectDecision::FollowAsGet) {
        t.currentVerb = "GET";
        t.bodyDropped = true;
        t.source.reset();
    } else if (!t.bodyDropped && t.source && !t.source->rewind()) {
        finish(
            id, VNetworkReply::ContentReSendError,
            VString("The redirect needs the request body again, and its device cannot go back to its start"));
        return;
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
            return;
    }
    if (m_dead || t.state != VNetworkTransfer::State::Running)
        return;

    VString error;
    VNetworkReply::NetworkError code = VNetworkReply::NoError;
    if (!configure(t, &error, &code)) {
        finish(id, code, error);
    } else if (curl_multi_add_handle(m_multi, t.curl.easy) != CURLM_OK) {
        finish(id, VNetworkReply::UnknownNetworkError, VString("The redirect could not be followed"));
    } else {
        m_started = true;
    }
}

// ---------------------------------------------------------------------------------------------
// libcurl callbacks: they only keep records.

std::size_t VNetworkEngine::headerCallback(char* data, std::size_t size, std::size_t count, void* userp) {
    auto& t = *static_cast<VNetworkTransfer*>(userp);
    const std::size_t length = size * count;
    if (t.idleTimer)
        t.lastActivity = std::chrono::steady_clock::now();
    if (t.headersComplete)
        return length; // trailers
    VNetworkReplyState::HeadLine taken;
    try {
        taken = t.takeHeadLine(std::string_view(data, length));
    } catch (const std::bad_alloc&) {
        t.curl.outOfMemory = true;
        return 0;
    }
    if (taken == VNetworkReplyState::HeadLine::Refused)
        // libcurl 7.x refuses such a head itself; 8.x passes the line on.
        return t.curl.refuse(VNetworkReply::ProtocolFailure,
                             "Protocol error: the first header line is folded onto nothing");
    if (taken != VNetworkReplyState::HeadLine::Complete)
        return length;
    // libcurl reads a Content-Length too large for it as "unknown" and then takes a closed
    // connection for the end of the body; an invalid one leaves the end of the body unknown.
    std::int64_t contentLength = -1;
    if (!t.contentLength(contentLength))
        return t.curl.refuse(VNetworkReply::ProtocolFailure, "Protocol error: invalid Content-Length");
    VNetworkEngine* engine = t.engine;
    if (engine && t.managerRecord->maxRedirects > 0 && isRedirectStatus(t.status) && t.hasField("location")) {
        t.discardBody = true;
        return length;
    }
    curl_off_t announced = -1;
    if (t.currentVerb != "HEAD" && t.curl.easy &&
        curl_easy_getinfo(t.curl.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
        t.expected = announced >= 0 ? announced : -1;
    if (t.announcesTooMuch())
        return t.curl.refuse(VNetworkReply::ResponseTooLargeError, tooLargeText(t.maxResponseSize));
    if (engine)
        engine->markPending(t, VNetworkTransfer::MetaData);
    return length;
}

std::size_t VNetworkEngine::writeCallback(char* data, std::size_t size, std::size_t count, void* userp) {
    auto& t = *static_cast<VNetworkTransfer*>(userp);
    const std::size_t length = size * count;
    if (t.idleTimer)
        t.lastActivity = std::chrono::steady_clock::now();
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
    if (!t.fits(length))
        return t.curl.refuse(VNetworkReply::ResponseTooLargeError, tooLargeText(t.maxResponseSize));
    try {
        makeRoom(t, length);
        t.buffer.append(data, length);
    } catch (const std::bad_alloc&) {
        t.curl.outOfMemory = true;
        return 0;
    }
    t.received += static_cast<std::int64_t>(length);
    if (t.engine)
        t.engine->markPending(t, VNetworkTransfer::Download | VNetworkTransfer::ReadyRead);
    return length;
}

} // namespace Vessa::detail
