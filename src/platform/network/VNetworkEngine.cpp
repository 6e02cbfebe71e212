#include "VNetworkEngine.h"

#include <VessaCore/VFile.h>
#include <VessaNetwork/VNetworkAccessManager.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace detail {

namespace {

constexpr std::size_t kMaxPooledHandles = 64;
// Reserving the announced body size avoids re-copying large downloads; a larger announcement is
// not trusted with memory up front.
constexpr std::int64_t kMaxReserve = 64 << 20;

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int effectivePort(const VUrl& url) {
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

bool sameHostAndPort(const VUrl& a, const VUrl& b) {
    return a.host(VUrl::FullyEncoded) == b.host(VUrl::FullyEncoded) && effectivePort(a) == effectivePort(b);
}

VByteArray wireUrl(const VUrl& url) {
    if (!url.hasFragment())
        return url.toEncoded();
    VUrl copy = url;
    copy.setFragment(VString());
    return copy.toEncoded();
}

// The request's multipart Content-Type with the body's boundary: another type is replaced, a
// multipart type keeps its other parameters and gets this boundary.
VByteArray multipartContentType(std::string_view requested, const VHttpMultiPart& multiPart) {
    const VByteArray own = multiPart.contentType();
    const std::string_view mainType = trimmed(requested.substr(0, requested.find(';')));
    if (!startsWithIgnoreCase(mainType, "multipart/") || mainType.size() == 10)
        return own;
    VByteArray out(mainType);
    const std::size_t semicolon = requested.find(';');
    std::string_view rest =
        semicolon == std::string_view::npos ? std::string_view() : requested.substr(semicolon + 1);
    while (!rest.empty()) {
        const std::size_t next = rest.find(';');
        const std::string_view param = trimmed(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        if (param.empty() || startsWithIgnoreCase(param, "boundary="))
            continue;
        out.append("; ").append(param);
    }
    const std::ptrdiff_t at = own.indexOf("; boundary=");
    out.append(own.mid(at));
    return out;
}

void appendHeader(curl_slist*& list, std::string_view name, std::string_view value) {
    std::string line;
    line.reserve(name.size() + value.size() + 2);
    line.append(name);
    if (value.empty()) {
        line.push_back(';'); // curl's form for a header sent with an empty value
    } else {
        line.append(": ");
        line.append(value);
    }
    if (curl_slist* grown = curl_slist_append(list, line.c_str()))
        list = grown;
}

// "Name:" keeps libcurl from sending its own header of that name.
void suppressHeader(curl_slist*& list, const char* name) {
    std::string line(name);
    line.push_back(':');
    if (curl_slist* grown = curl_slist_append(list, line.c_str()))
        list = grown;
}

std::pair<VNetworkReply::NetworkError, VString> describeFailure(CURLcode code, const VNetworkTransfer& t) {
    const VString detail = VString::fromUtf8(t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code));
    using R = VNetworkReply;
    switch (code) {
    case CURLE_COULDNT_CONNECT: {
        long osErrno = 0;
        curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &osErrno);
        if (osErrno == ETIMEDOUT)
            return {R::TimeoutError, VString("Connection timed out: ") + detail};
        if (osErrno == ECONNREFUSED || osErrno == 0)
            return {R::ConnectionRefusedError, VString("Connection refused: ") + detail};
        return {R::TemporaryNetworkFailureError, VString("Cannot connect: ") + detail};
    }
    case CURLE_COULDNT_RESOLVE_HOST:
        return {R::HostNotFoundError, VString("Host not found: ") + detail};
    case CURLE_OPERATION_TIMEDOUT:
        return {R::TimeoutError, VString("Operation timed out: ") + detail};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return {R::SslHandshakeFailedError, VString("TLS handshake failed: ") + detail};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // With TLS 1.3 a server refuses a client certificate after the handshake, by an alert.
        if (t.url.scheme() == u"https" &&
            std::string_view(t.errorBuffer).find(" alert ") != std::string_view::npos)
            return {R::SslHandshakeFailedError, VString("TLS failure: ") + detail};
        [[fallthrough]];
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return {R::RemoteHostClosedError, VString("Remote host closed the connection: ") + detail};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return {R::ProtocolUnknownError, VString("Unsupported or malformed URL: ") + detail};
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {R::ProxyError, VString("Proxy host not found: ") + detail};
    case CURLE_PROXY:
        return {R::ProxyError, VString("Proxy failure: ") + detail};
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR:
        if (t.abortReason != R::NoError)
            return {t.abortReason, t.abortText};
        return {R::ContentReadError, VString("Cannot read the request body: ") + detail};
    case CURLE_SEND_FAIL_REWIND:
        return {R::ContentReSendError, VString("The request body cannot be sent again: ") + detail};
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_FILESIZE_EXCEEDED:
        return {R::ProtocolFailure, VString("Protocol error: ") + detail};
    default:
        return {R::UnknownNetworkError, detail};
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

VNetworkTransfer::~VNetworkTransfer() {
    if (engine)
        engine->detach(*this);
    if (headerList)
        curl_slist_free_all(headerList);
}

void VNetworkTransfer::resetResponse() {
    status = 0;
    reason.clear();
    version.clear();
    parsing.clear();
    headersComplete = false;
    discardBody = false;
    headers.clear();
    expected = -1;
}

// ---------------------------------------------------------------------------------------------

VNetworkEngine::VNetworkEngine(VNetworkAccessManager* manager) : m_manager(manager) {
    initialiseCurl();
    m_multi = curl_multi_init();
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
    auto transfers = std::move(m_transfers);
    m_transfers.clear();
    for (auto& [id, t] : transfers) {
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
        for (const auto& [fd, events] : m_watched)
            m_loop->unwatchSocket(fd);
    }
    m_timer = 0;
    m_watched.clear();
    for (CURL* easy : m_freeEasy)
        curl_easy_cleanup(easy);
    m_freeEasy.clear();
    curl_multi_cleanup(m_multi);
    m_multi = nullptr;
}

CURL* VNetworkEngine::takeEasy() {
    if (!m_freeEasy.empty()) {
        CURL* easy = m_freeEasy.back();
        m_freeEasy.pop_back();
        return easy;
    }
    return curl_easy_init();
}

void VNetworkEngine::returnEasy(CURL* easy) {
    curl_easy_reset(easy);
    if (m_freeEasy.size() < kMaxPooledHandles)
        m_freeEasy.push_back(easy);
    else
        curl_easy_cleanup(easy);
}

VNetworkReply* VNetworkEngine::start(const VNetworkRequest& request, const VByteArray& verb,
                                     VNetworkTransfer::Body body, const VByteArray* bytes, VIODevice* device,
                                     VHttpMultiPart* multiPart) {
    auto* reply = new VNetworkReply(m_manager);
    VNetworkTransfer& t = *reply->d;
    t.manager = m_manager;
    t.request = request;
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
    if (m_transfers.empty() && m_watched.empty() && m_timer == 0)
        m_loop = VEventLoop::current();
    if (!m_loop) {
        t.state = VNetworkTransfer::State::Finished;
        t.error = VNetworkReply::UnknownNetworkError;
        t.errorString =
            VString("No event loop runs in this thread; create a VEventLoop before sending requests");
        return reply;
    }
    t.engine = this;
    t.id = ++m_lastId;
    t.state = VNetworkTransfer::State::Running;
    m_transfers.emplace(t.id, &t);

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
    const VString scheme = url.scheme();
    if (scheme != u"http" && scheme != u"https") {
        *error = VString("Protocol \"") + scheme + "\" is unknown";
        return false;
    }
    if (url.host().isEmpty()) {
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
    if (curl_multi_add_handle(m_multi, t.easy) != CURLM_OK) {
        *code = VNetworkReply::UnknownNetworkError;
        *error = VString("The transfer could not be started");
        return false;
    }
    return true;
}

bool VNetworkEngine::configure(VNetworkTransfer& t, VString* error, VNetworkReply::NetworkError* code) {
    if (!t.easy)
        t.easy = takeEasy();
    else
        curl_easy_reset(t.easy);
    if (!t.easy) {
        *code = VNetworkReply::UnknownNetworkError;
        *error = VString("Out of transfer handles");
        return false;
    }
    if (t.headerList) {
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }
    CURL* e = t.easy;
    t.errorBuffer[0] = '\0';
    const bool https = t.url.scheme() == u"https";

    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(t.id)));
    const VByteArray url = wireUrl(t.url);
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    // Content codings are the caller's business: never decode them here.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    if (https)
        curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
    // An empty proxy also keeps libcurl from reading proxy environment variables.
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &VNetworkEngine::headerCallback);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &VNetworkEngine::writeCallback);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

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

