#include <VessaCore/VEventLoop.h>
#include <VessaCore/VObject.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One entry of the loop's queue: a posted function, or a deferred deletion. A deletion asked for
// while `depth` iterations were dispatching waits until control is back in an iteration no
// deeper than that, so that an object is not deleted under a method of its own that started a
// nested run.
struct QueueEntry {
    std::function<void()> function;
    std::shared_ptr<Vessa::detail::VObjectGuardCell> deletion;
    int depth = 0;
};

struct ExecLevel {
    bool exitRequested = false;
    int code = 0;
};

thread_local std::vector<VEventLoop*> threadLoops;
thread_local std::vector<std::shared_ptr<Vessa::detail::VObjectGuardCell>> deletionsWithoutLoop;

} // namespace

struct VEventLoop::Private {
    struct Watch {
        int events = 0;
        std::shared_ptr<std::function<void(int, int)>> callback;
        std::uint64_t serial = 0;
    };

    std::thread::id thread = std::this_thread::get_id();
    int wakeFd = -1;

    std::mutex postMutex;
    std::deque<QueueEntry> posted; // guarded by postMutex

    std::vector<QueueEntry> heldDeletions; // deletions waiting for a shallower iteration
    std::vector<std::function<void()>> whenIdle;
    std::deque<QueueEntry> postedBatch;     // the outermost iteration's, kept for the next
    std::vector<pollfd> pollFds;            // likewise
    std::vector<std::uint64_t> pollSerials; // likewise
    std::map<std::pair<Clock::time_point, TimerId>, std::function<void()>> timers;
    std::unordered_map<TimerId, Clock::time_point> timerDue;
    TimerId lastTimerId = 0;
    std::map<int, Watch> watches;
    std::uint64_t lastWatchSerial = 0;
    std::vector<ExecLevel*> levels;
    int depth = 0; // iterations dispatching right now (nested runs included)

    bool hasPosted() {
        std::lock_guard<std::mutex> lock(postMutex);
        return !posted.empty();
    }
    bool deletionEligible(const QueueEntry& e) const { return depth <= std::max(e.depth, 1); }
    void enqueue(QueueEntry entry);

    void runHeldDeletions(bool all);
    void runAllDeletions();
    void runWhenIdle();
    void runPosted(const ExecLevel* level);
    void runIteration(bool mayBlock, const ExecLevel* level);
    int pollTimeout(bool mayBlock);
    void dispatchSockets(std::vector<pollfd>& fds, const std::vector<std::uint64_t>& serials,
                         const ExecLevel* level);
    void fireTimers(const ExecLevel* level);
};

void VEventLoop::Private::enqueue(QueueEntry entry) {
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(postMutex);
        wasEmpty = posted.empty();
        posted.push_back(std::move(entry));
    }
    // The loop's own thread is not blocked while it posts; another thread may have to wake it.
    if (wasEmpty && wakeFd >= 0 && std::this_thread::get_id() != thread) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
    }
}

void VEventLoop::Private::runHeldDeletions(bool all) {
    // Only those held now; deletions that their destructors ask for join the queue.
    std::vector<QueueEntry> batch;
    batch.swap(heldDeletions);
    std::vector<QueueEntry> waiting;
    for (QueueEntry& e : batch) {
        if (!all && !deletionEligible(e)) {
            waiting.push_back(std::move(e));
            continue;
        }
        if (VObject* object = e.deletion->object)
            delete object;
    }
    heldDeletions.insert(heldDeletions.begin(), std::make_move_iterator(waiting.begin()),
                         std::make_move_iterator(waiting.end()));
}

void VEventLoop::Private::runAllDeletions() {
    // Destructors may ask for more deletions; run until none is left. Posted functions are dropped.
    for (;;) {
        std::deque<QueueEntry> queued;
        {
            std::lock_guard<std::mutex> lock(postMutex);
            queued.swap(posted);
        }
        for (QueueEntry& e : queued)
            if (e.deletion)
                heldDeletions.push_back(std::move(e));
        if (heldDeletions.empty())
            return;
        runHeldDeletions(true);
    }
}

void VEventLoop::Private::runWhenIdle() {
    // Those posted now; what they post waits for the next time the loop is idle.
    std::vector<std::function<void()>> batch;
    batch.swap(whenIdle);
    for (auto& f : batch)
        f();
}

