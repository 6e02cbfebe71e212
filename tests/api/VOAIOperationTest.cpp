// Whole calls through VOAIOperation against a server on 127.0.0.1: parameters, credentials and
// bodies as they arrive on the wire, responses typed per status, error texts, cancellation and the
// rules of delivery (from the event loop, signal first, the callable only while its context lives).
#include <VessaOpenApiCommon/VOAIOperation.h>

#include "support/LoopbackServer.h"
#include "support/TestFiles.h"

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace VessaOpenApiCommon;
using loopback::LoopbackServer;
using loopback::RecordedRequest;
using Location = VOAIParameterLocation;
using Style = VOAIParameterStyle;

namespace {

// The result types the tests use, each with the signal a generated class would have.
using JsonResult = VOAIResult<VJsonValue, VJsonValue>;
using ListResult = VOAIResult<VList<std::int64_t>, VMap<VString, VString>>;
using ChoiceResult = VOAIResult<std::variant<VMap<VString, int>, VOAINoContent, VString>, VJsonValue>;
using FileResult = VOAIResult<VOAIHttpFileElement>;

class TestApi : public VOAIBaseApi {
public:
    // Servers are looked up by operation name, so a VOAIOperation in these tests has to use one of
    // these two names to reach the loopback server.
    void setServer(const std::string& url) {
        for (const char* operation : {"call", "other"})
            setServersForOperation(operation, {VOAIServerConfiguration(VString::fromUtf8(url), "", {})});
    }
    VSignal<JsonResult> jsonFinished;
    VSignal<ListResult> listFinished;
    VSignal<ChoiceResult> choiceFinished;
    VSignal<FileResult> fileFinished;
};

// "4XX" covers the whole range of client errors, so 403 and 404 both find a case here, while a
// status such as 500 finds none.
constexpr VOAIResponseCase kJsonResponses[] = {{"200", VOAIBodyFormat::Json}, {"4XX", VOAIBodyFormat::Json}};

class Operation : public ::testing::Test {
protected:
    // The server has to be started before its base URL is read. The working directory is the
    // temporary folder, where downloads are saved, and the catch-all route answers any verb under
    // /v1 with an empty JSON object. Tests that need another answer register their own path.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        api.setServer(server.baseUrl() + "/v1");
        api.setWorkingDirectory(VString::fromUtf8(dir.path()));
        server.on("", "/v1/*", LoopbackServer::respond(200, "{}", "application/json"));
    }

    // Sends `op` and runs the loop until the callable has the result.
    template <typename R>
    R run(VOAIOperation& op, std::span<const VOAIResponseCase> responses, VSignal<R>& finished) {
        // The callable writes to these locals by reference. The context is local too, so once
        // run() has returned a late result finds its context gone and cannot touch them.
        R result;
        int deliveries = 0;
        VObject context;
        op.send(responses, finished, &context, VOAICallback<R>([&](const R& r) {
                    result = r;
                    ++deliveries;
                    loop.quit();
                }));
        // Ends the loop after 30 seconds if no result comes, so a lost delivery fails the count
        // below instead of hanging the test run.
        const VEventLoop::TimerId timer = loop.startTimer(std::chrono::seconds(30), [&] { loop.quit(); });
        loop.exec();
        // A timer left running would quit the loop of a later call in the same test.
        loop.cancelTimer(timer);
        // One more round gives a wrongly queued second delivery the chance to run and be counted.
        loop.processEvents();
        EXPECT_EQ(deliveries, 1);
        return result;
    }

    JsonResult runJson(VOAIOperation& op) { return run(op, kJsonResponses, api.jsonFinished); }

    // Falls back to an empty record when nothing arrived, so the comparisons fail with readable
    // values.
    RecordedRequest last() const { return server.lastRequest().value_or(RecordedRequest{}); }

    // Declared first, so the loop exists before the api object and the server and is destroyed
    // after them.
    VEventLoop loop;
    TestApi api;
    LoopbackServer server;
    loopback::TempDir dir;
};

