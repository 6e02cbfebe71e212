// The bodies of a generated client on the wire (tests/generator/features/bodies.yaml): JSON,
// url-encoded fields with their encodings, a pre-encoded form, multipart parts (one per array
// item, files with their content type, JSON parts), form bodies of a sum type's alternatives,
// text, binary, no body; and a response decoded into the alternative its status names.
#include "DefaultApi.h"
#include "models/Branch.h"

#include "generator/support/ClientTest.h"
#include "support/LoopbackServer.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace Bodies;
using namespace VessaOpenApiCommon;
using loopback::LoopbackServer;

namespace {

// Each test gets its own server, client and folder. Members are built in the order they are
// declared and destroyed in reverse, so loop is there before api is built and outlives it.
class BodiesRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        // The catch-all answers 204 without a body, which is enough for tests that only look at
        // what was sent. Tests that read an answer register a route of their own on top of it.
        server.on("", "/*", LoopbackServer::respond(204, ""));
        clienttest::pointAt(api, server.url("/"));
        // The process id keeps test programs that run at the same time out of each other's
        // folders. Tests in one process share the name, so TearDown has to empty it between them.
        folder = std::filesystem::temp_directory_path() / ("bodies-run-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes the file to disk before naming it in the element. A second call with the same name in
    // one test would overwrite the first file.
    VOAIHttpFileElement file(const std::string& name, const std::string& content) {
        testfiles::writeFile((folder / name).string(), content);
        return VOAIHttpFileElement(VString::fromUtf8((folder / name).c_str()));
    }

    // Returns the one request made since the last call and clears the record. Each call of the
    // client has to be followed by this, or the next count is 2 and the check fails. If nothing
    // arrived, the count fails and an empty request comes back, so the test goes on without
    // reading a missing value.
    loopback::RecordedRequest last() {
        EXPECT_EQ(server.requestCount(), 1u);
        auto request = server.lastRequest();
        server.clearRequests();
        return request.value_or(loopback::RecordedRequest{});
    }

    VEventLoop loop;
    LoopbackServer server;
    DefaultApi api;
    std::filesystem::path folder;
};

TEST_F(BodiesRun, JsonFormAndEncodedFormBodies) {
    Item item;
    item.name = VString("lamp");
    item.size = 3;
    auto json = clienttest::await<DefaultApi::PatchJsonResult>(
        loop, [&](auto* c, auto f) { api.patchJson(item, c, f); });
    EXPECT_TRUE(json.isSuccess()) << json.errorString.toStdString();
    auto request = last();
    EXPECT_EQ(request.header("Content-Type"), "application/merge-patch+json");
    EXPECT_EQ(request.body, R"({"name":"lamp","size":3})");

    Colour colour;
    colour.r = 1;
    colour.g = 2;
    clienttest::await<DefaultApi::PostFormResult>(
        loop, [&](auto* c, auto f) { api.postForm(VString("a b"), colour, VList<VString>{"x", "y"}, c, f); });
    request = last();
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // The fields are sorted by name, not in the order of the arguments, and g comes before r. The
    // object is sent as colour[g] and colour[r] with its brackets escaped, a space is %20 and not
    // a plus, and the tags are one field joined by an escaped bar.
    EXPECT_EQ(request.body, "colour%5Bg%5D=2&colour%5Br%5D=1&name=a%20b&tags=x%7Cy");

    clienttest::await<DefaultApi::PostEncodedFormResult>(
        loop, [&](auto* c, auto f) { api.postEncodedForm(VString("text=tacos%20and%20pizza"), c, f); });
    request = last();
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // The form is passed on as it was given. Encoding it once more would turn %20 into %2520.
    EXPECT_EQ(request.body, "text=tacos%20and%20pizza");

    // A form that allows no fields, or has none and says nothing of others, goes without a body;
    // an optional JSON body left out likewise.
    clienttest::await<DefaultApi::GetFormResult>(loop, [&](auto* c, auto f) { api.getForm(c, f); });
    EXPECT_EQ(last().body, "");
    clienttest::await<DefaultApi::DeleteFormResult>(loop, [&](auto* c, auto f) { api.deleteForm(c, f); });
    EXPECT_EQ(last().body, "");
    // The empty braces stand for an absent item, so not even an empty JSON object is sent.
    clienttest::await<DefaultApi::PatchJsonResult>(loop, [&](auto* c, auto f) { api.patchJson({}, c, f); });
    EXPECT_EQ(last().body, "");
}

TEST_F(BodiesRun, MultipartHasAPartPerItemAndFilesWithTheirTypes) {
    Item meta;
    meta.name = VString("doc");
    auto result = clienttest::await<DefaultApi::PostMultipartResult>(loop, [&](auto* c, auto f) {
        api.postMultipart(
            file("report.pdf", "%PDF"), VList<VOAIHttpFileElement>{file("a.txt", "A"), file("b.txt", "B")},
            VList<std::int64_t>{1, 2}, meta, VString("hi"), VList<VString>{"red", "blue"}, c, f);
    });
    EXPECT_TRUE(result.isSuccess()) << result.errorString.toStdString();
    const auto request = last();
    std::vector<std::string> names;
    for (const loopback::RecordedPart& part : request.parts)
        names.push_back(part.name + "=" + part.content);
    // Parts are sorted by name, while the items of an array keep their order. Attachments and tags
    // give one part per item, but ids travel as a single JSON part. The size of meta was never
    // set, so it is missing from the JSON and not written as null.
    EXPECT_EQ(names,
              (std::vector<std::string>{"attachments=A", "attachments=B", "document=%PDF", "ids=[1,2]",
                                        R"(meta={"name":"doc"})", "note=hi", "tags=red", "tags=blue"}));
    ASSERT_EQ(request.parts.size(), 8u);
    // Parts have no lookup here, so the indexes follow the list above: 0 is the first attachment,
    // 2 the document and 3 the ids. The file name is only the last part of the path, without the
    // temporary folder.
    EXPECT_EQ(request.parts[0].fileName, "a.txt");
    EXPECT_EQ(request.parts[2].fileName, "report.pdf");
    EXPECT_EQ(request.parts[2].contentType, "application/pdf");
    EXPECT_EQ(request.parts[3].contentType, "application/json");
}

TEST_F(BodiesRun, ASumTypeBodySendsTheFieldsOfTheAlternativeItHolds) {
    PasswordGrant password;
    password.grantType = VString("password");
    password.username = VString("ann");
    password.password = VString("p&w");
    password.scope = VList<VString>{"read", "write"};
    RefreshGrant refresh;
    refresh.grantType = VString("refresh_token");
    refresh.refreshToken = VString("r1");
    // Each alternative converts to the sum type, and the wire text holds only the fields of that
    // one. The & in "p&w" becomes %26, as it would otherwise end the field, and the scopes are one
    // field joined by an escaped space.
    const std::pair<PostTokenRequest, std::string> cases[] = {
        {password, "grant_type=password&password=p%26w&scope=read%20write&username=ann"},
        {refresh, "grant_type=refresh_token&refresh_token=r1"},
    };
    for (const auto& [body, wire] : cases) {
        auto result = clienttest::await<DefaultApi::PostTokenResult>(
            loop, [&](auto* c, auto f) { api.postToken(body, c, f); });
        EXPECT_TRUE(result.isSuccess()) << result.errorString.toStdString();
        const auto request = last();
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request.body, wire);
    }

