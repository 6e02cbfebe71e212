/*
 * Checks the value types that describe a request before anything is sent: headers, timeout, TLS
 * options, and the factory that builds requests from a base URL. No connection is opened, although
 * many URLs name 127.0.0.1. Copies share data until one of them changes, so several tests alter
 * one side and then read the other. The factory's work is judged by what createRequest() returns,
 * since that call joins base and path and passes on headers, timeout, TLS options and credentials.
 */
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VNetworkRequestFactory.h>
#include <VessaNetwork/VSslConfiguration.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <utility>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using W = VHttpHeaders::WellKnownHeader;

// Gives the encoded form, in which a space reads %20 and an escape such as %2F stays visible.
std::string urlOf(const VNetworkRequest& r) {
    return r.url().toEncoded().toStdString();
}

TEST(VNetworkRequest, KnownHeadersReadNullWhenAbsentAndSettingReplaces) {
    VNetworkRequest request(VUrl("http://127.0.0.1/x"));
    EXPECT_FALSE(request.header(VNetworkRequest::UserAgentHeader).has_value());
    EXPECT_FALSE(request.header(VNetworkRequest::ContentTypeHeader).has_value());

    // An empty value is not an absent one: the header is then present and empty, and only removal
    // brings back the null result.
    EXPECT_TRUE(request.setHeader(VNetworkRequest::ContentTypeHeader, ""));
    ASSERT_TRUE(request.header(VNetworkRequest::ContentTypeHeader).has_value());
    EXPECT_TRUE(request.header(VNetworkRequest::ContentTypeHeader)->isEmpty());

    VHttpHeaders headers;
    headers.append("User-Agent", "a");
    headers.append("X", "1");
    headers.append("user-agent", "b");
    request.setHeaders(headers);
    EXPECT_EQ(request.header(VNetworkRequest::UserAgentHeader), VByteArray("a, b"));
    // Two User-Agent entries read as one joined value. Setting the header puts the new value in
    // the first one's place and drops the second, so three entries become two and X stays.
    EXPECT_TRUE(request.setHeader(VNetworkRequest::UserAgentHeader, VString("Brindle/1")));
    EXPECT_EQ(request.header(VNetworkRequest::UserAgentHeader), VByteArray("Brindle/1"));
    EXPECT_EQ(request.headers().size(), 2);
    EXPECT_EQ(request.headers().nameAt(0), "user-agent");

    // A value with a line break would start a header of its own on the wire. It is refused with
    // false, and the old value stays.
    EXPECT_FALSE(request.setHeader(VNetworkRequest::UserAgentHeader, "evil\r\nX-Injected: 1"));
    EXPECT_EQ(request.header(VNetworkRequest::UserAgentHeader), VByteArray("Brindle/1"));
    request.removeHeader(VNetworkRequest::UserAgentHeader);
    EXPECT_FALSE(request.header(VNetworkRequest::UserAgentHeader).has_value());
}

TEST(VNetworkRequest, RawHeadersIgnoreCaseAndSettingReplacesEveryValue) {
    VNetworkRequest request;
    EXPECT_FALSE(request.hasRawHeader("Accept"));
    // A missing header reads as an empty array here, so only hasRawHeader() tells missing from
    // empty.
    EXPECT_TRUE(request.rawHeader("Accept").isEmpty());

    VHttpHeaders headers;
    headers.append("Accept", "text/plain");
    headers.append("Cookie", "a=1");
    headers.append("ACCEPT", "application/json");
    request.setHeaders(headers);
    EXPECT_TRUE(request.hasRawHeader("accept"));
    EXPECT_TRUE(request.hasRawHeader(VByteArray("aCCept")));
    EXPECT_EQ(request.rawHeader(VString("Accept")), VByteArray("text/plain, application/json"));
    // Each name is listed once, in lower case and at its first place, though accept was appended
    // twice.
    EXPECT_EQ(request.rawHeaderList(), (VList<VByteArray>{VByteArray("accept"), VByteArray("cookie")}));

    // The list holds accept, cookie and accept again. Adding accept-encoding makes four, and
    // setting accept folds its two entries into one, which leaves the three counted further down.
    EXPECT_TRUE(request.setRawHeader(VByteArray("Accept-Encoding"), VByteArray("identity")));
    EXPECT_TRUE(request.setRawHeader("accept", "*/*"));
    EXPECT_EQ(request.rawHeader("Accept"), VByteArray("*/*"));
    EXPECT_EQ(request.headers().values("accept").size(), 1u);
    EXPECT_EQ(request.headers().nameAt(0), "accept");
    EXPECT_EQ(request.rawHeader("accept-encoding"), VByteArray("identity"));

    EXPECT_FALSE(request.setRawHeader("Bad Name", "x"));
    EXPECT_FALSE(request.setRawHeader("", "x"));
    // The length is passed explicitly because a plain literal would end at the NUL and arrive as a
    // valid one-letter value.
    EXPECT_FALSE(request.setRawHeader("Accept", std::string_view("a\0b", 3)));
    EXPECT_FALSE(request.setRawHeader("Accept", "a\nb"));
    EXPECT_EQ(request.rawHeader("Accept"), VByteArray("*/*"));
    EXPECT_EQ(request.headers().size(), 3);

    request.removeRawHeader("COOKIE");
    EXPECT_FALSE(request.hasRawHeader("cookie"));
}

