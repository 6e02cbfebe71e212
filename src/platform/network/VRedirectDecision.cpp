/*
 * Judges one redirect hop from its arguments alone: the target is vetted first, then the verb of
 * the next request is chosen. Two helpers beside it compare origins and filter header names, and
 * nothing here keeps state.
 */
#include "VRedirectDecision_p.h"

namespace Vessa::detail {

RedirectDecision decideRedirect(int status, std::string_view verb, const VUrl& from, const VUrl& target) {
    const VString scheme = target.scheme();
    if (!target.isValid() || target.isRelative() || (scheme != u"http" && scheme != u"https") ||
        target.host().isEmpty())
        return {RedirectDecision::Refuse, VNetworkReply::ProtocolUnknownError,
                "Cannot follow a redirect to an invalid URL or one of another protocol"};
    // The check above leaves only http and https, so this catches the downgrade; http to https
    // passes.
    if (from.scheme() == u"https" && scheme == u"http")
        return {RedirectDecision::Refuse, VNetworkReply::InsecureRedirectError,
                "Refused to follow a redirect from https to http"};
    // A PUT answered with 303 continues as GET, but with 301 it stays PUT. Verbs are compared
    // case-sensitively, in upper case.
    const bool toGet =
        (status == 303 && verb != "HEAD") || ((status == 301 || status == 302) && verb == "POST");
    return {toGet ? RedirectDecision::FollowAsGet : RedirectDecision::Follow};
}

bool sameOrigin(const VUrl& a, const VUrl& b) {
    const auto port = [](const VUrl& url) { return url.port(url.scheme() == u"https" ? 443 : 80); };
    return a.scheme() == b.scheme() && a.host(VUrl::FullyEncoded) == b.host(VUrl::FullyEncoded) &&
           port(a) == port(b);
}

bool keptAcrossOrigins(std::string_view name, bool bodySentAgain) {
    if (name == "accept" || name == "accept-language" || name == "accept-encoding" || name == "user-agent")
        return true;
    return bodySentAgain && (name == "content-type" || name == "content-encoding");
}

} // namespace Vessa::detail
