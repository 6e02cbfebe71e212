/*
 * Translates one transfer into libcurl options and libcurl's result codes back into reply errors.
 * TLS settings, the verb with its body, and the header list are applied to the easy handle in
 * separate steps; the header step needs the framing that the verb step returns. While a streamed
 * body is sent, callbacks pull it from the transfer's source and rewind it on request. They leave
 * their failure reason in the transfer, where the error mapping finds it. The transfer owns the
 * body bytes and header storage that libcurl reads by pointer, so these must stay in place until
 * it is done.
 */
#include "VCurlExchange_p.h"

#include "VHttpFieldText_p.h"
#include "VNetworkEngine_p.h"
#include "VNetworkTransfer_p.h"
#include "VRedirectDecision_p.h"

#include <VessaCore/VFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Vessa::detail {

namespace {

// Hands libcurl the next piece of a streamed body, at most size * count bytes. Returning 0 tells
// libcurl that the body is complete.
std::size_t readCallback(char* data, std::size_t size, std::size_t count, void* userp) {
    auto& t = *static_cast<VNetworkTransfer*>(userp);
    if (!t.source)
        return 0;
    const std::int64_t n = t.source->read(data, static_cast<std::int64_t>(size * count));
    // libcurl reports only that a callback aborted, so the real reason is kept here for
    // describeFailure().
    if (n < 0) {
        t.curl.abortReason = VNetworkReply::ContentReadError;
        t.curl.abortText = t.source->errorString();
        return CURL_READFUNC_ABORT;
    }
    t.sent += n;
    // The clock is read only for transfers that have an idle timer.
    if (t.idleTimer)
        t.lastActivity = std::chrono::steady_clock::now();
    // The end of the body, where n is 0, is not marked as upload progress.
    if (n > 0 && t.engine)
        t.engine->markPending(t, VNetworkTransfer::Upload);
    return static_cast<std::size_t>(n);
}

// Supports only a return to the very beginning, which libcurl asks for when it must send the body
// again. Any other offset or origin is refused, as is a source that cannot rewind.
int seekCallback(void* userp, curl_off_t offset, int origin) {
    auto& t = *static_cast<VNetworkTransfer*>(userp);
    if (offset != 0 || origin != SEEK_SET || !t.source || !t.source->rewind())
        return CURL_SEEKFUNC_CANTSEEK;
    // The count starts afresh with the body; otherwise the repeated bytes would be added to those
    // of the first attempt.
    t.sent = 0;
    return CURL_SEEKFUNC_OK;
}

} // namespace

// PEM data in memory takes precedence over a file for the certificate and for the key, while
// authorities from both places are combined. Strings passed as options are copied by libcurl, so
// the temporary UTF-8 paths may end with their statement.
void applyTls(CURL* e, const VSslConfiguration& ssl) {
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, ssl.peerVerify() ? 1L : 0L);
    // For this option 2 is the value that makes libcurl match the certificate against the host
    // name.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, ssl.verifyHostName() ? 2L : 0L);
    VByteArray caPem = ssl.caCertificatesPem();
    if (!caPem.isEmpty() && !ssl.caCertificatesFile().isEmpty()) {
        // Both given: trust both, in one bundle.
        VFile file(ssl.caCertificatesFile());
        if (file.open(VIODevice::ReadOnly))
            caPem.append("\n").append(file.readAll());
    }
    if (!caPem.isEmpty()) {
        // CURL_BLOB_COPY makes libcurl take its own copy. caPem is local to this function, so
        // without the flag the handle would point at freed memory. The two blobs below need it for
        // the same reason.
        curl_blob blob{caPem.data(), static_cast<std::size_t>(caPem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    } else if (!ssl.caCertificatesFile().isEmpty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, ssl.caCertificatesFile().toUtf8().constData());
    }
    VByteArray certPem = ssl.localCertificatePem();
    if (!certPem.isEmpty()) {
        curl_blob blob{certPem.data(), static_cast<std::size_t>(certPem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_SSLCERT_BLOB, &blob);
        curl_easy_setopt(e, CURLOPT_SSLCERTTYPE, "PEM");
    } else if (!ssl.localCertificateFile().isEmpty()) {
        curl_easy_setopt(e, CURLOPT_SSLCERT, ssl.localCertificateFile().toUtf8().constData());
    }
    VByteArray keyPem = ssl.privateKeyPem();
    if (!keyPem.isEmpty()) {
        curl_blob blob{keyPem.data(), static_cast<std::size_t>(keyPem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_SSLKEY_BLOB, &blob);
        curl_easy_setopt(e, CURLOPT_SSLKEYTYPE, "PEM");
    } else if (!ssl.privateKeyFile().isEmpty()) {
        curl_easy_setopt(e, CURLOPT_SSLKEY, ssl.privateKeyFile().toUtf8().constData());
    }
    if (!ssl.privateKeyPassword().isEmpty())
        curl_easy_setopt(e, CURLOPT_KEYPASSWD, ssl.privateKeyPassword().constData());
    // Any other setting leaves libcurl's default minimum in force.
    if (ssl.minimumProtocol() == VSslConfiguration::TlsV1_2)
        curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    else if (ssl.minimumProtocol() == VSslConfiguration::TlsV1_3)
        curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_3));
}

