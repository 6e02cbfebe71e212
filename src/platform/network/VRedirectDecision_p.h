// Internal: whether and how the transport follows a redirect response, as a pure function of the
// response's status, the verb of the exchange that got it, the URL it came from and the URL it
// points to; and which of the request's headers go along to another origin. Exported only so
// that the platform's tests can reach it. Pure functions: callable from any thread.
#pragma once

#include <VessaCore/VGlobal.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VNetworkReply.h>

#include <string_view>

namespace Vessa::detail {

// 301, 302, 303, 307 and 308: the statuses whose Location is followed.
constexpr bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct RedirectDecision {
    enum Action {
        Follow,      // the same verb and body again, to the target
        FollowAsGet, // GET without a body
        Refuse,      // the reply fails with `error`
    };
    Action action = Refuse;
    VNetworkReply::NetworkError error = VNetworkReply::NoError; // Refuse only
    const char* reason = nullptr;                               // Refuse only: the reply's error text
};

// For a redirect status; `target` is the Location resolved against `from`. Refused: a target that
// is invalid, relative, hostless or neither http nor https (ProtocolUnknownError), and https to
// http (InsecureRedirectError). 303 continues as GET (HEAD stays HEAD), and so do 301 and 302
// after a POST; everything else keeps its verb and body.
VESSA_EXPORT RedirectDecision decideRedirect(int status, std::string_view verb, const VUrl& from,
                                             const VUrl& target);

// Same scheme, host and port (a missing port is the scheme's default).
VESSA_EXPORT bool sameOrigin(const VUrl& a, const VUrl& b);

// Whether a header the request carries goes to a redirect target of another origin than the
// request's own: only Accept, Accept-Language, Accept-Encoding and User-Agent, and, when the body
// is sent again, Content-Type and Content-Encoding, which describe it. Every other header (API
// keys, Authorization, Cookie, Host, custom ones) may carry a credential and stays behind.
// `name` is lower-case.
VESSA_EXPORT bool keptAcrossOrigins(std::string_view name, bool bodySentAgain);

} // namespace Vessa::detail