TEST_F(Operation, ParametersOfEveryLocationArriveEncodedAsTheirStyleAsks) {
    VOAIOperation op(api, "call", "GET", "/items/{id}/{tags}/{missing}");
    // The slash is encoded too, which keeps the value inside one path segment: "a b/c" becomes
    // a%20b%2Fc.
    op.setPathParameter("id", VJsonValue("a b/c"));
    // Label style puts a dot before each item when exploded, so [1, 2] becomes ".1.2".
    op.setPathParameter("tags", VJsonValue(VJsonArray{VJsonValue(1), VJsonValue(2)}), Style::Label, true);
    // An undefined value fills its placeholder with nothing, and the expected path therefore ends
    // in a slash. An absent query parameter, by contrast, vanishes together with its name.
    op.setPathParameter("missing", VJsonValue(VJsonValue::Undefined));
    op.addQueryParameter("status", VJsonValue(VJsonArray{VJsonValue("sold"), VJsonValue("on hold")}));
    op.addQueryParameter("absent", toJsonValue(std::optional<int>()));
    // The deep object style writes one pair per member, filter[min]=1, with the brackets
    // percent-encoded in the query.
    op.addQueryParameter("filter", VJsonValue(VJsonObject{{"min", VJsonValue(1)}}), Style::DeepObject, true);
    // The last argument lets reserved characters through, so "x/y:z" arrives as it is instead of
    // with its slash and colon encoded.
    op.addQueryParameter("raw", VJsonValue("x/y:z"), Style::Form, true, true);
    op.addHeaderParameter("X-Ids", VJsonValue(VJsonArray{VJsonValue(3), VJsonValue(4)}));
    op.addCookieParameter("session", VJsonValue("s 1"));
    op.addCookieParameter("theme", VJsonValue("dark"));
    // The value is written as JSON text first and then encoded as a single string, so {"a":true}
    // arrives as %7B%22a%22%3Atrue%7D.
    op.addJsonContentParameter(Location::Query, "q", VJsonValue(VJsonObject{{"a", VJsonValue(true)}}));
    op.setAccept("application/json");
    const JsonResult result = runJson(op);
    ASSERT_TRUE(result.isSuccess()) << result.errorString.toStdString();

    const RecordedRequest rec = last();
    EXPECT_EQ(rec.path, "/v1/items/a%20b%2Fc/.1.2/");
    // Pairs stand in the order they were added. The default style repeats the name for each array
    // item, which gives "status" twice.
    EXPECT_EQ(rec.query, "status=sold&status=on%20hold&filter%5Bmin%5D=1&raw=x/y:z&q=%7B%22a%22%3Atrue%7D");
    EXPECT_EQ(rec.header("X-Ids"), "3,4");
    EXPECT_EQ(rec.header("Cookie"), "session=s%201; theme=dark");
    EXPECT_EQ(rec.header("Accept"), "application/json");
}

TEST_F(Operation, AcceptEncodingNamesBrAndZstdOnlyWhenAsked) {
    struct Case {
        bool compression;
        bool brotliAndZstd;
        const char* acceptEncoding;
    };
    // The second switch counts only together with the first: with compression off, asking for br
    // and zstd still sends "identity".
    const Case cases[] = {
        {false, false, "identity"},
        {false, true, "identity"},
        {true, false, "gzip, deflate"},
        {true, true, "gzip, deflate, br, zstd"},
    };
    for (const Case& c : cases) {
        // Both settings stay on the api object, so each case sets both and does not depend on the
        // one before.
        api.setResponseCompressionEnabled(c.compression);
        api.setBrotliAndZstdAccepted(c.brotliAndZstd);
        VOAIOperation op(api, "call", "GET", "/items");
        ASSERT_TRUE(runJson(op).isSuccess());
        EXPECT_EQ(last().header("Accept-Encoding"), c.acceptEncoding) << c.compression << c.brotliAndZstd;
    }
}

