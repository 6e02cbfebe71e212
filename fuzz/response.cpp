// Responses from a hostile server, parsed as generated operations parse them: arbitrary header
// lines and bodies, with and without a file map, under a small size limit. Never a crash; no body
// past the limit; a decoding that failed gives nothing; every file written lands directly in the
// working directory, and a second download of the same response never replaces the first.
// The server is a bare socket on 127.0.0.1 that answers each request with the bytes of the input.
#include "FuzzInput.h"

#include <VessaCore/VEventLoop.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VRestAccessManager.h>
#include <VessaNetwork/VRestReply.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

using namespace VessaOpenApiCommon;
namespace fs = std::filesystem;

namespace {

class RawServer {
public:
    RawServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0)
            std::abort();
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach(); // lives as long as the fuzz process
    }
    int port() const { return m_port; }
    void setResponse(std::string response) {
        const std::lock_guard lock(m_mutex);
        m_response = std::move(response);
    }

private:
    void serve() {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            std::string response;
            {
                const std::lock_guard lock(m_mutex);
                response = m_response;
            }
            std::size_t sent = 0;
            while (sent < response.size()) {
                const ssize_t n = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(fd);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_response;
};

struct Harness {
    VEventLoop loop;
    VNetworkAccessManager* network = new VNetworkAccessManager();
    VRestAccessManager rest{network};
    RawServer server;
    fs::path directory;

    Harness() {
        // Small enough that inputs reach it, as received and as decoded.
        network->setMaxResponseSize(1 << 16);
        char pattern[] = "/tmp/vessa-fuzz-response-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        directory = pattern;
    }

    VNetworkReply* fetch() {
        VNetworkRequest request(VUrl(
            VString::fromUtf8(("http://127.0.0.1:" + std::to_string(server.port()) + "/download").c_str())));
        request.setTransferTimeout(std::chrono::milliseconds(5000));
        VNetworkReply* reply = rest.get(request);
        if (!reply)
            return nullptr;
        if (!reply->isFinished()) {
            reply->finished.connect([this] { loop.quit(); });
            loop.exec();
        }
        return reply;
    }
};

Harness& harness() {
    static Harness* h = new Harness(); // never destroyed: the server thread keeps using it
    return *h;
}

void checkInside(const VMap<VString, VOAIHttpFileElement>& files, const fs::path& directory) {
    for (const auto& [name, element] : files) {
        const fs::path local(element.filename().toUtf8().view());
        FUZZ_CHECK(local.parent_path() == directory);
        FUZZ_CHECK(fs::is_regular_file(local));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int statuses[] = {200, 201, 202, 203, 206, 400, 404, 500};
    Harness& h = harness();
    FuzzInput in(data, size);
    const std::uint8_t flags = in.byte();

    std::string response = "HTTP/1.1 " + std::to_string(statuses[flags % 8]) + " Whatever\r\n";
    // Header lines up to an empty one; the rest is the body, delimited by the closed connection.
    for (;;) {
        const std::string_view line = in.piece('\n');
        if (line.empty())
            break;
        response.append(line).append("\r\n");
    }
    response.append("Connection: close\r\n\r\n").append(in.rest());
    h.server.setResponse(response);

    const bool withFiles = flags & 8;
    const bool twice = flags & 16;
    VMap<VString, VOAIHttpFileElement> files;
    for (int round = 0; round < (twice ? 2 : 1); ++round) {
        VNetworkReply* reply = h.fetch();
        if (!reply)
            break;
        VOAIHttpRequestWorker::DecodeOutcome outcome = VOAIHttpRequestWorker::DecodedWhole;
        const VByteArray body = VOAIHttpRequestWorker::parseResponse(
            VRestReply(reply), VString::fromUtf8(h.directory.string().c_str()), withFiles ? &files : nullptr,
            outcome);
        // Nothing held past the limit, and a failed decoding hands out nothing.
        FUZZ_CHECK(body.size() <= (1 << 16));
        FUZZ_CHECK(body.isEmpty() || outcome == VOAIHttpRequestWorker::DecodedWhole ||
                   outcome == VOAIHttpRequestWorker::Truncated ||
                   outcome == VOAIHttpRequestWorker::UnsupportedCoding);
        h.loop.processEvents(); // the reply's deferred deletion
        checkInside(files, h.directory);
    }
    if (twice && withFiles) {
        // Two downloads, two files: the second never took the first one's place.
        std::size_t onDisk = 0;
        for (const auto& entry : fs::directory_iterator(h.directory))
            onDisk += entry.is_regular_file() ? 1 : 0;
        FUZZ_CHECK(onDisk == files.size() || files.size() < 2);
    }
    files.clear();
    for (const auto& entry : fs::directory_iterator(h.directory))
        fs::remove_all(entry.path());
    return 0;
}
