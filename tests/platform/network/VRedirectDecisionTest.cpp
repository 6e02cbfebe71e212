// The redirect decision on its own: status × verb × where the Location points.
#include "../../../src/platform/network/VRedirectDecision_p.h"

#include <gtest/gtest.h>

#include <string>

using Vessa::detail::RedirectDecision;

// Checks decideRedirect() and sameOrigin() as plain functions, with no server or event loop. Each
// test walks a table whose rows hold the inputs and the expected answer, so a new rule is covered
// by adding a row. The first table resolves the Location before asking for a decision, and the
// second compares pairs of URLs.
TEST(RedirectDecision, VerbStatusAndTargetDecideTheNextExchange) {
    constexpr auto Follow = RedirectDecision::Follow;
    constexpr auto AsGet = RedirectDecision::FollowAsGet;
    constexpr auto Refuse = RedirectDecision::Refuse;
    struct Case {
        int status;
        const char* verb;
        const char* from;
        const char* location; // resolved against `from`
        // The two expectations go together: error is NoError for both follow actions and names the
        // cause when the action is Refuse.
        RedirectDecision::Action action;
        VNetworkReply::NetworkError error;
    };
    // The verb matters as much as the status: PUT becomes GET after 303 but stays PUT after 301.
    // In the last row, port 99999 exceeds the maximum of 65535, which makes the URL invalid.
    const Case cases[] = {
        // 303 turns everything but HEAD into GET; 301 and 302 only POST; 307 and 308 nothing.
        {303, "POST", "http://h/a", "/b", AsGet, VNetworkReply::NoError},
        {303, "PUT", "http://h/a", "/b", AsGet, VNetworkReply::NoError},
        {303, "GET", "http://h/a", "/b", AsGet, VNetworkReply::NoError},
        {303, "HEAD", "http://h/a", "/b", Follow, VNetworkReply::NoError},
        {301, "POST", "http://h/a", "/b", AsGet, VNetworkReply::NoError},
        {302, "POST", "http://h/a", "/b", AsGet, VNetworkReply::NoError},
        {301, "PUT", "http://h/a", "/b", Follow, VNetworkReply::NoError},
        {302, "DELETE", "http://h/a", "/b", Follow, VNetworkReply::NoError},
        {302, "post", "http://h/a", "/b", Follow, VNetworkReply::NoError}, // verbs compare exactly
        {307, "POST", "http://h/a", "/b", Follow, VNetworkReply::NoError},
        {308, "PATCH", "http://h/a", "/b", Follow, VNetworkReply::NoError},
        // Targets: other hosts, ports and http to https are followed.
        {302, "GET", "http://h/a", "http://other:8080/b", Follow, VNetworkReply::NoError},
        {302, "GET", "http://h/a", "https://h/b", Follow, VNetworkReply::NoError},
        {307, "GET", "https://h/a", "//other/b", Follow, VNetworkReply::NoError},
        // Refused: https to http, other schemes, no host, invalid.
        {302, "GET", "https://h/a", "http://h/b", Refuse, VNetworkReply::InsecureRedirectError},
        {308, "POST", "https://h/a", "HTTP://h/b", Refuse, VNetworkReply::InsecureRedirectError},
        {301, "GET", "http://h/a", "ftp://h/b", Refuse, VNetworkReply::ProtocolUnknownError},
        {301, "GET", "http://h/a", "file:///etc/passwd", Refuse, VNetworkReply::ProtocolUnknownError},
        {302, "GET", "http://h/a", "javascript:alert(1)", Refuse, VNetworkReply::ProtocolUnknownError},
        {302, "GET", "http://h/a", "http:///b", Refuse, VNetworkReply::ProtocolUnknownError},
        {302, "GET", "http://h/a", "http://h:99999/b", Refuse, VNetworkReply::ProtocolUnknownError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.verb + " " + c.from + " -> " + c.location);
        const VUrl from(c.from);
        const RedirectDecision d =
            Vessa::detail::decideRedirect(c.status, c.verb, from, from.resolved(VUrl(c.location)));
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.error, c.error);
        // reason must be set for every refusal and null otherwise, so callers can rely on it when
        // reporting one.
        EXPECT_EQ(d.reason != nullptr, c.action == Refuse);
    }
}

TEST(RedirectDecision, OriginsCompareSchemeHostAndEffectivePort) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"http://h/a", "http://h:80/b?q", true},
        {"https://h/", "https://h:443/", true},
        {"http://H/", "http://h/", true},
        {"http://h/", "https://h/", false},
        {"http://h:8080/", "https://h:8080/", false},
        {"http://h/", "http://h:8080/", false},
        {"http://h/", "http://other/", false},
        {"http://127.0.0.1/", "http://localhost/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vessa::detail::sameOrigin(VUrl(c.a), VUrl(c.b)), c.same) << c.a << " " << c.b;
}