TEST_F(Operation, CredentialsComeFromTheFirstAlternativeWhoseCredentialsAreAllSet) {
    constexpr VOAISecurityScheme bearer = VOAISecurityScheme::bearer("oauth");
    constexpr VOAISecurityScheme basic = VOAISecurityScheme::basic("basicAuth");
    constexpr VOAISecurityScheme headerKey =
        VOAISecurityScheme::apiKey("headerKey", Location::Header, "X-Key");
    constexpr VOAISecurityScheme queryKey = VOAISecurityScheme::apiKey("queryKey", Location::Query, "key");
    constexpr VOAISecurityScheme cookieKey = VOAISecurityScheme::apiKey("cookieKey", Location::Cookie, "ck");
    struct Case {
        const char* set; // b bearer, u user, h/q/c api keys
        const char* authorization;
        const char* xKey;
        const char* query;
        const char* cookie;
    };
    // Alternatives are tried in order and each one needs all its parts. With "qbh" the first lacks
    // its cookie key, so bearer and header key are used and the query key stays out although it is
    // set. With "bu" the second lacks its header key, which leaves basic. With "b" none is
    // complete, and the request goes out without credentials.
    const Case cases[] = {
        // Requirement: (queryKey AND cookieKey) OR (bearer AND headerKey) OR (basic).
        {"qc", "", "", "key=q%26v", "ck=c%20v"},
        {"qbh", "Bearer tok", "h-v", "", ""},
        {"qcbhu", "", "", "key=q%26v", "ck=c%20v"},
        {"bu", "Basic dXNlcjpww6Rzcw==", "", "", ""},
        {"b", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Credentials stay set on an api object, so each case starts with a new one. Otherwise
        // those of an earlier case would complete an alternative meant to fail.
        TestApi fresh;
        fresh.setServer(server.baseUrl() + "/v1");
        const std::string set = c.set;
        if (set.find('b') != std::string::npos)
            fresh.setBearerToken("tok");
        if (set.find('u') != std::string::npos) {
            fresh.setUsername("user");
            // The letter outside ASCII checks that the password is turned into base64 from its
            // UTF-8 bytes.
            fresh.setPassword("p\xC3\xA4ss");
        }
        if (set.find('h') != std::string::npos)
            fresh.setApiKey("headerKey", "h-v");
        if (set.find('q') != std::string::npos)
            fresh.setApiKey("queryKey", "q&v");
        if (set.find('c') != std::string::npos)
            fresh.setApiKey("cookieKey", "c v");
        VOAIOperation op(fresh, "call", "GET", "/secure");
        // The outer list holds the alternatives, the inner lists the schemes that have to be sent
        // together.
        op.authorize({{queryKey, cookieKey}, {bearer, headerKey}, {basic}});
        VObject context;
        bool done = false;
        op.send(kJsonResponses, fresh.jsonFinished, &context,
                VOAICallback<JsonResult>([&](const JsonResult&) {
                    done = true;
                    loop.quit();
                }));
        loop.exec();
        ASSERT_TRUE(done);
        const RecordedRequest rec = last();
        EXPECT_EQ(rec.header("Authorization"), c.authorization) << c.set;
        EXPECT_EQ(rec.header("X-Key"), c.xKey) << c.set;
        EXPECT_EQ(rec.query, c.query) << c.set;
        EXPECT_EQ(rec.header("Cookie"), c.cookie) << c.set;
    }

    // A header parameter of the same name is the caller's and stays.
    api.setApiKey("headerKey", "from-credentials");
    VOAIOperation op(api, "call", "GET", "/secure");
    op.addHeaderParameter("X-Key", VJsonValue("from-parameter"));
    op.authorize({{headerKey}});
    runJson(op);
    // Compares the whole list of values, so the test also fails if the credential is added as a
    // second X-Key line beside the parameter.
    EXPECT_EQ(last().headerValues("X-Key"), std::vector<std::string>{"from-parameter"});
}

TEST_F(Operation, BodiesOfEveryKindArriveWithTheirContentType) {
    const std::string upload = dir.file("photo one.png");
    // The length is given because the data holds a zero byte. Without it the string would end
    // after four bytes instead of ten.
    testfiles::writeFile(upload, std::string("\x89PNG\0bytes", 10));
    VOAIHttpFileElement photo(VString::fromUtf8(upload));
    // The type stored on the element is what a part gets by default. The second "photos" part
    // below passes its own type, which takes precedence.
    photo.setMimeType("image/png");

    struct Case {
        const char* name;
        std::function<void(VOAIOperation&)> fill;
        const char* contentType;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"json",
         [](VOAIOperation& op) { op.setJsonBody(VJsonValue(VJsonArray{VJsonValue("a"), VJsonValue(1)})); },
         "application/json", R"(["a",1])"},
        {"json scalar", [](VOAIOperation& op) { op.setJsonBody(VJsonValue("quoted \"x\"")); },
         "application/json", R"("quoted \"x\"")"},
        {"text", [](VOAIOperation& op) { op.setTextBody("h\xC3\xA9llo"); }, "text/plain; charset=utf-8",
         "h\xC3\xA9llo"},
        {"bytes", [](VOAIOperation& op) { op.setBinaryBody(VByteArray("\x00\x01\xFF", 3)); },
         "application/octet-stream", std::string("\x00\x01\xFF", 3)},
        {"file", [&](VOAIOperation& op) { op.setFileBody(photo, "image/png"); }, "image/png",
         std::string("\x89PNG\0bytes", 10)},
        {"form",
         [](VOAIOperation& op) {
             // Spaces in a form become %20 and not a plus sign, while a real plus becomes %2B, so
             // "a+b" cannot be read back as "a b".
             op.addFormField("name", VJsonValue("Mia Rose"));
             op.addFormField("tags", VJsonValue(VJsonArray{VJsonValue("a+b"), VJsonValue("c")}));
             // Without exploding, the items share one pair and the comma between them stays
             // unencoded: ids=1,2. The "tags" field above is exploded by default and repeats its
             // name.
             op.addFormField("ids", VJsonValue(VJsonArray{VJsonValue(1), VJsonValue(2)}), Style::Form, false);
             // An empty optional leaves out the whole pair, name included.
             op.addFormField("unset", toJsonValue(std::optional<VString>()));
         },
         "application/x-www-form-urlencoded", "name=Mia%20Rose&tags=a%2Bb&tags=c&ids=1,2"},
    };
    for (const Case& c : cases) {
        VOAIOperation op(api, "call", "POST", "/upload");
        c.fill(op);
        const JsonResult result = runJson(op);
        EXPECT_TRUE(result.isSuccess()) << c.name;
        const RecordedRequest rec = last();
        EXPECT_EQ(rec.header("Content-Type"), c.contentType) << c.name;
        EXPECT_EQ(rec.body, c.body) << c.name;
    }

    // Multipart: parts in the order added, one per array item, JSON parts, files with their names.
    VOAIOperation op(api, "call", "POST", "/upload");
    op.addMultipartField("note", VJsonValue("first"));
    op.addMultipartField("tags", VJsonValue(VJsonArray{VJsonValue("x"), VJsonValue("y")}));
    // An object cannot be sent as plain text, so its part is JSON and says so in its content type.
    // Plain strings get no content type.
    op.addMultipartField("meta", VJsonValue(VJsonObject{{"k", VJsonValue(1)}}));
    // Keeps the array together as one JSON part, [1], where addMultipartField would make one part
    // per item.
    op.addMultipartJsonField("list", VJsonValue(VJsonArray{VJsonValue(1)}));
    op.addMultipartFile("photos", photo);
    op.addMultipartFile("photos", photo, "application/x-custom");
    op.addMultipartField("absent", toJsonValue(std::optional<int>()));
    ASSERT_TRUE(runJson(op).isSuccess());
    const RecordedRequest rec = last();
    ASSERT_TRUE(rec.multipart) << rec.rawHead;
    // Checks only the beginning, since the boundary that follows is not fixed by the test.
    EXPECT_EQ(rec.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    std::vector<std::string> parts;
    // Each part becomes one line of name, file name, content type and content. For files the size
    // stands in for the content, so the ten-byte photo ends in "|10".
    for (const auto& part : rec.parts)
        parts.push_back(part.name + "|" + part.fileName + "|" + part.contentType + "|" +
                        (part.fileName.empty() ? part.content : std::to_string(part.size)));
    const std::vector<std::string> expected = {
        "note|||first",
        "tags|||x",
        "tags|||y",
        "meta||application/json|{\"k\":1}",
        "list||application/json|[1]",
        "photos|photo one.png|image/png|10",
        "photos|photo one.png|application/x-custom|10",
    };
    EXPECT_EQ(parts, expected);
}

TEST_F(Operation, ResponsesAreTypedPerStatusWithHeadersAndBodyAlwaysThere) {
    struct Case {
        int status;
        std::string body;
        const char* contentType;
        VOAIResponse::Outcome outcome;
        int alternative; // of the value, or -1 when the error holds the body, -2 for neither
        const char* decoded;
    };
    // An exact status wins over a range wherever it stands in the list: 202 and 204 get their own
    // alternatives although "2xx" comes before them, and only 201 falls to the range. For 301 no
    // case fits, so neither value nor error is filled. A JSON body of the wrong shape makes the
    // outcome InvalidResponse, but the value keeps the alternative of its case: "one" is no
    // integer and leaves 0.
    const std::vector<Case> cases = {
        {200, R"({"a":1})", "application/json", VOAIResponse::Succeeded, 0, R"({"a":1})"},
        {201, R"({"b":2})", "application/json", VOAIResponse::Succeeded, 0, R"({"b":2})"}, // 2XX
        {204, "", "text/plain", VOAIResponse::Succeeded, 1, ""},
        {202, "queued", "text/plain", VOAIResponse::Succeeded, 2, "queued"},
        {200, "not json", "application/json", VOAIResponse::InvalidResponse, 0, "{}"},
        {200, R"({"a":"one"})", "application/json", VOAIResponse::InvalidResponse, 0, R"({"a":0})"},
        {404, R"({"message":"no such pet"})", "application/json", VOAIResponse::HttpError, -1,
         R"({"message":"no such pet"})"},
        {500, "<html>oops</html>", "text/html", VOAIResponse::HttpError, -1,
         R"("<html>oops</html>")"}, // default
        {301, "", "text/plain", VOAIResponse::HttpError, -2, ""},
    };
    // The third field is the index of the variant alternative the body is decoded into. Cases for
    // error statuses leave it out, as their body goes to the error. Ranges may be written "2xx" or
    // "5XX".
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::Json, 0}, {"2xx", VOAIBodyFormat::Json, 0}, {"204", VOAIBodyFormat::None, 1},
        {"202", VOAIBodyFormat::Text, 2}, {"404", VOAIBodyFormat::Json},    {"5XX", VOAIBodyFormat::Text},
    };
    for (const Case& c : cases) {
        // Each pass sets a new handler for the same path. It refers to the current case, which
        // stays alive because run() returns only after the call has ended.
        server.on("", "/v1/answer", [&](const RecordedRequest&, httplib::Response& res) {
            res.status = c.status;
            res.set_header("X-Trace", "t-1");
            res.set_content(c.body, c.contentType);
        });
        VOAIOperation op(api, "call", "GET", "/answer");
        const ChoiceResult result = run(op, responses, api.choiceFinished);
        const std::string where = std::to_string(c.status) + " " + c.body;
        EXPECT_EQ(result.outcome, c.outcome) << where;
        EXPECT_EQ(result.httpStatus, c.status) << where;
        // Sent as "X-Trace" and looked up as "x-trace": header names are found without regard to
        // case.
        EXPECT_EQ(result.headers.value("x-trace"), VByteArray("t-1")) << where;
        EXPECT_EQ(result.body.toStdString(), c.body) << where;
        // Holds for each case in the table: an error text is present exactly when the call did not
        // succeed.
        EXPECT_EQ(result.isSuccess(), result.errorString.isEmpty()) << where;
        if (c.alternative >= 0) {
            EXPECT_FALSE(result.error.has_value()) << where;
            ASSERT_EQ(static_cast<int>(result.value.index()), c.alternative) << where;
            std::string decoded;
            // Alternative 1 has no content, so neither branch applies and the decoded text stays
            // empty, as the 204 case expects.
            if (const auto* map = std::get_if<0>(&result.value))
                decoded = toJsonText(toJsonValue(*map)).toStdString();
            else if (const auto* text = std::get_if<2>(&result.value))
                decoded = text->toStdString();
            EXPECT_EQ(decoded, c.decoded) << where;
        } else if (c.alternative == -1) {
            ASSERT_TRUE(result.error.has_value()) << where;
            // The 5XX case is read as text, so the HTML page becomes a JSON string, which explains
            // the quotes around the expected value.
            EXPECT_EQ(toJsonText(*result.error).toStdString(), c.decoded) << where;
        } else {
            EXPECT_FALSE(result.error.has_value()) << where;
        }
    }

    // An error body that does not fit its schema leaves the error empty; the raw body is there.
    server.on("", "/v1/list", LoopbackServer::respond(400, R"({"field":7})", "application/json"));
    static constexpr VOAIResponseCase listResponses[] = {{"200", VOAIBodyFormat::Json},
                                                         {"400", VOAIBodyFormat::Json}};
    VOAIOperation op(api, "call", "GET", "/list");
    const ListResult list = run(op, listResponses, api.listFinished);
    EXPECT_EQ(list.outcome, VOAIResponse::HttpError);
    EXPECT_FALSE(list.error.has_value());
    EXPECT_EQ(list.body, VByteArray(R"({"field":7})"));
}

