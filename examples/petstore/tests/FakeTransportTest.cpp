// A user's test of the pet store client with the fake transport of VessaOpenApiCommon::Testing:
// no server and no socket. Every operation is called through the client's public API; the test
// checks what went out (method, path, query, headers, body) and what the client made of the
// canned answer, then an error and a retried call.
#include "AwaitResult.h"
#include "PetApi.h"
#include "StoreApi.h"

#include <VessaOpenApiCommon/Testing/VOAIFakeTransport.h>

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace PetStore;
using namespace VessaOpenApiCommon;

namespace {

// Runs PetApi and StoreApi against one shared VOAIFakeTransport, which gives back the answers
// registered with on() and records what the clients send. Each step registers an answer, runs the
// call to its end with awaitResult on the fixture's loop, then checks the result and the recorded
// request. The order matters because sent() looks at the newest request alone and needs one to be
// there. The request counts at the end of a test cover both clients, since they share the
// transport.
constexpr const char* kRex = R"({"id":7,"name":"Rex","photoUrls":["a.jpg"],"status":"available"})";
// The order's id (3) and its petId (7) differ, so a check of one field cannot pass by reading the
// other.
constexpr const char* kOrder = R"({"id":3,"petId":7,"quantity":1,"status":"placed","complete":false})";

// GoogleTest builds a new fixture for each TEST_F, so canned answers, recorded requests and a
// retry policy set in one test do not reach the next. The loop is declared first and so destroyed
// last, after the clients that run on it.
class PetStoreFakeTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no call runs without its
    // temporary directory.
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/petstore-fake-XXXXXX";
        ASSERT_TRUE(::mkdtemp(folder));
        directory = folder;
        // The casts give both list elements one type; a braced list of PetApi* and StoreApi* would
        // not compile in a range-based for.
        for (VOAIBaseApi* api : {static_cast<VOAIBaseApi*>(&pets), static_cast<VOAIBaseApi*>(&store)}) {
            fake->installIn(*api);
            api->setWorkingDirectory(VString::fromUtf8(directory));
        }
        // Credentials for every scheme are set together, and the operation decides which go out:
        // addPet sends the bearer token, getPetById the API key alone, searchOrders Basic.
        pets.setBearerToken("token");
        pets.setApiKey("api_key", "key");
        store.setBearerToken("token");
        store.setApiKey("api_key", "key");
        store.setUsername("ann");
        store.setPassword("secret");
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // The request of the call just made.
    const VOAIFakeRequest& sent() const { return fake->requests().back(); }

    VEventLoop loop;
    PetApi pets;
    StoreApi store;
    std::shared_ptr<VOAIFakeTransport> fake = std::make_shared<VOAIFakeTransport>();
    std::string directory;
};

// Holds the same values as kRex. Fields left unset, such as the tags, do not appear in the body
// that addPet sends.
Pet rex() {
    Pet pet;
    pet.id = 7;
    pet.name = "Rex";
    pet.photoUrls = {"a.jpg"};
    pet.status = PetStatus(PetStatus::Value::Available);
    return pet;
}

} // namespace

