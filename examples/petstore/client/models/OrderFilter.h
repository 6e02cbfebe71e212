// Generated from the pet store description (openapi.yaml), schema "OrderFilter".
#pragma once

#include "OrderStatus.h"

#include <VessaOpenApiCommon/VOAIModel.h>

#include <cstdint>
#include <optional>

namespace PetStore {

class OrderFilter : public VessaOpenApiCommon::VOAIModel {
public:
    std::optional<OrderStatus> status;
    std::optional<std::int64_t> petId;

    VJsonObject asJsonObject() const override;
    void fromJsonObject(const VJsonObject& json) override;
};

} // namespace PetStore
