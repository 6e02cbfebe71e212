// Whole calls the way a generated operation makes them: fill a request input, build it, send it with
// execute, keep a caller record, wait in the event loop, take the record back, parse the reply.
// The server on 127.0.0.1 checks what arrived on the wire; downloads land in a temporary directory.
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>
#include <VessaOpenApiCommon/VOAIServerConfiguration.h>

#include "support/LoopbackServer.h"
#include "support/MessageCapture.h"
#include "support/TestFiles.h"

#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace VessaOpenApiCommon;
using loopback::LoopbackServer;
using loopback::RecordedRequest;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using FileMap = VMap<VString, VOAIHttpFileElement>;

// Lets gtest compare and print the text as a std::string.
std::string str(const VString& s) {
    return s.toStdString();
}

// What the generated operation hands its caller.
struct CallResult {
    // The defaults describe a failure, so a result that was never filled in cannot pass a check
    // for NoError or status 200.
    bool delivered = false;
    VNetworkReply::NetworkError error = VNetworkReply::UnknownNetworkError;
    int status = 0;
    VHttpHeaders headers;
    VByteArray body;
    FileMap files;
};

// A generated-style API class with one operation whose input the test fills.
class StoreApi : public VOAIBaseApi {
public:
    using Fill = std::function<void(VOAIHttpRequestInput&)>;
    using Done = std::function<void(const CallResult&)>;

    // The operation name has to match the one call() passes to setBaseServerUrl.
    void setServer(const std::string& url) {
        setServersForOperation("call", {VOAIServerConfiguration(VString::fromUtf8(url), "", {})});
    }

    // Goes through the steps of a generated operation: build the input, turn it into a request,
    // execute it, and store the caller's context and callback with the reply until finish() takes
    // them back. When execute gives no reply, done is not called and the caller waits for its own
    // timeout.
    void call(const VString& method, const VString& path, const Fill& fill, bool wantFiles, VObject* context,
              Done done) {
        setBaseServerUrl("call");
        VOAIHttpRequestInput input(path, method);
        // Runs before the request is built, so everything the test sets is part of it. An empty
        // std::function would throw when called, hence the check.
        if (fill)
            fill(input);
        VByteArray body;
        // The body goes in empty and comes back holding the encoded payload, which execute then
        // sends.
        VNetworkRequest request = VOAIHttpRequestWorker::getNetworkRequest(
            input, body, networkRequestFactory(), responseCompressionEnabled(), requestCompressionEnabled());
        VNetworkReply* reply = execute(input, request, body);
        if (!reply)
            return;
        setCallerInfo(reply,
                      {VPointer<VObject>(context), vMakeSlotObject<const CallResult&>(std::move(done))});
        // The lambda takes copies of reply and wantFiles because call() has returned by the time
        // the reply finishes.
        reply->finished.connect(this, [this, reply, wantFiles] { finish(reply, wantFiles); });
    }

private:
    // Turns a finished reply into a CallResult and hands it to the caller's callback.
    void finish(VNetworkReply* reply, bool wantFiles) {
        const VOAICallerInfo info = takeCallerInfo(reply);
        CallResult result;
        result.delivered = true;
        // Error, status and headers are copied before the reply is given away for parsing, which
        // leads to its deferred deletion.
        result.error = reply->error();
        result.status = reply->httpStatusCode();
        result.headers = reply->headers();
        // With a file map the body is also saved in the working directory and entered in the map;
        // a null pointer asks for the body alone.
        result.body = VOAIHttpRequestWorker::parseResponse(VRestReply(reply), workingDirectory(),
                                                           wantFiles ? &result.files : nullptr);
        // The callback may refer to things that went away together with its context, so without
        // the context the result is dropped.
        if (!info.context.isNull())
            info.callback.call(result);
    }
};

