// Generated from the pet store description (openapi.yaml), schema "ApiResponse".
#pragma once

#include <VessaOpenApiCommon/VOAIModel.h>

#include <VessaCore/VString.h>

#include <optional>

namespace PetStore {

class ApiResponse : public VessaOpenApiCommon::VOAIModel {
public:
    std::optional<int> code;
    std::optional<VString> type;
    std::optional<VString> message;

    VJsonObject asJsonObject() const override;
    void fromJsonObject(const VJsonObject& json) override;
};

} // namespace PetStore
