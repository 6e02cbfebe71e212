// Generated support: what every operation delivers to its caller, success or failure.
#pragma once

#include <VessaCore/VString.h>
#include <VessaNetwork/VNetworkReply.h>

namespace PetStore {

// The result of one call: the transport's error, the HTTP status, a readable error text and, on
// success, the decoded value.
template <typename T> struct ApiResult {
    VNetworkReply::NetworkError networkError = VNetworkReply::NoError;
    int httpStatus = 0;
    VString errorString; // empty on success
    T value{};

    bool isSuccess() const { return errorString.isEmpty(); }
};

// The value of operations whose response has no body.
struct NoContent {};

} // namespace PetStore