    // An alternative held in a box, as a sum type in a cycle holds it.
    Leaf leaf;
    leaf.value = VString("x");
    Branch branch;
    // A Tree is a Leaf or a Branch, and a Branch holds a Tree again. The box breaks that circle,
    // since a type cannot contain itself by value.
    branch.left = Tree(leaf);
    clienttest::await<DefaultApi::PutTreeResult>(
        loop, [&](auto* c, auto f) { api.putTree(Tree(VOAIBox<Branch>(branch)), c, f); });
    // The box leaves no trace on the wire: the field is left[value], just as for a branch held
    // directly. The right side was not set and is not sent.
    EXPECT_EQ(last().body, "left%5Bvalue%5D=x");

    Note note;
    note.text = VString("hi");
    note.labels = VList<VString>{"a", "b"};
    clienttest::await<DefaultApi::PostMultipartChoiceResult>(
        loop, [&](auto* c, auto f) { api.postMultipartChoice(PostMultipartChoiceRequest(note), c, f); });
    std::vector<std::string> parts;
    // The loop runs over a member of the returned request, which keeps that temporary alive until
    // the loop ends. Going through a function that returns a reference into it might not.
    for (const loopback::RecordedPart& part : last().parts)
        parts.push_back(part.name + "=" + part.content + " " + part.contentType);
    // Here the labels are one JSON part and not a part per item. The text part carries no content
    // type, which is why its entry ends in a space.
    EXPECT_EQ(parts, (std::vector<std::string>{R"(labels=["a","b"] application/json)", "text=hi "}));

