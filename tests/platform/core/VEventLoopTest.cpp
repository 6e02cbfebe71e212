/*
 * Drives an event loop through its public calls and checks what runs, in what order and how often.
 * Each test creates its own loop, registers callbacks that append to local vectors or bump
 * counters, then runs it with processEvents, which handles a pass and returns, or exec, which
 * blocks until a callback calls quit or exit. The callbacks capture those locals by reference and
 * run on the test's own thread, so the vectors need no lock. The descriptor tests use a small pipe
 * wrapper as their source of readiness.
 */
#include <VessaCore/VEventLoop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A pipe closed at the end of the test.
struct Pipe {
    // -1 marks an end that is not open, so the destructor is harmless after a failed pipe2 or an
    // earlier explicit close.
    int fds[2] = {-1, -1};
    Pipe() {
        // O_NONBLOCK keeps a read on an empty pipe from hanging the test. A fatal assertion cannot
        // be used in a constructor, so a failure is only recorded.
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            ADD_FAILURE() << "pipe2 failed";
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    int readEnd() const { return fds[0]; }
    int writeEnd() const { return fds[1]; }
    // A failed ASSERT leaves only this method, not the calling test. Empty text would fail too,
    // because writing zero bytes returns 0.
    void write(const char* text) const { ASSERT_GT(::write(fds[1], text, std::strlen(text)), 0); }
    void closeRead() {
        if (fds[0] >= 0)
            ::close(fds[0]);
        // Forgetting the number matters: the kernel may reuse it, and a second close would then
        // hit an unrelated descriptor.
        fds[0] = -1;
    }
    void closeWrite() {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
};

TEST(VEventLoopCurrent, IsTheThreadsNewestLiveLoop) {
    EXPECT_EQ(VEventLoop::current(), nullptr);
    {
        VEventLoop outer;
        EXPECT_EQ(VEventLoop::current(), &outer);
        {
            VEventLoop inner;
            EXPECT_EQ(VEventLoop::current(), &inner);
            // Joined at once, so the check happens while both loops are alive and shows that the
            // current loop is kept per thread.
            std::thread([] { EXPECT_EQ(VEventLoop::current(), nullptr); }).join();
        }
        EXPECT_EQ(VEventLoop::current(), &outer);
    }
    EXPECT_EQ(VEventLoop::current(), nullptr);
}

TEST(VEventLoopPost, RunsInOrderAndProcessEventsOnlyWhatWasPendingAtTheCall) {
    VEventLoop loop;
    std::vector<int> order;
    // Function 3 is posted while the first pass is already running, so that pass yields 1, 2 and
    // only the second call adds 3.
    loop.post([&] {
        order.push_back(1);
        loop.post([&] { order.push_back(3); });
    });
    loop.post([&] { order.push_back(2); });

    loop.processEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop.processEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(VEventLoopExec, ReturnsTheExitCodeAndKeepsWhatQuittingLeftForTheNextRun) {
    VEventLoop loop;
    std::vector<int> order;
    loop.quit(); // not running: ignored
    loop.post([&] {
        order.push_back(1);
        // Ends the run before the next queued function starts; that one stays queued for the
        // second exec.
        loop.exit(3);
    });
    loop.post([&] { order.push_back(2); });

    EXPECT_EQ(loop.exec(), 3);
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_FALSE(loop.isRunning());

    // Queued behind the leftover function, so the second run appends 2 first and then quits with
    // code 0.
    loop.post([&] { loop.quit(); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(VEventLoopExec, QuitEndsTheInnermostNestedRun) {
    VEventLoop loop;
    std::vector<std::string> steps;
    loop.post([&] {
        steps.push_back("outer");
        // Must be posted before the nested exec, which would otherwise block with nothing to end
        // it.
        loop.post([&] { loop.exit(7); });
        steps.push_back("inner returned " + std::to_string(loop.exec()));
        // The inner exit(7) ended only the inner run; the outer one continues until exit(1) sets
        // its own code.
        EXPECT_TRUE(loop.isRunning());
        loop.exit(1);
    });

    EXPECT_EQ(loop.exec(), 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"outer", "inner returned 7"}));
}

TEST(VEventLoopExec, PostFromAnotherThreadWakesABlockedLoop) {
    VEventLoop loop;
    std::atomic<bool> ran{false};
    std::thread poster([&] {
        // Gives exec time to block first. If the post comes earlier, the test still passes but no
        // wake-up is exercised.
        std::this_thread::sleep_for(20ms);
        loop.post([&] {
            ran = true;
            loop.quit();
        });
    });

    EXPECT_EQ(loop.exec(), 0); // blocks with nothing to do until the post arrives
    // Destroying a thread that is still joinable would terminate the program.
    poster.join();
    EXPECT_TRUE(ran);
}

TEST(VEventLoopIdle, RunsOnceWhenNothingIsReadyAndNeverFromProcessEvents) {
    VEventLoop loop;
    std::vector<std::string> steps;
    loop.postWhenIdle([&] {
        steps.push_back("idle 1");
        // Waits for the next idle time, after the loop has waited once.
        loop.postWhenIdle([&] {
            steps.push_back("idle 3");
            loop.quit();
        });
        // Ends the loop's wait: idle 1 and idle 2 share one idle time, the timer fires 5 ms later,
        // and only then does idle 3 run and quit.
        loop.startTimer(5ms, [&] { steps.push_back("timer"); });
    });
    loop.postWhenIdle([&] { steps.push_back("idle 2"); });
    loop.post([&] { steps.push_back("posted"); });

    loop.processEvents();
    EXPECT_EQ(steps, (std::vector<std::string>{"posted"}));
    loop.exec();
    EXPECT_EQ(steps, (std::vector<std::string>{"posted", "idle 1", "idle 2", "timer", "idle 3"}));
}

TEST(VEventLoopIdle, WaitsWhileWorkIsReady) {
    VEventLoop loop;
    int chained = 0;
    bool idleRan = false;
    // Each of the first four calls posts the next, so work stays ready until the fifth; only then
    // may the idle function run.
    std::function<void()> chain = [&] {
        EXPECT_FALSE(idleRan) << "idle function ran while posted work was ready";
        if (++chained < 5)
            loop.post(chain);
    };
    loop.postWhenIdle([&] {
        idleRan = true;
        loop.quit();
    });
    loop.post(chain);
    loop.exec();
    EXPECT_EQ(chained, 5);
    EXPECT_TRUE(idleRan);
}

TEST(VEventLoopTimer, FiresInDueOrderThenStartOrderAndNotBeforeItsDelay) {
    VEventLoop loop;
    std::vector<std::string> fired;
    // Taken before any timer starts, so the measured span includes the whole 150 ms delay.
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration lastFiredAfter{};
    // The delays are far apart so that a busy machine pausing this thread between two starts
    // cannot make a later start due first.
    loop.startTimer(150ms, [&] {
        fired.push_back("150ms");
        lastFiredAfter = std::chrono::steady_clock::now() - start;
        loop.quit();
    });
    loop.startTimer(50ms, [&] { fired.push_back("50ms-a"); });
    loop.startTimer(50ms, [&] { fired.push_back("50ms-b"); });
    // A negative delay counts as already due, so this timer fires first although it was started
    // last.
    loop.startTimer(-5ms, [&] { fired.push_back("negative"); });

    loop.exec();

    EXPECT_EQ(fired, (std::vector<std::string>{"negative", "50ms-a", "50ms-b", "150ms"}));
    EXPECT_GE(lastFiredAfter, 150ms);
}

TEST(VEventLoopTimer, CancelledTimersDoNotFireAlsoWhenCancelledByAnEarlierTimer) {
    VEventLoop loop;
    std::vector<std::string> fired;
    const VEventLoop::TimerId cancelledBefore = loop.startTimer(0ms, [&] { fired.push_back("before"); });
    // Captured by reference, so the canceller sees the id assigned after its own timer was
    // started.
    VEventLoop::TimerId cancelledByTimer = 0;
    loop.startTimer(5ms, [&] {
        fired.push_back("canceller");
        loop.cancelTimer(cancelledByTimer);
    });
    cancelledByTimer = loop.startTimer(5ms, [&] { fired.push_back("victim"); });
    // Keeps the loop running well past 5 ms, so a victim that was not cancelled would show up in
    // the list.
    loop.startTimer(20ms, [&] { loop.quit(); });

    EXPECT_NE(cancelledBefore, 0u);
    EXPECT_TRUE(loop.isTimerActive(cancelledBefore));
    loop.cancelTimer(cancelledBefore);
    EXPECT_FALSE(loop.isTimerActive(cancelledBefore));
    loop.cancelTimer(123456); // unknown: ignored

    loop.exec();

    EXPECT_EQ(fired, (std::vector<std::string>{"canceller"}));
    EXPECT_FALSE(loop.isTimerActive(cancelledByTimer));
}

TEST(VEventLoopTimer, AZeroDelayTimerStartedByATimerWaitsForTheNextIteration) {
    VEventLoop loop;
    int rounds = 0;
    std::function<void()> again = [&] {
        ++rounds;
        loop.startTimer(0ms, again);
    };
    loop.startTimer(0ms, again);

    loop.processEvents();
    EXPECT_EQ(rounds, 1); // processEvents returned instead of chasing its own timers
    loop.processEvents();
    EXPECT_EQ(rounds, 2);
}

TEST(VEventLoopSocket, ReportsAPipeReadableWhenDataArrivesAndAtHangUp) {
    VEventLoop loop;
    Pipe pipe;
    std::vector<int> events;
    std::string received;
    // The four bytes of "ping" fit in one read, so two calls are expected: one for the data and
    // one where read returns 0 and quits.
    loop.watchSocket(pipe.readEnd(), VEventLoop::SocketReadable, [&](int fd, int ready) {
        EXPECT_EQ(fd, pipe.readEnd());
        events.push_back(ready);
        char buffer[16];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        else
            loop.quit(); // end of file
    });

    loop.processEvents();
    EXPECT_TRUE(events.empty()); // nothing written yet
    loop.startTimer(5ms, [&] { pipe.write("ping"); });
    loop.startTimer(10ms, [&] { pipe.closeWrite(); });
    loop.exec();

    EXPECT_EQ(received, "ping");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], VEventLoop::SocketReadable);
    // Masked because a hang-up may set other bits beside the readable one.
    EXPECT_EQ(events[1] & VEventLoop::SocketReadable, VEventLoop::SocketReadable);
}

TEST(VEventLoopSocket, WritableWatchReplacedAndRemovedFromCallbacks) {
    VEventLoop loop;
    Pipe pipe;
    std::vector<std::string> calls;
    // An empty pipe has room, so its write end is ready in the first pass.
    loop.watchSocket(pipe.writeEnd(), VEventLoop::SocketWritable, [&](int fd, int ready) {
        calls.push_back("first " + std::to_string(ready));
        // Replaces itself while it runs; the replacement sees the next readiness.
        loop.watchSocket(fd, VEventLoop::SocketWritable | VEventLoop::SocketReadable,
                         [&](int fd2, int ready2) {
                             calls.push_back("second " + std::to_string(ready2));
                             // Uses its own parameter, since the outer callback's fd is gone by
                             // now. The third pass then shows that nothing is called after
                             // removal.
                             loop.unwatchSocket(fd2);
                         });
    });

    loop.processEvents();
    loop.processEvents();
    loop.processEvents();

    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "second 2"}));
}

