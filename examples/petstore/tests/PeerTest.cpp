// The peer test: every operation of the client against a validating mock server of the same
// description, which answers 2xx only to requests that match the description. One request made
// wrong on purpose must be rejected, which shows that the mock server really checks.
#include "AwaitResult.h"
#include "PetApi.h"
#include "StoreApi.h"

#include <VessaCore/VDir.h>
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>
#include <VessaCore/VUrl.h>

#include <cstdio>
#include <string>

#include <unistd.h>

using namespace PetStore;
using namespace VessaOpenApiCommon;

namespace {

// Sends the calls one after another to the server at BASE_URL, prints a line for each and counts
// passes and failures in these two globals. configure() must succeed for both clients before the
// first call, because it points them at that server and gives them their credentials. The exit
// code is 0 when nothing failed, 1 when a call went wrong and 2 when the argument or the
// configuration was unusable.
int g_passed = 0;
int g_failed = 0;

// Judges by network error and status, from 200 to 299, and not by isSuccess(): the question is
// whether the server took the request. The error text is printed only on rejection.
void expectAccepted(const char* operation, const VOAIResponse& result) {
    const bool accepted =
        result.networkError == VNetworkReply::NoError && result.httpStatus >= 200 && result.httpStatus < 300;
    std::printf("%-22s HTTP %d %s %s\n", operation, result.httpStatus, accepted ? "accepted" : "REJECTED",
                accepted ? "" : result.errorString.toStdString().c_str());
    accepted ? ++g_passed : ++g_failed;
}

// Sets the variables of server 0 for each operation and stops with false at the first one refused;
// the credentials are set only after all were taken.
bool configure(PetStoreApiBase& api, const VUrl& base) {
    for (const VString& operation : api.operations()) {
        if (api.setServerVariable(operation, 0, "host", base.host()) != VOAIServerVariable::NoError ||
            api.setServerVariable(operation, 0, "port", VString::number(base.port(80))) !=
                VOAIServerVariable::NoError ||
            api.setServerVariable(operation, 0, "basePath", "") != VOAIServerVariable::NoError)
            return false;
    }
    api.setBearerToken("peer-token");
    api.setApiKey("api_key", "peer-key");
    api.setUsername("peer");
    api.setPassword("secret");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BASE_URL\n", argv[0]);
        return 2;
    }
    const VUrl base(VString::fromUtf8(argv[1]));
    VEventLoop loop;
    PetApi pets;
    StoreApi store;
    // One directory per run: runs of other checkouts on the same machine remove theirs at the end.
    const VString workingDirectory =
        VDir::tempPath() + "/petstore-peer-" + VString::number(static_cast<std::int64_t>(::getpid()));
    // The directory must exist before the photo is written into it further down.
    VDir().mkpath(workingDirectory);
    pets.setWorkingDirectory(workingDirectory);
    if (!configure(pets, base) || !configure(store, base))
        return 2;

    // This pet serves addPet and updatePet, and a copy of it becomes the malformed request at the
    // end, which differs from it in the status alone.
    Pet pet;
    pet.id = 10;
    pet.name = "doggie";
    pet.photoUrls = {"https://example.invalid/doggie.png"};
    Tag tag;
    tag.name = VString("friendly");
    pet.tags = VList<Tag>{tag};
    pet.status = PetStatus(PetStatus::Value::Available);

    expectAccepted("addPet",
                   awaitResult<PetApi::AddPetResult>(loop, [&](auto* c, auto f) { pets.addPet(pet, c, f); }));
    expectAccepted("updatePet", awaitResult<PetApi::UpdatePetResult>(
                                    loop, [&](auto* c, auto f) { pets.updatePet(pet, c, f); }));
    expectAccepted("findPetsByStatus",
                   awaitResult<PetApi::FindPetsByStatusResult>(loop, [&](auto* c, auto f) {
                       pets.findPetsByStatus({PetStatus::Value::Available, PetStatus::Value::Sold}, c, f);
                   }));
    expectAccepted("findPetsByTags", awaitResult<PetApi::FindPetsByTagsResult>(loop, [&](auto* c, auto f) {
                       pets.findPetsByTags({"friendly", "calm"}, c, f);
                   }));
    expectAccepted("getPetById", awaitResult<PetApi::GetPetByIdResult>(
                                     loop, [&](auto* c, auto f) { pets.getPetById(10, c, f); }));
    expectAccepted("updatePetWithForm",
                   awaitResult<PetApi::UpdatePetWithFormResult>(loop, [&](auto* c, auto f) {
                       pets.updatePetWithForm(10, VString("Rex"), PetStatus(PetStatus::Value::Pending), c, f);
                   }));
    expectAccepted("deletePet", awaitResult<PetApi::DeletePetResult>(
                                    loop, [&](auto* c, auto f) { pets.deletePet(10, "peer-key", c, f); }));

