// Generated from the pet store description (openapi.yaml), schema "PetStatus".
#include "PetStatus.h"

#include <string_view>

using namespace VessaOpenApiCommon;

namespace PetStore {

namespace {
constexpr std::string_view kValues[] = {"available", "pending", "sold"};
} // namespace

PetStatus::PetStatus() : VOAIStringEnum(kValues) {}

PetStatus::PetStatus(Value value) : VOAIStringEnum(kValues, static_cast<int>(value)) {}

} // namespace PetStore