TEST_F(Operation, ABodyThatDoesNotDecodeWholeIsNeitherAValueNorAnError) {
    // A broken encoding outranks the status: even with 404 the outcome is InvalidResponse and not
    // HttpError, while httpStatus still tells what the server sent.
    for (int status : {200, 404}) {
        server.on("", "/v1/coded", [status](const RecordedRequest&, httplib::Response& res) {
            res.status = status;
            res.set_header("Content-Encoding", "gzip");
            // The body begins like a gzip header but goes on with plain text, so decoding starts
            // and then fails.
            res.set_content("\x1f\x8b\x08 not a gzip stream", "application/json");
        });
        VOAIOperation op(api, "call", "GET", "/coded");
        const JsonResult result = runJson(op);
        EXPECT_EQ(result.outcome, VOAIResponse::InvalidResponse) << status;
        EXPECT_EQ(result.httpStatus, status);
        EXPECT_FALSE(result.error.has_value()) << status;
        EXPECT_EQ(result.errorString.toStdString(),
                  "call: the response body was not decoded whole (corrupt, HTTP " + std::to_string(status) +
                      ")");
    }
}

TEST_F(Operation, DownloadsAreSavedAsFilesOnlyForTheirCase) {
    // One route plays three parts, chosen by the query: a good file, a 404, and a body that claims
    // gzip without being it. All three name the file rex.png, so the header alone must not lead to
    // a saved download.
    server.on("", "/v1/photo", [](const RecordedRequest& req, httplib::Response& res) {
        res.status = req.query == "missing=1" ? 404 : 200;
        res.set_header("Content-Disposition", "attachment; filename=\"rex.png\"");
        if (req.query == "corrupt=1")
            res.set_header("Content-Encoding", "gzip");
        res.set_content(std::string("\x89PNG", 4), "application/octet-stream");
    });
    static constexpr VOAIResponseCase responses[] = {{"200", VOAIBodyFormat::File}, {"404"}};
    VOAIOperation op(api, "call", "GET", "/photo");
    const FileResult saved = run(op, responses, api.fileFinished);
    ASSERT_TRUE(saved.isSuccess()) << saved.errorString.toStdString();
    // The name the server suggested is kept apart from filename(), the path under which the bytes
    // were actually saved.
    EXPECT_EQ(saved.value.requestFilename(), VString("rex.png"));
    EXPECT_EQ(testfiles::readFile(saved.value.filename().toStdString()), std::string("\x89PNG", 4));

    VOAIOperation missing(api, "call", "GET", "/photo");
    missing.addQueryParameter("missing", VJsonValue(1));
    const FileResult notFound = run(missing, responses, api.fileFinished);
    EXPECT_EQ(notFound.outcome, VOAIResponse::HttpError);
    EXPECT_FALSE(notFound.value.isSet());
    // A body that did not decode whole is no download, and leaves no file behind.
    VOAIOperation corrupt(api, "call", "GET", "/photo");
    corrupt.addQueryParameter("corrupt", VJsonValue(1));
    const FileResult broken = run(corrupt, responses, api.fileFinished);
    EXPECT_EQ(broken.outcome, VOAIResponse::InvalidResponse);
    EXPECT_FALSE(broken.value.isSet());
    // Only the first download is on disk.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        1);
}

