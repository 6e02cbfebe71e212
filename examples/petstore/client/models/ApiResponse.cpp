// Generated from the pet store description (openapi.yaml), schema "ApiResponse".
#include "ApiResponse.h"

using namespace VessaOpenApiCommon;

namespace PetStore {

// Converts the code, type and message of a server answer to and from JSON, recording in the valid
// flag whether reading succeeded.
VJsonObject ApiResponse::asJsonObject() const {
    VJsonObject json;
    writeJsonMember(json, "code", code);
    writeJsonMember(json, "type", type);
    writeJsonMember(json, "message", message);
    return json;
}

void ApiResponse::fromJsonObject(const VJsonObject& json) {
    bool ok = readJsonMember(json, "code", code);
    // The read stands left of && so that it runs even after an earlier failure.
    ok = readJsonMember(json, "type", type) && ok;
    ok = readJsonMember(json, "message", message) && ok;
    setValid(ok);
}

} // namespace PetStore
