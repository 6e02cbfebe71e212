// Building a request from a request input: layout, bodies, compression, header merging, multipart.
// These look at the built request object; what reaches the wire is checked in the call tests.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "../../src/http/VOAIHttpRequestInput_p.h"

#include "support/LoopbackServer.h"
#include "support/MessageCapture.h"
#include "support/TestFiles.h"

#include <VessaCore/VFile.h>
#include <VessaCore/VPointer.h>
#include <VessaNetwork/VHttpMultiPart.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace VessaOpenApiCommon;
using testfiles::writeFile;

namespace {

// Builds requests from request inputs and examines the results without sending them. The build
// helper passes an input, a body buffer and a factory to getNetworkRequest, which returns the
// request and fills the buffer, but also changes the input: it settles an Unset layout, appends a
// query to the URL string and stores a multipart body. Tests therefore look at the request, the
// buffer and the input after a build. Those that expect or rule out warnings create a
// MessageCapture before building.
constexpr const char* kUserAgent = "Brindle/6.11.1/cpp-vessa";
// The default label. It is also expected on a plain GET and on a multipart request whose input
// names no type, so its presence does not prove that the body is a form.
constexpr const char* kForm = "application/x-www-form-urlencoded";

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps order and repeated names, which the merge cases rely on. A rejected header is reported
// with EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
VHttpHeaders headersOf(const Pairs& pairs) {
    VHttpHeaders h;
    for (const auto& [name, value] : pairs)
        EXPECT_TRUE(h.append(std::string_view(name), std::string_view(value))) << name;
    return h;
}

// Keeps the field order, so comparing the result checks the order of the headers as well as their
// content.
Pairs pairsOf(const VHttpHeaders& headers) {
    Pairs out;
    for (std::ptrdiff_t i = 0; i < headers.size(); ++i)
        out.emplace_back(std::string(headers.nameAt(i)), std::string(headers.valueAt(i)));
    return out;
}

// Tells an absent header (nullopt) from one that is present but empty, as in the case of the empty
// cookie.
std::optional<std::string> rawHeader(const VNetworkRequest& request, const char* name) {
    if (!request.hasRawHeader(name))
        return std::nullopt;
    return request.rawHeader(name).toStdString();
}

VString urlStringOf(VOAIHttpRequestInput& input) {
    return VOAIHttpRequestInputPrivate::of(input)->urlString;
}

// The input is not const because building changes it, and body is an output whose earlier content
// is discarded. The factory is taken by value and moved on, so a caller that passes its own
// factory object keeps it unchanged.
VNetworkRequest build(VOAIHttpRequestInput& input, VByteArray& body,
                      VNetworkRequestFactory factory = VNetworkRequestFactory(VUrl("http://api.test/v1")),
                      bool responseCompression = false, bool requestCompression = false) {
    return VOAIHttpRequestWorker::getNetworkRequest(input, body, std::move(factory), responseCompression,
                                                    requestCompression);
}

} // namespace

// Exactly "GET" and "HEAD" lead to UrlQuery; other spellings and methods lead to UrlEncodedBody,
// so "get" is treated like "POST". A layout that was set explicitly is kept whatever the method,
// as in the last three rows.
TEST(RequestConstruction, UnsetLayoutIsSettledByTheExactMethod) {
    struct Case {
        const char* method;
        VOAIHttpRequestInput::VariableLayout before;
        VOAIHttpRequestInput::VariableLayout after;
    };
    const Case cases[] = {
        {"GET", VOAIHttpRequestInput::Unset, VOAIHttpRequestInput::UrlQuery},
        {"HEAD", VOAIHttpRequestInput::Unset, VOAIHttpRequestInput::UrlQuery},
        {"get", VOAIHttpRequestInput::Unset, VOAIHttpRequestInput::UrlEncodedBody},
        {"Head", VOAIHttpRequestInput::Unset, VOAIHttpRequestInput::UrlEncodedBody},
        {"POST", VOAIHttpRequestInput::Unset, VOAIHttpRequestInput::UrlEncodedBody},
        {"DELETE", VOAIHttpRequestInput::Unset, VOAIHttpRequestInput::UrlEncodedBody},
        {"PATCH", VOAIHttpRequestInput::Unset, VOAIHttpRequestInput::UrlEncodedBody},
        {"GET", VOAIHttpRequestInput::UrlEncodedBody, VOAIHttpRequestInput::UrlEncodedBody},
        {"POST", VOAIHttpRequestInput::UrlQuery, VOAIHttpRequestInput::UrlQuery},
        {"GET", VOAIHttpRequestInput::MultipartForm, VOAIHttpRequestInput::MultipartForm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " from " + std::to_string(c.before));
        VOAIHttpRequestInput input("/pets", c.method);
        input.setVariableLayout(c.before);
        VByteArray body;
        // The returned request is ignored: the effect under test is the one on the input.
        build(input, body);
        EXPECT_EQ(input.variableLayout(), c.after);
    }
}