TEST_F(Operation, ErrorTextsNameTheOperationAndNeverACredentialOrAValue) {
    api.setApiKey("queryKey", "sekret-key");
    constexpr VOAISecurityScheme queryKey = VOAISecurityScheme::apiKey("queryKey", Location::Query, "key");
    // The server sends the whole request target back, key included, so a credential is sure to be
    // in the response body.
    server.on("", "/v1/echo", [](const RecordedRequest& req, httplib::Response& res) {
        res.status = 403;
        res.set_content("denied for " + req.target, "text/plain");
    });
    // Takes the api object as an argument, so the same call can go to the working server and to
    // unreachable ones. The result signal is in each case that of the fixture.
    auto call = [&](TestApi& target, const char* path) {
        VOAIOperation op(target, "call", "GET", path);
        op.addQueryParameter("q", VJsonValue("private-value"));
        op.authorize({{queryKey}});
        return runJson(op);
    };
    const JsonResult denied = call(api, "/echo");
    EXPECT_EQ(denied.errorString, VString("call: HTTP 403"));
    // Shows that the key really was sent, which gives the check of the error text its meaning, and
    // that the raw body is passed on unchanged.
    EXPECT_NE(denied.body.toStdString().find("sekret-key"), std::string::npos);

    // Transport failures: nothing listens, and a relative server URL (whose message quotes the URL).
    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(loopback::unusedPort()), std::string("/v1")}) {
        TestApi unreachable;
        unreachable.setServer(url);
        unreachable.setApiKey("queryKey", "sekret-key");
        const JsonResult failed = call(unreachable, "/echo");
        EXPECT_EQ(failed.outcome, VOAIResponse::NetworkError) << url;
        const std::string text = failed.errorString.toStdString();
        EXPECT_EQ(text.rfind("call: ", 0), 0u) << text;
        // Looks for the beginning of the key only, so a shortened key in the text would fail as
        // well.
        EXPECT_EQ(text.find("sekret"), std::string::npos) << text;
        EXPECT_EQ(text.find("private-value"), std::string::npos) << text;
    }
}

