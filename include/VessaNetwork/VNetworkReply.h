// VNetworkReply: one HTTP exchange started by a VNetworkAccessManager — its state, transport
// error, status, headers of the final response, received body and progress, as its transport
// reports them.
// Thread-safety: a reply lives in the thread of its manager; its signals are emitted from that
// thread's event loop, never from inside the call that started the request.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VSignal.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkRequest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class VNetworkAccessManager;

namespace Vessa::detail {
struct VNetworkReplyState;
} // namespace Vessa::detail

// A reply is a child of its manager unless re-parented; deleting it (directly or with
// deleteLater) while it runs aborts its transfer without emitting anything. An HTTP status such as
// 404 or 500 is not an error: error() stays NoError and httpStatusCode() tells the status.
class VESSA_EXPORT VNetworkReply : public VObject {
    V_OBJECT
public:
    enum NetworkError {
        NoError = 0,
        // The peer refused the connection (nothing listens on the port).
        ConnectionRefusedError,
        // The peer closed or reset the connection before the response was complete.
        RemoteHostClosedError,
        // The host name did not resolve.
        HostNotFoundError,
        // The request's transfer timeout passed, or the manager's connect or idle timeout.
        TimeoutError,
        // abort() was called, or the manager went away.
        OperationCanceledError,
        // TLS failed: handshake, peer certificate or host name verification, local certificate.
        SslHandshakeFailedError,
        // A network-level failure while sending or receiving (other than a closed connection).
        TemporaryNetworkFailureError,
        // More redirects than the manager's limit.
        TooManyRedirectsError,
        // A redirect from https to http, which is never followed.
        InsecureRedirectError,
        // A proxy could not be used.
        ProxyError,
        // The URL is relative, invalid, or of a scheme other than http and https.
        ProtocolUnknownError,
        // The request cannot be sent as given (e.g. an invalid verb).
        ProtocolInvalidOperationError,
        // The body device could not be read (or was destroyed) while sending.
        ContentReadError,
        // A redirect needs the body again but the body device cannot go back to its start.
        ContentReSendError,
        // The server's response broke HTTP, or was not HTTP at all.
        ProtocolFailure,
        // The response body is larger than the reply's maxResponseSize(), or announced to be.
        ResponseTooLargeError,
        UnknownNetworkError,
    };

    ~VNetworkReply() override;

    VNetworkAccessManager* manager() const;
    // The request as handed to the manager.
    const VNetworkRequest& request() const;
    // The verb sent ("GET", "POST", a custom one). After a 303 (or a 301/302 to a POST) redirect
    // the reply's current exchange may use "GET"; this tells the verb asked for.
    VByteArray verb() const;
    // The URL of the response: the request's URL, or the last redirect target followed.
    VUrl url() const;

    bool isFinished() const;
    bool isRunning() const;

    NetworkError error() const;
    // Empty when there is no error. Never holds header values or credentials.
    VString errorString() const;

    // The final response's status code; 0 when no response arrived.
    int httpStatusCode() const;
    VByteArray httpReasonPhrase() const; // as sent; empty for HTTP/2
    VByteArray httpVersion() const;      // "1.1", "2", ...; empty when no response arrived
    // The number of header fields of the final response (interim 1xx responses and followed
    // redirects not counted); a folded header counts once.
    std::ptrdiff_t rawHeaderPairsCount() const;
    // The final response's header fields in the order received, lower-case names.
    const VHttpHeaders& headers() const;
    // The collection of headers(), moved out for a caller that keeps it (no copy of its fields).
    // Afterwards headers(), rawHeader(), hasRawHeader() and rawHeaderPairsCount() find no field;
    // lastRawHeader() still does unless a line was folded.
    VHttpHeaders takeHeaders();
    bool hasRawHeader(VAnyStringView name) const;
    // Every value of the name joined by ", "; empty when absent.
    VByteArray rawHeader(VAnyStringView name) const;
    // The value of the last field of that name (any case; an ASCII token), as headers() holds it,
    // or an empty view when there is none. Valid until the reply is deleted or a redirect is
    // followed. For a few lookups this is cheaper than headers(), which builds the collection.
    std::string_view lastRawHeader(std::string_view name) const;

    // The most bytes of the body held in memory for this reply (0: no limit): the request's limit,
    // or the manager's when the request sets none. Past it the transfer fails with
    // ResponseTooLargeError; the library's decoding holds decoded bodies to it too.
    std::int64_t maxResponseSize() const;

    // Body bytes received and not read yet.
    std::int64_t bytesAvailable() const;
    // Returns and removes everything received so far.
    VByteArray readAll();
    // Returns and removes up to maxSize bytes.
    VByteArray read(std::int64_t maxSize);
    // With a limit above 0, the transfer pauses while that many bytes wait to be read, and
    // resumes after reads (memory stays bounded for large downloads). 0 (default): no limit.
    void setReadBufferSize(std::int64_t size);
    std::int64_t readBufferSize() const;

    // Stops the transfer: the reply finishes at once with OperationCanceledError (emitting
    // errorOccurred and finished from this call). Nothing happens when it has finished.
    void abort();

    // Emitted once, last, when the reply has finished, successfully or not.
    VSignal<> finished;
    // Emitted before finished when the reply ends with an error.
    VSignal<NetworkError> errorOccurred;
    // The final response's status and headers have arrived.
    VSignal<> metaDataChanged;
    // New body bytes can be read.
    VSignal<> readyRead;
    // Bytes received and expected so far (-1 while unknown).
    VSignal<std::int64_t, std::int64_t> downloadProgress;
    // Bytes of the body sent and its total (-1 when streamed without a known size).
    VSignal<std::int64_t, std::int64_t> uploadProgress;
    // A redirect to the URL is about to be followed.
    VSignal<VUrl> redirected;

private:
    friend struct Vessa::detail::VNetworkReplyState;
    // Made by a transport (VNetworkTransport::makeReply).
    VNetworkReply(VNetworkAccessManager* manager, std::unique_ptr<Vessa::detail::VNetworkReplyState> state);

    std::unique_ptr<Vessa::detail::VNetworkReplyState> d;
};
