// Retried calls against a server on 127.0.0.1 that fails in each of the retried ways, then answers:
// how many requests arrive, how long the call waits between them (Retry-After honoured), that POST
// is sent once unless marked safe to repeat, that a file body goes again whole, that retries are
// logged without credentials, and that cancelling a call that waits for a retry ends it.
#include <VessaOpenApiCommon/VOAIOperation.h>

#include "support/LoopbackServer.h"
#include "support/MessageCapture.h"
#include "support/NetworkTestUtil.h"
#include "support/TestFiles.h"

#include <VessaCore/VDateTime.h>
#include <VessaCore/VEventLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace VessaOpenApiCommon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using TextResult = VOAIResult<VString, VString>;
// With both cases read as text, a 200 body lands in value and another status's body in error, and
// no parsing failure can change the outcome under test.
constexpr VOAIResponseCase kResponses[] = {{"200", VOAIBodyFormat::Text}, {"default", VOAIBodyFormat::Text}};

// Both operations go to the same server, so a difference between them comes from the retry policy,
// which names only safeCall as safe to repeat.
class TestApi : public VOAIBaseApi {
public:
    // Replaces the servers of both operations. The table test calls it for each case, because the
    // refused cases point the api at a port without a listener.
    void setServer(const std::string& url) {
        setServersForOperation("call", {VOAIServerConfiguration(VString::fromUtf8(url), "", {})});
        setServersForOperation("safeCall", {VOAIServerConfiguration(VString::fromUtf8(url), "", {})});
    }
    VSignal<TextResult> finished;
};

// How the server answers the first request of a case; later ones get 200 "ok".
enum class Failure { None, Closed, Slow, Status429, Status503Date, Status502, Status504, Status500 };

// The server's handler answers while the test runs its event loop, so failure, arrivals and bodies
// are shared and are used under the mutex. A case starts with failFirstWith(), sends with call()
// and then checks what arrived.
class Retry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        api.setServer(server.url("/v1"));
        VOAIRetryPolicy policy = VOAIRetryPolicy::attempts(3);
        // Jitter takes off at most half, so the first backoff lies between 25 and 50 ms. The 25 ms
        // in the table below comes from here.
        policy.initialBackoff = 50ms;
        policy.safeToRepeat = {"safeCall"};
        api.setRetryPolicy(policy);
        // Has to stay below the 1500 ms that a Slow answer sleeps, or the timeout cases would
        // succeed at the first attempt.
        api.setTimeOut(500ms);
    }

    // Serves one request per connection, hence the "Connection: close" in its responses. The
    // request is recorded before it is answered, so one that fails counts as an arrival too.
    void answer(loopback::RawConnection& c) {
        std::string head, body;
        if (!c.readRequest(head, body))
            return;
        std::unique_lock lock(mutex);
        arrivals.push_back(Clock::now());
        bodies.push_back(body);
        // The request was just added, so a size of 1 means the first one since failFirstWith()
        // cleared the list. A retry finds 2 and gets the 200.
        const Failure now = arrivals.size() == 1 ? failure : Failure::None;
        // Released before the sleep and the writes: a retry that arrives while a Slow answer still
        // sleeps must be able to record itself.
        lock.unlock();
        const std::string close = "Connection: close\r\n";
        switch (now) {
        // The request has been read whole and no byte goes back, so the client cannot tell whether
        // the server acted on it. That is why POST is not repeated here.
        case Failure::Closed:
            c.close();
            return;
        // Falls through to the 200 after the sleep, by which time the client has given up on this
        // attempt.
        case Failure::Slow:
            std::this_thread::sleep_for(1500ms);
            break;
        case Failure::Status429:
            c.write("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 1\r\nContent-Length: 4\r\n" + close +
                    "\r\nbusy");
            return;
        case Failure::Status503Date: {
            // Two seconds ahead on a clock of whole seconds: a wait of more than one.
            const VDateTime at = VDateTime::currentDateTimeUtc().addSecs(2);
            // The format drops the fraction of the second. Sent at 12:00:00.9, the header says
            // 12:00:02 and the wait is 1.1 s; with one second added instead of two it could be
            // close to none.
            c.write("HTTP/1.1 503 Service Unavailable\r\nRetry-After: " +
                    at.toString("ddd, dd MMM yyyy HH:mm:ss").toStdString() + " GMT\r\nContent-Length: 0\r\n" +
                    close + "\r\n");
            return;
        }
        case Failure::Status502:
        case Failure::Status504:
        case Failure::Status500: {
            const char* status = now == Failure::Status502   ? "502 Bad Gateway"
                                 : now == Failure::Status504 ? "504 Gateway Timeout"
                                                             : "500 Internal Server Error";
            c.write(std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\n" + close + "\r\n");
            return;
        }
        case Failure::None:
            break;
        }
        c.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n" + close + "\r\nok");
    }

    // Sends and runs the loop until the result is delivered. The callback refers to locals, which
    // stay alive because exec() does not return before quit().
    TextResult call(VOAIOperation& op) {
        TextResult result;
        VObject context;
        op.send(kResponses, api.finished, &context, [&](const TextResult& r) {
            result = r;
            loop.quit();
        });
        // Ends a call that never delivers: the default result is returned and the checks fail,
        // instead of the test hanging.
        const VEventLoop::TimerId timer = loop.startTimer(30s, [&] { loop.quit(); });
        loop.exec();
        // Left running, the timer could quit the loop in the middle of a later call, since a test
        // may make several on the same loop.
        loop.cancelTimer(timer);
        return result;
    }

    // The next case: how the first request fails, and nothing received yet.
    void failFirstWith(Failure first) {
        std::lock_guard lock(mutex);
        failure = first;
        // Also what makes the next request count as the first one in answer().
        arrivals.clear();
        bodies.clear();
    }

    // Returns a copy made under the lock, so the caller can read it while the server still runs.
    std::vector<Clock::time_point> arrivalTimes() {
        std::lock_guard lock(mutex);
        return arrivals;
    }

    VEventLoop loop;
    TestApi api;
    std::mutex mutex;
    Failure failure = Failure::None;
    std::vector<Clock::time_point> arrivals;
    std::vector<std::string> bodies;
    // Declared last, so it is destroyed first, while the mutex and the lists its handler uses
    // still exist.
    loopback::RawServer server{[this](loopback::RawConnection& c) { answer(c); }};
};

} // namespace