TEST(VNetworkRequest, TimeoutAndTlsSettingsTravelWithTheValue) {
    VNetworkRequest request;
    EXPECT_EQ(request.transferTimeout(), 0ms);
    EXPECT_EQ(request.sslConfiguration(), VSslConfiguration());
    request.setTransferTimeout(1500ms);
    VSslConfiguration tls;
    tls.setCaCertificatesFile("/etc/ca.pem");
    request.setSslConfiguration(tls);
    const VNetworkRequest copy = request;
    // From here on, request and copy differ in nothing but the timeout, 0 against 1500 ms, so the
    // inequality below shows that it takes part in the comparison.
    request.setTransferTimeout(0ms);
    EXPECT_EQ(copy.transferTimeout(), 1500ms);
    EXPECT_EQ(copy.sslConfiguration().caCertificatesFile(), VString("/etc/ca.pem"));
    EXPECT_FALSE(copy == request);
}

// Copies share their record until one of them changes (headers, URL, settings alike).
TEST(VNetworkRequest, ChangingACopyNeverChangesTheOtherAndAMovedFromRequestReadsAsDefault) {
    VNetworkRequest original(VUrl("http://127.0.0.1/a"));
    original.setRawHeader("x-one", "1");
    VNetworkRequest copy = original;
    // Both sides are changed, first the copy and then the original, because neither may write into
    // the record they share.
    copy.setRawHeader("x-one", "changed");
    copy.appendRawHeader("x-two", "2");
    copy.setUrl(VUrl("http://127.0.0.1/b"));
    original.setHeader(VNetworkRequest::UserAgentHeader, "agent");
    EXPECT_EQ(original.rawHeader("x-one"), VByteArray("1"));
    EXPECT_FALSE(original.hasRawHeader("x-two"));
    EXPECT_EQ(original.url().toEncoded(), VByteArray("http://127.0.0.1/a"));
    EXPECT_EQ(copy.rawHeader("x-one"), VByteArray("changed"));
    EXPECT_FALSE(copy.hasRawHeader("user-agent"));
    EXPECT_EQ(copy.url().toEncoded(), VByteArray("http://127.0.0.1/b"));

    VNetworkRequest moved = std::move(copy);
    EXPECT_EQ(moved.rawHeader("x-two"), VByteArray("2"));
    EXPECT_TRUE(copy == VNetworkRequest()); // NOLINT(bugprone-use-after-move): reads as default
    // A moved-from request can be used again and starts empty: it ends up with x-three alone,
    // without the two headers that went to moved.
    copy.setRawHeader("x-three", "3");
    EXPECT_EQ(copy.headers().size(), 1);
}

