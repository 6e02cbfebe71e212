// Generated from the pet store description (openapi.yaml): the operations of the tag "pet".
#include "PetApi.h"

#include <VessaOpenApiCommon/VOAIContainerConversions.h>

using namespace VessaOpenApiCommon;

namespace PetStore {

// Turns each pet operation into one HTTP request and routes its typed result back. An operation
// builds a local VOAIOperation from its name, verb and path, adds parameters or a body, names its
// security scheme and accepted types, and ends in send. That last call gets the table of expected
// responses, the operation's own finished signal, and the caller's context and callback. The
// constructor registers the default servers under the same names the operations pass to
// VOAIOperation, so a new operation needs its name in both places, spelled alike.
PetApi::PetApi(VObject* parent) : PetStoreApiBase(parent) {
    for (const char* operation : {"addPet", "updatePet", "findPetsByStatus", "findPetsByTags", "getPetById",
                                  "updatePetWithForm", "deletePet", "uploadFile", "downloadPhoto"})
        setServersForOperation(operation, defaultServers());
}

VOAICall PetApi::addPet(const Pet& body, const VObject* context, VOAICallback<AddPetResult> callback) {
    VOAIOperation op(*this, "addPet", "POST", "/pet");
    op.authorize({{Security::bearerAuth}});
    op.setJsonBody(toJsonValue(body));
    op.setAccept("application/json");
    // The table pairs each documented status with the form of its body. By OpenAPI's rules
    // "default" covers statuses without a row, so a 500 is read here as JSON like the 405. Static
    // storage keeps the table alive after this method returns, which happens before the reply
    // arrives.
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::Json}, {"405", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, addPetFinished, context, std::move(callback));
}

// The path holds no id, so the pet to change is named only by the body; since Pet::id is optional,
// the caller has to fill it in beforehand.
VOAICall PetApi::updatePet(const Pet& body, const VObject* context, VOAICallback<UpdatePetResult> callback) {
    VOAIOperation op(*this, "updatePet", "PUT", "/pet");
    op.authorize({{Security::bearerAuth}});
    op.setJsonBody(toJsonValue(body));
    op.setAccept("application/json");
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::Json}, {"404", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, updatePetFinished, context, std::move(callback));
}

VOAICall PetApi::findPetsByStatus(const VList<PetStatus>& status, const VObject* context,
                                  VOAICallback<FindPetsByStatusResult> callback) {
    VOAIOperation op(*this, "findPetsByStatus", "GET", "/pet/findByStatus");
    // In OpenAPI's form style the final true means explode: each list entry becomes its own pair,
    // so the values a and b give status=a&status=b.
    op.addQueryParameter("status", toJsonValue(status), VOAIParameterStyle::Form, true);
    op.authorize({{Security::bearerAuth}});
    op.setAccept("application/json");
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::Json}, {"400", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, findPetsByStatusFinished, context, std::move(callback));
}

VOAICall PetApi::findPetsByTags(const VList<VString>& tags, const VObject* context,
                                VOAICallback<FindPetsByTagsResult> callback) {
    VOAIOperation op(*this, "findPetsByTags", "GET", "/pet/findByTags");
    // Unlike the status search, explode is false here, so the list shares one pair: the tags a and
    // b give tags=a,b. Changing the flag changes what the server has to parse.
    op.addQueryParameter("tags", toJsonValue(tags), VOAIParameterStyle::Form, false);
    op.authorize({{Security::bearerAuth}});
    op.setAccept("application/json");
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::Json}, {"400", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, findPetsByTagsFinished, context, std::move(callback));
}

VOAICall PetApi::getPetById(std::int64_t petId, const VObject* context,
                            VOAICallback<GetPetByIdResult> callback) {
    VOAIOperation op(*this, "getPetById", "GET", "/pet/{petId}");
    op.setPathParameter("petId", toJsonValue(petId), VOAIParameterStyle::Simple, false);
    // This lookup uses the API key scheme, whereas the other reading operations of this class use
    // the bearer scheme; credentials for one do not stand in for the other.
    op.authorize({{Security::api_key}});
    op.setAccept("application/json");
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::Json}, {"404", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, getPetByIdFinished, context, std::move(callback));
}