// The fixture joins a StoreApi, a loopback server and a temporary download folder. A test sets up
// the answer with respond() where it needs one, makes a whole call with run(), and then checks
// both the CallResult and what last() says arrived.
class CallEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        // The /v1 prefix shows that the server's path is joined with the operation's: "/pets" has
        // to arrive as "/v1/pets".
        api.setServer(server.baseUrl() + "/v1");
        api.setWorkingDirectory(VString::fromUtf8(dir.path()));
    }

    // Makes the asynchronous call look synchronous: starts it and runs the loop until the callback
    // quits it. After 30 s without a result the timer quits it instead; delivered is then still
    // false, which fails the test, and the defaults are returned.
    CallResult run(const VString& method, const VString& path, const StoreApi::Fill& fill = {},
                   bool wantFiles = false) {
        CallResult result;
        // Declared after result and so destroyed before it: a reply that comes after the timeout
        // finds no context, and the callback does not touch a dead result.
        VObject context;
        api.call(method, path, fill, wantFiles, &context, [&](const CallResult& r) {
            result = r;
            loop.quit();
        });
        const VEventLoop::TimerId timer = loop.startTimer(std::chrono::seconds(30), [&] { loop.quit(); });
        loop.exec();
        // Otherwise the timer could end the loop of a later run in the same test.
        loop.cancelTimer(timer);
        EXPECT_TRUE(result.delivered);
        // Lets the parsed reply's deferred deletion run.
        loop.processEvents();
        return result;
    }

    // Gives the newest request and leaves the record in place, so it can be called repeatedly for
    // one exchange.
    RecordedRequest last() const { return server.lastRequest().value_or(RecordedRequest{}); }

    // Answers with these header fields and body (content types that the server itself would never
    // compress, so that the codings are exactly the test's).
    void respond(const std::string& path, const Pairs& headers, const std::string& body) {
        // The handler holds copies of the headers and body, because it is called long after
        // respond() has returned.
        server.on("", "/v1" + path, [headers, body](const RecordedRequest&, httplib::Response& res) {
            res.status = 200;
            for (const auto& [name, value] : headers)
                res.set_header(name.c_str(), value);
            res.body = body;
        });
    }

    std::vector<std::string> entries(const std::string& path) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives no particular order, so the names are sorted to be
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first, so that it outlives the API object and the server.
    VEventLoop loop;
    StoreApi api;
    LoopbackServer server;
    loopback::TempDir dir;
};

} // namespace

TEST_F(CallEndToEnd, GetArrivesWithItsQueryAndExactlyTheMergedHeaders) {
    api.setHeader("Accept", "application/json");
    api.setHeader("Cookie", "session=abc");
    api.setBearerToken("t0ken");
    api.setResponseCompressionEnabled(true);
    // The API's own headers are set above and the input's here; the request has to carry both,
    // merged by name.
    const CallResult result = run("GET", "/pets?status=available&tag=a%20b", [&](VOAIHttpRequestInput& in) {
        in.headers().append("Accept", "text/plain");
        in.headers().append("Accept", "application/json"); // already there: not repeated
        in.headers().append("Cookie", "theme=dark");
        in.headers().append("Authorization", "Bearer " + api.bearerToken().toStdString());
        in.headers().append("User-Agent", "store-client/2");
    });
    EXPECT_EQ(result.error, VNetworkReply::NoError);
    EXPECT_EQ(result.status, 200);
    // No handler is registered in this test, so "ok" is the loopback server's own answer.
    EXPECT_EQ(result.body, VByteArray("ok"));

    const RecordedRequest rec = last();
    EXPECT_EQ(rec.method, "GET");
    EXPECT_EQ(rec.path, "/v1/pets");
    EXPECT_EQ(rec.query, "status=available&tag=a%20b");
    Pairs sent;
    // Host contains the server's port, which is not known in advance, so it is left out of the
    // comparison.
    for (const auto& [name, value] : rec.headers)
        if (name != "Host" && name != "host")
            sent.emplace_back(name, value);
    // Compared as a list, so the order counts too. The API's value comes before the input's,
    // cookies are joined by "; " and the other fields by ", ". Authorization appears once although
    // both sides set it, and a GET without a body still has a content type.
    const Pairs expected = {
        {"accept", "application/json, text/plain"},
        {"cookie", "session=abc; theme=dark"},
        {"user-agent", "Brindle/6.11.1/cpp-vessa, store-client/2"},
        {"authorization", "Bearer t0ken"},
        {"content-type", "application/x-www-form-urlencoded"},
        {"accept-encoding", "gzip, deflate"},
    };
    EXPECT_EQ(sent, expected) << rec.rawHead;
    EXPECT_EQ(rec.bodySize, 0u);
}

