// Decompression bombs through response parsing: a gzip body of zeros that expands about a
// thousandfold, served by a bare socket on 127.0.0.1 and decoded by parseResponse, with and
// without a file map. Prints peak resident memory (VmHWM, reset before each step) and wall time.
// Usage: bench_bomb [expanded-MiB ...]   (default: 64 256 1024)
#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VRestAccessManager.h>
#include <VessaNetwork/VRestReply.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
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

// Serves `response` to every connection, then closes it.
class BombServer {
public:
    explicit BombServer(std::string response) : m_response(std::move(response)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0)
            std::abort();
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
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
            std::size_t sent = 0;
            while (sent < m_response.size()) {
                const ssize_t n =
                    ::send(fd, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }
    std::string m_response;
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

} // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizesMiB;
    for (int i = 1; i < argc; ++i)
        sizesMiB.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizesMiB.empty())
        sizesMiB = {64, 256, 1024};

    const std::string workDir =
        (std::filesystem::temp_directory_path() / ("bomb-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(workDir);
    VEventLoop loop;
    VNetworkAccessManager network;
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
    return 0;
}
