// Internal: the libcurl side of one exchange of a transfer — the easy handle, its error buffer,
// the request's header lines in the form libcurl takes them, and why a callback stopped it.
// Thread-safety: the thread of the reply's manager only.
#pragma once

#include <VessaCore/VString.h>
#include <VessaNetwork/VNetworkReply.h>

#include "platform/core/VBufferPool.h"

#include <curl/curl.h>

#include <string>
#include <vector>

namespace detail {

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
    // Set by a callback that stopped the exchange, for the reply's error.
    VNetworkReply::NetworkError abortReason = VNetworkReply::NoError;
    VString abortText;
};

} // namespace detail