TEST_F(CallEndToEnd, FormVariablesTravelInTheQueryOrAsAUrlEncodedBody) {
    const CallResult query = run("GET", "/search", [](VOAIHttpRequestInput& in) {
        in.setVariableLayout(VOAIHttpRequestInput::UrlEncodedBody);
        in.addVariable("q", "cats & dogs");
        in.addVariable("page", "2");
        // Switching the layout after the variables were added shows that it is the layout at build
        // time that decides where they go.
        in.setVariableLayout(VOAIHttpRequestInput::UrlQuery);
    });
    EXPECT_EQ(query.error, VNetworkReply::NoError);
    // Form encoding writes a space as '+' and '&' as %26, so "cats & dogs" becomes cats+%26+dogs.
    // The variables keep the order in which they were added.
    EXPECT_EQ(last().target, "/v1/search?q=cats+%26+dogs&page=2");
    EXPECT_EQ(last().bodySize, 0u);

    run("POST", "/login", [](VOAIHttpRequestInput& in) {
        in.setVariableLayout(VOAIHttpRequestInput::UrlEncodedBody);
        in.setIsFormData(true);
        in.addVariable("a", "1");
        in.addVariable("b", "x y");
    });
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(last().body, "a=1&b=x+y");
    EXPECT_EQ(last().header("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(CallEndToEnd, LowerCaseGetIsSentAsItsOwnVerbWithTheBody) {
    // The loopback server only takes standard verbs, so a raw one records this exchange.
    std::mutex mutex;
    // Filled by the raw server's handler and read by the test, so both sides take the mutex. They
    // are declared before the server because its handler refers to them and must not outlive them.
    std::string head;
    std::string body;
    loopback::RawServer raw([&](loopback::RawConnection& c) {
        std::string h, b;
        if (!c.readRequest(h, b))
            return;
        {
            // The lock ends with this block, before the answer is written, so it is not held while
            // the client reacts to the answer.
            std::lock_guard lock(mutex);
            head = h;
            body = b;
        }
        // The length matches "done", which tells the client where the body ends.
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
    });
    ASSERT_TRUE(raw.start());
    // Replaces the loopback server that SetUp chose.
    api.setServer(raw.url("/v1"));
    const CallResult result = run("get", "/pets", [](VOAIHttpRequestInput& in) {
        in.setVariableLayout(VOAIHttpRequestInput::UrlEncodedBody);
        in.setIsFormData(true);
        in.addVariable("name", "Rex");
    });
    EXPECT_EQ(result.body, VByteArray("done"));
    std::lock_guard lock(mutex);
    // Only the request line matters here: the verb has to arrive in lower case, not as GET.
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "get /v1/pets HTTP/1.1");
    EXPECT_EQ(body, "name=Rex");
}

TEST_F(CallEndToEnd, AGzipRequestBodyIsLabelledAndDecodedByTheServer) {
    // The input's Content-Type describes the JSON inside, so it has to stay as it is when the body
    // is compressed.
    const std::string json = "{\"name\":\"Rex\",\"tags\":[\"good\",\"good\",\"good\",\"good\",\"boy\"]}";
    api.setRequestCompressionEnabled(true);
    run("PATCH", "/pets/7", [&](VOAIHttpRequestInput& in) {
        in.headers().append("Content-Type", "application/json");
        in.setRequestBody(VByteArray(json));
    });
    const RecordedRequest rec = last();
    EXPECT_EQ(rec.method, "PATCH");
    EXPECT_EQ(rec.header("content-encoding"), "gzip");
    EXPECT_EQ(rec.header("content-type"), "application/json");
    // The recorded body is already decoded, while rawBody below keeps the bytes as they arrived; a
    // gzip stream begins with 1f 8b.
    EXPECT_EQ(rec.body, json) << "decoded by the server";
    EXPECT_EQ(rec.rawBody.substr(0, 2), "\x1f\x8b") << "gzip on the wire";
}

TEST_F(CallEndToEnd, MultipartFormsArriveLabelledWithTheirBoundaryAndParseOnTheServer) {
    // The photo lies in a subfolder, so a path in the part's file name would show; only
    // "photo.png" may arrive.
    ASSERT_EQ(::mkdir(dir.file("local").c_str(), 0700), 0);
    // The length is given because the data contains a null byte, at which a string made from the
    // bare literal would end.
    writeFile(dir.file("local/photo.png"), std::string("\x89PNG\r\n\x1a\n\0\1\2", 11));
    writeFile(dir.file("notes.txt"), "some notes");
    // With or without a Content-Type among the input's headers, the body is labelled multipart.
    for (const char* inputType : {"", "multipart/form-data"}) {
        SCOPED_TRACE(inputType);
        const CallResult result = run("POST", "/upload", [&](VOAIHttpRequestInput& in) {
            in.setVariableLayout(VOAIHttpRequestInput::MultipartForm);
            if (*inputType)
                in.headers().append("Content-Type", inputType);
            in.addVariable("b", "second");
            in.addVariable("a", "first \xc3\xa4");
            in.addFieldHeaders("a", "text/plain; charset=utf-8");
            in.addFile("photo", VString::fromUtf8(dir.file("local/photo.png")), "image/png");
            in.addFile("notes", VString::fromUtf8(dir.file("notes.txt")), "");
            // This file does not exist. Its part is left out and the call still succeeds: two
            // variables and three files go in, four parts arrive.
            in.addFile("gone", VString::fromUtf8(dir.file("missing.bin")), "");
        });
        EXPECT_EQ(result.error, VNetworkReply::NoError);
        const RecordedRequest rec = last();
        // rfind with position 0 tests for a prefix. The boundary after it is left open.
        EXPECT_EQ(rec.header("content-type").rfind("multipart/form-data; boundary=", 0), 0u)
            << rec.header("content-type");
        ASSERT_TRUE(rec.multipart);
        ASSERT_EQ(rec.parts.size(), 4u);
        // The variables come before the files, and a before b although b was added first.
        EXPECT_EQ(rec.parts[0].name, "a");
        EXPECT_EQ(rec.parts[0].content, "first \xc3\xa4");
        EXPECT_EQ(rec.parts[0].contentType, "text/plain; charset=utf-8");
        EXPECT_EQ(rec.parts[1].name, "b");
        EXPECT_EQ(rec.parts[1].content, "second");
        EXPECT_EQ(rec.parts[2].name, "photo");
        EXPECT_EQ(rec.parts[2].fileName, "photo.png");
        EXPECT_EQ(rec.parts[2].contentType, "image/png");
        EXPECT_EQ(rec.parts[2].content, std::string("\x89PNG\r\n\x1a\n\0\1\2", 11));
        EXPECT_EQ(rec.parts[3].name, "notes");
        EXPECT_EQ(rec.parts[3].fileName, "notes.txt");
        // The type for a file that was added with an empty one.
        EXPECT_EQ(rec.parts[3].contentType, "application/octet-stream");
        EXPECT_EQ(rec.parts[3].content, "some notes");
    }
}

TEST_F(CallEndToEnd, ResponseBodiesAreDecodedByTheirContentCodings) {
    const std::string text = "{\"id\":7,\"name\":\"Rex\",\"tags\":[\"good\",\"good\",\"good\",\"good\"]}";
    // Compresses with the library under test, so these cases check its two directions against each
    // other. The server's own compression at the end is the independent check.
    const auto gzip = [](const std::string& s) {
        return VOAIHttpRequestWorker::compressData(VByteArray(s), 6, VOAIHttpRequestWorker::Gzip)
            .toStdString();
    };
    // In HTTP the "deflate" coding means the zlib format, hence Zlib for that case.
    const auto zlib = [](const std::string& s) {
        return VOAIHttpRequestWorker::compressData(VByteArray(s), 6, VOAIHttpRequestWorker::Zlib)
            .toStdString();
    };
    struct Case {
        const char* coding; // nullptr: no Content-Encoding
        std::string body;
        std::string expected;
        std::vector<std::string> warnings;
    };
    const std::string opaque = "\x0b\x02\x80opaque";
    // Codings may come as a list, in which identity changes nothing. For an unsupported one the
    // body is passed on as received, with a warning and no error.
    const Case cases[] = {
        {"gzip", gzip(text), text, {}},
        {"deflate", zlib(text), text, {}},
        {"identity, gzip", gzip(text), text, {}},
        {"compress", opaque, opaque, {"Unsupported Content-Encoding: \"compress\""}},
        {nullptr, text, text, {}},
    };
    api.setResponseCompressionEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coding ? c.coding : "(none)");
        // Each case answers on the same path, so the previous handler has to go first.
        server.clearHandlers();
        Pairs headers = {{"Content-Type", "application/octet-stream"}};
        if (c.coding)
            headers.emplace_back("Content-Encoding", c.coding);
        respond("/pets/7", headers, c.body);
        // A new capture for each case, so that it holds the warnings of this call alone.
        MessageCapture capture;
        const CallResult result = run("GET", "/pets/7");
        EXPECT_EQ(result.body.toStdString(), c.expected);
        EXPECT_EQ(capture.warnings(), c.warnings);
    }

    // The server's own compression, asked for by Accept-Encoding.
    server.clearHandlers();
    // JSON is a type the server compresses by itself, unlike the octet-stream of the cases above.
    server.on("GET", "/v1/pets/7", LoopbackServer::respond(200, text, "application/json"));
    const CallResult own = run("GET", "/pets/7");
    // The headers stay as received, so the coding is still named although the body is already
    // decoded.
    EXPECT_EQ(own.headers.value("content-encoding"), VByteArray("gzip"));
    EXPECT_EQ(own.body.toStdString(), text);
}