// The steps build on each other: the photo written for the upload is also the body of the
// download, and the last check counts every call, so a new call here means a higher count.
TEST_F(PetStoreFakeTest, EveryOperationSendsItsRequestAndReadsItsAnswer) {
    fake->on("POST", "/v2/pet", VOAIFakeResponse::json(200, kRex));
    const auto added = awaitResult<PetApi::AddPetResult>(
        loop, [&](auto context, auto done) { pets.addPet(rex(), context, done); });
    // An assertion, so that a failed call stops here with its error text before the value is read.
    ASSERT_TRUE(added.isSuccess()) << added.errorString.toStdString();
    EXPECT_EQ(added.value.name.toStdString(), "Rex");
    EXPECT_EQ(sent().headers.value("authorization"), "Bearer token");
    EXPECT_EQ(sent().headers.value("content-type"), "application/json");
    // The text is compared exactly: another key order, added spacing or an unset field written as
    // null would fail.
    EXPECT_EQ(sent().body, R"({"id":7,"name":"Rex","photoUrls":["a.jpg"],"status":"available"})");

    fake->on("PUT", "/v2/pet", VOAIFakeResponse::json(200, kRex));
    EXPECT_TRUE(awaitResult<PetApi::UpdatePetResult>(loop, [&](auto context, auto done) {
                    pets.updatePet(rex(), context, done);
                }).isSuccess());
    EXPECT_EQ(sent().method, "PUT");

    // The brackets make the single pet a JSON array. The one result comes from this canned answer;
    // the fake does not filter by the two statuses asked for.
    fake->on("GET", "/v2/pet/findByStatus",
             VOAIFakeResponse::json(200, VByteArray(std::string("[") + kRex + "]")));
    const auto byStatus = awaitResult<PetApi::FindPetsByStatusResult>(loop, [&](auto context, auto done) {
        pets.findPetsByStatus({PetStatus(PetStatus::Value::Available), PetStatus(PetStatus::Value::Sold)},
                              context, done);
    });
    ASSERT_EQ(byStatus.value.size(), 1u);
    // A list of statuses repeats the parameter, one pair for each value, unlike the tags below.
    EXPECT_EQ(sent().query().toStdString(), "status=available&status=sold");

    fake->on("GET", "/v2/pet/findByTags", VOAIFakeResponse::json(200, "[]"));
    EXPECT_TRUE(awaitResult<PetApi::FindPetsByTagsResult>(loop, [&](auto context, auto done) {
                    pets.findPetsByTags({"a b", "c"}, context, done);
                }).isSuccess());
    // Tags share one pair, joined by bare commas, while a blank inside a tag is escaped: "a b" and
    // "c" become a%20b,c.
    EXPECT_EQ(sent().query().toStdString(), "tags=a%20b,c");

    fake->on("GET", "/v2/pet/7", VOAIFakeResponse::json(200, kRex));
    const auto byId = awaitResult<PetApi::GetPetByIdResult>(
        loop, [&](auto context, auto done) { pets.getPetById(7, context, done); });
    EXPECT_EQ(byId.value.id, 7);
    EXPECT_EQ(sent().headers.value("api_key"), "key");
    // The bearer token is set on the client too, so its absence shows that an operation sends only
    // the credentials it asks for.
    EXPECT_FALSE(sent().headers.contains("authorization"));

    fake->on("POST", "/v2/pet/7", VOAIFakeResponse::json(200, kRex));
    EXPECT_TRUE(awaitResult<PetApi::UpdatePetWithFormResult>(loop, [&](auto context, auto done) {
                    pets.updatePetWithForm(7, VString("Max"), PetStatus(PetStatus::Value::Sold), context,
                                           done);
                }).isSuccess());
    EXPECT_EQ(sent().headers.value("content-type"), "application/x-www-form-urlencoded");
    // Max and sold come from the arguments; the canned answer still says Rex and plays no part in
    // this check.
    EXPECT_EQ(sent().body, "name=Max&status=sold");

    // A 204 has no body, and the call must still count as succeeded and not as a failed decoding.
    fake->on("DELETE", "/v2/pet/7", VOAIFakeResponse::text(204));
    const auto deleted = awaitResult<PetApi::DeletePetResult>(
        loop, [&](auto context, auto done) { pets.deletePet(7, "header key", context, done); });
    EXPECT_EQ(deleted.outcome, VOAIResponse::Succeeded);
    EXPECT_EQ(deleted.httpStatus, 204);
    EXPECT_EQ(sent().headers.value("api_key"), "header key"); // the header parameter wins

    const std::string photo = directory + "/photo.jpg";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the upload reads it.
    std::ofstream(photo, std::ios::binary) << "JPEG bytes";
    fake->on("POST", "/v2/pet/7/uploadImage",
             VOAIFakeResponse::json(200, R"({"code":200,"message":"stored"})"));
    const auto uploaded = awaitResult<PetApi::UploadFileResult>(loop, [&](auto context, auto done) {
        pets.uploadFile(7, VOAIHttpFileElement(VString::fromUtf8(photo)), VString("front"), context, done);
    });
    EXPECT_EQ(uploaded.value.message, VString("stored"));
    // Only the prefix is compared, which leaves the boundary text free to vary.
    EXPECT_TRUE(sent().headers.value("content-type").startsWith("multipart/form-data; boundary="));
    // The part carries the bare file name, without the temporary directory in front of it.
    EXPECT_NE(sent().body.indexOf("filename=\"photo.jpg\""), -1);
    EXPECT_NE(sent().body.indexOf("JPEG bytes"), -1);
    EXPECT_NE(sent().body.indexOf("front"), -1);

    // The source file is photo.jpg but the header names rex.jpg, so the check below can tell which
    // of the two names the client used.
    fake->on("GET", "/v2/pet/7/photo",
             VOAIFakeResponse::file(200, VString::fromUtf8(photo), "image/jpeg")
                 .withHeader("Content-Disposition", "attachment; filename=rex.jpg"));
    const auto downloaded = awaitResult<PetApi::DownloadPhotoResult>(
        loop, [&](auto context, auto done) { pets.downloadPhoto(7, context, done); });
    ASSERT_TRUE(downloaded.isSuccess()) << downloaded.errorString.toStdString();
    // The download lands in the working directory given in SetUp, under the name from the header.
    EXPECT_EQ(downloaded.value.filename().toStdString(), directory + "/rex.jpg");
    EXPECT_EQ(downloaded.value.loadFromLocalFile(), "JPEG bytes");

    fake->on("GET", "/v2/store/inventory", VOAIFakeResponse::json(200, R"({"available":3,"sold":1})"));
    const auto inventory = awaitResult<StoreApi::GetInventoryResult>(
        loop, [&](auto context, auto done) { store.getInventory(context, done); });
    EXPECT_EQ(inventory.value.at("available"), 3);

    Order order;
    order.petId = 7;
    order.quantity = 1;
    fake->on("POST", "/v2/store/order", VOAIFakeResponse::json(200, kOrder));
    const auto placed = awaitResult<StoreApi::PlaceOrderResult>(
        loop, [&](auto context, auto done) { store.placeOrder(order, context, done); });
    EXPECT_EQ(placed.value.id, 3);
    // Only the two fields set above are sent; the unset id, status and complete are left out.
    EXPECT_EQ(sent().body, R"({"petId":7,"quantity":1})");

    fake->on("GET", "/v2/store/order/3", VOAIFakeResponse::json(200, kOrder));
    EXPECT_EQ(awaitResult<StoreApi::GetOrderByIdResult>(
                  loop, [&](auto context, auto done) { store.getOrderById(3, context, done); })
                  .value.petId,
              7);

    fake->on("DELETE", "/v2/store/order/3", VOAIFakeResponse::text(204));
    EXPECT_TRUE(awaitResult<StoreApi::DeleteOrderResult>(loop, [&](auto context, auto done) {
                    store.deleteOrder(3, context, done);
                }).isSuccess());

    OrderFilter filter;
    filter.petId = 7;
    fake->on("GET", "/v2/store/orders",
             VOAIFakeResponse::json(200, VByteArray(std::string("[") + kOrder + "]")));
    const auto found = awaitResult<StoreApi::SearchOrdersResult>(
        loop, [&](auto context, auto done) { store.searchOrders("s1", filter, context, done); });
    EXPECT_EQ(found.value.size(), 1u);
    // The filter object goes out as filter[petId]=7 with its brackets percent-encoded, and its
    // unset fields add nothing.
    EXPECT_EQ(sent().query().toStdString(), "filter%5BpetId%5D=7");
    EXPECT_EQ(sent().headers.value("cookie"), "session=s1");
    // Basic credentials are the Base64 form of username, colon and password. They go out here
    // although the store client holds a bearer token as well.
    EXPECT_EQ(sent().headers.value("authorization"), "Basic YW5uOnNlY3JldA==");

    // Nine pet calls and five store calls, each sent exactly once.
    EXPECT_EQ(fake->requests().size(), 14u);
}

