/*
 * Wraps a network reply to report its outcome and decode its body as bytes, text or JSON. Every
 * accessor copes with a missing reply by returning a fallback. The three read functions all draw
 * on the same readAll of the reply, so they are alternatives rather than steps.
 */
#include <VessaNetwork/VRestReply.h>

namespace {

// The charset parameter of a Content-Type value, lower case; empty when none.
std::string charsetOf(std::string_view contentType) {
    // For example, text/html; Charset="UTF-8" ; x=1 ends up as utf-8.
    std::string lower(contentType);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const std::size_t at = lower.find("charset=");
    if (at == std::string::npos)
        return {};
    std::string value = lower.substr(at + 8);
    // With no semicolon, find returns npos and substr keeps the whole rest.
    value = value.substr(0, value.find(';'));
    // Trimming comes before the quote test, because a trailing blank would hide the closing quote.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace

// False while the reply is still running, as hasError() is too, so neither is the negation of the
// other.
bool VRestReply::isSuccess() const {
    VNetworkReply* r = m_reply.data();
    return r && r->isFinished() && r->error() == VNetworkReply::NoError && isHttpStatusSuccess();
}

bool VRestReply::isHttpStatusSuccess() const {
    const int status = httpStatus();
    return status >= 200 && status < 300;
}

bool VRestReply::hasError() const {
    VNetworkReply* r = m_reply.data();
    return r && r->isFinished() && r->error() != VNetworkReply::NoError;
}

// Without a reply the status is 0, which isHttpStatusSuccess() rejects as outside 200 to 299.
int VRestReply::httpStatus() const {
    VNetworkReply* r = m_reply.data();
    return r ? r->httpStatusCode() : 0;
}

VNetworkReply::NetworkError VRestReply::error() const {
    VNetworkReply* r = m_reply.data();
    return r ? r->error() : VNetworkReply::UnknownNetworkError;
}

VString VRestReply::errorString() const {
    VNetworkReply* r = m_reply.data();
    return r ? r->errorString() : VString("No network reply");
}

VHttpHeaders VRestReply::headers() const {
    VNetworkReply* r = m_reply.data();
    return r ? r->headers() : VHttpHeaders();
}

VByteArray VRestReply::readBody() {
    VNetworkReply* r = m_reply.data();
    return r ? r->readAll() : VByteArray();
}

VString VRestReply::readText() {
    VNetworkReply* r = m_reply.data();
    if (!r)
        return VString();
    const std::string charset = charsetOf(r->headers().value("content-type").view());
    const VByteArray body = r->readAll();
    // Any other charset, or none, is decoded as UTF-8.
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii")
        return VString::fromLatin1(body);
    return VString::fromUtf8(body);
}

std::optional<VJsonDocument> VRestReply::readJson(VJsonParseError* error) {
    VNetworkReply* r = m_reply.data();
    if (!r) {
        if (error)
            *error = VJsonParseError{};
        return std::nullopt;
    }
    // A local result is needed because the caller may pass null, yet the outcome still decides
    // what is returned.
    VJsonParseError parseError;
    VJsonDocument document = VJsonDocument::fromJson(r->readAll(), &parseError);
    if (error)
        *error = parseError;
    if (parseError.error != VJsonParseError::NoError)
        return std::nullopt;
    return document;
}