int VEventLoop::Private::pollTimeout(bool mayBlock) {
    if (!mayBlock || hasPosted())
        return 0;
    for (const QueueEntry& e : heldDeletions)
        if (deletionEligible(e))
            return 0;
    if (timers.empty())
        return -1;
    const auto wait = timers.begin()->first.first - Clock::now();
    if (wait <= Clock::duration::zero())
        return 0;
    // Round up, so that the timer is due when poll returns.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void VEventLoop::Private::runPosted(const ExecLevel* level) {
    // The outermost iteration runs its batch in a deque kept from one round to the next.
    std::optional<std::deque<QueueEntry>> nestedBatch;
    if (depth != 1)
        nestedBatch.emplace();
    std::deque<QueueEntry>& batch = nestedBatch ? *nestedBatch : postedBatch;
    {
        std::lock_guard<std::mutex> lock(postMutex);
        batch.swap(posted);
    }
    while (!batch.empty()) {
        if (level && level->exitRequested) {
            // What was not run yet stays first in line, in order.
            std::lock_guard<std::mutex> lock(postMutex);
            posted.insert(posted.begin(), std::make_move_iterator(batch.begin()),
                          std::make_move_iterator(batch.end()));
            batch.clear();
            return;
        }
        QueueEntry e = std::move(batch.front());
        batch.pop_front();
        if (e.deletion) {
            if (!deletionEligible(e))
                heldDeletions.push_back(std::move(e));
            else if (VObject* object = e.deletion->object)
                delete object;
        } else if (e.function) {
            e.function();
        }
    }
}

void VEventLoop::Private::runIteration(bool mayBlock, const ExecLevel* level) {
    ++depth;
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } guard{depth};
    auto stopping = [level] { return level && level->exitRequested; };

    if (!heldDeletions.empty())
        runHeldDeletions(false);
    // An empty deque still allocates: only made when there is something to run.
    if (hasPosted())
        runPosted(level);
    if (stopping())
        return;
    int timeout = pollTimeout(mayBlock);
    if (timeout != 0 && !whenIdle.empty()) {
        runWhenIdle();
        if (stopping())
            return;
        timeout = pollTimeout(mayBlock);
    }

    // The outermost iteration keeps its buffers from one round to the next.
    std::vector<pollfd> nestedFds;
    std::vector<std::uint64_t> nestedSerials;
    std::vector<pollfd>& fds = depth == 1 ? pollFds : nestedFds;
    std::vector<std::uint64_t>& serials = depth == 1 ? pollSerials : nestedSerials;
    fds.clear();
    serials.clear();
    fds.reserve(watches.size() + 1);
    serials.reserve(watches.size() + 1);
    if (wakeFd >= 0) {
        fds.push_back(pollfd{wakeFd, POLLIN, 0});
        serials.push_back(0);
    }
    for (const auto& [fd, watch] : watches) {
        short events = 0;
        if (watch.events & SocketReadable)
            events |= POLLIN;
        if (watch.events & SocketWritable)
            events |= POLLOUT;
        fds.push_back(pollfd{fd, events, 0});
        serials.push_back(watch.serial);
    }
    if (!fds.empty() || timeout != 0) {
        const int n = ::poll(fds.data(), fds.size(), timeout);
        if (n < 0)
            fds.clear(); // EINTR and the like: nothing is ready, timers may still be due
        else if (n > 0)
            dispatchSockets(fds, serials, level);
    }
    if (stopping())
        return;
    fireTimers(level);
}

void VEventLoop::Private::dispatchSockets(std::vector<pollfd>& fds, const std::vector<std::uint64_t>& serials,
                                          const ExecLevel* level) {
    for (std::size_t i = 0; i < fds.size(); ++i) {
        const pollfd& p = fds[i];
        if (!p.revents)
            continue;
        if (p.fd == wakeFd && serials[i] == 0) {
            std::uint64_t count;
            while (::read(wakeFd, &count, sizeof count) > 0) {
            }
            continue;
        }
        if (level && level->exitRequested)
            return; // level-triggered: still ready at the next run
        // An earlier callback of this round may have removed or replaced the watch.
        auto it = watches.find(p.fd);
        if (it == watches.end() || it->second.serial != serials[i])
            continue;
        const int watched = it->second.events;
        int ready = 0;
        if (p.revents & (POLLIN | POLLPRI))
            ready |= SocketReadable;
        if (p.revents & POLLOUT)
            ready |= SocketWritable;
        if (p.revents & POLLHUP)
            ready |= (watched & SocketReadable) ? SocketReadable : SocketWritable;
        ready &= watched;
        if (p.revents & (POLLERR | POLLNVAL))
            ready |= SocketError | watched;
        if (!ready)
            continue;
        auto callback = it->second.callback; // alive even if the callback unwatches itself
        const std::uint64_t serial = it->second.serial;
        (*callback)(p.fd, ready);
        if (p.revents & POLLNVAL) {
            // The fd is not open: polling it again would report the same at once, forever.
            auto again = watches.find(p.fd);
            if (again != watches.end() && again->second.serial == serial)
                watches.erase(again);
        }
    }
}