    if (https) {
        const VSslConfiguration ssl = t.request.sslConfiguration();
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, ssl.peerVerify() ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, ssl.verifyHostName() ? 2L : 0L);
        VByteArray caPem = ssl.caCertificatesPem();
        if (!caPem.isEmpty() && !ssl.caCertificatesFile().isEmpty()) {
            // Both given: trust both, in one bundle.
            VFile file(ssl.caCertificatesFile());
            if (file.open(VIODevice::ReadOnly))
                caPem.append("\n").append(file.readAll());
        }
        if (!caPem.isEmpty()) {
            curl_blob blob{caPem.data(), static_cast<std::size_t>(caPem.size()), CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        } else if (!ssl.caCertificatesFile().isEmpty()) {
            curl_easy_setopt(e, CURLOPT_CAINFO, ssl.caCertificatesFile().toUtf8().constData());
        }
        VByteArray certPem = ssl.localCertificatePem();
        if (!certPem.isEmpty()) {
            curl_blob blob{certPem.data(), static_cast<std::size_t>(certPem.size()), CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_SSLCERT_BLOB, &blob);
            curl_easy_setopt(e, CURLOPT_SSLCERTTYPE, "PEM");
        } else if (!ssl.localCertificateFile().isEmpty()) {
            curl_easy_setopt(e, CURLOPT_SSLCERT, ssl.localCertificateFile().toUtf8().constData());
        }
        VByteArray keyPem = ssl.privateKeyPem();
        if (!keyPem.isEmpty()) {
            curl_blob blob{keyPem.data(), static_cast<std::size_t>(keyPem.size()), CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_SSLKEY_BLOB, &blob);
            curl_easy_setopt(e, CURLOPT_SSLKEYTYPE, "PEM");
        } else if (!ssl.privateKeyFile().isEmpty()) {
            curl_easy_setopt(e, CURLOPT_SSLKEY, ssl.privateKeyFile().toUtf8().constData());
        }
        if (!ssl.privateKeyPassword().isEmpty())
            curl_easy_setopt(e, CURLOPT_KEYPASSWD, ssl.privateKeyPassword().constData());
        if (ssl.minimumProtocol() == VSslConfiguration::TlsV1_2)
            curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        else if (ssl.minimumProtocol() == VSslConfiguration::TlsV1_3)
            curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_3));
    }

    // Verb and body.
    const VByteArray& verb = t.currentVerb;
    const bool hasBody = !t.bodyDropped && t.body != VNetworkTransfer::Body::None;
    const bool streamed = hasBody && t.source;
    bool sendsBody = false;
    if (verb == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (verb == "GET" && (!hasBody || (!streamed && t.bodyBytes.isEmpty()))) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (verb != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.constData());
        if (streamed) {
            t.sendTotal = t.source->size();
            t.sent = 0;
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.sendTotal));
            curl_easy_setopt(e, CURLOPT_READFUNCTION, &VNetworkEngine::readCallback);
            curl_easy_setopt(e, CURLOPT_READDATA, &t);
            curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &VNetworkEngine::seekCallback);
            curl_easy_setopt(e, CURLOPT_SEEKDATA, &t);
            curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024L);
            sendsBody = true;
        } else {
            const bool empty = !hasBody || t.bodyBytes.isEmpty();
            if (!empty || verb == "POST" || verb == "PUT" || verb == "PATCH") {
                static const char nothing[] = "";
                t.sendTotal = empty ? 0 : t.bodyBytes.size();
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.sendTotal));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, empty ? nothing : t.bodyBytes.constData());
                sendsBody = true;
            }
        }
    }

    // Headers: the request's own, in order; libcurl's defaults that the request did not ask for
    // are switched off.
    const VHttpHeaders& headers = t.request.headers();
    const bool crossHost = !sameHostAndPort(t.url, t.request.url());
    const bool multipart = streamed && t.body == VNetworkTransfer::Body::MultiPart;
    bool hasAccept = false, hasExpect = false, hasContentType = false;
    curl_slist* list = nullptr;
    for (std::ptrdiff_t i = 0; i < headers.size(); ++i) {
        const std::string_view name = headers.nameAt(i);
        std::string_view value = headers.valueAt(i);
        if (name == "content-length" || name == "transfer-encoding")
            continue;
        if (crossHost &&
            (name == "authorization" || name == "cookie" || name == "proxy-authorization" || name == "host"))
            continue;
        if (t.bodyDropped && (name == "content-type" || name == "content-encoding"))
            continue;
        if (name == "accept")
            hasAccept = true;
        else if (name == "expect")
            hasExpect = true;
        if (name == "content-type") {
            if (multipart) {
                if (hasContentType)
                    continue;
                if (VHttpMultiPart* mp = t.multiPart.data()) {
                    hasContentType = true;
                    appendHeader(list, name, multipartContentType(value, *mp).view());
                }
                continue;
            }
            hasContentType = true;
        }
        appendHeader(list, name, value);
    }
    if (multipart && !hasContentType) {
        if (VHttpMultiPart* mp = t.multiPart.data()) {
            appendHeader(list, "content-type", mp->contentType().view());
            hasContentType = true;
        }
    }
    if (!hasAccept)
        suppressHeader(list, "Accept");
    if (!hasExpect)
        suppressHeader(list, "Expect");
    if (sendsBody && !hasContentType)
        suppressHeader(list, "Content-Type");
    t.headerList = list;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    return true;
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
    if (t.easy) {
        if (m_multi)
            curl_multi_remove_handle(m_multi, t.easy);
        returnEasy(t.easy);
        t.easy = nullptr;
    }
    if (t.headerList) {
        curl_slist_free_all(t.headerList);
        t.headerList = nullptr;
    }
    t.source.reset();
}