// Sets the method and body options and reports how the body is framed. For HEAD no body options
// are set, so sendsBody stays false even when streamed is true.
BodyFraming applyVerbAndBody(VNetworkTransfer& t) {
    CURL* e = t.curl.easy;
    const VByteArray& verb = t.currentVerb;
    // A redirect can drop the body while t.body still names its kind, so both are checked.
    const bool hasBody = !t.bodyDropped && t.body != VNetworkTransfer::Body::None;
    const bool streamed = hasBody && t.source;
    bool sendsBody = false;
    bool plainGet = false;
    if (verb == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (verb == "GET" && (!hasBody || (!streamed && t.bodyBytes.isEmpty()))) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        plainGet = true;
    } else {
        if (verb != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.constData());
        if (streamed) {
            // A source of unknown size gives -1, which is also libcurl's value for an unknown
            // length.
            t.sendTotal = t.source->size();
            t.sent = 0;
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.sendTotal));
            curl_easy_setopt(e, CURLOPT_READFUNCTION, &readCallback);
            curl_easy_setopt(e, CURLOPT_READDATA, &t);
            curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &seekCallback);
            curl_easy_setopt(e, CURLOPT_SEEKDATA, &t);
            curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024L);
            sendsBody = true;
        } else {
            const bool empty = !hasBody || t.bodyBytes.isEmpty();
            // POST, PUT and PATCH announce a length of 0 when they have no body. Another verb
            // without a body, such as DELETE, sends none and leaves sendsBody false.
            if (!empty || verb == "POST" || verb == "PUT" || verb == "PATCH") {
                static const char nothing[] = "";
                t.sendTotal = empty ? 0 : t.bodyBytes.size();
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.sendTotal));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, empty ? nothing : t.bodyBytes.constData());
                sendsBody = true;
            }
        }
    }
    return {streamed, sendsBody, plainGet};
}

// Writes all header lines into one buffer, each ended by a NUL, and then links list nodes to them.
// This avoids an allocation per header, but libcurl uses the list without copying it, so
// headerText and headerNodes must stay untouched while the handle may read them.
void applyHeaderList(VNetworkTransfer& t, BodyFraming framing) {
    const bool streamed = framing.streamed;
    const bool sendsBody = framing.sendsBody;
    // Headers: the request's own, in order; libcurl's defaults that the request did not ask for
    // are switched off ("Name:" removes one of libcurl's, "Name;" sends an empty value).
    CURL* e = t.curl.easy;
    const VHttpHeaders& headers = t.request.headers();
    // After a redirect to another origin than the request's, only headers that carry no
    // credentials go along.
    const bool otherOrigin = t.redirects > 0 && !sameOrigin(t.url, t.request.url());
    const bool multipart = streamed && t.body == VNetworkTransfer::Body::MultiPart;
    bool hasAccept = false, hasExpect = false, hasContentType = false;
    std::string& text = t.curl.headerText;
    text.clear();
    // Every field, ": " and its NUL, and room for the three lines that switch defaults off.
    std::size_t needed = 32;
    for (std::ptrdiff_t i = 0; i < headers.size(); ++i)
        needed += headers.nameAt(i).size() + headers.valueAt(i).size() + 3;
    // The 32 spare bytes cover "Accept:", "Expect:" and "Content-Type:" with their NULs, which
    // take 8 + 8 + 14 = 30. A multipart content type may still make the buffer grow, which does no
    // harm because no pointers into it exist yet.
    text.reserve(needed);
    std::size_t lines = 0;
    auto add = [&](std::string_view name, std::string_view value) {
        text.append(name);
        if (value.empty()) {
            text.push_back(';');
        } else {
            text.append(": ");
            text.append(value);
        }
        text.push_back('\0');
        ++lines;
    };
    auto suppress = [&](std::string_view name) {
        text.append(name);
        text.append(":", 2); // with its terminating NUL
        ++lines;
    };
    for (std::ptrdiff_t i = 0; i < headers.size(); ++i) {
        const std::string_view name = headers.nameAt(i);
        const std::string_view value = headers.valueAt(i);
        // The length and transfer coding come from the body options set earlier; a second value
        // from the request could contradict them. Names are compared in lower case.
        if (name == "content-length" || name == "transfer-encoding")
            continue;
        if (otherOrigin && !keptAcrossOrigins(name, sendsBody))
            continue;
        // These two fields describe a body that is no longer sent.
        if (t.bodyDropped && (name == "content-type" || name == "content-encoding"))
            continue;
        if (name == "accept")
            hasAccept = true;
        else if (name == "expect")
            hasExpect = true;
        if (name == "content-type") {
            // The multipart object turns the request's value into the one sent. Only the first
            // such field is used; repeats are skipped.
            if (multipart) {
                if (hasContentType)
                    continue;
                if (VHttpMultiPart* mp = t.multiPart.data()) {
                    hasContentType = true;
                    add(name, mp->contentTypeFor(value).view());
                }
                continue;
            }
            hasContentType = true;
        }
        add(name, value);
    }
    // The request named no type of its own, so the multipart object supplies the whole value.
    if (multipart && !hasContentType) {
        if (VHttpMultiPart* mp = t.multiPart.data()) {
            add("content-type", mp->contentType().view());
            hasContentType = true;
        }
    }
    if (!hasAccept)
        suppress("Accept");
    if (!hasExpect)
        suppress("Expect");
    if (sendsBody && !hasContentType)
        suppress("Content-Type");
    // Sized once before linking, since each node holds the address of the next and a later resize
    // could move them all.
    t.curl.headerNodes.resize(lines);
    char* at = text.data();
    for (std::size_t i = 0; i < lines; ++i) {
        t.curl.headerNodes[i].data = at;
        t.curl.headerNodes[i].next = i + 1 < lines ? &t.curl.headerNodes[i + 1] : nullptr;
        // Steps over the line and its NUL: "x-a: 1" has 6 characters, so the next line starts 7
        // further on. The walk relies on exactly one NUL per line.
        at += std::strlen(at) + 1;
    }
    // With no lines the null pointer also clears a list set on the handle earlier.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, lines ? t.curl.headerNodes.data() : nullptr);
}

