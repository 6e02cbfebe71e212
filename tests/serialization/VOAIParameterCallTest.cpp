// Whole parameters assembled the way generated code does (prefix or query separator, then the
// serializer's result) for a path, a query, a header and a cookie parameter, sent to the loopback
// server, which decodes them back to the original values.
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>
#include <VessaOpenApiCommon/VOAISerialization.h>

#include "support/LoopbackServer.h"

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <gtest/gtest.h>

using namespace VessaOpenApiCommon;

namespace {

// Derives the pieces and runs the serializer with one set of flags, so both agree on the shape of
// the text. The style's prefix is not part of the result; the caller puts it, or a query
// separator, in front.
VString serialize(std::string_view style, const VString& name, const VJsonValue& value, bool explode) {
    SerializationFlags flags = SerializationFlag::PercentEncode;
    if (explode)
        flags |= SerializationFlag::Explode;
    // The value's own kind decides this flag, because the pieces depend on it: exploded form gives
    // an array the name part "ids=" and no operator, but an object no name part and "=".
    if (value.isObject())
        flags |= SerializationFlag::ObjectValue;
    SerializationOptions options{style, getParamStyleSuffix(style, name, flags),
                                 getParamStyleAssignOperator(style, flags),
                                 getParamStyleDelimiter(style, flags), flags};
    return serializeJsonValue(value, options);
}

std::string percentDecoded(const std::string& text) {
    return VByteArray::fromPercentEncoding(text).toStdString();
}

TEST(VOAIParameterCall, PathQueryHeaderAndCookieParametersDecodeBackOnTheServer) {
    loopback::LoopbackServer server;
    ASSERT_TRUE(server.start());
    server.on("GET", R"(/items/.*)", loopback::LoopbackServer::respond(204, ""));

    VJsonArray ids{VJsonValue(3), VJsonValue(4), VJsonValue(5)};
    VJsonArray tags{VJsonValue("x y"), VJsonValue("z\u00E4")};
    VJsonObject color{{"R", VJsonValue(100)}, {"G", VJsonValue(200)}, {"B", VJsonValue(150)}};
    VJsonObject filter{{"name", VJsonValue("a&b=c")}, {"kind", VJsonValue("dog")}};

    // Path: simple style, no prefix; label style after its "." prefix.
    VString path = "/items/" + serialize("simple", "id", VJsonValue("a b/c"), false) + "/" +
                   getParamStylePrefix("label") + serialize("label", "ids", VJsonValue(ids), false);
    // Query: the first parameter after "?", the others after "&".
    path += "?" + serialize("form", "ids", VJsonValue(ids), true);
    // Not exploded, so the items share one pair. The comma between them is a delimiter and stays
    // bare, while the items are encoded: tags=x%20y,z%C3%A4.
    path += "&" + serialize("form", "tags", VJsonValue(tags), false);
    // Encoding turns the "&" and "=" inside "a&b=c" into %26 and %3D; left bare, they would split
    // the pair when the server parses the query.
    path += "&" + serialize("deepObject", "filter", VJsonValue(filter), true);
    // An exploded object drops the parameter's name: this adds B=150&G=200&R=100, which is why the
    // checks look up "R", "G" and "B" and not "color".
    path += "&" + serialize("form", "color", VJsonValue(color), true);

    VOAIHttpRequestInput input(path, "GET");
    input.headers().append("X-Ids", serialize("simple", "X-Ids", VJsonValue(ids), false));
    // A bare ";" would end the cookie pair, so the value travels as s%20p%3Ba%3Dce.
    input.headers().append("Cookie", serialize("form", "session", VJsonValue("s p;a=ce"), true));

    VEventLoop loop;
    VOAIBaseApi api;
    VNetworkRequestFactory factory;
    factory.setBaseUrl(VUrl(VString::fromStdString(server.baseUrl())));
    api.setNetworkRequestFactory(factory);
    VByteArray body;
    VNetworkRequest request =
        VOAIHttpRequestWorker::getNetworkRequest(input, body, api.networkRequestFactory(), false, false);
    VNetworkReply* reply = api.execute(input, request, body);
    // Stops the test here on null, since the next statement dereferences the reply.
    ASSERT_NE(reply, nullptr);
    // The handler captures locals by reference. They outlive it because loop.exec() below keeps
    // this scope alive until the handler calls quit().
    reply->finished.connect(&api, [&] {
        VOAIHttpRequestWorker::parseResponse(VRestReply(reply), api.workingDirectory(), nullptr);
        loop.quit();
    });
    loop.exec();

    const auto received = server.lastRequest();
    ASSERT_TRUE(received.has_value());
    // Path segments decode to the original values; "/" inside a value stays escaped on the wire.
    EXPECT_EQ(received->path, "/items/a%20b%2Fc/.3,4,5");
    EXPECT_EQ(percentDecoded("a%20b%2Fc"), "a b/c");

    // The parser decodes names and values into a multimap, so the repeated "ids" survive as three
    // entries, and equal_range yields them in the order they were inserted.
    httplib::Params params;
    httplib::detail::parse_query_text(received->query, params);
    std::vector<std::string> idValues;
    for (auto [it, end] = params.equal_range("ids"); it != end; ++it)
        idValues.push_back(it->second);
    EXPECT_EQ(idValues, (std::vector<std::string>{"3", "4", "5"}));
    ASSERT_EQ(params.count("tags"), 1u);
    EXPECT_EQ(params.find("tags")->second, "x y,z\xC3\xA4");
    EXPECT_EQ(params.find("filter[name]")->second, "a&b=c");
    EXPECT_EQ(params.find("filter[kind]")->second, "dog");
    EXPECT_EQ(params.find("R")->second, "100");
    EXPECT_EQ(params.find("G")->second, "200");
    EXPECT_EQ(params.find("B")->second, "150");

    EXPECT_EQ(received->header("X-Ids"), "3,4,5");
    const std::string cookie = received->header("Cookie");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the 8 below is the length of "session=".
    ASSERT_EQ(cookie.rfind("session=", 0), 0u);
    EXPECT_EQ(percentDecoded(cookie.substr(8)), "s p;a=ce");
}

} // namespace
