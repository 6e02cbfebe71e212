// The retry policy's decisions as pure functions: which outcomes are tried again for which method,
// the backoff and its cap, and the Retry-After forms.
#include <VessaOpenApiCommon/VOAIRetryPolicy.h>

#include <gtest/gtest.h>

#include <string>

using namespace VessaOpenApiCommon;
using namespace std::chrono_literals;
using E = VNetworkReply::NetworkError;

// Each row is one attempt's outcome, and error and status are alternatives: a row with a network
// error carries status 0, a row with a status carries NoError. shouldRetry is not told how many
// attempts were made, so the limit of 3 plays no part in this table.
TEST(VOAIRetryPolicy, WhatIsTriedAgainDependsOnTheOutcomeAndTheMethod) {
    VOAIRetryPolicy policy = VOAIRetryPolicy::attempts(3);
    // The names here are operations, not methods: POST createOrder is tried again after a timeout,
    // while POST addPet is not.
    policy.safeToRepeat = {"createOrder"};
    struct Case {
        const char* method;
        const char* operation;
        E error;
        int status;
        bool retried;
    };
    const Case cases[] = {
        // Nothing was sent: every method.
        {"POST", "addPet", VNetworkReply::ConnectionRefusedError, 0, true},
        {"PATCH", "addPet", VNetworkReply::HostNotFoundError, 0, true},
        {"POST", "addPet", VNetworkReply::TemporaryNetworkFailureError, 0, true},
        // The server may have acted on it: only methods that may be repeated.
        {"GET", "getPet", VNetworkReply::TimeoutError, 0, true},
        {"POST", "addPet", VNetworkReply::TimeoutError, 0, false},
        {"DELETE", "deletePet", VNetworkReply::RemoteHostClosedError, 0, true},
        {"PATCH", "addPet", VNetworkReply::RemoteHostClosedError, 0, false},
        {"GET", "getPet", E::NoError, 429, true},
        {"PUT", "updatePet", E::NoError, 503, true},
        {"HEAD", "getPet", E::NoError, 502, true},
        {"OPTIONS", "getPet", E::NoError, 504, true},
        {"POST", "addPet", E::NoError, 503, false},
        {"POST", "addPet", E::NoError, 429, false},
        {"POST", "addPet", E::NoError, 502, false},
        {"get", "getPet", E::NoError, 503, false}, // methods are case-sensitive: a custom verb
        {"CUSTOM", "getPet", E::NoError, 503, false},
        // Marked safe to repeat by the caller.
        {"POST", "createOrder", VNetworkReply::TimeoutError, 0, true},
        {"POST", "createOrder", E::NoError, 504, true},
        // Never.
        {"GET", "getPet", E::NoError, 200, false},
        {"GET", "getPet", E::NoError, 500, false},
        {"GET", "getPet", E::NoError, 404, false},
        {"GET", "getPet", VNetworkReply::SslHandshakeFailedError, 0, false},
        {"GET", "getPet", VNetworkReply::OperationCanceledError, 0, false},
        {"GET", "getPet", VNetworkReply::ResponseTooLargeError, 0, false},
        {"GET", "getPet", VNetworkReply::ProtocolFailure, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(policy.shouldRetry(c.method, c.operation, c.error, c.status), c.retried)
            << c.method << " " << c.operation << " " << c.error << " " << c.status;
}

// Before retry n the wait is initialBackoff doubled n - 1 times, cut to maxBackoff, then shortened
// by half the jitter fraction.
TEST(VOAIRetryPolicy, BackoffDoublesUpToItsCapWithJitterTakingOffAtMostHalf) {
    VOAIRetryPolicy policy;
    policy.initialBackoff = 100ms;
    policy.maxBackoff = 1000ms;
    EXPECT_EQ(policy.waitBefore(1, std::nullopt, 0.0), 100ms);
    EXPECT_EQ(policy.waitBefore(2, std::nullopt, 0.0), 200ms);
    EXPECT_EQ(policy.waitBefore(4, std::nullopt, 0.0), 800ms);
    // Four doublings give 1600 ms, which the cap brings down to 1000 ms.
    EXPECT_EQ(policy.waitBefore(5, std::nullopt, 0.0), 1000ms);
    // 499 doublings would overflow a millisecond count, so the cap has to hold for large retry
    // numbers as well.
    EXPECT_EQ(policy.waitBefore(500, std::nullopt, 0.0), 1000ms);
    // Jitter 0.5 takes off a quarter: 200 ms * (1 - 0.5 / 2) = 150 ms.
    EXPECT_EQ(policy.waitBefore(2, std::nullopt, 0.5), 150ms);
    EXPECT_EQ(policy.waitBefore(2, std::nullopt, 0.999999), 100ms);
    // Retry-After is the server's word, not the backoff.
    EXPECT_EQ(policy.waitBefore(1, 5000ms, 0.7), 5000ms);
    // A wait of zero is a value, not the lack of one: the backoff would have given 400 ms less 35
    // percent, or 260 ms.
    EXPECT_EQ(policy.waitBefore(3, 0ms, 0.7), 0ms);
}

TEST(VOAIRetryPolicy, RetryAfterTakesSecondsAndTheThreeDateForms) {
    // The time is passed in rather than read from the clock, so the dates give fixed waits:
    // 08:49:37 less 08:49:30 is 7000 ms.
    const VDateTime now = VDateTime::fromString("1994-11-06T08:49:30Z", Vessa::ISODate);
    ASSERT_TRUE(now.isValid());
    struct Case {
        const char* value;
        std::optional<std::chrono::milliseconds> wait;
    };
    // An empty optional means the value is unusable and the backoff applies, whereas 0 ms means
    // retry at once. A date already past is therefore 0 ms, while a negative, fractional or
    // overflowing number, or a date without GMT, gives no wait.
    const Case cases[] = {
        {"1", 1000ms},
        {" 120 ", 120000ms},
        {"0", 0ms},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 7000ms},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 7000ms},
        {"Sun Nov  6 08:49:37 1994", 7000ms},
        {"Sun, 06 Nov 1994 08:00:00 GMT", 0ms}, // in the past
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRetryAfter(c.value, now), c.wait) << "'" << c.value << "'";
}
