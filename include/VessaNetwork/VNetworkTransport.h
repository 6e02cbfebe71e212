// VNetworkTransport: what carries the exchanges of a VNetworkAccessManager. The default is the
// libcurl engine; another transport (the fake one of VessaOpenApiCommon::Testing, for tests of
// generated clients) is installed with VNetworkAccessManager::setTransport. A transport makes
// each reply with makeReply() and reports the response into it with the protected operations
// below, which keep the reply's state and emit its signals.
// Thread-safety: used in the thread of the managers it serves; one transport may serve several.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>

#include <cstdint>
#include <string_view>

class VHttpMultiPart;
class VIODevice;
class VNetworkAccessManager;

// What a request sends after its head. A device or multipart body is not owned; it must stay alive
// until the reply has finished.
struct VNetworkRequestBody {
    enum Kind : std::uint8_t { None, Bytes, Device, MultiPart };
    Kind kind = None;
    VByteArray bytes;
    VIODevice* device = nullptr;
    VHttpMultiPart* multiPart = nullptr;
};

class VESSA_EXPORT VNetworkTransport {
public:
    VNetworkTransport() = default;
    virtual ~VNetworkTransport();
    VNetworkTransport(const VNetworkTransport&) = delete;
    VNetworkTransport& operator=(const VNetworkTransport&) = delete;

    // Starts an exchange and returns its reply, made with makeReply(), at once. Nothing may be
    // reported into the reply from inside this call: its caller connects to the reply's signals
    // after it returns.
    virtual VNetworkReply* start(VNetworkAccessManager& manager, const VNetworkRequest& request,
                                 const VByteArray& verb, const VNetworkRequestBody& body) = 0;
    // The reply's exchange ends here without a word: the reply was aborted, is being destroyed or
    // its manager is going away. The transport lets go of it and never touches it again.
    virtual void stop(VNetworkReply& reply) = 0;
    // Reads made room in the reply's read buffer (VNetworkReply::setReadBufferSize): an exchange
    // that waits for its reader may go on. Called from inside the reader's call: report nothing
    // from here. The default does nothing.
    virtual void resume(VNetworkReply& reply);

protected:
    // A new reply for the exchange: a child of the manager, running and carried by this transport
    // until finish() or stop(). Its size limit is the request's, or else the manager's.
    VNetworkReply* makeReply(VNetworkAccessManager& manager, const VNetworkRequest& request,
                             const VByteArray& verb);

    // Reports into a reply this transport carries. Each emits the reply's signals at once, so
    // call them from the event loop, never from inside start() or resume(). Each returns false
    // when the reply is no longer carried afterwards (a slot deleted or aborted it, or the report
    // itself ended it): the transport touches it no more then.
    //
    // The final response's status and header fields (metaDataChanged); `version` as "1.1", "2".
    // A Content-Length above the reply's size limit ends it with ResponseTooLargeError, unless
    // its reader bounds the read buffer (then the limit holds for the bytes waiting to be read).
    static bool reportHead(VNetworkReply& reply, int status, const VHttpHeaders& headers,
                           std::string_view reason = {}, std::string_view version = "1.1");
    // Body bytes (downloadProgress, readyRead). Bytes that would make the body waiting to be read
    // larger than the reply's size limit end it with ResponseTooLargeError.
    static bool reportBody(VNetworkReply& reply, std::string_view bytes);
    // Bytes of the request body sent so far and their total, -1 when unknown (uploadProgress).
    static bool reportUpload(VNetworkReply& reply, std::int64_t sent, std::int64_t total);
    // The end of the exchange: errorOccurred for an error, then finished and the manager's
    // finished.
    static void finish(VNetworkReply& reply, VNetworkReply::NetworkError error = VNetworkReply::NoError,
                       const VString& errorString = VString());
    // Whether the reply's reader asks the exchange to wait: as many bytes wait to be read as its
    // read buffer takes. resume() follows the reads that make room.
    static bool isReadBufferFull(const VNetworkReply& reply);

    // The body as the default transport sends it: the bytes, the device read from its position
    // to its end, or the multipart body in its wire form. False, with *error set, when a device
    // cannot be read.
    static bool readBody(const VNetworkRequestBody& body, VByteArray& out, VString* error);
};
