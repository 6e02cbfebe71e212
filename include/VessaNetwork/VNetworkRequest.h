// VNetworkRequest: what to send (URL, headers, transfer timeout, response size limit, TLS
// settings), handed to the access managers. Headers are held in a VHttpHeaders collection, so
// invalid names and values never get in.
// Thread-safety: a value type; distinct objects may be used from any thread.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VSharedRecord.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VSslConfiguration.h>

#include <chrono>
#include <cstdint>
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
    explicit VNetworkRequest(VUrl url) { d.write().url = std::move(url); }

    const VUrl& url() const { return d.read().url; }
    void setUrl(const VUrl& url) { d.write().url = url; }

    // The combined value of the header, or an empty optional when the request has none.
    std::optional<VByteArray> header(KnownHeaders header) const;
    // Replaces every value of the header. False, and nothing changed, when the value holds CR, LF or NUL.
    bool setHeader(KnownHeaders header, VAnyStringView value);
    void removeHeader(KnownHeaders header);

    // Names are compared without case.
    bool hasRawHeader(VAnyStringView name) const { return d.read().headers.contains(name); }
    // The combined value of the name (see VHttpHeaders::combinedValue); empty when absent.
    VByteArray rawHeader(VAnyStringView name) const { return d.read().headers.combinedValue(name); }
    // Replaces every earlier value of the name (the first entry keeps its place). False, and
    // nothing changed, when the name is not a token or the value holds CR, LF or NUL.
    bool setRawHeader(VAnyStringView name, VAnyStringView value) {
        return d.write().headers.replaceOrAppend(name, value);
    }
    // Appends an entry without looking for earlier ones of the name (for a request being built
    // that is known to have none). False, and nothing changed, as for setRawHeader.
    bool appendRawHeader(VAnyStringView name, VAnyStringView value) {
        return d.write().headers.append(name, value);
    }
    void removeRawHeader(VAnyStringView name) { d.write().headers.removeAll(name); }
    // The distinct names, lower-case, in order of first appearance.
    VList<VByteArray> rawHeaderList() const;

    const VHttpHeaders& headers() const { return d.read().headers; }
    void setHeaders(const VHttpHeaders& headers) { d.write().headers = headers; }
    void setHeaders(VHttpHeaders&& headers) { d.write().headers = std::move(headers); }
    // The headers to change in place, for a request being built (a record shared with copies is
    // copied first, as for every change).
    VHttpHeaders& mutableHeaders() { return d.write().headers; }

    // Time allowed for the whole transfer; zero means no limit.
    std::chrono::milliseconds transferTimeout() const { return d.read().transferTimeout; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { d.write().transferTimeout = timeout; }

    // The most bytes of the response body held in memory, received or decoded: 0 means no
    // limit, -1 (default) the manager's limit (VNetworkAccessManager::setMaxResponseSize).
    std::int64_t maxResponseSize() const { return d.read().maxResponseSize; }
    void setMaxResponseSize(std::int64_t bytes) { d.write().maxResponseSize = bytes < 0 ? -1 : bytes; }

    const VSslConfiguration& sslConfiguration() const { return d.read().sslConfiguration; }
    void setSslConfiguration(const VSslConfiguration& configuration) {
        d.write().sslConfiguration = configuration;
    }

    static VHttpHeaders::WellKnownHeader toWellKnownHeader(KnownHeaders header);

    friend bool operator==(const VNetworkRequest& a, const VNetworkRequest& b) { return a.d == b.d; }

private:
    // Copies share one record (the transport keeps a copy in every reply) and a change copies it
    // first; a moved-from request reads as a default one.
    struct Data : VSharedData {
        VUrl url;
        VHttpHeaders headers;
        VSslConfiguration sslConfiguration;
        std::chrono::milliseconds transferTimeout{0};
        std::int64_t maxResponseSize = -1;
        friend bool operator==(const Data& a, const Data& b) = default;
    };
    VSharedRecord<Data> d;
};
