// Generated from the pet store description (openapi.yaml), schema "Category".
#include "Category.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

VJsonObject Category::asJsonObject() const {
    VJsonObject json;
    writeJsonMember(json, "id", id);
    writeJsonMember(json, "name", name);
    return json;
}

void Category::fromJsonObject(const VJsonObject& json) {
    bool ok = readJsonMember(json, "id", id);
    ok = readJsonMember(json, "name", name) && ok;
    setValid(ok);
}

} // namespace PetStore