// Request records are recycled per thread: threads that end, and a request that lives until the
// process ends (destroyed after the thread's own caches), neither leak nor touch freed memory.
TEST(VNetworkRequest, RecordsOfEndedThreadsAndOfStaticRequestsAreFreed) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Each round makes a record, shares it and splits it again through the change, so
            // records are taken and released many times before the thread ends. Nothing is
            // asserted here; a mistake shows as a crash or in a memory checker.
            for (int i = 0; i < 100; ++i) {
                VNetworkRequest request(VUrl("http://127.0.0.1/a"));
                VNetworkRequest copy = request;
                copy.setRawHeader("x-n", VByteArray::number(i));
            }
        });
    for (std::thread& t : threads)
        t.join();
    // C++ destroys the main thread's thread_local objects before static ones, so this request
    // gives up its record when the per-thread cache is already gone.
    static VNetworkRequest kept(VUrl("http://127.0.0.1/kept"));
    kept.setRawHeader("x-kept", "1");
    EXPECT_EQ(kept.rawHeader("x-kept"), VByteArray("1"));
}

TEST(VSslConfiguration, VerifiesByDefaultAndEveryFieldTakesPartInEquality) {
    const VSslConfiguration defaults;
    EXPECT_TRUE(defaults.peerVerify());
    EXPECT_TRUE(defaults.verifyHostName());
    EXPECT_EQ(defaults.minimumProtocol(), VSslConfiguration::Any);
    EXPECT_TRUE(defaults.caCertificatesFile().isEmpty());
    EXPECT_TRUE(defaults.privateKeyPem().isEmpty());
    EXPECT_EQ(defaults, VSslConfiguration::defaultConfiguration());

    // One row per field, each changing that field alone. A field added to the class needs a row
    // here, or a comparison that forgets it goes unnoticed. The lambdas capture nothing, which
    // lets them convert to plain function pointers.
    const std::vector<std::pair<const char*, void (*)(VSslConfiguration&)>> changes = {
        {"peerVerify", [](VSslConfiguration& c) { c.setPeerVerify(false); }},
        {"verifyHostName", [](VSslConfiguration& c) { c.setVerifyHostName(false); }},
        {"caCertificatesFile", [](VSslConfiguration& c) { c.setCaCertificatesFile("ca.pem"); }},
        {"caCertificatesPem", [](VSslConfiguration& c) { c.setCaCertificatesPem("-----BEGIN"); }},
        {"localCertificateFile", [](VSslConfiguration& c) { c.setLocalCertificateFile("c.pem"); }},
        {"localCertificatePem", [](VSslConfiguration& c) { c.setLocalCertificatePem("-----BEGIN"); }},
        {"privateKeyFile", [](VSslConfiguration& c) { c.setPrivateKeyFile("k.pem"); }},
        {"privateKeyPem", [](VSslConfiguration& c) { c.setPrivateKeyPem("-----BEGIN"); }},
        {"privateKeyPassword", [](VSslConfiguration& c) { c.setPrivateKeyPassword("secret"); }},
        {"minimumProtocol", [](VSslConfiguration& c) { c.setMinimumProtocol(VSslConfiguration::TlsV1_3); }},
    };
    for (const auto& [field, change] : changes) {
        const VSslConfiguration original = defaults; // shares the record of `defaults`
        VSslConfiguration changed = original;
        change(changed);
        EXPECT_FALSE(changed == defaults) << field;
        EXPECT_EQ(original, VSslConfiguration()) << field; // changing the copy left it alone
        // An equal pair after the change, so a comparison that calls every changed configuration
        // different does not pass.
        const VSslConfiguration copy = changed;
        EXPECT_EQ(copy, changed) << field;
    }
}

TEST(VNetworkRequestFactory, ChangingACopyNeverChangesTheOther) {
    VNetworkRequestFactory original(VUrl("http://127.0.0.1/v1"));
    original.setBearerToken("token");
    VNetworkRequestFactory copy = original;
    EXPECT_EQ(copy, original);
    copy.setBaseUrl(VUrl("http://127.0.0.1/v2"));
    copy.clearBearerToken();
    VSslConfiguration ssl;
    ssl.setPeerVerify(false);
    copy.setSslConfiguration(ssl);
    EXPECT_EQ(original.baseUrl().toEncoded(), VByteArray("http://127.0.0.1/v1"));
    EXPECT_EQ(original.bearerToken(), VByteArray("token"));
    EXPECT_TRUE(original.sslConfiguration().peerVerify());
    // Looks at the requests made and not just at the getters, so a setting that leaked from one
    // factory to the other would show here too.
    EXPECT_EQ(original.createRequest("pets").rawHeader("authorization"), VByteArray("Bearer token"));
    EXPECT_EQ(copy.createRequest("pets").url().toEncoded(), VByteArray("http://127.0.0.1/v2/pets"));
    EXPECT_FALSE(copy.createRequest("pets").hasRawHeader("authorization"));
    EXPECT_FALSE(copy == original);
}