TEST(RequestConstruction, PlainGetCarriesExactlyTheDefaultHeaders) {
    VOAIHttpRequestInput input("/pets", "GET");
    // Filled beforehand to show that a build clears the buffer even when the request has no body,
    // so callers may reuse one buffer.
    VByteArray body("stale");
    const VNetworkRequest request = build(input, body, VNetworkRequestFactory(VUrl("http://api.test/v1")));
    EXPECT_TRUE(body.isEmpty());
    EXPECT_EQ(request.url().toString(), VString("http://api.test/v1/pets"));
    // The whole list is compared, in order, so a new default header has to be added here too. With
    // response compression off, "identity" is sent explicitly; the header is not left out.
    const Pairs expected = {
        {"user-agent", kUserAgent}, {"content-type", kForm}, {"accept-encoding", "identity"}};
    EXPECT_EQ(pairsOf(request.headers()), expected);
    EXPECT_FALSE(input.hasMultiPart());
}

TEST(RequestConstruction, UrlEncodedVariablesBecomeTheBodyAndOnlyFormDataGetsAContentType) {
    struct Case {
        bool formData;
        bool requestCompression;
        // nullopt means that the header must be absent.
        std::optional<std::string> contentType;
    };
    const Case cases[] = {
        {true, false, kForm},
        {true, true, kForm},
        // Not form data: nothing labels the body, and variables are never compressed.
        {false, true, std::nullopt},
        {false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.formData) + std::to_string(c.requestCompression));
        VOAIHttpRequestInput input("/pets", "POST");
        // Set before the variables are added: under this layout they go into the encoded query,
        // which the build then uses as the body.
        input.setVariableLayout(VOAIHttpRequestInput::UrlEncodedBody);
        input.setIsFormData(c.formData);
        input.addVariable("a", "1");
        input.addVariable("b", "x y");
        VByteArray body;
        const VNetworkRequest request =
            build(input, body, VNetworkRequestFactory(VUrl("http://api.test")), false, c.requestCompression);
        EXPECT_EQ(body, VByteArray("a=1&b=x+y"));
        EXPECT_EQ(rawHeader(request, "content-type"), c.contentType);
        // Holds for the rows that ask for request compression as well; that setting affects an
        // explicit request body, not variables.
        EXPECT_FALSE(request.hasRawHeader("content-encoding"));
        // The variables travel in the body, so the URL string stays as it was given.
        EXPECT_EQ(urlStringOf(input), VString("/pets"));
    }
}

TEST(RequestConstruction, QueryLayoutAppendsTheQueryToTheUrlStringOnEveryBuild) {
    VOAIHttpRequestInput input("/pets", "GET");
    // Variables are added under UrlEncodedBody because that layout writes them to the encoded
    // query; under UrlQuery they would go into the variables map. The switch below then makes the
    // build put that query on the URL.
    input.setVariableLayout(VOAIHttpRequestInput::UrlEncodedBody);
    input.addVariable("a", "1");
    input.addVariable("q", "x&y=z");
    input.setVariableLayout(VOAIHttpRequestInput::UrlQuery);

    VByteArray body;
    // The base URL brings its own query. In the result the path is joined and the two queries are
    // merged, the factory's first: "k=0" and then "a=1&q=...".
    VNetworkRequest request = build(input, body, VNetworkRequestFactory(VUrl("http://api.test/v1?k=0")));
    EXPECT_EQ(urlStringOf(input), VString("/pets?a=1&q=x%26y%3Dz"));
    EXPECT_TRUE(body.isEmpty());
    // Compares the escaped form, where "x&y=z" has to stay "x%26y%3Dz"; unescaped it would read as
    // two parameters.
    EXPECT_EQ(request.url().toEncoded(), VByteArray("http://api.test/v1/pets?k=0&a=1&q=x%26y%3Dz"));

    build(input, body);
    EXPECT_EQ(urlStringOf(input), VString("/pets?a=1&q=x%26y%3Dz?a=1&q=x%26y%3Dz"));
}

