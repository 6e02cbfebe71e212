#include "PetApi.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

namespace {
const char* const kOperations[] = {"addPet",         "updatePet",  "findPetsByStatus",
                                   "findPetsByTags", "getPetById", "updatePetWithForm",
                                   "deletePet",      "uploadFile", "downloadPhoto"};

bool decodePet(const VByteArray& body, const PetStoreApiBase::Files&, Pet& pet) {
    return PetStoreApiBase::decodeJsonBody(body, pet);
}

bool decodePets(const VByteArray& body, const PetStoreApiBase::Files&, VList<Pet>& pets) {
    return PetStoreApiBase::decodeJsonBody(body, pets);
}

VString petPath(const char* pattern, std::int64_t petId) {
    return VString(pattern).replace(
        "{petId}", PetStoreApiBase::serializeParameter("simple", "petId", toJsonValue(petId), false));
}
} // namespace

PetApi::PetApi(VObject* parent) : PetStoreApiBase(parent) {
    for (const char* operation : kOperations)
        setServersForOperation(operation, defaultServers());
}

void PetApi::addPet(const Pet& pet, const VObject* context, Callback<Pet> callback) {
    setBaseServerUrl("addPet");
    VOAIHttpRequestInput input("/pet", "POST");
    input.headers().append("Authorization", bearerAuthorization());
    input.headers().append("Content-Type", "application/json");
    input.headers().append("Accept", "application/json");
    input.setRequestBody(pet.asJson().toUtf8());
    send<Pet>(input, addPetFinished, context, std::move(callback), decodePet);
}

void PetApi::updatePet(const Pet& pet, const VObject* context, Callback<Pet> callback) {
    setBaseServerUrl("updatePet");
    VOAIHttpRequestInput input("/pet", "PUT");
    input.headers().append("Authorization", bearerAuthorization());
    input.headers().append("Content-Type", "application/json");
    input.headers().append("Accept", "application/json");
    input.setRequestBody(pet.asJson().toUtf8());
    send<Pet>(input, updatePetFinished, context, std::move(callback), decodePet);
}

void PetApi::findPetsByStatus(const VList<PetStatus>& status, const VObject* context,
                              Callback<VList<Pet>> callback) {
    setBaseServerUrl("findPetsByStatus");
    const VString query = serializeParameter("form", "status", toJsonValue(status), true);
    VOAIHttpRequestInput input("/pet/findByStatus?" + query, "GET");
    input.headers().append("Authorization", bearerAuthorization());
    input.headers().append("Accept", "application/json");
    send<VList<Pet>>(input, findPetsByStatusFinished, context, std::move(callback), decodePets);
}

void PetApi::findPetsByTags(const VStringList& tags, const VObject* context, Callback<VList<Pet>> callback) {
    setBaseServerUrl("findPetsByTags");
    const VString query = serializeParameter("form", "tags", toJsonValue(VList<VString>(tags)), false);
    VOAIHttpRequestInput input("/pet/findByTags?" + query, "GET");
    input.headers().append("Authorization", bearerAuthorization());
    input.headers().append("Accept", "application/json");
    send<VList<Pet>>(input, findPetsByTagsFinished, context, std::move(callback), decodePets);
}

void PetApi::getPetById(std::int64_t petId, const VObject* context, Callback<Pet> callback) {
    setBaseServerUrl("getPetById");
    VOAIHttpRequestInput input(petPath("/pet/{petId}", petId), "GET");
    if (const auto key = apiKey("api_key"))
        input.headers().append("api_key", *key);
    input.headers().append("Accept", "application/json");
    send<Pet>(input, getPetByIdFinished, context, std::move(callback), decodePet);
}

void PetApi::updatePetWithForm(std::int64_t petId, const std::optional<VString>& name,
                               const std::optional<PetStatus>& status, const VObject* context,
                               Callback<Pet> callback) {
    setBaseServerUrl("updatePetWithForm");
    VOAIHttpRequestInput input(petPath("/pet/{petId}", petId), "POST");
    input.setVariableLayout(VOAIHttpRequestInput::UrlEncodedBody);
    input.setIsFormData(true);
    input.headers().append("Authorization", bearerAuthorization());
    input.headers().append("Accept", "application/json");
    if (name)
        input.addVariable("name", *name);
    if (status)
        input.addVariable("status", toStringValue(*status));
    send<Pet>(input, updatePetWithFormFinished, context, std::move(callback), decodePet);
}

void PetApi::deletePet(std::int64_t petId, const VString& apiKeyHeader, const VObject* context,
                       Callback<NoContent> callback) {
    setBaseServerUrl("deletePet");
    VOAIHttpRequestInput input(petPath("/pet/{petId}", petId), "DELETE");
    input.headers().append("api_key", apiKeyHeader);
    send<NoContent>(input, deletePetFinished, context, std::move(callback),
                    [](const VByteArray&, const Files&, NoContent&) { return true; });
}

void PetApi::uploadFile(std::int64_t petId, const VOAIHttpFileElement& file,
                        const std::optional<VString>& additionalMetadata, const VObject* context,
                        Callback<ApiResponse> callback) {
    setBaseServerUrl("uploadFile");
    VOAIHttpRequestInput input(petPath("/pet/{petId}/uploadImage", petId), "POST");
    input.setVariableLayout(VOAIHttpRequestInput::MultipartForm);
    input.setIsFormData(true);
    input.headers().append("Authorization", bearerAuthorization());
    input.headers().append("Accept", "application/json");
    if (additionalMetadata)
        input.addVariable("additionalMetadata", *additionalMetadata);
    input.addFile("file", file.filename(), file.mimeType());
    send<ApiResponse>(input, uploadFileFinished, context, std::move(callback),
                      [](const VByteArray& body, const Files&, ApiResponse& response) {
                          return decodeJsonBody(body, response);
                      });
}

void PetApi::downloadPhoto(std::int64_t petId, const VObject* context,
                           Callback<VOAIHttpFileElement> callback) {
    setBaseServerUrl("downloadPhoto");
    VOAIHttpRequestInput input(petPath("/pet/{petId}/photo", petId), "GET");
    input.headers().append("Authorization", bearerAuthorization());
    input.headers().append("Accept", "application/octet-stream");
    send<VOAIHttpFileElement>(
        input, downloadPhotoFinished, context, std::move(callback),
        [](const VByteArray&, const Files& files, VOAIHttpFileElement& photo) {
            photo = VOAIHttpRequestWorker::getHttpFileElement(files, VString());
            return photo.isSet();
        },
        true);
}

} // namespace PetStore
