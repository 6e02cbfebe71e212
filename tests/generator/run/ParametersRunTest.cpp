// The parameters of a generated client on the wire: every location, style and explode of the
// feature document tests/generator/features/parameters.json, for a primitive, an array and an
// object, as the server receives them.
#include "CookieApi.h"
#include "HeaderApi.h"
#include "PathApi.h"
#include "QueryApi.h"

#include "generator/support/ClientTest.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace Parameters;
using namespace VessaOpenApiCommon;
using loopback::LoopbackServer;

namespace {

// The fixture drives four generated API objects against one loopback server that answers 204 to
// whatever it gets, so a test looks at the request and not at the reply. A test awaits one call,
// which spins the shared event loop until the result is there, and then takes the recorded request
// with last(), which also empties the record for the next call.
class ParametersRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no call is made when the
        // server did not start.
        ASSERT_TRUE(server.start());
        server.on("", "/*", LoopbackServer::respond(204, ""));
        // The list's type is spelled out because the four pointers have different types, and a
        // braced list of those deduces none.
        for (VOAIBaseApi* api : std::initializer_list<VOAIBaseApi*>{&path, &query, &headers, &cookies})
            clienttest::pointAt(*api, server.url("/"));
        // Three different values, so that a swapped member shows. The members go out under the
        // names B, G and R, in that order, not in the order set here.
        colour.r = 100;
        colour.g = 200;
        colour.b = 150;
    }

    // Takes the only request since the last clear. Call it once per request: a second call would
    // find the count at 0 and fail, so a test with several checks keeps the result. Without a
    // request it returns an empty record, and the caller's comparison fails instead of the
    // optional's access.
    loopback::RecordedRequest last() {
        EXPECT_EQ(server.requestCount(), 1u);
        auto request = server.lastRequest();
        server.clearRequests();
        return request.value_or(loopback::RecordedRequest{});
    }

    // Declared before the API objects, so it is constructed before them, as await() asks, and
    // destroyed after them.
    VEventLoop loop;
    LoopbackServer server;
    PathApi path;
    QueryApi query;
    HeaderApi headers;
    CookieApi cookies;
    Colour colour;
    const VList<std::int64_t> numbers{3, 4, 5};
};

TEST_F(ParametersRun, PathStylesExplodedAndNot) {
    auto result = clienttest::await<PathApi::PathPrimitiveResult>(
        loop, [&](auto* c, auto f) { path.pathPrimitive(5, 5, 5, 5, 5, 5, c, f); });
    EXPECT_TRUE(result.isSuccess()) << result.errorString.toStdString();
    // The segments are pairs, not exploded and exploded, of the simple, label and matrix styles.
    // Exploding a primitive changes nothing.
    EXPECT_EQ(last().path, "/pathprimitive/5/5/.5/.5/;matrix=5/;matrixExploded=5");

    clienttest::await<PathApi::PathArrayResult>(loop, [&](auto* c, auto f) {
        path.pathArray(numbers, numbers, numbers, numbers, numbers, numbers, c, f);
    });
    // Exploding turns the label style's commas into dots and repeats the matrix name for each
    // item. The simple style gives 3,4,5 both ways.
    EXPECT_EQ(last().path, "/patharray/3,4,5/3,4,5/.3,4,5/.3.4.5/;matrix=3,4,5/"
                           ";matrixExploded=3;matrixExploded=4;matrixExploded=5");

    clienttest::await<PathApi::PathObjectResult>(loop, [&](auto* c, auto f) {
        path.pathObject(colour, colour, colour, colour, colour, colour, c, f);
    });
    // Not exploded, names and values alternate in one comma list; exploded, they become name=value
    // pairs. The exploded matrix form then drops the parameter's own name: ;B=150;G=200;R=100.
    EXPECT_EQ(last().path, "/pathobject/B,150,G,200,R,100/B=150,G=200,R=100/.B,150,G,200,R,100/"
                           ".B=150.G=200.R=100/;matrix=B,150,G,200,R,100/;B=150;G=200;R=100");
}