TEST(RequestConstruction, ExplicitBodyWinsAndIsGzippedAtLevel7OnlyWhenNotFormData) {
    const VByteArray json("{\"name\":\"Rex\",\"tags\":[\"a\",\"a\",\"a\",\"a\",\"a\",\"a\"]}");
    struct Case {
        bool formData;
        bool requestCompression;
        // True just when requestCompression is set and formData is not.
        bool compressed;
    };
    const Case cases[] = {
        {false, true, true}, {false, false, false}, {true, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.formData) + std::to_string(c.requestCompression));
        VOAIHttpRequestInput input("/pets", "POST");
        input.setVariableLayout(VOAIHttpRequestInput::UrlEncodedBody);
        // Must not show up in the body: once a request body is set, it is sent instead of the
        // variables.
        input.addVariable("ignored", "1");
        input.setIsFormData(c.formData);
        input.setRequestBody(json);
        VByteArray body;
        const VNetworkRequest request =
            build(input, body, VNetworkRequestFactory(VUrl("http://api.test")), false, c.requestCompression);
        if (c.compressed) {
            // Comparing with a direct call ties the build to level 7 and the gzip format. The
            // round trip on the next line shows that these bytes really hold the JSON.
            EXPECT_EQ(body, VOAIHttpRequestWorker::compressData(json, 7, VOAIHttpRequestWorker::Gzip));
            EXPECT_EQ(VOAIHttpRequestWorker::decompressData(body, VOAIHttpRequestWorker::Gzip), json);
            // The header has to go with the compressed body and with no other, since the receiver
            // relies on it to know whether to decompress.
            EXPECT_EQ(rawHeader(request, "content-encoding"), "gzip");
        } else {
            EXPECT_EQ(body, json);
            EXPECT_FALSE(request.hasRawHeader("content-encoding"));
        }
        // The label follows the layout and the flag, not what the body holds.
        EXPECT_EQ(rawHeader(request, "content-type"),
                  c.formData ? std::optional<std::string>(kForm) : std::nullopt);
    }
}

TEST(RequestConstruction, ContentTypeOfTheInputIsMergedAndSuppressesTheDefault) {
    VOAIHttpRequestInput input("/pets", "POST");
    // The header's presence in the input is what keeps the default out; its value is copied to the
    // request unchanged.
    input.headers().append("Content-Type", "application/json");
    VByteArray body;
    const VNetworkRequest request = build(input, body);
    EXPECT_EQ(rawHeader(request, "content-type"), "application/json");

    // A factory's Content-Type does not count: the default is still set (and replaces it).
    VOAIHttpRequestInput bare("/pets", "POST");
    VNetworkRequestFactory factory(VUrl("http://api.test"));
    VHttpHeaders common;
    common.append("Content-Type", "text/plain");
    factory.setCommonHeaders(common);
    const VNetworkRequest other = build(bare, body, factory);
    EXPECT_EQ(rawHeader(other, "content-type"), kForm);
}

