// Retry decisions and waits: which outcomes are worth another attempt, how long to wait before it.
#include <VessaOpenApiCommon/VOAIRetryPolicy.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace VessaOpenApiCommon {

namespace {

// Methods whose repetition has the effect of one request (RFC 9110, 9.2.2); names are
// case-sensitive.
bool isIdempotent(std::string_view method) {
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" ||
           method == "OPTIONS" || method == "TRACE";
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// An HTTP date in any of its three forms (RFC 9110, 5.6.7), always in GMT.
VDateTime parseHttpDate(std::string_view text, const VDateTime& now) {
    if (!text.ends_with(" GMT")) {
        // asctime: "Sun Nov  6 08:49:37 1994"; a single-digit day is padded with a space.
        std::string compact(text);
        if (const std::size_t twoSpaces = compact.find("  "); twoSpaces != std::string::npos)
            compact.erase(twoSpaces, 1);
        VDateTime asctime = VDateTime::fromString(VString::fromLatin1(compact), "ddd MMM d HH:mm:ss yyyy");
        asctime.setTimeSpec(Vessa::UTC);
        return asctime;
    }
    const VString latin1 = VString::fromLatin1(text);
    if (text.find('-') == std::string_view::npos)
        return VDateTime::fromString(latin1, Vessa::RFC2822Date); // IMF fixdate
    // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year more than 50 years ahead is in
    // the century before.
    VDateTime rfc850 = VDateTime::fromString(latin1.left(latin1.size() - 4), "dddd, dd-MMM-yy HH:mm:ss",
                                             now.date().year() - 49);
    rfc850.setTimeSpec(Vessa::UTC);
    return rfc850;
}

} // namespace

VOAIRetryPolicy VOAIRetryPolicy::attempts(int attempts) {
    VOAIRetryPolicy policy;
    policy.maxAttempts = attempts;
    return policy;
}

bool VOAIRetryPolicy::shouldRetry(std::string_view method, const VString& operation,
                                  VNetworkReply::NetworkError error, int httpStatus) const {
    switch (error) {
    case VNetworkReply::ConnectionRefusedError:
    case VNetworkReply::HostNotFoundError:
    case VNetworkReply::TemporaryNetworkFailureError:
        return true; // nothing was sent
    case VNetworkReply::TimeoutError:
    case VNetworkReply::RemoteHostClosedError:
        break; // the server may have acted on it
    case VNetworkReply::NoError:
        if (httpStatus != 429 && httpStatus != 502 && httpStatus != 503 && httpStatus != 504)
            return false;
        break;
    default:
        return false;
    }
    return isIdempotent(method) || safeToRepeat.contains(operation);
}

std::chrono::milliseconds VOAIRetryPolicy::waitBefore(int attempt,
                                                      std::optional<std::chrono::milliseconds> retryAfter,
                                                      double random) const {
    if (retryAfter)
        return *retryAfter;
    // initialBackoff * 2^(attempt - 1), without overflowing, at most maxBackoff.
    const double base = static_cast<double>(std::max<std::int64_t>(0, initialBackoff.count()));
    const double cap = static_cast<double>(std::max<std::int64_t>(0, maxBackoff.count()));
    const double backoff = std::min(cap, base * std::exp2(std::clamp(attempt - 1, 0, 62)));
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(backoff * (1.0 - std::clamp(random, 0.0, 1.0) / 2)));
}

std::optional<std::chrono::milliseconds> parseRetryAfter(std::string_view value, const VDateTime& now) {
    value = trimmed(value);
    if (value.empty())
        return std::nullopt;
    if (value.front() >= '0' && value.front() <= '9') {
        std::int64_t seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (error != std::errc() || end != value.data() + value.size() || seconds > INT64_MAX / 1000)
            return std::nullopt;
        return std::chrono::seconds(seconds);
    }
    const VDateTime at = parseHttpDate(value, now);
    if (!at.isValid())
        return std::nullopt;
    return std::chrono::milliseconds(std::max<std::int64_t>(now.msecsTo(at), 0));
}

} // namespace VessaOpenApiCommon