VOAICall PetApi::updatePetWithForm(std::int64_t petId, const std::optional<VString>& name,
                                   const std::optional<PetStatus>& status, const VObject* context,
                                   VOAICallback<UpdatePetWithFormResult> callback) {
    VOAIOperation op(*this, "updatePetWithForm", "POST", "/pet/{petId}");
    op.setPathParameter("petId", toJsonValue(petId), VOAIParameterStyle::Simple, false);
    op.authorize({{Security::bearerAuth}});
    // Both fields are optional and travel in the form body, not in the URL; only petId goes into
    // the path. The path template is shared with getPetById and deletePet, and the verb tells the
    // three apart.
    op.addFormField("name", toJsonValue(name), VOAIParameterStyle::Form, true);
    op.addFormField("status", toJsonValue(status), VOAIParameterStyle::Form, true);
    op.setAccept("application/json");
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::Json}, {"404", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, updatePetWithFormFinished, context, std::move(callback));
}

VOAICall PetApi::deletePet(std::int64_t petId, const VString& apiKey, const VObject* context,
                           VOAICallback<DeletePetResult> callback) {
    VOAIOperation op(*this, "deletePet", "DELETE", "/pet/{petId}");
    op.setPathParameter("petId", toJsonValue(petId), VOAIParameterStyle::Simple, false);
    op.addHeaderParameter("api_key", toJsonValue(apiKey), false);
    op.authorize({{Security::api_key}});
    op.setAccept("application/json");
    // The 204 row names no body format because success carries no content, which matches
    // VOAINoContent in DeletePetResult. The error rows still expect JSON, which is why the request
    // accepts JSON at all.
    static constexpr VOAIResponseCase responses[] = {
        {"204"}, {"404", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, deletePetFinished, context, std::move(callback));
}

VOAICall PetApi::uploadFile(std::int64_t petId, const VOAIHttpFileElement& file,
                            const std::optional<VString>& additionalMetadata, const VObject* context,
                            VOAICallback<UploadFileResult> callback) {
    VOAIOperation op(*this, "uploadFile", "POST", "/pet/{petId}/uploadImage");
    op.setPathParameter("petId", toJsonValue(petId), VOAIParameterStyle::Simple, false);
    op.authorize({{Security::bearerAuth}});
    // The metadata and the file are parts of one multipart body, so neither can be combined with a
    // JSON body as in addPet.
    op.addMultipartField("additionalMetadata", toJsonValue(additionalMetadata));
    op.addMultipartFile("file", file);
    op.setAccept("application/json");
    // Success and error both decode to ApiResponse, so the caller must look at the result's state,
    // not at the value's type, to tell them apart.
    static constexpr VOAIResponseCase responses[] = {{"200", VOAIBodyFormat::Json},
                                                     {"default", VOAIBodyFormat::Json}};
    return op.send(responses, uploadFileFinished, context, std::move(callback));
}

VOAICall PetApi::downloadPhoto(std::int64_t petId, const VObject* context,
                               VOAICallback<DownloadPhotoResult> callback) {
    VOAIOperation op(*this, "downloadPhoto", "GET", "/pet/{petId}/photo");
    op.setPathParameter("petId", toJsonValue(petId), VOAIParameterStyle::Simple, false);
    op.authorize({{Security::bearerAuth}});
    // Two types are accepted because the outcomes differ in form: the photo arrives as binary data
    // and is delivered as a file element, while the error rows below expect JSON.
    op.setAccept("application/octet-stream, application/json");
    static constexpr VOAIResponseCase responses[] = {
        {"200", VOAIBodyFormat::File}, {"404", VOAIBodyFormat::Json}, {"default", VOAIBodyFormat::Json}};
    return op.send(responses, downloadPhotoFinished, context, std::move(callback));
}

} // namespace PetStore