void VNetworkEngine::detach(VNetworkTransfer& t) {
    if (t.engine != this)
        return;
    m_transfers.erase(t.id);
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
    if (!t.paused || !t.easy || (t.readBufferSize > 0 && t.available() >= t.readBufferSize))
        return;
    t.paused = false;
    curl_easy_pause(t.easy, CURLPAUSE_CONT);
}

void VNetworkEngine::finish(std::uint64_t id, VNetworkReply::NetworkError error, const VString& text) {
    auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    VNetworkTransfer& t = *it->second;
    m_transfers.erase(it);
    release(t);
    t.engine = nullptr;
    t.state = VNetworkTransfer::State::Finished;
    t.error = error;
    t.errorString = text;

    std::shared_ptr<VNetworkEngine> self = shared_from_this();
    VNetworkReply* reply = t.q;
    VPointer<VNetworkReply> guard(reply);
    VPointer<VNetworkAccessManager> manager = t.manager;
    if (error != VNetworkReply::NoError) {
        reply->errorOccurred.emit(error);
        if (!guard)
            return;
    }
    reply->finished.emit();
    if (!guard)
        return;
    if (VNetworkAccessManager* m = manager.data())
        m->finished.emit(reply);
}

void VNetworkEngine::markPending(VNetworkTransfer& t, unsigned events) {
    if (t.pending == 0)
        m_dirty.push_back(t.id);
    t.pending |= events;
}

