// VNetworkRequestFactory: makes requests for paths below one base URL, each carrying the same
// common headers, transfer timeout and TLS settings.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VSslConfiguration.h>

#include <chrono>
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
// below when set and the common headers hold none, the transfer timeout and the TLS settings.
class VESSA_EXPORT VNetworkRequestFactory {
public:
    VNetworkRequestFactory() = default;
    explicit VNetworkRequestFactory(const VUrl& baseUrl) : m_baseUrl(baseUrl) {}

    VUrl baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const VUrl& url) { m_baseUrl = url; }
    void setBaseUrl(VUrl&& url) { m_baseUrl = std::move(url); }

    VHttpHeaders commonHeaders() const { return m_commonHeaders; }
    void setCommonHeaders(const VHttpHeaders& headers) { m_commonHeaders = headers; }
    void clearCommonHeaders() { m_commonHeaders.clear(); }

    // Zero means no limit.
    std::chrono::milliseconds transferTimeout() const { return m_transferTimeout; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    VSslConfiguration sslConfiguration() const { return m_sslConfiguration; }
    void setSslConfiguration(const VSslConfiguration& configuration) { m_sslConfiguration = configuration; }

    // Credentials written as "Authorization: Bearer <token>", or as Basic with user name and
    // password when no token is set. Kept apart from the common headers; never logged.
    VByteArray bearerToken() const { return m_bearerToken; }
    void setBearerToken(const VByteArray& token) { m_bearerToken = token; }
    void clearBearerToken() { m_bearerToken.clear(); }
    VString userName() const { return m_userName; }
    void setUserName(const VString& userName) { m_userName = userName; }
    VString password() const { return m_password; }
    void setPassword(const VString& password) { m_password = password; }
    void clearCredentials() {
        m_userName.clear();
        m_password.clear();
    }

    VNetworkRequest createRequest() const { return createRequest(VString()); }
    VNetworkRequest createRequest(const VString& path) const;

    friend bool operator==(const VNetworkRequestFactory& a, const VNetworkRequestFactory& b) = default;

private:
    VUrl m_baseUrl;
    VHttpHeaders m_commonHeaders;
    VSslConfiguration m_sslConfiguration;
    VByteArray m_bearerToken;
    VString m_userName;
    VString m_password;
    std::chrono::milliseconds m_transferTimeout{0};
};
