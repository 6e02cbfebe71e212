#include <VessaNetwork/VNetworkRequestFactory.h>

#include <string_view>
#include <utility>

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
    url.joinPath(pathPart);
    url.joinQuery(queryPart);

    VNetworkRequest request(std::move(url));
    VHttpHeaders headers = m_commonHeaders;
    // Room for the headers that request construction adds, so that they need no reallocation.
    if (!headers.isEmpty())
        headers.reserve(headers.size() + 6);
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
    request.setHeaders(std::move(headers));
    request.setTransferTimeout(m_transferTimeout);
    request.setSslConfiguration(m_sslConfiguration);
    return request;
}
