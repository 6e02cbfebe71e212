// Generated from the pet store description (openapi.yaml), schema "OrderStatus".
#include "OrderStatus.h"

#include <string_view>

using namespace VessaOpenApiCommon;

namespace PetStore {

namespace {
constexpr std::string_view kValues[] = {"placed", "approved", "delivered"};
} // namespace

OrderStatus::OrderStatus() : VOAIStringEnum(kValues) {}

OrderStatus::OrderStatus(Value value) : VOAIStringEnum(kValues, static_cast<int>(value)) {}

} // namespace PetStore
