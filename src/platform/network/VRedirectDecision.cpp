#include "VRedirectDecision.h"

namespace detail {

RedirectDecision decideRedirect(int status, std::string_view verb, const VUrl& from, const VUrl& target) {
    const VString scheme = target.scheme();
    if (!target.isValid() || target.isRelative() || (scheme != u"http" && scheme != u"https") ||
        target.host().isEmpty())
        return {RedirectDecision::Refuse, VNetworkReply::ProtocolUnknownError,
                "Cannot follow a redirect to an invalid URL or one of another protocol"};
    if (from.scheme() == u"https" && scheme == u"http")
        return {RedirectDecision::Refuse, VNetworkReply::InsecureRedirectError,
                "Refused to follow a redirect from https to http"};
    const bool toGet =
        (status == 303 && verb != "HEAD") || ((status == 301 || status == 302) && verb == "POST");
    return {toGet ? RedirectDecision::FollowAsGet : RedirectDecision::Follow};
}

} // namespace detail
