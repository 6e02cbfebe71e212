// Generated from the "pet" tag of the pet store description: one operation per method, each
// delivering its result through a signal and, when given, the caller's callable.
#pragma once

#include "PetStoreApiBase.h"
#include "models/ApiResponse.h"
#include "models/Pet.h"

namespace PetStore {

class PetApi : public PetStoreApiBase {
public:
    explicit PetApi(VObject* parent = nullptr);

    template <typename T> using Callback = std::function<void(const ApiResult<T>&)>;

    void addPet(const Pet& pet, const VObject* context = nullptr, Callback<Pet> callback = {});
    void updatePet(const Pet& pet, const VObject* context = nullptr, Callback<Pet> callback = {});
    void findPetsByStatus(const VList<PetStatus>& status, const VObject* context = nullptr,
                          Callback<VList<Pet>> callback = {});
    void findPetsByTags(const VStringList& tags, const VObject* context = nullptr,
                        Callback<VList<Pet>> callback = {});
    void getPetById(std::int64_t petId, const VObject* context = nullptr, Callback<Pet> callback = {});
    void updatePetWithForm(std::int64_t petId, const std::optional<VString>& name,
                           const std::optional<PetStatus>& status, const VObject* context = nullptr,
                           Callback<Pet> callback = {});
    void deletePet(std::int64_t petId, const VString& apiKeyHeader, const VObject* context = nullptr,
                   Callback<NoContent> callback = {});
    void uploadFile(std::int64_t petId, const VessaOpenApiCommon::VOAIHttpFileElement& file,
                    const std::optional<VString>& additionalMetadata, const VObject* context = nullptr,
                    Callback<ApiResponse> callback = {});
    // The photo is saved in the working directory under the name the server gives it.
    void downloadPhoto(std::int64_t petId, const VObject* context = nullptr,
                       Callback<VessaOpenApiCommon::VOAIHttpFileElement> callback = {});

    VSignal<ApiResult<Pet>> addPetFinished;
    VSignal<ApiResult<Pet>> updatePetFinished;
    VSignal<ApiResult<VList<Pet>>> findPetsByStatusFinished;
    VSignal<ApiResult<VList<Pet>>> findPetsByTagsFinished;
    VSignal<ApiResult<Pet>> getPetByIdFinished;
    VSignal<ApiResult<Pet>> updatePetWithFormFinished;
    VSignal<ApiResult<NoContent>> deletePetFinished;
    VSignal<ApiResult<ApiResponse>> uploadFileFinished;
    VSignal<ApiResult<VessaOpenApiCommon::VOAIHttpFileElement>> downloadPhotoFinished;
};

} // namespace PetStore