TEST(VEventLoopSocket, AWatchRemovedByAnEarlierCallbackOfTheSameRoundIsNotCalled) {
    VEventLoop loop;
    Pipe a;
    Pipe b;
    a.write("x");
    b.write("y");
    int calls = 0;
    // Removes both watches without reading, so the result is 1 whichever pipe is served first;
    // with the other watch left in place it would be 2.
    auto onReady = [&](int, int) {
        ++calls;
        loop.unwatchSocket(a.readEnd());
        loop.unwatchSocket(b.readEnd());
    };
    loop.watchSocket(a.readEnd(), VEventLoop::SocketReadable, onReady);
    loop.watchSocket(b.readEnd(), VEventLoop::SocketReadable, onReady);

    loop.processEvents();

    EXPECT_EQ(calls, 1);
}

TEST(VEventLoopSocket, AClosedDescriptorIsReportedOnceAsAnErrorAndDropped) {
    VEventLoop loop;
    Pipe pipe;
    // Saved first, because closeRead resets the stored number to -1.
    const int fd = pipe.readEnd();
    std::vector<int> events;
    loop.watchSocket(fd, VEventLoop::SocketReadable, [&](int, int ready) { events.push_back(ready); });
    pipe.closeRead(); // closed without unwatching

    loop.processEvents();
    // A watch that was still registered would report the error again here and make the count 2.
    loop.processEvents();

    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0] & VEventLoop::SocketError);
}

TEST(VEventLoopSocket, EventsZeroUnwatches) {
    VEventLoop loop;
    Pipe pipe;
    pipe.write("x");
    int calls = 0;
    loop.watchSocket(pipe.readEnd(), VEventLoop::SocketReadable, [&](int, int) { ++calls; });
    // Both callbacks count, so 0 calls proves that the old watch is gone and the new one was not
    // installed, even with a byte waiting.
    loop.watchSocket(pipe.readEnd(), 0, [&](int, int) { ++calls; });

    loop.processEvents();

    EXPECT_EQ(calls, 0);
}

} // namespace