// Factory values come first and input values are joined on with ", ", or "; " for cookies, unless
// the text so far already contains the new value. That test is a case-sensitive substring search:
// "json" is found in "application/json" and dropped, while "JSON" is appended. Accept-Encoding is
// outside the merge: it depends on the response compression flag alone, whatever the factory or
// the input says.
TEST(RequestConstruction, HeadersMergeOverFactoryHeadersWithTheirSeparators) {
    struct Case {
        const char* what;
        Pairs factory;
        Pairs input;
        bool responseCompression;
        const char* name;
        std::optional<std::string> expected;
        // The complete list of expected warnings, so an empty list means that the build must stay
        // silent.
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"joined with a comma",
         {{"Accept", "application/json"}},
         {{"Accept", "text/plain"}},
         false,
         "accept",
         "application/json, text/plain",
         {}},
        {"contained value not repeated",
         {{"Accept", "application/json"}},
         {{"Accept", "json"}},
         false,
         "accept",
         "application/json",
         {}},
        {"contained test is case-sensitive",
         {{"Accept", "application/json"}},
         {{"accept", "JSON"}},
         false,
         "accept",
         "application/json, JSON",
         {}},
        {"several values of a new name",
         {},
         {{"X-Trace", "1"}, {"x-trace", "2"}},
         false,
         "x-trace",
         "1, 2",
         {}},
        {"factory cookie joined with a semicolon",
         {{"Cookie", "a=1"}},
         {{"Cookie", "b=2"}},
         false,
         "cookie",
         "a=1; b=2",
         {}},
        {"input cookies joined", {}, {{"Cookie", "a=1"}, {"cookie", "b=2"}}, false, "cookie", "a=1; b=2", {}},
        {"leading empty cookie skipped", {}, {{"Cookie", ""}, {"Cookie", "a=1"}}, false, "cookie", "a=1", {}},
        {"inner empty cookie kept",
         {},
         {{"Cookie", "a=1"}, {"Cookie", ""}, {"Cookie", "b=2"}},
         false,
         "cookie",
         "a=1; ; b=2",
         {}},
        {"empty cookie warns", {}, {{"Cookie", ""}}, false, "cookie", "", {"Setting an empty cookie value"}},
        {"cookie already in the factory's",
         {{"Cookie", "a=1; b=2"}},
         {{"Cookie", "b=2"}},
         false,
         "cookie",
         "a=1; b=2",
         {}},
        {"user agent after the default",
         {},
         {{"User-Agent", "X"}},
         false,
         "user-agent",
         "Brindle/6.11.1/cpp-vessa, X",
         {}},
        {"factory user agent keeps the default out",
         {{"User-Agent", "Mine/1"}},
         {},
         false,
         "user-agent",
         "Mine/1",
         {}},
        {"accept-encoding is ours (on)",
         {{"Accept-Encoding", "zstd"}},
         {{"Accept-Encoding", "br"}},
         true,
         "accept-encoding",
         "gzip, deflate",
         {}},
        {"accept-encoding is ours (off)",
         {},
         {{"Accept-Encoding", "br"}},
         false,
         "accept-encoding",
         "identity",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row, so common headers do not carry over to the next one.
        VNetworkRequestFactory factory(VUrl("http://api.test"));
        factory.setCommonHeaders(headersOf(c.factory));
        VOAIHttpRequestInput input("/x", "GET");
        // The order of the fields matters for empty cookies. "" followed by "a=1" gives "a=1",
        // because nothing has been collected when the first value comes. "a=1", "" and "b=2" give
        // "a=1; ; b=2", because the empty value is joined like any other once there is text before
        // it.
        input.setHeaders(headersOf(c.input));
        MessageCapture capture;
        VByteArray body;
        const VNetworkRequest request = build(input, body, factory, c.responseCompression, false);
        EXPECT_EQ(rawHeader(request, c.name), c.expected);
        EXPECT_EQ(capture.warnings(), c.warnings);
        // Values given as separate fields, such as X-Trace 1 and 2, must end up in one stored
        // field and not merely read as if they were joined.
        EXPECT_EQ(request.headers().values(c.name).size(), 1u) << "one field per name";
    }
}

namespace {

// The test framework creates a new fixture object for each test, so each one works in its own
// temporary directory and may reuse file names.
struct MultipartFixture : ::testing::Test {
    loopback::TempDir dir;
    // Writes the file and returns its full path. The name may contain a subdirectory, which the
    // caller has to create first.
    std::string file(const std::string& name, const std::string& content) {
        const std::string path = dir.file(name);
        writeFile(path, content);
        return path;
    }
    static std::string headerOf(const VHttpPart& part, const char* name) {
        return part.headers().value(name).toStdString();
    }
};

} // namespace