TEST_F(CallEndToEnd, DownloadsAreSavedUnderTheirNameOrAUuidAndTemporaryOnesGoWithTheLastCopy) {
    struct Case {
        const char* disposition; // nullptr: none
        const char* name;        // nullptr: a UUID
        bool temporary;
    };
    // An attachment stays on disk; an inline file, or one without a disposition, is temporary. The
    // extended filename* form is percent-decoded as UTF-8: %C3%A4 gives the two bytes of one
    // letter.
    const Case cases[] = {
        {"attachment; filename=report.pdf", "report.pdf", false},
        {"inline; filename=\"a b.txt\"", "a b.txt", true},
        {"attachment; filename*=UTF-8''%C3%A4.txt", "\xc3\xa4.txt", false},
        {nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disposition ? c.disposition : "(none)");
        server.clearHandlers();
        Pairs headers = {{"Content-Type", "application/pdf"}};
        if (c.disposition)
            headers.emplace_back("Content-Disposition", c.disposition);
        respond("/files/1", headers, "content of the file");

        CallResult result = run("GET", "/files/1", {}, true);
        EXPECT_EQ(result.body, VByteArray("content of the file"));
        ASSERT_EQ(result.files.size(), 1u);
        // The map's key is the name the file was given. A UUID in text form has 36 characters, 32
        // hex digits and 4 hyphens.
        const std::string name = str(result.files.begin()->first);
        if (c.name)
            EXPECT_EQ(name, c.name);
        else
            EXPECT_EQ(name.size(), 36u) << name;
        VOAIHttpFileElement copy =
            VOAIHttpRequestWorker::getHttpFileElement(result.files, VString::fromUtf8(name));
        // The element holds the full path, the map's key only the name.
        EXPECT_EQ(str(copy.filename()), dir.file(name));
        EXPECT_EQ(str(copy.mimeType()), "application/pdf");
        EXPECT_EQ(copy.isTemporary(), c.temporary);
        EXPECT_EQ(readFile(dir.file(name)), "content of the file");

        // Drops the map's element, which leaves copy as the last one that refers to the file.
        result.files.clear();
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << "a copy is still held";
        // Assigning an empty element lets go of the last reference: a temporary file is deleted at
        // this point, an attachment stays.
        copy = VOAIHttpFileElement();
        EXPECT_EQ(std::filesystem::exists(dir.file(name)), !c.temporary);
    }
}