    // Holding no alternative, or JSON none fits, the body is unknown: nothing is sent.
    PostTokenRequest unknown;
    // The raw value is a JSON string, while the alternatives are objects. It looks like an encoded
    // form but must not be sent as one.
    unknown.setRawValue(VJsonValue(VString("grant_type=password")));
    for (const PostTokenRequest& body : {PostTokenRequest(), unknown}) {
        auto result = clienttest::await<DefaultApi::PostTokenResult>(
            loop, [&](auto* c, auto f) { api.postToken(body, c, f); });
        // The failure comes back through the same result as an answer would, with its own outcome
        // and a message, so callers need no second path for it.
        EXPECT_EQ(result.outcome, VOAIResponse::NotSent);
        EXPECT_NE(result.errorString.toStdString().find("the body holds none of its alternatives"),
                  std::string::npos)
            << result.errorString.toStdString();
    }
    // The requests of the earlier cases were cleared by last(), so zero here means that neither of
    // the two bodies reached the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BodiesRun, TextAndBinaryBodiesAndAnswers) {
    server.on("POST", "/text", LoopbackServer::respond(200, "echo"));
    auto text = clienttest::await<DefaultApi::PostTextResult>(
        loop, [&](auto* c, auto f) { api.postText(VString("a,b\n1,2\n"), c, f); });
    EXPECT_TRUE(text.isSuccess()) << text.errorString.toStdString();
    EXPECT_EQ(text.value, VString("echo"));
    auto request = last();
    EXPECT_EQ(request.header("Content-Type"), "text/csv");
    // Commas and line ends arrive as they were given, with no quoting or escaping for the CSV
    // type.
    EXPECT_EQ(request.body, "a,b\n1,2\n");

    // The length is passed because the data begins with a zero byte; without it the string would
    // end there and be empty.
    clienttest::await<DefaultApi::PutBinaryResult>(
        loop, [&](auto* c, auto f) { api.putBinary(file("blob.bin", std::string("\0\1\2", 3)), c, f); });
    request = last();
    EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(request.body, std::string("\0\1\2", 3));
}

TEST_F(BodiesRun, EachStatusDecodesIntoItsAlternative) {
    server.on("GET", "/choice",
              LoopbackServer::respond(201, R"([{"name":"a"},{"name":"b"}])", "application/json"));
    auto list =
        clienttest::await<DefaultApi::GetChoiceResult>(loop, [&](auto* c, auto f) { api.getChoice(c, f); });
    ASSERT_TRUE(list.isSuccess()) << list.errorString.toStdString();
    // The status picks the type: 201 gives the list and 200 the single item. The fatal check comes
    // before std::get, which throws if the variant holds the other one.
    ASSERT_TRUE(std::holds_alternative<VList<Item>>(list.value));
    EXPECT_EQ(std::get<VList<Item>>(list.value).size(), 2u);
    // Called for its check and its clearing only: exactly one request was made, and the count
    // starts again from zero.
    last();

    // Registering the same method and path again takes the place of the 201 answer, so the second
    // call gets this one.
    server.on("GET", "/choice", LoopbackServer::respond(200, R"({"name":"one"})", "application/json"));
    auto one =
        clienttest::await<DefaultApi::GetChoiceResult>(loop, [&](auto* c, auto f) { api.getChoice(c, f); });
    ASSERT_TRUE(std::holds_alternative<Item>(one.value));
    EXPECT_EQ(std::get<Item>(one.value).name, VString("one"));
}

} // namespace
