// Generated from the pet store description (openapi.yaml), schema "Pet".
#pragma once

#include "Category.h"
#include "PetStatus.h"
#include "Tag.h"

#include <VessaOpenApiCommon/VOAIModel.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VString.h>

#include <cstdint>
#include <optional>

namespace PetStore {

// Holds one pet, the body of add and update requests and the value of several results. Plain
// members are the required ones and start out empty, so the caller must fill them before sending;
// the others may be absent.
class Pet : public VessaOpenApiCommon::VOAIModel {
public:
    std::optional<std::int64_t> id;
    // Required.
    VString name;
    std::optional<Category> category;
    // Required.
    VList<VString> photoUrls;
    std::optional<VList<Tag>> tags;
    std::optional<PetStatus> status;

    VJsonObject asJsonObject() const override;
    void fromJsonObject(const VJsonObject& json) override;
};

} // namespace PetStore