void VEventLoop::Private::fireTimers(const ExecLevel* level) {
    const Clock::time_point now = Clock::now();
    // Timers started by these callbacks fire at a later iteration, even with no delay.
    const TimerId newest = lastTimerId;
    for (;;) {
        if (level && level->exitRequested)
            return;
        auto it = timers.begin();
        while (it != timers.end() && it->first.first <= now && it->first.second > newest)
            ++it;
        if (it == timers.end() || it->first.first > now)
            return;
        std::function<void()> f = std::move(it->second);
        timerDue.erase(it->first.second);
        timers.erase(it);
        if (f)
            f();
    }
}

VEventLoop::VEventLoop() : d(std::make_unique<Private>()) {
    d->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    threadLoops.push_back(this);
    for (auto& cell : deletionsWithoutLoop)
        d->posted.push_back(QueueEntry{nullptr, std::move(cell), 0});
    deletionsWithoutLoop.clear();
}

VEventLoop::~VEventLoop() {
    d->runAllDeletions();
    auto it = std::find(threadLoops.begin(), threadLoops.end(), this);
    if (it != threadLoops.end())
        threadLoops.erase(it);
    if (d->wakeFd >= 0)
        ::close(d->wakeFd);
}

VEventLoop* VEventLoop::current() {
    return threadLoops.empty() ? nullptr : threadLoops.back();
}

int VEventLoop::exec() {
    ExecLevel level;
    d->levels.push_back(&level);
    while (!level.exitRequested)
        d->runIteration(true, &level);
    d->levels.pop_back();
    return level.code;
}

void VEventLoop::exit(int code) {
    if (d->levels.empty())
        return;
    d->levels.back()->exitRequested = true;
    d->levels.back()->code = code;
}

bool VEventLoop::isRunning() const {
    return !d->levels.empty();
}

void VEventLoop::processEvents() {
    d->runIteration(false, nullptr);
}

void VEventLoop::post(std::function<void()> f) {
    d->enqueue(QueueEntry{std::move(f), nullptr, 0});
}

void VEventLoop::postWhenIdle(std::function<void()> f) {
    d->whenIdle.push_back(std::move(f));
}

void VEventLoop::postDeletion(VObject* object) {
    if (!object)
        return;
    d->enqueue(QueueEntry{nullptr, Vessa::detail::guardCellOf(object), d->depth});
}

void VEventLoop::postDeletionInCurrentThread(VObject* object) {
    if (!object)
        return;
    if (VEventLoop* loop = current())
        loop->postDeletion(object);
    else
        deletionsWithoutLoop.push_back(Vessa::detail::guardCellOf(object));
}

VEventLoop::TimerId VEventLoop::startTimer(std::chrono::milliseconds delay, std::function<void()> f) {
    if (delay.count() < 0)
        delay = std::chrono::milliseconds(0);
    const TimerId id = ++d->lastTimerId;
    const Clock::time_point due = Clock::now() + delay;
    d->timers.emplace(std::make_pair(due, id), std::move(f));
    d->timerDue.emplace(id, due);
    return id;
}

void VEventLoop::cancelTimer(TimerId id) {
    auto it = d->timerDue.find(id);
    if (it == d->timerDue.end())
        return;
    d->timers.erase(std::make_pair(it->second, id));
    d->timerDue.erase(it);
}

bool VEventLoop::isTimerActive(TimerId id) const {
    return d->timerDue.count(id) != 0;
}

void VEventLoop::watchSocket(int fd, int events, std::function<void(int fd, int readyEvents)> f) {
    if (fd < 0)
        return;
    events &= SocketReadable | SocketWritable;
    if (!events || !f) {
        unwatchSocket(fd);
        return;
    }
    Private::Watch& watch = d->watches[fd];
    watch.events = events;
    watch.callback = std::make_shared<std::function<void(int, int)>>(std::move(f));
    watch.serial = ++d->lastWatchSerial;
}

void VEventLoop::unwatchSocket(int fd) {
    d->watches.erase(fd);
}
