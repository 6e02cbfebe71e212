// Generated from the pet store description (openapi.yaml), schema "Order".
#pragma once

#include "OrderStatus.h"

#include <VessaOpenApiCommon/VOAIModel.h>

#include <VessaCore/VDateTime.h>

#include <cstdint>
#include <optional>

namespace PetStore {

// Holds one order as sent to and received from the store. Its members are optional, so an absent
// quantity stays distinct from 0 and an absent complete from false; test them before use.
class Order : public VessaOpenApiCommon::VOAIModel {
public:
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> petId;
    std::optional<int> quantity;
    std::optional<VDateTime> shipDate;
    std::optional<OrderStatus> status;
    std::optional<bool> complete;

    VJsonObject asJsonObject() const override;
    void fromJsonObject(const VJsonObject& json) override;
};

} // namespace PetStore
