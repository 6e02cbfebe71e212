// Generated from the pet store description (openapi.yaml), schema "Tag".
#include "Tag.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

VJsonObject Tag::asJsonObject() const {
    VJsonObject json;
    writeJsonMember(json, "id", id);
    writeJsonMember(json, "name", name);
    return json;
}

void Tag::fromJsonObject(const VJsonObject& json) {
    bool ok = readJsonMember(json, "id", id);
    ok = readJsonMember(json, "name", name) && ok;
    setValid(ok);
}

} // namespace PetStore
