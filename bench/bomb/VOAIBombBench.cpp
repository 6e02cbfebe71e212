// Decompression bombs through response parsing: a gzip body of zeros that expands about a
// thousandfold, served by a bare socket on 127.0.0.1 and decoded by parseResponse, with and
// without a file map, without a size limit. Prints peak resident memory (VmHWM, reset before
// each step) and wall time. Then hostile servers met by a generated-style call under the API
// object's size limit, each in a process of its own (a gzip body of 10 GiB in 10 MB, a gzip body
// of a gzip body of 1 GiB, an endless chunked body of 2 GiB): each must fail with the limit's
// error; the process's peak is printed.
// Usage: bench_bomb [expanded-MiB ...]         (default: 64 256 1024)
//        bench_bomb --hostile CASE [--limit MiB] (one case in this process; limit 64 MiB)
#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VRestAccessManager.h>
#include <VessaNetwork/VRestReply.h>
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include <zlib.h>

#include "support/LoopbackListener.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace VessaOpenApiCommon;

namespace {

// gzip of `size` zero bytes, made in streaming fashion so that the zeros are never held.
std::string gzipZeros(std::size_t size) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> zeros(1 << 20, 0), out(1 << 16);
    std::string result;
    std::size_t left = size;
    int rc = Z_OK;
    do {
        const std::size_t take = std::min(left, zeros.size());
        s.next_in = zeros.data();
        s.avail_in = static_cast<uInt>(take);
        left -= take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            s.next_out = out.data();
            s.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&s, flush);
            result.append(reinterpret_cast<char*>(out.data()), out.size() - s.avail_out);
        } while (s.avail_out == 0);
    } while (left > 0 || rc != Z_STREAM_END);
    deflateEnd(&s);
    return result;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double statusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0; // kB
    return 0;
}