TEST(VNetworkRequestFactory, JoinsBaseAndPathWithExactlyOneSlash) {
    // These cover a path without a closing slash, one with it, and no path at all; the order must
    // match the columns of expected.
    const std::vector<const char*> bases = {"http://h/v1", "http://h/v1/", "http://h"};
    struct Case {
        const char* path;
        const char* expected[3]; // per base above
    };
    // Leading slashes of the path are dropped and one is put in where the base lacks it, so /v1/
    // with //pets gives /v1/pets. An empty path, or one that is only a query, adds no slash.
    // Slashes inside the path are left alone, a space becomes %20, and existing escapes such as
    // %2F are not escaped again.
    const std::vector<Case> cases = {
        {"pets", {"http://h/v1/pets", "http://h/v1/pets", "http://h/pets"}},
        {"/pets", {"http://h/v1/pets", "http://h/v1/pets", "http://h/pets"}},
        {"//pets", {"http://h/v1/pets", "http://h/v1/pets", "http://h/pets"}},
        {"", {"http://h/v1", "http://h/v1/", "http://h"}},
        {"pets?x=1", {"http://h/v1/pets?x=1", "http://h/v1/pets?x=1", "http://h/pets?x=1"}},
        {"/pets/1?a=b&c=d",
         {"http://h/v1/pets/1?a=b&c=d", "http://h/v1/pets/1?a=b&c=d", "http://h/pets/1?a=b&c=d"}},
        {"?x=1", {"http://h/v1?x=1", "http://h/v1/?x=1", "http://h?x=1"}},
        {"/", {"http://h/v1/", "http://h/v1/", "http://h/"}},
        {"pets/", {"http://h/v1/pets/", "http://h/v1/pets/", "http://h/pets/"}},
        {"a//b", {"http://h/v1/a//b", "http://h/v1/a//b", "http://h/a//b"}},
        {"pets#frag", {"http://h/v1/pets", "http://h/v1/pets", "http://h/pets"}},
        {"pets/a b?q=x y",
         {"http://h/v1/pets/a%20b?q=x%20y", "http://h/v1/pets/a%20b?q=x%20y", "http://h/pets/a%20b?q=x%20y"}},
        {"pets/a%2Fb?q=%26",
         {"http://h/v1/pets/a%2Fb?q=%26", "http://h/v1/pets/a%2Fb?q=%26", "http://h/pets/a%2Fb?q=%26"}},
        // Read as a path: another host in the text never replaces the base's.
        {"http://evil/x",
         {"http://h/v1/http://evil/x", "http://h/v1/http://evil/x", "http://h/http://evil/x"}},
    };
    for (const Case& c : cases) {
        for (std::size_t b = 0; b < bases.size(); ++b) {
            const VNetworkRequestFactory factory{VUrl(bases[b])};
            const VNetworkRequest request = factory.createRequest(c.path);
            EXPECT_TRUE(request.url().isValid()) << bases[b] << " + " << c.path;
            EXPECT_EQ(urlOf(request), c.expected[b]) << bases[b] << " + " << c.path;
            // Holds for each row, the one whose path looks like a full URL included: the host
            // comes from the base alone.
            EXPECT_EQ(request.url().host(), VString("h")) << bases[b] << " + " << c.path;
        }
    }
}

