#include <VessaNetwork/VNetworkRequestFactory.h>

#include <string_view>

namespace {

std::u16string_view stripLeadingSlashes(std::u16string_view s) {
    while (!s.empty() && s.front() == u'/')
        s.remove_prefix(1);
    return s;
}

std::u16string_view stripTrailingSlashes(std::u16string_view s) {
    while (!s.empty() && s.back() == u'/')
        s.remove_suffix(1);
    return s;
}

} // namespace

VNetworkRequest VNetworkRequestFactory::createRequest(const VString& path) const {
    std::u16string_view text = path.view();
    if (const std::size_t hash = text.find(u'#'); hash != std::u16string_view::npos)
        text = text.substr(0, hash);
    std::u16string_view pathPart = text;
    std::u16string_view queryPart;
    if (const std::size_t question = text.find(u'?'); question != std::u16string_view::npos) {
        pathPart = text.substr(0, question);
        queryPart = text.substr(question + 1);
    }

    VUrl url = m_baseUrl;
    url.setFragment(VString());
    if (!pathPart.empty()) {
        VString joined(stripTrailingSlashes(url.path(VUrl::FullyEncoded).view()));
        joined.append(u'/').append(stripLeadingSlashes(pathPart));
        url.setPath(joined, VUrl::TolerantMode);
    }
    if (!queryPart.empty()) {
        VString query = url.query(VUrl::FullyEncoded);
        if (!query.isEmpty())
            query.append(u'&');
        query.append(queryPart);
        url.setQuery(query, VUrl::TolerantMode);
    }

    VNetworkRequest request(url);
    VHttpHeaders headers = m_commonHeaders;
    if (!headers.contains(VHttpHeaders::WellKnownHeader::Authorization)) {
        if (!m_bearerToken.isEmpty()) {
            headers.append(VHttpHeaders::WellKnownHeader::Authorization,
                           VByteArray("Bearer ") + m_bearerToken);
        } else if (!m_userName.isEmpty() || !m_password.isEmpty()) {
            const VByteArray credentials = m_userName.toUtf8() + ':' + m_password.toUtf8();
            headers.append(VHttpHeaders::WellKnownHeader::Authorization,
                           VByteArray("Basic ") + credentials.toBase64());
        }
    }
    request.setHeaders(headers);
    request.setTransferTimeout(m_transferTimeout);
    request.setSslConfiguration(m_sslConfiguration);
    return request;
}
