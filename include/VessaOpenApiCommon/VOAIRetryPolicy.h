// VOAIRetryPolicy: when a call of a generated operation is sent again, and after how long. Set on
// the API object (VOAIBaseApi::setRetryPolicy); off by default. The decision and the waits are
// pure functions of the outcome, for tests and for callers that want to reason about them.
// Thread-safety: a value type; the functions keep no state.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VDateTime.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VNetworkReply.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace VessaOpenApiCommon {

// Retried:
// - a failure to connect (ConnectionRefusedError, HostNotFoundError, TemporaryNetworkFailureError),
//   for every method: the request never left;
// - a timeout, a connection closed before the response was complete, and the statuses 429, 502,
//   503 and 504, for methods that may be repeated: GET, HEAD, PUT, DELETE, OPTIONS and TRACE, and
//   any operation named in safeToRepeat (POST, PATCH and other verbs are not repeated otherwise).
// A 429 or 503 with Retry-After (seconds or an HTTP date) waits that long; every other retry waits
// the backoff: initialBackoff doubled at each retry, at most maxBackoff, of which a random part
// up to half is taken off (so that clients that failed together do not come back together).
// No retry starts when its wait would end past totalBudget counted from the first attempt; the
// last outcome is then delivered. A request body is sent again only when it can be read again
// from its start (bytes always; files when they can seek).
struct VOAI_EXPORT VOAIRetryPolicy {
    // Attempts in all, the first included; 1 (default) sends each call once.
    int maxAttempts = 1;
    std::chrono::milliseconds initialBackoff{200};
    std::chrono::milliseconds maxBackoff{10'000};
    // 0: no limit.
    std::chrono::milliseconds totalBudget{30'000};
    // Operations (by the name their servers are registered under) whose POST, PATCH or other verb
    // the caller knows is safe to send again.
    VSet<VString> safeToRepeat;

    // A policy of `attempts` attempts with the default waits.
    static VOAIRetryPolicy attempts(int attempts);

    // Whether an attempt that ended so is tried again (attempts and budget aside). `httpStatus` is
    // looked at when the exchange ended without a network error.
    bool shouldRetry(std::string_view method, const VString& operation, VNetworkReply::NetworkError error,
                     int httpStatus) const;
    // The wait before the retry that follows attempt `attempt` (1 for the first): Retry-After when
    // it is given and valid, else the backoff with `random` in [0, 1) as its random part.
    std::chrono::milliseconds waitBefore(int attempt, std::optional<std::chrono::milliseconds> retryAfter,
                                         double random) const;
};

// The wait a Retry-After value asks for at `now`: delay-seconds ("120") or an HTTP date (IMF
// fixdate "Sun, 06 Nov 1994 08:49:37 GMT", or the obsolete RFC 850 and asctime forms); a date in
// the past asks for none. Empty for anything else.
VOAI_EXPORT std::optional<std::chrono::milliseconds> parseRetryAfter(std::string_view value,
                                                                     const VDateTime& now);

} // namespace VessaOpenApiCommon
