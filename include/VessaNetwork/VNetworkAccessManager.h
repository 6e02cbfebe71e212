// VNetworkAccessManager: sends HTTP requests through its transport, by default one connection
// pool (libcurl's multi interface) driven by the thread's VEventLoop; no thread of its own. HTTP/2
// is used over TLS when the server offers it; content codings are never decoded here.
// Thread-safety: a manager and its replies are used in the thread that made the manager.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VSignal.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VNetworkTransport.h>

#include <chrono>
#include <cstdint>
#include <memory>

class VHttpMultiPart;
class VIODevice;

namespace Vessa::detail {
struct VNetworkAccessManagerPrivate;
}

// Each operation starts the exchange and returns its reply at once; the reply is a child of the
// manager and finishes from the event loop that is current in this thread when the request starts
// (a request started without any loop finishes at once with UnknownNetworkError and emits
// nothing). The transfers running at any time share one loop: a loop created while they run does
// not take them over, so it must keep running until they finish.
//
// What goes on the wire with the default transport:
// - The request's headers exactly, in order, lower-case names. Nothing is added but Host and the
//   body's framing (Content-Length, or Transfer-Encoding: chunked for a body of unknown size):
//   no Accept, no User-Agent, no Expect. A request header Content-Length or Transfer-Encoding is
//   not sent (the transport frames the body itself).
// - A multipart body is labelled multipart/form-data with its boundary: a Content-Type that is
//   absent or not multipart/* is replaced by "multipart/form-data; boundary=..."; a multipart
//   type gets the body's boundary parameter.
// - Redirects (301, 302, 303, 307, 308) are followed up to maxRedirects(), never from https to
//   http; 303 (and 301/302 after a POST) continue with GET and no body. When the target's origin
//   (scheme, host or port) differs from the request's, none of the request's headers go along
//   except Accept, Accept-Language, Accept-Encoding and User-Agent, and Content-Type and
//   Content-Encoding when the body is sent again: API keys in custom headers, Authorization,
//   Cookie and the like never reach another origin. A redirect back to the request's origin
//   carries every header again.
// - TLS verifies the peer and the host name unless the request's VSslConfiguration says
//   otherwise. No proxy is used unless setProxy() names one; environment variables are ignored.
class VESSA_EXPORT VNetworkAccessManager : public VObject {
    V_OBJECT
public:
    explicit VNetworkAccessManager(VObject* parent = nullptr);
    // Aborts the replies still running (they end as OperationCanceledError without emitting) and
    // deletes the replies that are still its children.
    ~VNetworkAccessManager() override;

    VNetworkReply* get(const VNetworkRequest& request);
    VNetworkReply* head(const VNetworkRequest& request);
    VNetworkReply* deleteResource(const VNetworkRequest& request);
    VNetworkReply* post(const VNetworkRequest& request, const VByteArray& body);
    VNetworkReply* put(const VNetworkRequest& request, const VByteArray& body);
    // The multipart body must live until the reply has finished; it is read as the request is
    // sent. Null: an empty body.
    VNetworkReply* post(const VNetworkRequest& request, VHttpMultiPart* multiPart);
    VNetworkReply* put(const VNetworkRequest& request, VHttpMultiPart* multiPart);
    // The device is read from its position when the request is sent; it must stay open and alive
    // until the reply has finished. Its size is sent as Content-Length when known.
    VNetworkReply* post(const VNetworkRequest& request, VIODevice* body);
    VNetworkReply* put(const VNetworkRequest& request, VIODevice* body);
    // Any verb (a token; an invalid one makes the reply fail with ProtocolInvalidOperationError).
    // "HEAD" asks for no body. An empty body is sent as Content-Length: 0 for POST, PUT and PATCH
    // and not sent for other verbs.
    VNetworkReply* sendCustomRequest(const VNetworkRequest& request, const VByteArray& verb,
                                     const VByteArray& body = VByteArray());
    VNetworkReply* sendCustomRequest(const VNetworkRequest& request, const VByteArray& verb,
                                     VHttpMultiPart* multiPart);
    VNetworkReply* sendCustomRequest(const VNetworkRequest& request, const VByteArray& verb, VIODevice* body);

    // What carries the exchanges: the libcurl engine made with the manager unless another is
    // installed (a fake one in tests). Replies still running on the transport being replaced are
    // aborted first (OperationCanceledError, with their signals). Null installs a new libcurl
    // engine. The settings below but maxResponseSize are the libcurl engine's.
    void setTransport(std::shared_ptr<VNetworkTransport> transport);
    std::shared_ptr<VNetworkTransport> transport() const;

    // Redirects followed per request (default 10); 0 returns redirect responses as they are.
    int maxRedirects() const;
    void setMaxRedirects(int count);
    // Connections open at once to one host (default 0: no limit).
    int maxConnectionsPerHost() const;
    void setMaxConnectionsPerHost(int count);
    // "http://host:port" of a proxy for every request; empty (default) means none.
    VByteArray proxy() const;
    void setProxy(const VByteArray& proxyUrl);

    // The most bytes of a response body held in memory, as received and as decoded by the library
    // (VNetworkReply::maxResponseSize), for requests that set no limit of their own. A body that
    // grows past it, or announces a Content-Length above it, stops the transfer at once with
    // ResponseTooLargeError, and what was received is dropped. 0 means no limit; a negative value
    // counts as 0. Default: DefaultMaxResponseSize.
    static constexpr std::int64_t DefaultMaxResponseSize = std::int64_t{256} << 20; // 256 MiB
    std::int64_t maxResponseSize() const;
    void setMaxResponseSize(std::int64_t bytes);
    // Time allowed for connecting (name resolution, TCP and TLS handshakes) within a request's
    // transfer timeout; default 30 s. Past it the reply fails with TimeoutError. 0 leaves
    // libcurl's own limit of 300 s.
    std::chrono::milliseconds connectTimeout() const;
    void setConnectTimeout(std::chrono::milliseconds timeout);
    // A transfer during which no byte is received or sent for this long fails with TimeoutError;
    // 0 (default) means no such limit. Counted from the start of each exchange (a redirect starts
    // another), so it also bounds the wait for a silent server's first byte.
    std::chrono::milliseconds idleTimeout() const;
    void setIdleTimeout(std::chrono::milliseconds timeout);

    // Replies started and not finished yet.
    int runningReplies() const;

    // Emitted after each reply's own finished signal, unless a slot of that one deleted the reply.
    VSignal<VNetworkReply*> finished;

private:
    friend struct Vessa::detail::VNetworkAccessManagerPrivate;
    VNetworkReply* start(const VNetworkRequest& request, const VByteArray& verb, VNetworkRequestBody body);

    std::unique_ptr<Vessa::detail::VNetworkAccessManagerPrivate> d;
};
