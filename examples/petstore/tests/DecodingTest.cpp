// The client's answer to a body that does not decode whole: an error, never a value. The server
// is a bare socket on 127.0.0.1 that answers getPetById with the bytes each case gives.
#include "AwaitResult.h"
#include "PetApi.h"

#include "support/LoopbackServer.h"

#include <VessaCore/VEventLoop.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include <gtest/gtest.h>

#include <string>

using namespace PetStore;
using namespace VessaOpenApiCommon;

namespace {

std::string gzip(const std::string& text) {
    return VOAIHttpRequestWorker::compressData(VByteArray(text), 6, VOAIHttpRequestWorker::Gzip)
        .toStdString();
}

} // namespace

TEST(PetStoreDecoding, AnyOutcomeButAWholeDecodingIsAnError) {
    const std::string pet = R"({"id":7,"name":"Rex","photoUrls":[],"status":"available"})";
    const std::string packed = gzip(pet);
    struct Case {
        const char* what;
        std::string coding;
        std::string body;
        bool success;
    };
    const Case cases[] = {
        {"whole", "gzip", packed, true},
        // Every byte of the pet is there; only the gzip trailer, and with it the check, is lost.
        {"trailer lost", "gzip", packed.substr(0, packed.size() - 8), false},
        {"corrupt", "gzip", "\x1f\x8b\x08 not a gzip stream", false},
        {"unknown coding", "compress", pet, false},
    };
    loopback::CannedServer server;
    ASSERT_TRUE(server.start());
    VEventLoop loop;
    PetApi api;
    for (const VString& operation : api.operations())
        ASSERT_EQ(api.setServerVariable(operation, 0, "port", VString::number(server.port())),
                  VOAIServerVariable::NoError);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.setResponse(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " + c.coding +
            "\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
        const auto result = awaitResult<PetApi::GetPetByIdResult>(
            loop, [&](const VObject* context, auto done) { api.getPetById(7, context, done); });
        EXPECT_EQ(result.isSuccess(), c.success) << result.errorString.toStdString();
        EXPECT_EQ(result.httpStatus, 200);
        if (c.success) {
            EXPECT_EQ(result.value.name.toStdString(), "Rex");
        } else {
            EXPECT_EQ(result.outcome, VOAIResponse::InvalidResponse);
        }
    }
}