// Writes bytes to a connection; false once the peer is gone.
bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Answers every connection with what `respond` writes to it, then closes it.
class BombServer {
public:
    using Respond = std::function<void(int fd)>;
    explicit BombServer(Respond respond) : m_respond(std::move(respond)) {
        m_listener = bench::listenOnLoopback(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    explicit BombServer(std::string response)
        : BombServer([response = std::move(response)](int fd) { sendAll(fd, response); }) {}
    ~BombServer() {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    void serve() {
        while (!m_stop) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            m_respond(fd);
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }
    Respond m_respond;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Step {
    double seconds;
    double peakMiB;
    std::size_t bodySize;
};

template <typename F> Step measure(F&& f) {
    resetPeak();
    const auto start = std::chrono::steady_clock::now();
    const std::size_t size = f();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, statusMiB("VmHWM"), size};
}

// ---- Hostile servers under a size limit -------------------------------------------------------

// A response head of an HTTP/1.1 200 with these header lines.
std::string head(const std::string& fields) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + fields + "\r\n";
}

struct Hostile {
    std::string name;
    std::size_t wireBytes; // what the server sends at most
    BombServer::Respond respond;
};

// The servers of the hostile-server measurements: a gzip body of 10 GiB of zeros in 10 MB (160
// gzip members of 64 MiB each), a gzip body of a gzip body of 1 GiB of zeros, and a chunked body
// of 2 GiB.
std::optional<Hostile> hostileCase(const std::string& name) {
    if (name == "gzip-10GiB") {
        const std::string member = gzipZeros(std::size_t(64) << 20);
        const std::size_t members = 160;
        return Hostile{name, member.size() * members, [member, members](int fd) {
                           if (!sendAll(fd, head("Content-Encoding: gzip\r\nContent-Length: " +
                                                 std::to_string(member.size() * members) + "\r\n")))
                               return;
                           for (std::size_t i = 0; i < members && sendAll(fd, member); ++i) {
                           }
                       }};
    }
    if (name == "gzip-gzip-1GiB") {
        const std::string inner = gzipZeros(std::size_t(1) << 30);
        const VByteArray outer = VOAIHttpRequestWorker::compressData(
            VByteArray(inner.data(), static_cast<std::ptrdiff_t>(inner.size())), 9,
            VOAIHttpRequestWorker::Gzip);
        const std::string body = outer.toStdString();
        return Hostile{name, body.size(), [body](int fd) {
                           sendAll(fd, head("Content-Encoding: gzip, gzip\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n") +
                                           body);
                       }};
    }
    if (name == "chunked-2GiB") {
        const std::size_t total = std::size_t(2) << 30;
        return Hostile{name, total, [total](int fd) {
                           const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
                           if (!sendAll(fd, head("Transfer-Encoding: chunked\r\n")))
                               return;
                           for (std::size_t sent = 0; sent < total && sendAll(fd, chunk); sent += 0x10000) {
                           }
                           sendAll(fd, "0\r\n\r\n");
                       }};
    }
    return std::nullopt;
}

const char* hostileNames[] = {"gzip-10GiB", "gzip-gzip-1GiB", "chunked-2GiB"};

// One call to the hostile server, as a generated operation makes it, under the API object's size
// limit. Returns 0 when the call fails with the limit's error: the reply's ResponseTooLargeError
// or the decoding's OverLimit.
int runHostile(const std::string& name, std::int64_t limitMiB) {
    const std::optional<Hostile> hostile = hostileCase(name);
    if (!hostile) {
        std::fprintf(stderr, "bench_bomb: unknown case %s\n", name.c_str());
        return 2;
    }
    BombServer server(hostile->respond);
    VEventLoop loop;
    VOAIBaseApi api;
    api.setNetworkRequestFactory(
        VNetworkRequestFactory(VUrl(VString("http://127.0.0.1:") + VString::number(server.port()))));
    api.setMaxResponseSize(limitMiB << 20);
    const auto start = std::chrono::steady_clock::now();
    VOAIHttpRequestInput input("/bomb", "GET");
    VByteArray body;
    VNetworkRequest request =
        VOAIHttpRequestWorker::getNetworkRequest(input, body, api.networkRequestFactory(), true, false);
    VNetworkReply* reply = api.execute(input, request, body);
    if (!reply)
        return 2;
    if (!reply->isFinished()) {
        VConnection done = reply->finished.connect([&] { loop.quit(); });
        loop.exec();
        done.disconnect();
    }
    const VNetworkReply::NetworkError error = reply->error();
    const VString errorText = reply->errorString();
    VOAIHttpRequestWorker::DecodeOutcome outcome = VOAIHttpRequestWorker::DecodedWhole;
    const VByteArray decoded =
        VOAIHttpRequestWorker::parseResponse(VRestReply(reply), api.workingDirectory(), nullptr, outcome);
    loop.processEvents();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%-15s %10zu bytes sent at most, limit %lld MiB: %s%s, decoding %s, body %lld bytes, "
                "%.2f s, peak %.0f MiB\n",
                name.c_str(), hostile->wireBytes, static_cast<long long>(limitMiB),
                error == VNetworkReply::NoError ? "reply without error" : "reply error ",
                error == VNetworkReply::NoError ? "" : errorText.toStdString().c_str(),
                VOAIHttpRequestWorker::decodeOutcomeText(outcome), static_cast<long long>(decoded.size()),
                seconds, static_cast<double>(usage.ru_maxrss) / 1024.0);
    return error == VNetworkReply::ResponseTooLargeError || outcome == VOAIHttpRequestWorker::OverLimit ? 0
                                                                                                        : 1;
}

// Runs each hostile case in a process of its own, whose peak is its own (what /usr/bin/time -v
// reports as the maximum resident set size).
bool runHostileProcesses(std::int64_t limitMiB) {
    bool allFailedAsTheyShould = true;
    for (const char* name : hostileNames) {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string limit = std::to_string(limitMiB);
            ::execl("/proc/self/exe", "bench_bomb", "--hostile", name, "--limit", limit.c_str(), nullptr);
            std::_Exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::printf("%-15s process peak %.0f MiB (wait4), %s\n", name,
                    static_cast<double>(usage.ru_maxrss) / 1024.0,
                    ok ? "failed with the limit's error" : "DID NOT FAIL WITH THE LIMIT'S ERROR");
        allFailedAsTheyShould = allFailedAsTheyShould && ok;
    }
    return allFailedAsTheyShould;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizesMiB;
    std::string hostile;
    std::int64_t limitMiB = 64;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hostile" && i + 1 < argc)
            hostile = argv[++i];
        else if (arg == "--limit" && i + 1 < argc)
            limitMiB = std::strtoll(argv[++i], nullptr, 10);
        else
            sizesMiB.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (!hostile.empty())
        return runHostile(hostile, limitMiB);
    if (sizesMiB.empty())
        sizesMiB = {64, 256, 1024};

    const std::string workDir =
        (std::filesystem::temp_directory_path() / ("bomb-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(workDir);
    VEventLoop loop;
    VNetworkAccessManager network;
    network.setMaxResponseSize(0); // the table shows the bomb check alone
    VRestAccessManager rest(&network, nullptr);

    std::printf("%-9s %-18s %-10s %-8s | %-36s | %-36s | %-36s\n", "expanded", "variant", "wire", "ratio",
                "decompressData: time, peak", "parseResponse: time, peak",
                "parseResponse + file map: time, peak");
    for (const std::size_t mib : sizesMiB) {
        const std::size_t expanded = mib << 20;
        const std::string once = gzipZeros(expanded);
        // An honest body; one without its gzip trailer, so that the decoded size is not known in
        // advance (as for any body of 4 GiB or more, whose trailer keeps the size modulo 2^32),
        // decoded as a truncated stream; and one compressed twice.
        const std::string hidden = once.substr(0, once.size() - 8);
        const VByteArray onceBytes(once.data(), static_cast<std::ptrdiff_t>(once.size()));
        const VByteArray twiceBytes =
            VOAIHttpRequestWorker::compressData(onceBytes, 9, VOAIHttpRequestWorker::Gzip);
        const std::string twice(twiceBytes.constData(), static_cast<std::size_t>(twiceBytes.size()));
        struct Variant {
            const char* name;
            std::string packed;
            const char* coding;
        };
        const Variant variants[] = {{"gzip", once, "gzip"},
                                    {"gzip, no trailer", hidden, "gzip"},
                                    {"gzip, gzip", twice, "gzip, gzip"}};
        for (const Variant& v : variants) {
            BombServer server(
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Encoding: " +
                std::string(v.coding) + "\r\nContent-Length: " + std::to_string(v.packed.size()) +
                "\r\n\r\n" + v.packed);
            const double baseMiB = statusMiB("VmRSS");
            const VByteArray packedBytes(v.packed.data(), static_cast<std::ptrdiff_t>(v.packed.size()));
            const Step direct = measure([&] {
                VByteArray out =
                    VOAIHttpRequestWorker::decompressData(packedBytes, VOAIHttpRequestWorker::Gzip);
                if (std::strcmp(v.coding, "gzip, gzip") == 0)
                    out = VOAIHttpRequestWorker::decompressData(out, VOAIHttpRequestWorker::Gzip);
                return static_cast<std::size_t>(out.size());
            });
            auto viaParse = [&](bool saveFile) {
                VNetworkRequest request(
                    VUrl(VString("http://127.0.0.1:") + VString::number(server.port()) + "/bomb"));
                VNetworkReply* reply = rest.get(request);
                if (!reply)
                    return std::size_t(0);
                if (!reply->isFinished()) {
                    VConnection done = reply->finished.connect([&] { loop.quit(); });
                    loop.exec();
                    done.disconnect();
                }
                VMap<VString, VOAIHttpFileElement> files;
                const VByteArray body = VOAIHttpRequestWorker::parseResponse(
                    VRestReply(reply), VString::fromUtf8(workDir), saveFile ? &files : nullptr);
                loop.processEvents();
                return static_cast<std::size_t>(body.size());
            };
            const Step parsed = measure([&] { return viaParse(false); });
            const Step saved = measure([&] { return viaParse(true); });
            auto cell = [](const Step& s) {
                char text[80];
                std::snprintf(text, sizeof text, "%6.2f s %6.0f MiB (body %zu MiB)", s.seconds, s.peakMiB,
                              s.bodySize >> 20);
                return std::string(text);
            };
            std::printf("%5zu MiB %-18s %6.3f MiB %8.0f | %-36s | %-36s | %-36s (resident before %.0f MiB)\n",
                        mib, v.name, static_cast<double>(v.packed.size()) / (1 << 20),
                        static_cast<double>(expanded) / static_cast<double>(v.packed.size()),
                        cell(direct).c_str(), cell(parsed).c_str(), cell(saved).c_str(), baseMiB);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(workDir);

    std::printf("\nHostile servers, each call in a process of its own under a limit of %lld MiB:\n",
                static_cast<long long>(limitMiB));
    return runHostileProcesses(limitMiB) ? 0 : 1;
}