// Two variables and two of the six files make four parts. The other four files are dropped without
// a message: one does not exist, one is a directory, one has an empty field name and one an empty
// path.
TEST_F(MultipartFixture, VariablesInNameOrderThenTheReadableFilesInListOrder) {
    // Comes first because the photo is written into this directory.
    ASSERT_EQ(::mkdir((dir.path() + "/sub").c_str(), 0700), 0);
    const std::string photo = file("sub/photo.png", "PNG");
    const std::string notes = file("notes.txt", "n");

    VOAIHttpRequestInput input("/upload", "POST");
    input.setVariableLayout(VOAIHttpRequestInput::MultipartForm);
    // Added before "a" on purpose: the parts follow the variables map, which is ordered by name,
    // and not the order of the calls.
    input.addVariable("b", "two");
    input.addVariable("a", "one");
    input.addFieldHeaders("a", "text/plain; charset=utf-8");
    input.addFile("photo", VString::fromUtf8(photo), "image/png");
    input.addFile("missing", VString::fromUtf8(dir.file("nope.bin")), "");
    input.addFile("directory", VString::fromUtf8(dir.path() + "/sub"), "");
    // Points to a readable file, so the empty field name is the one reason for leaving it out.
    input.addFile("", VString::fromUtf8(notes), "");
    input.addFile("blank", "", "");
    input.addFile("notes", VString::fromUtf8(notes), "");

    MessageCapture capture;
    VByteArray body;
    const VNetworkRequest request = build(input, body);
    EXPECT_TRUE(capture.empty());
    // Multipart content is held by the input, not by the body buffer, so a caller has to check
    // hasMultiPart to know what to send.
    EXPECT_TRUE(body.isEmpty());
    ASSERT_TRUE(input.hasMultiPart());
    const VHttpMultiPart* multiPart = input.multiPart();
    // Fatal, because the parts are accessed by index below.
    ASSERT_EQ(multiPart->count(), 4);
    const VList<VHttpPart>& parts = multiPart->parts();

    EXPECT_EQ(headerOf(parts[0], "content-disposition"), "form-data; name=\"a\"");
    EXPECT_EQ(headerOf(parts[0], "content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(parts[0].body(), VByteArray("one"));
    EXPECT_EQ(headerOf(parts[1], "content-disposition"), "form-data; name=\"b\"");
    // No type was recorded for "b", so its part has none. Files differ: one without a type is
    // labelled application/octet-stream, as checked below for "notes".
    EXPECT_FALSE(parts[1].headers().contains("content-type"));
    // The file name sent is the last component, never the local directories.
    EXPECT_EQ(headerOf(parts[2], "content-disposition"), "form-data; name=\"photo\"; filename=\"photo.png\"");
    EXPECT_EQ(headerOf(parts[2], "content-type"), "image/png");
    EXPECT_EQ(headerOf(parts[3], "content-disposition"), "form-data; name=\"notes\"; filename=\"notes.txt\"");
    EXPECT_EQ(headerOf(parts[3], "content-type"), "application/octet-stream");

    // The opened files belong to the multipart body and are open for reading.
    ASSERT_TRUE(parts[2].hasBodyDevice());
    ASSERT_TRUE(parts[3].hasBodyDevice());
    for (const VHttpPart* part : {&parts[2], &parts[3]}) {
        // A parent deletes its children, so the open files live exactly as long as the multipart
        // body unless something deletes them sooner. Whoever takes the body from the input takes
        // the files with it.
        EXPECT_EQ(part->bodyDevice()->parent(), multiPart);
        EXPECT_TRUE(part->bodyDevice()->isOpen());
    }
    // Just the two attached files; the dropped ones leave no object behind.
    EXPECT_EQ(multiPart->children().size(), 2u);
    // Nothing in the input's headers names a type, so the form default is left on the request; the
    // transport labels the body with its boundary when sending.
    EXPECT_EQ(rawHeader(request, "content-type"), kForm);
    EXPECT_EQ(urlStringOf(input), VString("/upload"));
}

TEST_F(MultipartFixture, UnreadableFileIsLeftOutSilently) {
    // Permission bits do not stop root from reading, so under that user the file would be included
    // and the count below would be 1.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string secret = file("secret.txt", "s");
    // Done after writing, since with mode 0 an ordinary user could no longer open the file to fill
    // it.
    ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    VOAIHttpRequestInput input("/upload", "POST");
    input.setVariableLayout(VOAIHttpRequestInput::MultipartForm);
    input.addFile("secret", VString::fromUtf8(secret), "");
    MessageCapture capture;
    VByteArray body;
    build(input, body);
    EXPECT_TRUE(capture.empty());
    // The multipart body is created even when no part remains, so an empty upload gives a count of
    // 0 and not a null pointer.
    EXPECT_EQ(input.multiPart()->count(), 0);
}

// The type given in the input has no boundary, so it could not describe the body. It is left out
// of the merge but still keeps the form default away, and the request ends up without a
// Content-Type; other headers are merged as usual.
TEST_F(MultipartFixture, InputContentTypeIsNotCopiedAndNoneIsSet) {
    VOAIHttpRequestInput input("/upload", "POST");
    input.setVariableLayout(VOAIHttpRequestInput::MultipartForm);
    input.headers().append("Content-Type", "multipart/form-data");
    input.headers().append("X-Other", "kept");
    input.addVariable("a", "1");
    VByteArray body;
    const VNetworkRequest request = build(input, body);
    EXPECT_FALSE(request.hasRawHeader("content-type"));
    EXPECT_EQ(rawHeader(request, "x-other"), "kept");
    EXPECT_TRUE(input.hasMultiPart());
}

TEST_F(MultipartFixture, RebuildingReplacesTheEarlierBodyAndClosesItsFiles) {
    const std::string path = file("a.bin", "abc");
    VOAIHttpRequestInput input("/upload", "PUT");
    input.setVariableLayout(VOAIHttpRequestInput::MultipartForm);
    input.addFile("f", VString::fromUtf8(path), "");
    VByteArray body;
    build(input, body);
    // Guarded pointers are needed here, because the second build deletes both objects and plain
    // pointers would dangle.
    VPointer<VHttpMultiPart> first(input.multiPart());
    ASSERT_FALSE(first.isNull());
    VPointer<VIODevice> firstFile(first->parts()[0].bodyDevice());
    build(input, body);
    // The file goes with the body that owns it. A pointer obtained from multiPart must therefore
    // not be used after the same input has been built again.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(firstFile.isNull());
    ASSERT_NE(input.multiPart(), nullptr);
    // One part and not two: each build starts a new body from the recorded variables and files.
    EXPECT_EQ(input.multiPart()->count(), 1);
}

// Unlike a missing or unreadable file, which is dropped silently, a file that passes the checks
// and then fails to open is reported. In both cases the request is still built from the remaining
// parts.
TEST_F(MultipartFixture, FileThatCannotBeOpenedIsLeftOutWithAWarning) {
    // Every descriptor in use: the checks (stat, access) pass, opening fails.
    const std::string path = file("data.bin", "d");
    VOAIHttpRequestInput input("/upload", "POST");
    input.setVariableLayout(VOAIHttpRequestInput::MultipartForm);
    input.addVariable("v", "1");
    input.addFile("f", VString::fromUtf8(path), "");

    // The sanitizers' own checks open files too; run the same path once with descriptors to
    // spare, so that their type checks are settled before no descriptor is left.
    {
        VOAIHttpRequestInput warmUp("/upload", "POST");
        warmUp.setVariableLayout(VOAIHttpRequestInput::MultipartForm);
        warmUp.addFile("f", VString::fromUtf8(path), "");
        VByteArray warmUpBody;
        build(warmUp, warmUpBody);
    }

    MessageCapture capture;
    VByteArray body;
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // A copy of the current limits with just the soft one changed. The hard limit stays, so the
    // process can raise the soft limit again without privileges.
    rlimit low = old;
    // A small limit keeps the number of descriptors to fill low.
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    // Each dup takes the lowest free descriptor until the limit makes it fail, after which no file
    // can be opened. Descriptor 0 has to be open for this to work.
    for (int fd; (fd = ::dup(0)) >= 0;)
        fillers.push_back(fd);
    // Nothing that needs a file of its own may run between the filling loop and the closing loop,
    // so the results are examined after the clean-up.
    build(input, body);
    for (int fd : fillers)
        ::close(fd);
    // The limit applies to the whole process, so leaving it low would affect the tests that run
    // afterwards.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);

    // Compared as exact text, including the two spaces after the colon and the quotes around the
    // path.
    const std::vector<std::string> expected = {"Cannot open the file:  \"" + path + "\""};
    EXPECT_EQ(capture.warnings(), expected);
    for (const CapturedMessage& m : capture.messages())
        EXPECT_EQ(m.category, "default");
    ASSERT_TRUE(input.hasMultiPart());
    EXPECT_EQ(input.multiPart()->count(), 1); // the variable, without the file
    // The file object that could not be opened must not stay attached to the multipart body.
    EXPECT_TRUE(input.multiPart()->children().empty());
}
