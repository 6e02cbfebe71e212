/*
 * Lets a transport report an exchange to its reply: the head, then body pieces and upload
 * progress, then the end. Each report reaches the reply's VNetworkReplyState, which stores the
 * data and emits the signals. Reports to a reply that is no longer running are ignored. A false
 * result from a report tells the transport to stop, as a slot may have deleted the reply.
 * readBody() stands apart and gathers a request body of whatever kind into one byte array.
 */
#include <VessaNetwork/VNetworkTransport.h>

#include "VBodySource_p.h"
#include "VNetworkReplyState_p.h"

#include <new>
#include <string>

using Vessa::detail::VNetworkReplyState;

VNetworkTransport::~VNetworkTransport() = default;

void VNetworkTransport::resume(VNetworkReply&) {}

VNetworkReply* VNetworkTransport::makeReply(VNetworkAccessManager& manager, const VNetworkRequest& request,
                                            const VByteArray& verb) {
    return VNetworkReplyState::makeReply(std::make_unique<VNetworkReplyState>(), manager, this, request,
                                         verb);
}

bool VNetworkTransport::reportHead(VNetworkReply& reply, int status, const VHttpHeaders& headers,
                                   std::string_view reason, std::string_view version) {
    VNetworkReplyState& s = VNetworkReplyState::of(reply);
    if (s.state != VNetworkReplyState::State::Running)
        return false;
    // The head goes through the lines a server would send, so that the reply reads it as it
    // reads any other.
    s.resetResponse();
    std::string line = "HTTP/";
    line.append(version).append(" ").append(std::to_string(status));
    if (!reason.empty())
        line.append(" ").append(reason);
    s.takeHeadLine(line);
    for (std::ptrdiff_t i = 0; i < headers.size(); ++i) {
        line.assign(headers.nameAt(i)).append(": ").append(headers.valueAt(i));
        s.takeHeadLine(line);
    }
    // The empty line ends the head as it would on the wire. For an interim status other than 101
    // it also drops the fields just given.
    s.takeHeadLine(std::string_view());
    // takeHeadLine() leaves this unset after an interim status such as 103; a reported head counts
    // as complete whatever its status.
    s.headersComplete = true;
    std::int64_t length = -1;
    if (!s.contentLength(length)) {
        s.finish(VNetworkReply::ProtocolFailure, VString("Protocol error: invalid Content-Length"));
        return false;
    }
    // The answer to HEAD may announce a length but carries no body, so nothing is expected. This
    // must precede announcesTooMuch(), which compares `expected` with the limit.
    s.expected = s.verb == "HEAD" ? -1 : length;
    if (s.announcesTooMuch()) {
        s.finish(VNetworkReply::ResponseTooLargeError,
                 VString("The response is larger than its limit of %1 bytes").arg(s.maxResponseSize));
        return false;
    }
    return s.emit(VNetworkReplyState::MetaData);
}

bool VNetworkTransport::reportBody(VNetworkReply& reply, std::string_view bytes) {
    VNetworkReplyState& s = VNetworkReplyState::of(reply);
    if (s.state != VNetworkReplyState::State::Running)
        return false;
    // Only unread bytes count towards the limit: with a limit of 100 and 60 bytes waiting, 40 more
    // fit and 41 end the reply.
    if (!s.fits(bytes.size())) {
        s.finish(VNetworkReply::ResponseTooLargeError,
                 VString("The response is larger than its limit of %1 bytes").arg(s.maxResponseSize));
        return false;
    }
    // Once everything has been read, the buffer starts over at 0; otherwise bytes already read
    // would pile up in front of the new ones.
    if (s.readOffset > 0 && s.readOffset == s.buffer.size()) {
        s.buffer.clear();
        s.readOffset = 0;
    }
    try {
        s.buffer.append(bytes);
    } catch (const std::bad_alloc&) {
        s.finish(VNetworkReply::UnknownNetworkError, VString("Out of memory for the response"));
        return false;
    }
    // Counted before the signals, so that downloadProgress includes this piece. Reading the body
    // does not lower this total.
    s.received += static_cast<std::int64_t>(bytes.size());
    return s.emit(VNetworkReplyState::Download | VNetworkReplyState::ReadyRead);
}

bool VNetworkTransport::reportUpload(VNetworkReply& reply, std::int64_t sent, std::int64_t total) {
    VNetworkReplyState& s = VNetworkReplyState::of(reply);
    if (s.state != VNetworkReplyState::State::Running)
        return false;
    s.sent = sent;
    s.sendTotal = total;
    return s.emit(VNetworkReplyState::Upload);
}

void VNetworkTransport::finish(VNetworkReply& reply, VNetworkReply::NetworkError error,
                               const VString& errorString) {
    VNetworkReplyState& s = VNetworkReplyState::of(reply);
    // A second call does nothing, so the closing signals are not emitted twice.
    if (s.state == VNetworkReplyState::State::Running)
        s.finish(error, errorString);
}

bool VNetworkTransport::isReadBufferFull(const VNetworkReply& reply) {
    return VNetworkReplyState::of(reply).isReadBufferFull();
}

bool VNetworkTransport::readBody(const VNetworkRequestBody& body, VByteArray& out, VString* error) {
    out.clear();
    std::unique_ptr<Vessa::detail::VBodySource> source;
    switch (body.kind) {
    case VNetworkRequestBody::None:
        return true;
    case VNetworkRequestBody::Bytes:
        out = body.bytes;
        return true;
    case VNetworkRequestBody::Device:
        source = Vessa::detail::makeDeviceSource(body.device, error);
        break;
    case VNetworkRequestBody::MultiPart:
        source = Vessa::detail::makeMultiPartSource(body.multiPart, error);
        break;
    }
    // A source that could not be made is a failure, with `out` left empty.
    if (!source)
        return false;
    std::string bytes;
    char piece[64 * 1024];
    for (;;) {
        const std::int64_t n = source->read(piece, sizeof piece);
        // `error` must point to a string here, as it is written without a test. The pieces
        // gathered so far are discarded and `out` stays empty.
        if (n < 0) {
            *error = source->errorString();
            return false;
        }
        if (n == 0)
            break;
        bytes.append(piece, static_cast<std::size_t>(n));
    }
    out = VByteArray(std::move(bytes));
    return true;
}
