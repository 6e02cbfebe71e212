// Generated from the pet store description (openapi.yaml), schema "Order".
#include "Order.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

// Maps an order to JSON and back under the same six keys; both methods must change together when a
// member is added, or it is lost in one direction.
VJsonObject Order::asJsonObject() const {
    VJsonObject json;
    writeJsonMember(json, "id", id);
    writeJsonMember(json, "petId", petId);
    writeJsonMember(json, "quantity", quantity);
    writeJsonMember(json, "shipDate", shipDate);
    writeJsonMember(json, "status", status);
    writeJsonMember(json, "complete", complete);
    return json;
}

void Order::fromJsonObject(const VJsonObject& json) {
    bool ok = readJsonMember(json, "id", id);
    // With ok on the right, a bad id does not stop petId and the later members from being read.
    ok = readJsonMember(json, "petId", petId) && ok;
    ok = readJsonMember(json, "quantity", quantity) && ok;
    ok = readJsonMember(json, "shipDate", shipDate) && ok;
    ok = readJsonMember(json, "status", status) && ok;
    ok = readJsonMember(json, "complete", complete) && ok;
    setValid(ok);
}

} // namespace PetStore
