// Helpers for the tests that send requests: run the thread's event loop until replies finish, and
// small conversions between the loopback server's std::string world and the platform's types.
// Thread-safety: the test's main thread only.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>

#include <chrono>
#include <string>
#include <vector>

namespace nettest {

// Runs `loop` until every reply has finished or `limit` passed; true when all finished.
inline bool waitFor(VEventLoop& loop, const std::vector<VNetworkReply*>& replies,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto allDone = [&] {
        for (VNetworkReply* r : replies)
            if (r && !r->isFinished())
                return false;
        return true;
    };
    if (allDone())
        return true;
    std::vector<VConnection> connections;
    for (VNetworkReply* r : replies)
        if (r)
            connections.push_back(r->finished.connect([&] {
                if (allDone())
                    loop.quit();
            }));
    const VEventLoop::TimerId timer = loop.startTimer(limit, [&] { loop.quit(); });
    loop.exec();
    loop.cancelTimer(timer);
    for (VConnection& c : connections)
        c.disconnect();
    return allDone();
}

inline bool waitFor(VEventLoop& loop, VNetworkReply* reply,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return waitFor(loop, std::vector<VNetworkReply*>{reply}, limit);
}

// Runs the loop for a while (for "nothing happens" checks).
inline void runFor(VEventLoop& loop, std::chrono::milliseconds duration) {
    const VEventLoop::TimerId timer = loop.startTimer(duration, [&] { loop.quit(); });
    loop.exec();
    loop.cancelTimer(timer);
}

inline VNetworkRequest requestFor(const std::string& url) {
    return VNetworkRequest(VUrl(VString::fromUtf8(url)));
}

inline std::string str(const VByteArray& bytes) {
    return bytes.toStdString();
}

} // namespace nettest