TEST_F(ParametersRun, QueryStylesExplodedAndNot) {
    clienttest::await<QueryApi::QueryPrimitiveResult>(
        loop, [&](auto* c, auto f) { query.queryPrimitive(5, 5, c, f); });
    EXPECT_EQ(last().query, "form=5&formExploded=5");

    clienttest::await<QueryApi::QueryArrayResult>(
        loop, [&](auto* c, auto f) { query.queryArray(numbers, numbers, numbers, numbers, c, f); });
    // The commas of the form style stay literal, while the space and pipe delimiters are
    // percent-encoded as %20 and %7C.
    EXPECT_EQ(last().query, "form=3,4,5&formExploded=3&formExploded=4&formExploded=5&"
                            "spaceDelimited=3%204%205&pipeDelimited=3%7C4%7C5");

    clienttest::await<QueryApi::QueryObjectResult>(
        loop, [&](auto* c, auto f) { query.queryObject(colour, colour, colour, c, f); });
    // An exploded form object loses its own name, so its members stand as plain parameters. The
    // deep object keeps its name, with the brackets encoded as %5B and %5D.
    EXPECT_EQ(last().query,
              "form=B,150,G,200,R,100&B=150&G=200&R=100&"
              "deepObjectExploded%5BB%5D=150&deepObjectExploded%5BG%5D=200&deepObjectExploded%5BR%5D=100");

    // Optional parameters left out are not sent at all.
    clienttest::await<QueryApi::QueryArrayResult>(
        loop, [&](auto* c, auto f) { query.queryArray({}, {}, {}, {}, c, f); });
    // Compares the whole target, so a stray '?' after the path would fail too.
    EXPECT_EQ(last().target, "/queryarray");
}

TEST_F(ParametersRun, ReservedCharactersJsonContentAndRequiredParameters) {
    // The test server refuses a literal '?' in a query, so the reserved value keeps to ':' and '@'.
    auto result = clienttest::await<QueryApi::QuerySpecialResult>(loop, [&](auto* c, auto f) {
        query.querySpecial(false, VString("a/b:c@d"), VString("a/b?c&d"), colour, c, f);
    });
    EXPECT_TRUE(result.isSuccess()) << result.errorString.toStdString();
    // The required parameter is the first argument but the last in the query, and its value false
    // is still sent. The colour travels as encoded JSON, {"B":150,"G":200,"R":100}.
    EXPECT_EQ(last().query, "reserved=a/b:c@d&escaped=a%2Fb%3Fc%26d&"
                            "filter=%7B%22B%22%3A150%2C%22G%22%3A200%2C%22R%22%3A100%7D&required=false");
}

TEST_F(ParametersRun, HeaderAndCookieStyles) {
    clienttest::await<HeaderApi::HeadersResult>(
        loop, [&](auto* c, auto f) { headers.headers(5, 5, numbers, numbers, colour, colour, c, f); });
    // Kept in a variable because last() clears the record and several checks follow.
    const auto request = last();
    EXPECT_EQ(request.header("X-primitive"), "5");
    EXPECT_EQ(request.header("X-primitive-exploded"), "5");
    EXPECT_EQ(request.header("X-array"), "3,4,5");
    EXPECT_EQ(request.header("X-array-exploded"), "3,4,5");
    EXPECT_EQ(request.header("X-object"), "B,150,G,200,R,100");
    EXPECT_EQ(request.header("X-object-exploded"), "B=150,G=200,R=100");

    clienttest::await<CookieApi::CookiesResult>(
        loop, [&](auto* c, auto f) { cookies.cookies(5, 5, numbers, numbers, colour, colour, c, f); });
    // An exploded array repeats its name in one cookie pair per item, and an exploded object gives
    // each member a pair of its own.
    EXPECT_EQ(last().header("Cookie"), "primitive=5; primitive-exploded=5; array=3,4,5; array-exploded=3; "
                                       "array-exploded=4; array-exploded=5; object=B,150,G,200,R,100; "
                                       "B=150; G=200; R=100");
}

} // namespace
