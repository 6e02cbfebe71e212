// The pet store demo: starts the in-memory server on a free port of 127.0.0.1 (or talks to the
// server given with --base-url), then runs a realistic session with the generated-style client
// and prints each call and its result. Exits 0 when every call did what it should.
#include "AwaitResult.h"
#include "PetApi.h"
#include "PetStoreServer.h"
#include "StoreApi.h"

#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VDir.h>
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>
#include <VessaCore/VLog.h>
#include <VessaCore/VUrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace PetStore;
using namespace VessaOpenApiCommon;

namespace {

// Counts failed reports, both for calls and for the follow-up checks on their results; main turns
// it into the closing line and the exit code.
int g_failures = 0;

// --check-secrets: every message the library logs is kept (and still shown), and the session
// fails if one of them carries a credential.
std::vector<std::string> g_messages;
// Stays null unless --check-secrets installs keepMessage, which forwards each message here so that
// it still reaches the earlier output.
VMessageHandler g_previousHandler = nullptr;
void keepMessage(VMsgType type, const VMessageLogContext& context, const VString& message) {
    g_messages.push_back(message.toStdString());
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Pads the call name to 44 columns so that the results line up. A longer name, such as the 50
// characters of the searchOrders line, is printed whole and only shifts its own row.
void report(const char* call, bool ok, const std::string& detail) {
    std::printf("%-44s %s  %s\n", call, ok ? "ok  " : "FAIL", detail.c_str());
    if (!ok)
        ++g_failures;
}

std::string text(const VString& s) {
    return s.toStdString();
}

// Returns the outcome so that callers run the follow-up checks only after a success; a failed call
// then counts once. The caller builds the detail text before this runs, even for a failed call, so
// that expression must also work on a result without a value, hence value_or at the call sites.
bool expectSuccess(const char* call, const VOAIResponse& result, const std::string& detail) {
    report(call, result.isSuccess(), result.isSuccess() ? detail : text(result.errorString));
    return result.isSuccess();
}

// Leaves the id unset, so the in-memory server assigns one. Category and tag id are the same for
// each pet; only the name, status and tag name differ, and the later lookups rely on those.
Pet makePet(const char* name, PetStatus::Value status, const char* tag) {
    Pet pet;
    pet.name = name;
    // The photo URL is plain data: the .invalid domain is reserved and never resolves, and the
    // in-memory server only checks that photoUrls is an array.
    pet.photoUrls = {VString("https://example.invalid/") + name + ".png"};
    Category category;
    category.id = 1;
    category.name = VString("dogs");
    pet.category = category;
    Tag t;
    t.id = 7;
    t.name = VString(tag);
    pet.tags = VList<Tag>{t};
    pet.status = PetStatus(status);
    return pet;
}

// Points both APIs at the server: the variables of the first server of the description.
bool configure(PetStoreApiBase& api, const VUrl& base) {
    // Server variables are kept per operation, so a new operation is covered as long as
    // operations() lists it.
    for (const VString& operation : api.operations()) {
        // The chain stops at the first rejected variable. For a base URL with port 8080 and path
        // /v2, port becomes "8080" and basePath becomes "v2", since mid(1) drops the leading
        // slash. A URL that names no port gives "80".
        const bool ok =
            api.setServerVariable(operation, 0, "scheme", base.scheme()) == VOAIServerVariable::NoError &&
            api.setServerVariable(operation, 0, "host", base.host()) == VOAIServerVariable::NoError &&
            api.setServerVariable(operation, 0, "port", VString::number(base.port(80))) ==
                VOAIServerVariable::NoError &&
            api.setServerVariable(operation, 0, "basePath", base.path().mid(1)) ==
                VOAIServerVariable::NoError;
        if (!ok)
            return false;
    }
    // Bearer token, API key and basic credentials are all set on both APIs because the server's
    // operations differ in which one they ask for. The values must match the defaults of
    // PetStoreServer::Credentials; a server given with --base-url has to accept the same ones.
    api.setBearerToken("demo-token");
    api.setApiKey("api_key", "demo-key");
    api.setUsername("demo");
    api.setPassword("demo-password");
    api.setResponseCompressionEnabled(true);
    api.setTimeOut(std::chrono::milliseconds(10000));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    VString baseUrl;
    bool checkSecrets = false;
    for (int i = 1; i < argc; ++i) {
        // The i + 1 < argc test keeps ++i inside the argument list. A trailing --base-url without
        // a value matches neither branch and is ignored, so the demo starts its own server.
        if (std::strcmp(argv[i], "--base-url") == 0 && i + 1 < argc)
            baseUrl = VString::fromUtf8(argv[++i]);
        else if (std::strcmp(argv[i], "--check-secrets") == 0)
            checkSecrets = true;
    }
    // Installed before the server and the APIs exist, so messages logged during their setup are
    // kept as well.
    if (checkSecrets)
        g_previousHandler = vInstallMessageHandler(keepMessage);
    // Constructed even when --base-url is given, but it listens only after start(). Being declared
    // before the loop and the APIs, it is destroyed after them, and its destructor stops the
    // serving thread.
    PetStoreServer server;
    if (baseUrl.isEmpty()) {
        const int port = server.start();
        if (port < 0) {
            std::fprintf(stderr, "cannot start the pet store server on 127.0.0.1\n");
            return 1;
        }
        baseUrl = "http://127.0.0.1:" + VString::number(port) + PetStoreServer::basePath;
        std::printf("pet store server listening at %s\n\n", text(baseUrl).c_str());
    }

    VEventLoop loop;
    PetApi pets;
    StoreApi store;
    // The process id in the name keeps the files of two demos running at once apart.
    const VString workingDirectory =
        VDir::tempPath() + "/petstore-demo-" + VString::number(static_cast<std::int64_t>(::getpid()));
    VDir().mkpath(workingDirectory);
    pets.setWorkingDirectory(workingDirectory);
    if (!configure(pets, VUrl(baseUrl)) || !configure(store, VUrl(baseUrl))) {
        std::fprintf(stderr, "the base URL %s does not fit the server variables\n", text(baseUrl).c_str());
        return 1;
    }

    // Pets: add, find, read, change.
    const auto rex = awaitResult<PetApi::AddPetResult>(loop, [&](auto* c, auto f) {
        // The context and callback come from awaitResult, which returns only after the loop has
        // quit, so capturing locals by reference is enough here.
        pets.addPet(makePet("Rex", PetStatus::Value::Available, "friendly"), c, f);
    });
    expectSuccess("addPet(Rex)", rex, "id " + std::to_string(rex.value.id.value_or(0)));
    const auto mia = awaitResult<PetApi::AddPetResult>(
        loop, [&](auto* c, auto f) { pets.addPet(makePet("Mia", PetStatus::Value::Pending, "calm"), c, f); });
    expectSuccess("addPet(Mia)", mia, "id " + std::to_string(mia.value.id.value_or(0)));
    // A failed addPet leaves the id at 0. The in-memory server numbers pets from 1, so later calls
    // with 0 are answered with an error and reported, and the session goes on.
    const std::int64_t rexId = rex.value.id.value_or(0);
    const std::int64_t miaId = mia.value.id.value_or(0);

    const auto byStatus = awaitResult<PetApi::FindPetsByStatusResult>(loop, [&](auto* c, auto f) {
        pets.findPetsByStatus({PetStatus::Value::Available, PetStatus::Value::Pending}, c, f);
    });
    // Exactly two pets are expected, so the store must have been empty before Rex and Mia were
    // added. This also holds for a server given with --base-url.
    if (expectSuccess("findPetsByStatus(available, pending)", byStatus,
                      std::to_string(byStatus.value.size()) + " pets"))
        report("  both pets found", byStatus.value.size() == 2, "");

    const auto byTags = awaitResult<PetApi::FindPetsByTagsResult>(
        loop, [&](auto* c, auto f) { pets.findPetsByTags({"calm", "shy"}, c, f); });
    // No pet carries "shy", so finding Mia shows that one matching tag is enough. The size is
    // tested first because front() needs a non-empty list.
    if (expectSuccess("findPetsByTags(calm, shy)", byTags, std::to_string(byTags.value.size()) + " pet"))
        report("  Mia found by tag", byTags.value.size() == 1 && byTags.value.front().name == VString("Mia"),
               "");

    const auto fetched =
        awaitResult<PetApi::GetPetByIdResult>(loop, [&](auto* c, auto f) { pets.getPetById(rexId, c, f); });
    // The category is optional and is tested before it is dereferenced; a pet that comes back
    // without one fails the check.
    if (expectSuccess("getPetById(Rex)", fetched, text(fetched.value.asJson())))
        report("  same pet back",
               fetched.value.name == VString("Rex") && fetched.value.category &&
                   fetched.value.category->name == VString("dogs"),
               "");

    const auto renamed = awaitResult<PetApi::UpdatePetWithFormResult>(loop, [&](auto* c, auto f) {
        // Turns Mia from pending to sold. The inventory check further down counts on this change.
        pets.updatePetWithForm(miaId, VString("Mia Rose"), PetStatus(PetStatus::Value::Sold), c, f);
    });
    if (expectSuccess("updatePetWithForm(Mia -> Mia Rose, sold)", renamed, text(renamed.value.name)))
        report("  form applied", renamed.value.status == PetStatus(PetStatus::Value::Sold), "");

    // A photo up and down again.
    const VString photoPath = workingDirectory + "/rex upload.png";
    VByteArray photoBytes;
    // Since 31 is odd, i * 31 cut to one byte runs through all 256 values before it repeats, 16
    // times in 4096 bytes. Zero bytes and line-end characters are therefore included, and a
    // transfer that treated the photo as text would show up in the comparison.
    for (int i = 0; i < 4096; ++i)
        photoBytes.append(static_cast<char>(i * 31));
    {
        // The inner block ends the file object's lifetime before the upload reads the same path.
        VFile photo(photoPath);
        photo.open(VIODevice::WriteOnly | VIODevice::Truncate);
        photo.write(photoBytes);
    }
    // The file name contains a space. The server keeps the name it receives and returns it in
    // Content-Disposition when the photo is downloaded.
    VOAIHttpFileElement upload(photoPath);
    upload.setMimeType("image/png");
    const auto uploaded = awaitResult<PetApi::UploadFileResult>(
        loop, [&](auto* c, auto f) { pets.uploadFile(rexId, upload, VString("front view"), c, f); });
    expectSuccess("uploadFile(Rex, rex upload.png)", uploaded,
                  text(uploaded.value.message.value_or(VString())));

    const auto downloaded = awaitResult<PetApi::DownloadPhotoResult>(
        loop, [&](auto* c, auto f) { pets.downloadPhoto(rexId, c, f); });
    // Compares the downloaded file with the bytes generated above. The file must not be marked
    // temporary, as the demo still needs it here and removes it itself at the end.
    if (expectSuccess("downloadPhoto(Rex)", downloaded, text(downloaded.value.filename())))
        report("  photo bytes intact",
               downloaded.value.loadFromLocalFile() == photoBytes && !downloaded.value.isTemporary(), "");

    // The store: inventory, an order, a search.
    const auto inventory =
        awaitResult<StoreApi::GetInventoryResult>(loop, [&](auto* c, auto f) { store.getInventory(c, f); });
    // Rex is available and Mia is sold by now, so each status counts one. count() comes before
    // at() so that a missing status fails the check without being looked up.
    if (expectSuccess("getInventory()", inventory, std::to_string(inventory.value.size()) + " statuses"))
        report("  one available, one sold",
               inventory.value.count("available") && inventory.value.at("available") == 1 &&
                   inventory.value.count("sold") && inventory.value.at("sold") == 1,
               "");

    Order order;
    // The server refuses an order for a pet it doesn't hold, so Rex must have been added. The
    // order's own id stays unset because the server assigns it.
    order.petId = rexId;
    order.quantity = 1;
    // 09:30 UTC on 15 January 2027. The check after getOrderById compares only the date part.
    order.shipDate = VDateTime(VDate(2027, 1, 15), VTime(9, 30), Vessa::UTC);
    order.status = OrderStatus(OrderStatus::Value::Placed);
    const auto placed = awaitResult<StoreApi::PlaceOrderResult>(
        loop, [&](auto* c, auto f) { store.placeOrder(order, c, f); });
    expectSuccess("placeOrder(Rex, ships 2027-01-15)", placed, text(placed.value.asJson()));
    const std::int64_t orderId = placed.value.id.value_or(0);

    const auto read = awaitResult<StoreApi::GetOrderByIdResult>(
        loop, [&](auto* c, auto f) { store.getOrderById(orderId, c, f); });
    if (expectSuccess("getOrderById", read, text(toStringValue(read.value.shipDate))))
        report("  ship date kept", read.value.shipDate && read.value.shipDate->date() == VDate(2027, 1, 15),
               "");

    // Both properties must match for an order to be returned; the single order placed above
    // satisfies both.
    OrderFilter filter;
    filter.status = OrderStatus(OrderStatus::Value::Placed);
    filter.petId = rexId;
    const auto found = awaitResult<StoreApi::SearchOrdersResult>(
        loop, [&](auto* c, auto f) { store.searchOrders("demo session", filter, c, f); });
    if (expectSuccess("searchOrders(filter[status]=placed, filter[petId])", found,
                      std::to_string(found.value.size()) + " order"))
        report("  the order is found", found.value.size() == 1, "");

    // Clean up, and one call that must fail with the server's error body.
    const auto orderGone = awaitResult<StoreApi::DeleteOrderResult>(
        loop, [&](auto* c, auto f) { store.deleteOrder(orderId, c, f); });
    expectSuccess("deleteOrder", orderGone, "deleted");
    // Deleting Mia sets up the 404 expected next. Rex must stay, as the cancelled call below asks
    // for him.
    const auto petGone = awaitResult<PetApi::DeletePetResult>(
        loop, [&](auto* c, auto f) { pets.deletePet(miaId, "demo-key", c, f); });
    expectSuccess("deletePet(Mia)", petGone, "deleted");
    const auto missing =
        awaitResult<PetApi::GetPetByIdResult>(loop, [&](auto* c, auto f) { pets.getPetById(miaId, c, f); });
    // A reply without an error body or message gives an empty reason, which fails the check below.
    const VString reason = missing.error ? missing.error->message.value_or(VString()) : VString();
    // Goes straight to report() because expectSuccess would count the wanted HTTP error as a
    // failure.
    report("getPetById(Mia) after deletion",
           missing.outcome == VOAIResponse::HttpError && missing.httpStatus == 404 && !reason.isEmpty(),
           "HTTP " + std::to_string(missing.httpStatus) + " \"" + text(reason) + "\", as expected");

    // A call cancelled while it waits for the server delivers once, as cancelled.
    VOAICall slow = pets.getPetById(rexId, nullptr, [&](const PetApi::GetPetByIdResult& result) {
        report("getPetById cancelled in flight", result.outcome == VOAIResponse::Cancelled,
               text(result.errorString));
        // Ends the exec() below; awaitResult isn't used here because the call handle is needed for
        // cancel().
        loop.quit();
    });
    slow.cancel();
    loop.exec();

    VFile::remove(photoPath);
    // The download isn't temporary, so it has to be deleted explicitly.
    VFile::remove(downloaded.value.filename());
    VDir(workingDirectory).removeRecursively();
    // Runs after the last call, so messages from the whole session are covered, except those
    // logged while main's locals are destroyed. A message holding two of the values adds two to
    // leaks, but the report adds at most one failure.
    if (checkSecrets) {
        int leaks = 0;
        for (const std::string& message : g_messages)
            for (const char* secret : {"demo-token", "demo-password", "demo-key"})
                if (message.find(secret) != std::string::npos)
                    ++leaks;
        report("no credential in any logged message", leaks == 0,
               std::to_string(g_messages.size()) + " message(s) checked");
    }
    std::printf("\n%s: %d call(s) failed\n", g_failures == 0 ? "session complete" : "session FAILED",
                g_failures);
    return g_failures == 0 ? 0 : 1;
}
