// Generated from the pet store description (openapi.yaml), schema "Pet".
#include "Pet.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

// Maps a pet to JSON and back, including its nested category and tags; the result of reading is
// one flag for the whole object.
VJsonObject Pet::asJsonObject() const {
    VJsonObject json;
    writeJsonMember(json, "id", id);
    writeJsonMember(json, "name", name);
    writeJsonMember(json, "category", category);
    writeJsonMember(json, "photoUrls", photoUrls);
    writeJsonMember(json, "tags", tags);
    writeJsonMember(json, "status", status);
    return json;
}

void Pet::fromJsonObject(const VJsonObject& json) {
    bool ok = readJsonMember(json, "id", id);
    // Name and photoUrls use the required reader, matching their non-optional types; a failure
    // clears ok, yet the remaining members are still read.
    ok = readRequiredJsonMember(json, "name", name) && ok;
    ok = readJsonMember(json, "category", category) && ok;
    ok = readRequiredJsonMember(json, "photoUrls", photoUrls) && ok;
    ok = readJsonMember(json, "tags", tags) && ok;
    ok = readJsonMember(json, "status", status) && ok;
    setValid(ok);
}

} // namespace PetStore