// Maps a libcurl code to a reply error with readable text. The reason left by a callback wins over
// the general meaning of the code.
std::pair<VNetworkReply::NetworkError, VString> describeFailure(CURLcode code, const VNetworkTransfer& t) {
    // Checked before the code, which would not by itself name memory as the cause.
    if (t.curl.outOfMemory)
        return {VNetworkReply::UnknownNetworkError, VString("Out of memory for the response")};
    // The buffer holds the details of this failure when libcurl wrote any; the fixed text for the
    // code stands in when its first byte is NUL.
    const VString detail =
        VString::fromUtf8(t.curl.errorBuffer[0] ? t.curl.errorBuffer : curl_easy_strerror(code));
    using R = VNetworkReply;
    switch (code) {
    case CURLE_COULDNT_CONNECT: {
        // Stays 0 when libcurl has no system error to give, and that case is reported as refused.
        // Other errors, such as an unreachable host, count as temporary.
        long osErrno = 0;
        curl_easy_getinfo(t.curl.easy, CURLINFO_OS_ERRNO, &osErrno);
        if (osErrno == ETIMEDOUT)
            return {R::TimeoutError, VString("Connection timed out: ") + detail};
        if (osErrno == ECONNREFUSED || osErrno == 0)
            return {R::ConnectionRefusedError, VString("Connection refused: ") + detail};
        return {R::TemporaryNetworkFailureError, VString("Cannot connect: ") + detail};
    }
    case CURLE_COULDNT_RESOLVE_HOST:
        return {R::HostNotFoundError, VString("Host not found: ") + detail};
    case CURLE_OPERATION_TIMEDOUT:
        return {R::TimeoutError, VString("Operation timed out: ") + detail};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return {R::SslHandshakeFailedError, VString("TLS handshake failed: ") + detail};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // With TLS 1.3 a server refuses a client certificate after the handshake, by an alert.
        if (t.curl.https && std::string_view(t.curl.errorBuffer).find(" alert ") != std::string_view::npos)
            return {R::SslHandshakeFailedError, VString("TLS failure: ") + detail};
        [[fallthrough]];
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return {R::RemoteHostClosedError, VString("Remote host closed the connection: ") + detail};
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Only http and https URLs reach libcurl: this is its answer to a reply that is not HTTP
        // (which it would have to take for HTTP/0.9).
        return {R::ProtocolFailure, VString("Protocol error: the reply is not HTTP: ") + detail};
    case CURLE_URL_MALFORMAT:
        return {R::ProtocolUnknownError, VString("Unsupported or malformed URL: ") + detail};
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {R::ProxyError, VString("Proxy host not found: ") + detail};
    case CURLE_PROXY:
        return {R::ProxyError, VString("Proxy failure: ") + detail};
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR:
        // readCallback() sets the reason before it aborts. Without one, the failure is described
        // from the code alone.
        if (t.curl.abortReason != R::NoError)
            return {t.curl.abortReason, t.curl.abortText};
        return {R::ContentReadError, VString("Cannot read the request body: ") + detail};
    case CURLE_WRITE_ERROR: // a callback refused what it was given
        if (t.curl.abortReason != R::NoError)
            return {t.curl.abortReason, t.curl.abortText};
        return {R::UnknownNetworkError, detail};
    // Follows when the body has to go out again but its source cannot return to the start, as with
    // a sequential device.
    case CURLE_SEND_FAIL_REWIND:
        return {R::ContentReSendError, VString("The request body cannot be sent again: ") + detail};
    case CURLE_BAD_FUNCTION_ARGUMENT: // libcurl's answer to a header line folded onto nothing
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_FILESIZE_EXCEEDED:
        return {R::ProtocolFailure, VString("Protocol error: ") + detail};
    default:
        return {R::UnknownNetworkError, detail};
    }
}

} // namespace Vessa::detail
