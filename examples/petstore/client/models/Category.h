// Generated from the pet store description (openapi.yaml), schema "Category".
#pragma once

#include <VessaOpenApiCommon/VOAIModel.h>

#include <VessaCore/VString.h>

#include <cstdint>
#include <optional>

namespace PetStore {

class Category : public VessaOpenApiCommon::VOAIModel {
public:
    std::optional<std::int64_t> id;
    std::optional<VString> name;

    VJsonObject asJsonObject() const override;
    void fromJsonObject(const VJsonObject& json) override;
};

} // namespace PetStore