    const VString photoPath = workingDirectory + "/photo.png";
    {
        // The block ends the VFile's life before the upload reads the file, and frees the name
        // photo for the file element below.
        VFile photo(photoPath);
        photo.open(VIODevice::WriteOnly | VIODevice::Truncate);
        // The hex escape stops at P, which is not a hex digit, so the first byte is 0x89 and the
        // letters PNG follow.
        photo.write(VByteArray("\x89PNG not really"));
    }
    VOAIHttpFileElement photo(photoPath);
    photo.setMimeType("image/png");
    expectAccepted("uploadFile", awaitResult<PetApi::UploadFileResult>(loop, [&](auto* c, auto f) {
                       pets.uploadFile(10, photo, VString("side"), c, f);
                   }));
    expectAccepted("downloadPhoto", awaitResult<PetApi::DownloadPhotoResult>(
                                        loop, [&](auto* c, auto f) { pets.downloadPhoto(10, c, f); }));

    expectAccepted("getInventory", awaitResult<StoreApi::GetInventoryResult>(
                                       loop, [&](auto* c, auto f) { store.getInventory(c, f); }));
    Order order;
    order.petId = 10;
    order.quantity = 2;
    // UTC is given explicitly so that the instant sent does not depend on the machine's time zone.
    order.shipDate = VDateTime(VDate(2027, 3, 1), VTime(12, 0), Vessa::UTC);
    order.status = OrderStatus(OrderStatus::Value::Approved);
    // Set although it is false: an optional field left unset is not sent at all.
    order.complete = false;
    expectAccepted("placeOrder", awaitResult<StoreApi::PlaceOrderResult>(
                                     loop, [&](auto* c, auto f) { store.placeOrder(order, c, f); }));
    // The id is fixed and not taken from placeOrder's answer, so this call does not depend on the
    // one before it.
    expectAccepted("getOrderById", awaitResult<StoreApi::GetOrderByIdResult>(
                                       loop, [&](auto* c, auto f) { store.getOrderById(5, c, f); }));
    expectAccepted("deleteOrder", awaitResult<StoreApi::DeleteOrderResult>(
                                      loop, [&](auto* c, auto f) { store.deleteOrder(5, c, f); }));
    OrderFilter filter;
    filter.status = OrderStatus(OrderStatus::Value::Placed);
    filter.petId = 10;
    expectAccepted("searchOrders", awaitResult<StoreApi::SearchOrdersResult>(loop, [&](auto* c, auto f) {
                       store.searchOrders("peer session", filter, c, f);
                   }));

    // Made wrong on purpose: a status the description does not list, which the open enumeration
    // sends as it is.
    Pet extinct = pet;
    // Reading the status from JSON is what gets the unlisted text in, as the Value enumerators
    // used elsewhere name listed statuses.
    PetStatus unlisted;
    unlisted.fromJson("extinct");
    extinct.status = unlisted;
    // Does not go through expectAccepted, because here a refusal is the pass.
    const auto rejected =
        awaitResult<PetApi::AddPetResult>(loop, [&](auto* c, auto f) { pets.addPet(extinct, c, f); });
    // Only 422 and 400 count as a refusal. Another status, such as 500, or no answer at all is a
    // failure, since it would not show that the server checked the body.
    const bool refused = rejected.httpStatus == 422 || rejected.httpStatus == 400;
    std::printf("%-22s HTTP %d %s\n", "addPet (malformed)", rejected.httpStatus,
                refused ? "rejected, as it must be" : "NOT REJECTED");
    refused ? ++g_passed : ++g_failed;

    VFile::remove(photoPath);
    VDir(workingDirectory).removeRecursively();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    // A single failure makes the exit code 1, which is what a calling script sees.
    return g_failed == 0 ? 0 : 1;
}
