// VNetworkRequestFactory: makes requests for paths below one base URL, each carrying the same
// common headers, transfer timeout, response size limit and TLS settings.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VSharedRecord.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VSslConfiguration.h>

#include <chrono>
#include <cstdint>
#include <utility>

// createRequest(text) reads the text as a path, optionally followed by "?" and a query (and "#"
// and a fragment, which is dropped: fragments never travel in a request). The text is parsed
// tolerantly (spaces and the like are percent-encoded, valid escapes are kept). Joining rules:
// - Path: the base path, then exactly one "/", then the text's path, whatever slashes either side
//   brings at the junction ("http://h/v1" or "http://h/v1/" with "pets", "/pets" or "//pets" all
//   give "http://h/v1/pets"; "http://h" with "pets" gives "http://h/pets"). Slashes elsewhere and
//   dot segments are kept as given. An empty text path leaves the base path as it is, so ""
//   gives the base URL itself.
// - Query: a query on the base URL comes first; the text's query is appended after "&"
//   ("http://h/v1?k=1" with "pets?x=2" gives "http://h/v1/pets?k=1&x=2").
// - The base URL's fragment is dropped too.
// - A relative base URL ("/v1", as an API description's relative server gives) yields a relative
//   request URL ("/v1/pets"); the transport refuses to send such a request with a clear error, so
//   resolve the base against the document's own URL first. An empty base gives "/pets".
// The request carries a copy of the common headers, plus "Authorization" from the credentials
// below when set and the common headers hold none, the transfer timeout, the response size limit
// and the TLS settings.
class VESSA_EXPORT VNetworkRequestFactory {
public:
    VNetworkRequestFactory() = default;
    explicit VNetworkRequestFactory(const VUrl& baseUrl) { d.write().baseUrl = baseUrl; }

    VUrl baseUrl() const { return d.read().baseUrl; }
    void setBaseUrl(const VUrl& url) { d.write().baseUrl = url; }
    void setBaseUrl(VUrl&& url) { d.write().baseUrl = std::move(url); }

    VHttpHeaders commonHeaders() const { return d.read().commonHeaders; }
    void setCommonHeaders(const VHttpHeaders& headers) { d.write().commonHeaders = headers; }
    void clearCommonHeaders() { d.write().commonHeaders.clear(); }

    // Zero means no limit.
    std::chrono::milliseconds transferTimeout() const { return d.read().transferTimeout; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { d.write().transferTimeout = timeout; }

    // Given to every request (VNetworkRequest::setMaxResponseSize): 0 no limit, -1 (default) the
    // manager's limit.
    std::int64_t maxResponseSize() const { return d.read().maxResponseSize; }
    void setMaxResponseSize(std::int64_t bytes) { d.write().maxResponseSize = bytes < 0 ? -1 : bytes; }

    VSslConfiguration sslConfiguration() const { return d.read().sslConfiguration; }
    void setSslConfiguration(const VSslConfiguration& configuration) {
        d.write().sslConfiguration = configuration;
    }

    // Credentials written as "Authorization: Bearer <token>", or as Basic with user name and
    // password when no token is set. Kept apart from the common headers; never logged.
    VByteArray bearerToken() const { return d.read().bearerToken; }
    void setBearerToken(const VByteArray& token) { d.write().bearerToken = token; }
    void clearBearerToken() { d.write().bearerToken.clear(); }
    VString userName() const { return d.read().userName; }
    void setUserName(const VString& userName) { d.write().userName = userName; }
    VString password() const { return d.read().password; }
    void setPassword(const VString& password) { d.write().password = password; }
    void clearCredentials() {
        Data& record = d.write();
        record.userName.clear();
        record.password.clear();
    }

    VNetworkRequest createRequest() const { return createRequest(VString()); }
    VNetworkRequest createRequest(const VString& path) const;

    friend bool operator==(const VNetworkRequestFactory& a, const VNetworkRequestFactory& b) = default;

private:
    // Shared between copies: every request construction takes one.
    struct Data : VSharedData {
        VUrl baseUrl;
        VHttpHeaders commonHeaders;
        VSslConfiguration sslConfiguration;
        VByteArray bearerToken;
        VString userName;
        VString password;
        std::chrono::milliseconds transferTimeout{0};
        std::int64_t maxResponseSize = -1;
        friend bool operator==(const Data& a, const Data& b) = default;
    };
    VSharedRecord<Data> d;
};
