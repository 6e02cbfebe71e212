// The event loop of a thread: posted functions, single-shot timers on the steady clock, socket
// readiness (for the network engine) and deferred deletions. The application makes one loop per
// thread that needs one; the platform starts no thread.
// Thread-safety: post() may be called from any thread while the loop exists; everything else is
// called in the loop's own thread.
#pragma once

#include <VessaCore/VGlobal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class VObject;

class VESSA_EXPORT VEventLoop {
public:
    // Becomes the current loop of the calling thread. If the thread already has a loop, the new
    // one is current until it is destroyed, and the previous one then is again.
    // Deletions that were requested in this thread while it had no loop are taken over.
    VEventLoop();
    // Runs the deferred deletions still pending (so that no object is leaked), then drops the
    // posted functions, timers and socket watches without calling them.
    ~VEventLoop();
    VEventLoop(const VEventLoop&) = delete;
    VEventLoop& operator=(const VEventLoop&) = delete;

    // The current loop of the calling thread, or null.
    static VEventLoop* current();

    // Processes events, blocking while nothing is ready, until quit() or exit() is called for
    // this exec(); returns the exit code (0 after quit()). exec() may be called again from a
    // callback (a nested run); quit() and exit() end the innermost run. Called while the loop is
    // not running, quit() and exit() do nothing.
    int exec();
    void quit() { exit(0); }
    void exit(int code);
    bool isRunning() const;

    // Runs, without blocking: the functions posted before the call, the deferred deletions
    // pending at the call, the sockets that are ready and the timers that are due.
    void processEvents();

    // Runs `f` in this loop's thread at the next iteration; functions run in the order posted.
    // Thread-safe; wakes a loop blocked in exec().
    void post(std::function<void()> f);

    // Runs `f` once, the next time exec() finds nothing ready and is about to wait: for upkeep that
    // should not delay what is ready (processEvents() never waits, so it does not run these).
    // Functions run in the order posted; one posted by such a function waits until the loop has
    // waited once more. Called in the loop's own thread.
    void postWhenIdle(std::function<void()> f);

    // Deletes `object` when the loop next processes events, unless it was destroyed before
    // (VObject::deleteLater() comes here).
    void postDeletion(VObject* object);

    using TimerId = std::uint64_t;
    // Calls `f` once, after `delay` has passed on the steady clock (a negative delay counts as
    // zero). Timers due at the same time fire in the order started. Returns an id, never 0.
    TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> f);
    // Cancels a timer that has not fired; unknown or fired ids are ignored.
    void cancelTimer(TimerId id);
    bool isTimerActive(TimerId id) const;

    enum SocketEvent { SocketReadable = 1, SocketWritable = 2, SocketError = 4 };
    // Watches `fd` for the events in `events` (SocketReadable | SocketWritable) and calls `f` with
    // the fd and the events that are ready (a hang-up reads as readable; an error is reported as
    // SocketError with the watched events). Replaces any earlier watch of `fd`; events 0 unwatches.
    // A watch whose fd turns out not to be open is reported once as SocketError and then dropped.
    void watchSocket(int fd, int events, std::function<void(int fd, int readyEvents)> f);
    void unwatchSocket(int fd);

private:
    friend class VObject;
    // deleteLater(): the current loop's postDeletion(), or kept for the thread's next loop.
    static void postDeletionInCurrentThread(VObject* object);

    struct Private;
    std::unique_ptr<Private> d;
};
