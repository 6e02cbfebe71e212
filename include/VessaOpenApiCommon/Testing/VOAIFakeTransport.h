// VOAIFakeTransport (library VessaOpenApiCommon::Testing): a transport for tests of generated
// clients that opens no socket. It answers each request with a canned response chosen by method
// and path, and records every request it was sent, as the request carried it.
//
//     auto fake = std::make_shared<VOAIFakeTransport>();
//     fake->installIn(api);
//     fake->on("GET", "/v2/pet/7", VOAIFakeResponse::json(200, R"({"id":7,"name":"Rex"})"));
//     api.getPetById(7, ...);                       // answered from the event loop
//     fake->requests()[0].headers.value("api_key"); // what was sent
//
// Thread-safety: used in the thread of the API objects it serves, which drives the event loop.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkTransport.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace VessaOpenApiCommon {

class VOAIBaseApi;
class VOAIFakeTransportPrivate;

// One canned answer: a response (status, header fields, a body of bytes or read from a file), or a
// transport error instead, given after a delay.
struct VOAI_EXPORT VOAIFakeResponse {
    int status = 200;
    VHttpHeaders headers;
    VByteArray body;
    // Not empty: the body is this file's content, read as it is served (in pieces, so a reader
    // that bounds its read buffer gets it as from a server).
    VString bodyFile;
    // Waited before the answer. A request whose transfer timeout is shorter fails with
    // TimeoutError when it has passed.
    std::chrono::milliseconds delay{0};
    // Anything but NoError: the exchange fails with this error and text instead of answering.
    VNetworkReply::NetworkError error = VNetworkReply::NoError;
    VString errorString;

    // A JSON body (Content-Type application/json).
    static VOAIFakeResponse json(int status, const VByteArray& json);
    // A text body (Content-Type text/plain; charset=utf-8), or none when `text` is empty.
    static VOAIFakeResponse text(int status, const VString& text = VString());
    // The file's content as the body.
    static VOAIFakeResponse file(int status, const VString& path,
                                 const VByteArray& contentType = "application/octet-stream");
    // A transport error, such as ConnectionRefusedError or TimeoutError.
    static VOAIFakeResponse failure(VNetworkReply::NetworkError error,
                                    const VString& errorString = VString());

    // Adds a header field (an invalid name or value is left out).
    VOAIFakeResponse& withHeader(VAnyStringView name, VAnyStringView value);
    VOAIFakeResponse& after(std::chrono::milliseconds wait);
};

// A request as the fake transport received it.
struct VOAIFakeRequest {
    VByteArray method;
    VUrl url;
    // The request's header fields in order, lower-case names; a multipart body's Content-Type
    // carries its boundary, as the default transport sends it.
    VHttpHeaders headers;
    // The body as it would go on the wire (a multipart body in its wire form).
    VByteArray body;

    // The URL's path and query, percent-encoded as sent.
    VString path() const { return url.path(VUrl::FullyEncoded); }
    VString query() const { return url.query(VUrl::FullyEncoded); }
};

class VOAI_EXPORT VOAIFakeTransport final : public VNetworkTransport,
                                            public std::enable_shared_from_this<VOAIFakeTransport> {
public:
    VOAIFakeTransport();
    ~VOAIFakeTransport() override;

    // Carries the requests of the API object from now on (the transport of its network access
    // manager). One fake transport may serve several API objects. It must be held by a
    // std::shared_ptr (make it with std::make_shared); otherwise nothing is installed and a
    // warning says so.
    void installIn(VOAIBaseApi& api);

    // Answers requests of `method` (compared exactly; empty for any) whose URL path, percent-encoded
    // as sent, equals `path`, or starts with it when `path` ends with "*". Responses given for
    // the same method and path are served in turn, the last one to every request after. When
    // several routes match, the one added last answers.
    void on(const VByteArray& method, const VString& path, VOAIFakeResponse response);
    // The answer to requests no route matches; by default 404 with the text
    // "No canned response for METHOD path".
    void setFallback(VOAIFakeResponse response);
    // Forgets every route (the fallback stays).
    void clearRoutes();

    // Every request received, in order.
    const std::vector<VOAIFakeRequest>& requests() const;
    void clearRequests();
    // Replies started and not finished yet.
    int pendingReplies() const;

    VNetworkReply* start(VNetworkAccessManager& manager, const VNetworkRequest& request,
                         const VByteArray& verb, const VNetworkRequestBody& body) override;
    void stop(VNetworkReply& reply) override;
    void resume(VNetworkReply& reply) override;

private:
    friend class VOAIFakeTransportPrivate;
    std::unique_ptr<VOAIFakeTransportPrivate> d;
};

} // namespace VessaOpenApiCommon
