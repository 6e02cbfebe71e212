// Internal: the libcurl side of one exchange of a transfer — the easy handle, its error buffer,
// the request's header lines in the form libcurl takes them, and why a callback stopped it — and
// the options that tell libcurl what the exchange sends (TLS, verb and body framing, header
// lines), and what its failure codes mean for the reply.
// Thread-safety: the thread of the reply's manager only.
#pragma once

#include <VessaCore/VString.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VSslConfiguration.h>

#include "platform/core/VBufferPool_p.h"

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Vessa::detail {

struct VCurlExchange {
    VCurlExchange()
        : headerNodes(VBufferPool<std::vector<curl_slist>>::take()),
          headerText(VBufferPool<std::string>::take()) {
        errorBuffer[0] = '\0'; // the rest is only read after libcurl wrote a message
    }
    ~VCurlExchange() {
        VBufferPool<std::vector<curl_slist>>::give(std::move(headerNodes));
        VBufferPool<std::string>::give(std::move(headerText));
    }
    VCurlExchange(const VCurlExchange&) = delete;
    VCurlExchange& operator=(const VCurlExchange&) = delete;

    CURL* easy = nullptr;
    char errorBuffer[CURL_ERROR_SIZE];
    // The request's header lines for libcurl: nodes and text in two buffers of our own, so that a
    // request costs two allocations however many headers it has.
    std::vector<curl_slist> headerNodes;
    std::string headerText;
    bool https = false;
    // Whether the exchange set only the options every exchange sets again (see
    // VNetworkEngine::configure): its handle can take the next exchange without a reset.
    bool onlyCommonOptions = false;
    // Set by a callback that stopped the exchange, for the reply's error.
    VNetworkReply::NetworkError abortReason = VNetworkReply::NoError;
    VString abortText;
    bool outOfMemory = false; // a callback could not hold what it was given

    // For a header or write callback that stops the exchange: records why, and returns what
    // makes libcurl stop.
    std::size_t refuse(VNetworkReply::NetworkError reason, const VString& text) {
        abortReason = reason;
        abortText = text;
        return 0;
    }
};

struct VNetworkTransfer;

// TLS: verification, trusted authorities, the client's certificate and key, the lowest version.
void applyTls(CURL* easy, const VSslConfiguration& ssl);

// How the exchange in progress sends its body.
struct BodyFraming {
    bool streamed = false;  // read from the transfer's body source as it is sent
    bool sendsBody = false; // a body (possibly empty) goes out with its length
    bool plainGet = false;  // a GET without a body: CURLOPT_HTTPGET is the only option set
};
// The verb of the exchange in progress and its body: none, bytes, or streamed from the source.
BodyFraming applyVerbAndBody(VNetworkTransfer& t);

// The request's header lines, in order, as the exchange in progress sends them; libcurl's own
// defaults that the request did not ask for are switched off.
void applyHeaderList(VNetworkTransfer& t, BodyFraming framing);

// The reply's error and text for a failed exchange.
std::pair<VNetworkReply::NetworkError, VString> describeFailure(CURLcode code, const VNetworkTransfer& t);

} // namespace Vessa::detail
