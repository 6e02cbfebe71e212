// Generated from the pet store description (openapi.yaml), schema "OrderFilter".
#include "OrderFilter.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

VJsonObject OrderFilter::asJsonObject() const {
    VJsonObject json;
    writeJsonMember(json, "status", status);
    writeJsonMember(json, "petId", petId);
    return json;
}

void OrderFilter::fromJsonObject(const VJsonObject& json) {
    bool ok = readJsonMember(json, "status", status);
    ok = readJsonMember(json, "petId", petId) && ok;
    setValid(ok);
}

} // namespace PetStore