TEST_F(Operation, ACancelledCallDeliversOnceAsCancelledFromTheLoop) {
    // Atomic because the server handler sets it on a thread of its own while the test polls it.
    std::atomic<bool> arrived{false};
    server.on("", "/v1/slow", [&](const RecordedRequest&, httplib::Response& res) {
        arrived = true;
        // Holds back the answer so that the cancellation meets a call still waiting for its
        // response.
        server.pause(std::chrono::seconds(5));
        res.set_content("{}", "application/json");
    });
    VOAIOperation op(api, "call", "GET", "/slow");
    int deliveries = 0;
    int emissions = 0;
    JsonResult result;
    VObject context;
    api.jsonFinished.connect([&](const JsonResult&) { ++emissions; });
    VOAICall call = op.send(kJsonResponses, api.jsonFinished, &context,
                            VOAICallback<JsonResult>([&](const JsonResult& r) {
                                result = r;
                                ++deliveries;
                            }));
    const auto start = std::chrono::steady_clock::now();
    // The loop has to be driven by hand here, since the request makes no progress without it. Ten
    // seconds is the limit if it never arrives.
    while (!arrived && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        loop.processEvents();
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(call.isActive());
    call.cancel();
    EXPECT_EQ(deliveries, 0); // never from inside cancel()
    // The call stops being active inside cancel(), before its result has been delivered.
    EXPECT_FALSE(call.isActive());
    // A second cancel while the result is still waiting for the loop must not queue another one.
    call.cancel();
    loop.processEvents();
    // The extra round would bring out a duplicate delivery before the counts are checked.
    loop.processEvents();
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(emissions, 1);
    EXPECT_EQ(result.outcome, VOAIResponse::Cancelled);
    EXPECT_EQ(result.networkError, VNetworkReply::OperationCanceledError);
    EXPECT_EQ(result.errorString, VString("call: cancelled"));
    // A handle to nothing, or to a call that has ended, does nothing.
    VOAICall().cancel();
    call.cancel();
    EXPECT_EQ(deliveries, 1);
}

TEST_F(Operation, TheCallableRunsOnlyWhileItsContextLivesAndTheSignalAlways) {
    int emitted = 0;
    // This connection lasts for both calls below, so the count goes on from 1 to 2, and it is the
    // signal that ends the loop each time.
    api.jsonFinished.connect([&](const JsonResult&) {
        ++emitted;
        loop.quit();
    });
    int called = 0;
    auto context = std::make_unique<VObject>();
    VOAIOperation gone(api, "call", "GET", "/a");
    gone.send(kJsonResponses, api.jsonFinished, context.get(),
              VOAICallback<JsonResult>([&](const JsonResult&) { ++called; }));
    // The context goes after sending but before the loop has run, so the result can only arrive
    // when it is already gone.
    context.reset();
    loop.exec();
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(called, 0);

    // Without a context the callable is always called.
    VOAIOperation free(api, "call", "GET", "/a");
    free.send(kJsonResponses, api.jsonFinished, nullptr,
              VOAICallback<JsonResult>([&](const JsonResult&) { ++called; }));
    loop.exec();
    EXPECT_EQ(emitted, 2);
    // The signal asks the loop to quit before the callable has had its turn, yet the callable
    // still runs before exec() returns.
    EXPECT_EQ(called, 1);
}

TEST_F(Operation, ARequestThatCannotBeBuiltIsNotSentAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(VOAIOperation&)> fill;
        const char* reason;
    };
    // A line break in a header value would start a header of its own, and the two paths name files
    // that were never written. The reasons name the parameter or part concerned, not the rejected
    // value or the path.
    const std::vector<Case> cases = {
        {"header",
         [](VOAIOperation& op) { op.addHeaderParameter("X-Note", VJsonValue("a\r\nInjected: yes")); },
         "call: the request could not be sent: the header parameter \"X-Note\" cannot be sent in a header"},
        {"part",
         [&](VOAIOperation& op) {
             op.addMultipartFile("file", VOAIHttpFileElement(VString::fromUtf8(dir.file("none"))));
         },
         "call: the request could not be sent: the file of the part \"file\" cannot be read"},
        {"body",
         [&](VOAIOperation& op) { op.setFileBody(VOAIHttpFileElement(VString::fromUtf8(dir.file("none")))); },
         "call: the request could not be sent: the file of the body cannot be read"},
    };
    for (const Case& c : cases) {
        VOAIOperation op(api, "call", "POST", "/x");
        c.fill(op);
        bool delivered = false;
        JsonResult result;
        VObject context;
        op.send(kJsonResponses, api.jsonFinished, &context,
                VOAICallback<JsonResult>([&](const JsonResult& r) {
                    result = r;
                    delivered = true;
                }));
        EXPECT_FALSE(delivered) << c.name; // from the loop, not from send()
        // One round is enough, because the result waits in the loop already and no network is
        // involved.
        loop.processEvents();
        ASSERT_TRUE(delivered) << c.name;
        EXPECT_EQ(result.outcome, VOAIResponse::NotSent) << c.name;
        EXPECT_EQ(result.errorString.toStdString(), c.reason) << c.name;
    }
    // The server is new for each test, so zero means that none of the three requests reached it.
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