TEST_F(Retry, EachRetriedFailureIsSentAgainAndPostOnlyWhenItIsSafe) {
    struct Case {
        const char* name;
        const char* method;
        const char* operation;
        Failure failure;
        bool refused; // nothing listens: every attempt fails to connect
        // Requests that reach the server, which is not the number of attempts: a refused call
        // makes 3 attempts and 0 requests.
        std::size_t requests;
        VOAIResponse::Outcome outcome;
        std::chrono::milliseconds leastWait; // between the first two requests
    };
    // The refused POST is retried like the GET, since nothing was sent. A POST that was closed,
    // timed out or answered with 429 ends after one request, and the 503 is repeated for POST only
    // through safeCall.
    const Case cases[] = {
        {"refused GET", "GET", "call", Failure::None, true, 0, VOAIResponse::NetworkError, 0ms},
        {"refused POST", "POST", "call", Failure::None, true, 0, VOAIResponse::NetworkError, 0ms},
        {"closed GET", "GET", "call", Failure::Closed, false, 2, VOAIResponse::Succeeded, 0ms},
        {"closed POST", "POST", "call", Failure::Closed, false, 1, VOAIResponse::NetworkError, 0ms},
        {"timeout PUT", "PUT", "call", Failure::Slow, false, 2, VOAIResponse::Succeeded, 0ms},
        {"timeout POST", "POST", "call", Failure::Slow, false, 1, VOAIResponse::NetworkError, 0ms},
        {"429 GET", "GET", "call", Failure::Status429, false, 2, VOAIResponse::Succeeded, 1000ms},
        {"429 POST", "POST", "call", Failure::Status429, false, 1, VOAIResponse::HttpError, 0ms},
        {"503 date DELETE", "DELETE", "call", Failure::Status503Date, false, 2, VOAIResponse::Succeeded,
         1000ms},
        {"503 POST safe", "POST", "safeCall", Failure::Status503Date, false, 2, VOAIResponse::Succeeded,
         1000ms},
        {"502 GET", "GET", "call", Failure::Status502, false, 2, VOAIResponse::Succeeded, 25ms},
        {"504 GET", "GET", "call", Failure::Status504, false, 2, VOAIResponse::Succeeded, 25ms},
        {"502 PATCH", "PATCH", "call", Failure::Status502, false, 1, VOAIResponse::HttpError, 0ms},
        {"500 GET", "GET", "call", Failure::Status500, false, 1, VOAIResponse::HttpError, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failFirstWith(c.failure);
        api.setServer(c.refused ? "http://127.0.0.1:" + std::to_string(loopback::unusedPort()) + "/v1"
                                : server.url("/v1"));
        // One capture per case, so that the count below holds this call's warnings alone.
        MessageCapture messages;
        VOAIOperation op(api, c.operation, c.method, "/thing");
        op.setTextBody("payload");
        const TextResult result = call(op);
        EXPECT_EQ(result.outcome, c.outcome) << result.errorString.toStdString();
        EXPECT_EQ(result.attempts, c.refused ? 3 : static_cast<int>(c.requests));
        EXPECT_EQ(messages.warnings().size(), static_cast<std::size_t>(result.attempts - 1)); // one per retry
        const std::vector<Clock::time_point> times = arrivalTimes();
        // Fatal on a mismatch, as the number of arrivals decides which of the following checks
        // apply.
        ASSERT_EQ(times.size(), c.requests);
        if (times.size() >= 2) {
            // Measured between arrivals at the server, hence the tolerance: a case with 1000 ms
            // passes from 950 to 3500 ms. The upper bound leaves room for the date form, which can
            // ask for nearly two seconds.
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(times[1] - times[0]);
            // The timeout's wait includes the 500 ms the first attempt took.
            EXPECT_GE(waited, c.leastWait - 50ms);
            EXPECT_LE(waited, c.leastWait + 2500ms);
        }
        if (c.outcome == VOAIResponse::Succeeded) {
            EXPECT_EQ(result.value.toStdString(), "ok");
        }
    }
}

// A wait that does not fit into the budget is not shortened to fit: the call ends with the 429 it
// has, after one attempt.
TEST_F(Retry, NoRetryBeyondTheBudgetOrTheAttempts) {
    VOAIRetryPolicy policy = api.retryPolicy();
    policy.totalBudget = 500ms; // Retry-After asks for a second
    api.setRetryPolicy(policy);
    failFirstWith(Failure::Status429);
    VOAIOperation op(api, "call", "GET", "/thing");
    const TextResult result = call(op);
    EXPECT_EQ(result.httpStatus, 429);
    EXPECT_EQ(result.attempts, 1);
    EXPECT_EQ(arrivalTimes().size(), 1u);

    // A default policy makes a single attempt, even for GET and a 502, which the fixture's policy
    // would retry.
    api.setRetryPolicy(VOAIRetryPolicy()); // off
    failFirstWith(Failure::Status502);
    VOAIOperation again(api, "call", "GET", "/thing");
    EXPECT_EQ(call(again).attempts, 1);
    EXPECT_EQ(arrivalTimes().size(), 1u);
}

TEST_F(Retry, AFileBodyIsSentAgainWholeAndRetriesAreLoggedWithoutCredentials) {
    loopback::TempDir dir;
    const std::string path = dir.file("upload.bin");
    // Big enough that a second attempt which did not read the file from its start again would show
    // as a shorter body.
    testfiles::writeFile(path, std::string(300000, 'u'));
    api.setBearerToken("secret-token");
    failFirstWith(Failure::Status502);
    MessageCapture messages;
    // A plain POST would be sent once, so safeCall is needed to get a second body at all.
    VOAIOperation op(api, "safeCall", "POST", "/thing");
    op.authorize({{VOAISecurityScheme::bearer("bearer")}});
    op.addMultipartFile("file", VOAIHttpFileElement(VString::fromUtf8(path)));
    const TextResult result = call(op);
    ASSERT_TRUE(result.isSuccess()) << result.errorString.toStdString();
    EXPECT_EQ(result.attempts, 2);
    // Held to the end because bodies is read directly. Calling arrivalTimes() from here on would
    // lock the same mutex twice.
    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 2u);
    // More than the file's size, because the multipart framing is added to it.
    EXPECT_GT(bodies[0].size(), 300000u);
    // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 300 kB. Equality
    // covers the multipart boundary as well as the file.
    EXPECT_TRUE(bodies[0] == bodies[1]);
    const std::vector<std::string> warnings = messages.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    // rfind from position 0 tests for a prefix. The text after it holds the wait, which changes
    // with the jitter.
    EXPECT_EQ(warnings[0].rfind("safeCall: attempt 1 of 3 failed (HTTP 502); trying again in ", 0), 0u)
        << warnings[0];
    EXPECT_EQ(warnings[0].find("secret"), std::string::npos);
}