bool VNetworkEngine::emitPending(std::uint64_t id) {
    auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return false;
    VNetworkTransfer& t = *it->second;
    const unsigned events = t.pending;
    t.pending = 0;
    if (!events)
        return true;
    VNetworkReply* reply = t.q;
    VPointer<VNetworkReply> guard(reply);
    auto alive = [&] { return guard && !m_dead && t.state == VNetworkTransfer::State::Running; };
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

void VNetworkEngine::drive(curl_socket_t socket, int events) {
    if (m_dead)
        return;
    std::shared_ptr<VNetworkEngine> self = shared_from_this();
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);

    std::vector<std::pair<std::uint64_t, CURLcode>> done;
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
        dirty.swap(m_dirty);
        for (std::uint64_t id : dirty) {
            if (m_dead)
                return;
            emitPending(id);
        }
    }
    for (const auto& [id, result] : done) {
        if (m_dead)
            return;
        completed(id, result);
    }
}

void VNetworkEngine::completed(std::uint64_t id, CURLcode result) {
    auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    VNetworkTransfer& t = *it->second;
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
    const VUrl target = t.url.resolved(VUrl::fromEncoded(t.headers.value("location")));
    const VString scheme = target.scheme();
    if (!target.isValid() || target.isRelative() || (scheme != u"http" && scheme != u"https") ||
        target.host().isEmpty()) {
        finish(id, VNetworkReply::ProtocolUnknownError,
               VString("Cannot follow a redirect to an invalid URL or one of another protocol"));
        return true;
    }
    if (t.url.scheme() == u"https" && scheme == u"http") {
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
    curl_multi_remove_handle(m_multi, t.easy);
    t.url = target;
    t.resetResponse();
    t.buffer.clear();
    t.readOffset = 0;
    t.received = 0;

    VPointer<VNetworkReply> guard(t.q);
    std::shared_ptr<VNetworkEngine> self = shared_from_this();
    t.q->redirected.emit(target);
    if (!guard || m_dead || t.state != VNetworkTransfer::State::Running)
        return true;

    VString error;
    VNetworkReply::NetworkError code = VNetworkReply::NoError;
    if (!configure(t, &error, &code)) {
        finish(id, code, error);
    } else if (curl_multi_add_handle(m_multi, t.easy) != CURLM_OK) {
        finish(id, VNetworkReply::UnknownNetworkError, VString("The redirect could not be followed"));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// libcurl callbacks: they only keep records.

int VNetworkEngine::socketCallback(CURL*, curl_socket_t s, int what, void* userp, void*) {
    auto* engine = static_cast<VNetworkEngine*>(userp);
    if (!engine->m_loop)
        return 0;
    if (what == CURL_POLL_REMOVE) {
        if (engine->m_watched.erase(s))
            engine->m_loop->unwatchSocket(s);
        return 0;
    }
    const int events = ((what & CURL_POLL_IN) ? VEventLoop::SocketReadable : 0) |
                       ((what & CURL_POLL_OUT) ? VEventLoop::SocketWritable : 0);
    auto it = engine->m_watched.find(s);
    if (it != engine->m_watched.end() && it->second == events)
        return 0;
    engine->m_watched[s] = events;
    std::weak_ptr<VNetworkEngine> weak = engine->weak_from_this();
    engine->m_loop->watchSocket(s, events, [weak](int fd, int ready) {
        if (auto self = weak.lock()) {
            int flags = 0;
            if (ready & VEventLoop::SocketReadable)
                flags |= CURL_CSELECT_IN;
            if (ready & VEventLoop::SocketWritable)
                flags |= CURL_CSELECT_OUT;
            if (ready & VEventLoop::SocketError)
                flags |= CURL_CSELECT_ERR;
            self->drive(fd, flags);
        }
    });
    return 0;
}

int VNetworkEngine::timerCallback(CURLM*, long timeoutMs, void* userp) {
    auto* engine = static_cast<VNetworkEngine*>(userp);
    if (!engine->m_loop)
        return 0;
    if (engine->m_timer) {
        engine->m_loop->cancelTimer(engine->m_timer);
        engine->m_timer = 0;
    }
    if (timeoutMs < 0)
        return 0;
    std::weak_ptr<VNetworkEngine> weak = engine->weak_from_this();
    engine->m_timer = engine->m_loop->startTimer(std::chrono::milliseconds(timeoutMs), [weak] {
        if (auto self = weak.lock()) {
            self->m_timer = 0;
            self->drive(CURL_SOCKET_TIMEOUT, 0);
        }
    });
    return 0;
}

std::size_t VNetworkEngine::headerCallback(char* data, std::size_t size, std::size_t count, void* userp) {
    auto& t = *static_cast<VNetworkTransfer*>(userp);
    const std::size_t length = size * count;
    if (t.headersComplete)
        return length; // trailers
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);

    if (line.starts_with("HTTP/")) {
        // A new response: an interim one or, for HTTP/1.x after 100-continue, the final one.
        t.parsing.clear();
        const std::size_t space = line.find(' ');
        t.version =
            VByteArray(line.substr(5, space == std::string_view::npos ? std::string_view::npos : space - 5));
        t.status = 0;
        t.reason.clear();
        if (space != std::string_view::npos) {
            std::string_view rest = line.substr(space + 1);
            int status = 0;
            std::size_t i = 0;
            while (i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9')
                status = status * 10 + (rest[i++] - '0');
            t.status = status;
            if (i < rest.size())
                t.reason = VByteArray(trimmed(rest.substr(i)));
        }
        return length;
    }
    if (line.empty()) {
        if (t.status >= 100 && t.status < 200 && t.status != 101) {
            t.parsing.clear(); // interim response: its headers are not the reply's
            return length;
        }
        t.headersComplete = true;
        VHttpHeaders headers;
        headers.reserve(static_cast<std::ptrdiff_t>(t.parsing.size()));
        for (const auto& [name, value] : t.parsing)
            headers.append(std::string_view(name), std::string_view(value)); // a refused field is not kept
        t.parsing.clear();
        t.headers = std::move(headers);
        VNetworkEngine* engine = t.engine;
        if (engine && engine->maxRedirects > 0 && isRedirectStatus(t.status) &&
            t.headers.contains("location")) {
            t.discardBody = true;
            return length;
        }
        if (t.currentVerb != "HEAD") {
            bool ok = false;
            const std::int64_t announced = t.headers.value("content-length").toLongLong(&ok);
            t.expected = ok && announced >= 0 ? announced : -1;
        }
        if (engine)
            engine->markPending(t, VNetworkTransfer::MetaData);
        return length;
    }
    if (line.front() == ' ' || line.front() == '\t') {
        // Obsolete line folding continues the previous field.
        if (!t.parsing.empty()) {
            t.parsing.back().second.push_back(' ');
            t.parsing.back().second.append(trimmed(line));
        }
        return length;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return length;
    t.parsing.emplace_back(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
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

std::size_t VNetworkEngine::readCallback(char* data, std::size_t size, std::size_t count, void* userp) {
    auto& t = *static_cast<VNetworkTransfer*>(userp);
    if (!t.source)
        return 0;
    const std::int64_t n = t.source->read(data, static_cast<std::int64_t>(size * count));
    if (n < 0) {
        t.abortReason = VNetworkReply::ContentReadError;
        t.abortText = t.source->errorString();
        return CURL_READFUNC_ABORT;
    }
    t.sent += n;
    if (n > 0 && t.engine)
        t.engine->markPending(t, VNetworkTransfer::Upload);
    return static_cast<std::size_t>(n);
}

int VNetworkEngine::seekCallback(void* userp, curl_off_t offset, int origin) {
    auto& t = *static_cast<VNetworkTransfer*>(userp);
    if (offset != 0 || origin != SEEK_SET || !t.source || !t.source->rewind())
        return CURL_SEEKFUNC_CANTSEEK;
    t.sent = 0;
    return CURL_SEEKFUNC_OK;
}

} // namespace detail