TEST_F(CallEndToEnd, HostileDownloadNamesLandInsideTheWorkingDirectoryAndReplaceNothing) {
    // The working directory sits two levels down, so "../../x" would name a real place.
    const std::string work = dir.file("a/b/work");
    std::filesystem::create_directories(work);
    api.setWorkingDirectory(VString::fromUtf8(work));
    loopback::TempDir outside;
    // An absolute path outside the working directory, used as a download name below.
    const std::string victim = outside.file("victim.txt");
    writeFile(victim, "do not touch");
    writeFile(work + "/existing.txt", "was here first");

    struct Case {
        std::string disposition;
        const char* name;
    };
    // Only the last component of a name is kept, whether it is divided by '/', by '\\' or by an
    // encoded %2F, so decoding has to come before the cut. A name already taken gets a number:
    // existing.txt becomes "existing (1).txt".
    const Case cases[] = {
        {"attachment; filename=../../x", "x"},
        {"attachment; filename=\"" + victim + "\"", "victim.txt"},
        {"attachment; filename=..\\..\\y", "y"},
        {"attachment; filename*=UTF-8''..%2F..%2Fz", "z"},
        {"attachment; filename=existing.txt", "existing (1).txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disposition);
        server.clearHandlers();
        respond("/files/2", {{"Content-Disposition", c.disposition}}, "hostile");
        const CallResult result = run("GET", "/files/2", {}, true);
        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_EQ(str(result.files.begin()->first), c.name);
        EXPECT_EQ(str(result.files.begin()->second.filename()), work + "/" + c.name);
        EXPECT_EQ(readFile(work + "/" + c.name), "hostile");
    }
    EXPECT_EQ(readFile(victim), "do not touch");
    EXPECT_EQ(readFile(work + "/existing.txt"), "was here first");
    // From a/b/work, "../../x" would end up in a, so the folders in between are listed to show
    // that nothing was left on the way.
    EXPECT_EQ(entries(dir.file("a")), std::vector<std::string>{"b"});
    EXPECT_EQ(entries(dir.file("a/b")), std::vector<std::string>{"work"});
    EXPECT_EQ(entries(outside.path()), std::vector<std::string>{"victim.txt"});
    // The five downloads and the file that was there first. A space sorts before a dot, which puts
    // "existing (1).txt" at the front.
    EXPECT_EQ(entries(work),
              (std::vector<std::string>{"existing (1).txt", "existing.txt", "victim.txt", "x", "y", "z"}));
}

TEST_F(CallEndToEnd, AnEmptyCookieIsWarnedAboutAndStillSentEmpty) {
    // Has to exist before the call, since the warning comes while the request is being made.
    MessageCapture capture;
    run("GET", "/pets", [](VOAIHttpRequestInput& in) { in.headers().append("Cookie", ""); });
    EXPECT_EQ(capture.warnings(), std::vector<std::string>{"Setting an empty cookie value"});
    const RecordedRequest rec = last();
    // Checked apart from the value, because an empty value alone does not show that the field was
    // sent.
    EXPECT_TRUE(rec.hasHeader("cookie")) << rec.rawHead;
    EXPECT_EQ(rec.header("cookie"), "");
}
