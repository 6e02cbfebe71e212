/*
 * Builds a request from the factory's shared settings and a path relative to its base URL: the URL
 * is joined first, then the headers and limits are set on the request.
 */
#include <VessaNetwork/VNetworkRequestFactory.h>

#include <string_view>
#include <utility>

VNetworkRequest VNetworkRequestFactory::createRequest(const VString& path) const {
    const Data& f = d.read();
    std::u16string_view text = path.view();
    // The fragment is cut before the query is looked for, so "a#b?c" gives path "a" and no query,
    // while "a?b#c" gives "a" and "b".
    if (const std::size_t hash = text.find(u'#'); hash != std::u16string_view::npos)
        text = text.substr(0, hash);
    std::u16string_view pathPart = text;
    std::u16string_view queryPart;
    if (const std::size_t question = text.find(u'?'); question != std::u16string_view::npos) {
        pathPart = text.substr(0, question);
        queryPart = text.substr(question + 1);
    }

    VUrl url = f.baseUrl;
    url.setFragment(VString());
    url.joinPath(pathPart);
    url.joinQuery(queryPart);

    VNetworkRequest request(std::move(url));
    VHttpHeaders headers = f.commonHeaders;
    // Room for the headers that request construction adds, so that they need no reallocation.
    if (!headers.isEmpty())
        headers.reserve(headers.size() + 6);
    // An Authorization among the common headers wins over the bearer token, and the token wins
    // over user name and password.
    if (!headers.contains(VHttpHeaders::WellKnownHeader::Authorization)) {
        if (!f.bearerToken.isEmpty()) {
            headers.append(VHttpHeaders::WellKnownHeader::Authorization,
                           VByteArray("Bearer ") + f.bearerToken);
        } else if (!f.userName.isEmpty() || !f.password.isEmpty()) {
            const VByteArray credentials = f.userName.toUtf8() + ':' + f.password.toUtf8();
            headers.append(VHttpHeaders::WellKnownHeader::Authorization,
                           VByteArray("Basic ") + credentials.toBase64());
        }
    }
    request.setHeaders(std::move(headers));
    request.setTransferTimeout(f.transferTimeout);
    // A negative limit is not passed on, so the request keeps its own; 0 is passed on.
    if (f.maxResponseSize >= 0)
        request.setMaxResponseSize(f.maxResponseSize);
    request.setSslConfiguration(f.sslConfiguration);
    return request;
}