TEST(VNetworkRequestFactory, BaseQueryComesFirstAndFragmentsAreDropped) {
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    // Queries are joined with & only when both have content: k=1 and x=2 give k=1&x=2, while an
    // empty one on either side leaves no stray ? or &. The host is lowered to h, but the user name
    // keeps its case and the port stays. A base without a scheme gives a relative result.
    const std::vector<Case> cases = {
        {"http://h/v1?k=1", "pets?x=2", "http://h/v1/pets?k=1&x=2"},
        {"http://h/v1?k=1", "pets", "http://h/v1/pets?k=1"},
        {"http://h/v1?k=1", "pets?", "http://h/v1/pets?k=1"},
        {"http://h/v1?", "pets?x=2", "http://h/v1/pets?x=2"},
        {"http://h/v1#top", "pets", "http://h/v1/pets"},
        {"https://User@H:8443/api/", "/x", "https://User@h:8443/api/x"},
        {"/v1", "pets", "/v1/pets"},
        {"", "pets?x=1", "/pets?x=1"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const VNetworkRequestFactory factory{VUrl(c.base)};
        EXPECT_EQ(urlOf(factory.createRequest(c.path)), c.expected) << c.base << " + " << c.path;
    }
    EXPECT_TRUE(VNetworkRequestFactory(VUrl("/v1")).createRequest("pets").url().isRelative());
    // 99999 is above 65535, the highest port, so the base is invalid, and the request made from it
    // stays invalid instead of being repaired.
    EXPECT_FALSE(VNetworkRequestFactory(VUrl("http://h:99999/")).createRequest("pets").url().isValid());
}

TEST(VNetworkRequestFactory, RequestsCarryCommonHeadersTimeoutAndTls) {
    VNetworkRequestFactory factory(VUrl("http://127.0.0.1:8080/v1"));
    VHttpHeaders common;
    common.append(W::Accept, "application/json");
    common.append("X-Api-Key", "k");
    factory.setCommonHeaders(common);
    factory.setTransferTimeout(2500ms);
    VSslConfiguration tls;
    tls.setPeerVerify(false);
    factory.setSslConfiguration(tls);

    const VNetworkRequest request = factory.createRequest("/pets");
    EXPECT_EQ(request.headers(), common);
    EXPECT_EQ(request.transferTimeout(), 2500ms);
    EXPECT_EQ(request.sslConfiguration(), tls);
    // The factory adds no User-Agent of its own when the common headers have none.
    EXPECT_FALSE(request.header(VNetworkRequest::UserAgentHeader).has_value());

    // A copy of the factory is independent of the original.
    VNetworkRequestFactory copy = factory;
    copy.clearCommonHeaders();
    copy.setBaseUrl(VUrl("http://127.0.0.1:9/other"));
    EXPECT_EQ(factory.createRequest().headers(), common);
    // Without a path, createRequest() gives the base URL itself, with no slash added.
    EXPECT_EQ(urlOf(factory.createRequest()), "http://127.0.0.1:8080/v1");
    EXPECT_TRUE(copy.createRequest().headers().isEmpty());
    EXPECT_FALSE(copy == factory);
}

// A common Authorization header wins over the bearer token, and the token wins over user name and
// password. The losing credentials stay set and are merely not used.
TEST(VNetworkRequestFactory, CredentialsBecomeAnAuthorizationHeaderUnlessOneIsCommon) {
    VNetworkRequestFactory factory(VUrl("http://127.0.0.1/"));
    EXPECT_FALSE(factory.createRequest().hasRawHeader("authorization"));
    factory.setUserName("Aladdin");
    factory.setPassword("open sesame");
    EXPECT_EQ(factory.createRequest().rawHeader("Authorization"),
              VByteArray("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="));
    factory.setBearerToken("t0k");
    EXPECT_EQ(factory.createRequest().rawHeader("Authorization"), VByteArray("Bearer t0k"));
    // The line break makes the value unusable as a header, and the request goes without
    // Authorization. It does not fall back to the user name and password, which are still set at
    // this point.
    factory.setBearerToken("bad\r\ntoken");
    EXPECT_FALSE(factory.createRequest().hasRawHeader("Authorization"));
    factory.clearBearerToken();
    factory.clearCredentials();
    EXPECT_FALSE(factory.createRequest().hasRawHeader("Authorization"));

    // Set again so that the common header has something to win over.
    factory.setBearerToken("t0k");
    VHttpHeaders common;
    common.append(W::Authorization, "Custom x");
    factory.setCommonHeaders(common);
    EXPECT_EQ(factory.createRequest().rawHeader("authorization"), VByteArray("Custom x"));
}

} // namespace