// Uses send() directly, not call(), since it needs the handle while the call is pending. The
// result, counter and context are used by the callback and must outlive both runs of the loop.
TEST_F(Retry, CancellingACallThatWaitsForARetryEndsIt) {
    failFirstWith(Failure::Status429); // a second's wait
    VOAIOperation op(api, "call", "GET", "/thing");
    TextResult result;
    int deliveries = 0;
    VObject context;
    VOAICall handle = op.send(kResponses, api.finished, &context, [&](const TextResult& r) {
        result = r;
        ++deliveries;
    });
    nettest::runFor(loop, 300ms); // the 429 has come; the retry waits
    ASSERT_EQ(arrivalTimes().size(), 1u);
    ASSERT_TRUE(handle.isActive());
    // The attempt is counted when it is made, not when it is scheduled: during the wait the count
    // is still 1.
    EXPECT_EQ(handle.attempts(), 1);
    handle.cancel();
    EXPECT_EQ(deliveries, 0); // from the loop, not from inside cancel()
    // Runs past the moment the retry was due, one second after the 429, so a retry that survived
    // the cancel would show up as a second arrival.
    nettest::runFor(loop, 1500ms);
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(result.outcome, VOAIResponse::Cancelled);
    EXPECT_FALSE(handle.isActive());
    EXPECT_EQ(arrivalTimes().size(), 1u);
}
