// VNetworkRequest: what to send (URL, headers, transfer timeout, TLS settings), handed to the
// access managers. Headers are held in a VHttpHeaders collection, so invalid names and values
// never get in.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VSslConfiguration.h>

#include <chrono>
#include <optional>
#include <utility>

class VESSA_EXPORT VNetworkRequest {
public:
    enum KnownHeaders {
        ContentTypeHeader,
        ContentLengthHeader,
        ContentDispositionHeader,
        UserAgentHeader,
        CookieHeader,
        LocationHeader,
    };

    VNetworkRequest() = default;
    explicit VNetworkRequest(VUrl url) : m_url(std::move(url)) {}

    const VUrl& url() const { return m_url; }
    void setUrl(const VUrl& url) { m_url = url; }

    // The combined value of the header, or an empty optional when the request has none.
    std::optional<VByteArray> header(KnownHeaders header) const;
    // Replaces every value of the header. False, and nothing changed, when the value holds CR, LF or NUL.
    bool setHeader(KnownHeaders header, VAnyStringView value);
    void removeHeader(KnownHeaders header);

    // Names are compared without case.
    bool hasRawHeader(VAnyStringView name) const { return m_headers.contains(name); }
    // The combined value of the name (see VHttpHeaders::combinedValue); empty when absent.
    VByteArray rawHeader(VAnyStringView name) const { return m_headers.combinedValue(name); }
    // Replaces every earlier value of the name (the first entry keeps its place). False, and
    // nothing changed, when the name is not a token or the value holds CR, LF or NUL.
    bool setRawHeader(VAnyStringView name, VAnyStringView value) {
        return m_headers.replaceOrAppend(name, value);
    }
    // Appends an entry without looking for earlier ones of the name (for a request being built
    // that is known to have none). False, and nothing changed, as for setRawHeader.
    bool appendRawHeader(VAnyStringView name, VAnyStringView value) { return m_headers.append(name, value); }
    void removeRawHeader(VAnyStringView name) { m_headers.removeAll(name); }
    // The distinct names, lower-case, in order of first appearance.
    VList<VByteArray> rawHeaderList() const;

    const VHttpHeaders& headers() const { return m_headers; }
    void setHeaders(const VHttpHeaders& headers) { m_headers = headers; }
    void setHeaders(VHttpHeaders&& headers) { m_headers = std::move(headers); }

    // Time allowed for the whole transfer; zero means no limit.
    std::chrono::milliseconds transferTimeout() const { return m_transferTimeout; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    const VSslConfiguration& sslConfiguration() const { return m_sslConfiguration; }
    void setSslConfiguration(const VSslConfiguration& configuration) { m_sslConfiguration = configuration; }

    static VHttpHeaders::WellKnownHeader toWellKnownHeader(KnownHeaders header);

    friend bool operator==(const VNetworkRequest& a, const VNetworkRequest& b) = default;

private:
    VUrl m_url;
    VHttpHeaders m_headers;
    VSslConfiguration m_sslConfiguration;
    std::chrono::milliseconds m_transferTimeout{0};
};
