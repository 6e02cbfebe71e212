// Generated from the pet store description (openapi.yaml): the operations of the tag "pet", Pets
// in the store. Each returns at once; its result arrives from the event loop through its signal and
// the caller's callable.
#pragma once

#include "PetStoreApiBase.h"
#include "models/ApiResponse.h"
#include "models/Pet.h"
#include "models/PetStatus.h"

#include <VessaOpenApiCommon/VOAICall.h>
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VSignal.h>
#include <VessaCore/VString.h>

#include <cstdint>
#include <optional>

namespace PetStore {

class PetApi : public PetStoreApiBase {
public:
    explicit PetApi(VObject* parent = nullptr);

    using AddPetResult = VessaOpenApiCommon::VOAIResult<Pet, ApiResponse>;
    using UpdatePetResult = VessaOpenApiCommon::VOAIResult<Pet, ApiResponse>;
    using FindPetsByStatusResult = VessaOpenApiCommon::VOAIResult<VList<Pet>, ApiResponse>;
    using FindPetsByTagsResult = VessaOpenApiCommon::VOAIResult<VList<Pet>, ApiResponse>;
    using GetPetByIdResult = VessaOpenApiCommon::VOAIResult<Pet, ApiResponse>;
    using UpdatePetWithFormResult = VessaOpenApiCommon::VOAIResult<Pet, ApiResponse>;
    using DeletePetResult = VessaOpenApiCommon::VOAIResult<VessaOpenApiCommon::VOAINoContent, ApiResponse>;
    using UploadFileResult = VessaOpenApiCommon::VOAIResult<ApiResponse, ApiResponse>;
    using DownloadPhotoResult =
        VessaOpenApiCommon::VOAIResult<VessaOpenApiCommon::VOAIHttpFileElement, ApiResponse>;

    // Add a new pet to the store.
    VessaOpenApiCommon::VOAICall addPet(const Pet& body, const VObject* context = nullptr,
                                        VessaOpenApiCommon::VOAICallback<AddPetResult> callback = {});
    // Update an existing pet.
    VessaOpenApiCommon::VOAICall updatePet(const Pet& body, const VObject* context = nullptr,
                                           VessaOpenApiCommon::VOAICallback<UpdatePetResult> callback = {});
    // Find pets by status.
    VessaOpenApiCommon::VOAICall
    findPetsByStatus(const VList<PetStatus>& status, const VObject* context = nullptr,
                     VessaOpenApiCommon::VOAICallback<FindPetsByStatusResult> callback = {});
    // Find pets by tags.
    VessaOpenApiCommon::VOAICall
    findPetsByTags(const VList<VString>& tags, const VObject* context = nullptr,
                   VessaOpenApiCommon::VOAICallback<FindPetsByTagsResult> callback = {});
    // Find a pet by id.
    VessaOpenApiCommon::VOAICall getPetById(std::int64_t petId, const VObject* context = nullptr,
                                            VessaOpenApiCommon::VOAICallback<GetPetByIdResult> callback = {});
    // Update a pet with form data.
    VessaOpenApiCommon::VOAICall
    updatePetWithForm(std::int64_t petId, const std::optional<VString>& name = {},
                      const std::optional<PetStatus>& status = {}, const VObject* context = nullptr,
                      VessaOpenApiCommon::VOAICallback<UpdatePetWithFormResult> callback = {});
    // Delete a pet.
    VessaOpenApiCommon::VOAICall deletePet(std::int64_t petId, const VString& apiKey,
                                           const VObject* context = nullptr,
                                           VessaOpenApiCommon::VOAICallback<DeletePetResult> callback = {});
    // Upload a photo of a pet.
    VessaOpenApiCommon::VOAICall uploadFile(std::int64_t petId,
                                            const VessaOpenApiCommon::VOAIHttpFileElement& file,
                                            const std::optional<VString>& additionalMetadata = {},
                                            const VObject* context = nullptr,
                                            VessaOpenApiCommon::VOAICallback<UploadFileResult> callback = {});
    // Download the photo of a pet.
    VessaOpenApiCommon::VOAICall
    downloadPhoto(std::int64_t petId, const VObject* context = nullptr,
                  VessaOpenApiCommon::VOAICallback<DownloadPhotoResult> callback = {});

    VSignal<AddPetResult> addPetFinished;
    VSignal<UpdatePetResult> updatePetFinished;
    VSignal<FindPetsByStatusResult> findPetsByStatusFinished;
    VSignal<FindPetsByTagsResult> findPetsByTagsFinished;
    VSignal<GetPetByIdResult> getPetByIdFinished;
    VSignal<UpdatePetWithFormResult> updatePetWithFormFinished;
    VSignal<DeletePetResult> deletePetFinished;
    VSignal<UploadFileResult> uploadFileFinished;
    VSignal<DownloadPhotoResult> downloadPhotoFinished;
};

} // namespace PetStore