// Covers two kinds of failure: an answer with an error status, whose body is decoded into the
// typed error, and a request that got no answer at all.
TEST_F(PetStoreFakeTest, ErrorsReachTheCaller) {
    fake->on("GET", "/v2/pet/8", VOAIFakeResponse::json(404, R"({"code":404,"message":"Pet not found"})"));
    const auto missing = awaitResult<PetApi::GetPetByIdResult>(
        loop, [&](auto context, auto done) { pets.getPetById(8, context, done); });
    EXPECT_EQ(missing.outcome, VOAIResponse::HttpError);
    EXPECT_EQ(missing.httpStatus, 404);
    // The error is optional, so its presence is asserted before the next line dereferences it.
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->message, VString("Pet not found"));

    fake->on("GET", "/v2/pet/9", VOAIFakeResponse::failure(VNetworkReply::HostNotFoundError, "no such host"));
    const auto unreachable = awaitResult<PetApi::GetPetByIdResult>(
        loop, [&](auto context, auto done) { pets.getPetById(9, context, done); });
    EXPECT_EQ(unreachable.outcome, VOAIResponse::NetworkError);
    EXPECT_EQ(unreachable.networkError, VNetworkReply::HostNotFoundError);
    // The client puts the operation's name in front of the transport's message.
    EXPECT_EQ(unreachable.errorString.toStdString(), "getPetById: no such host");
}

// Answers registered for the same method and path are used up in the order they were added: 503,
// then a refused connection, then the pet.
TEST_F(PetStoreFakeTest, ARetriedCallTakesTheAnswerAfterTheFailures) {
    // The number includes the first try, so three attempts cover two failures and the success.
    pets.setRetryPolicy(VOAIRetryPolicy::attempts(3));
    // Retry-After: 0 asks for no wait before the next attempt.
    fake->on("GET", "/v2/pet/7", VOAIFakeResponse::text(503).withHeader("Retry-After", "0"));
    fake->on("GET", "/v2/pet/7", VOAIFakeResponse::failure(VNetworkReply::ConnectionRefusedError));
    fake->on("GET", "/v2/pet/7", VOAIFakeResponse::json(200, kRex));
    const auto pet = awaitResult<PetApi::GetPetByIdResult>(
        loop, [&](auto context, auto done) { pets.getPetById(7, context, done); });
    ASSERT_TRUE(pet.isSuccess()) << pet.errorString.toStdString();
    EXPECT_EQ(pet.attempts, 3);
    EXPECT_EQ(pet.value.name.toStdString(), "Rex");
    EXPECT_EQ(fake->requests().size(), 3u);

    // A POST that the server may have acted on is not sent again.
    fake->on("POST", "/v2/pet", VOAIFakeResponse::text(503));
    // The policy of three attempts is still in force, yet one request goes out, which takes the
    // total from three to four.
    const auto added = awaitResult<PetApi::AddPetResult>(
        loop, [&](auto context, auto done) { pets.addPet(rex(), context, done); });
    EXPECT_EQ(added.httpStatus, 503);
    EXPECT_EQ(added.attempts, 1);
    EXPECT_EQ(fake->requests().size(), 4u);
}
