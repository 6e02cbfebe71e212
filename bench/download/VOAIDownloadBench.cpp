// A large download through a generated-style call: an operation whose 200 response is a file,
// served by a bare socket on 127.0.0.1 in the same process (pseudo-random bytes, made as they are
// sent, optionally gzip-coded on the fly), saved into a scratch working directory while it arrives.
// Beside it, raw libcurl writing the same body to a file. Each download runs in a process of its
// own, so that its peak resident memory (the rusage that /usr/bin/time -v reports) is its own; the
// growth is the peak of the large download less that of a 1 MiB one. The saved file's SHA-256
// (sha256sum) is checked against that of the bytes sent.
// Usage: bench_download [--mib N] [--coding identity|gzip]        (default 4096 MiB, identity)
//        bench_download --one ours|peer --mib N --coding C --dir D (one download in this process)
#include <VessaOpenApiCommon/VOAIHttpRequest.h>
#include <VessaOpenApiCommon/VOAIOperation.h>

#include <VessaCore/VEventLoop.h>

#include <curl/curl.h>
#include <zlib.h>

#include "support/LoopbackListener.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace VessaOpenApiCommon;

namespace {

// Unit in which the body is made, sent and hashed. It is a multiple of 8, so fill() leaves no
// bytes of a block unwritten.
constexpr std::size_t kBlock = 1 << 20;

// The body: xorshift64* words from a fixed seed, the same every time.
class Bytes {
public:
    // Overwrites the whole block and carries the state on to the next call, so the body is the
    // sequence of blocks from one object. The sender and the hasher must therefore make the same
    // calls in the same order.
    void fill(std::vector<char>& block) {
        auto* words = reinterpret_cast<std::uint64_t*>(block.data());
        for (std::size_t i = 0; i < block.size() / 8; ++i) {
            m_state ^= m_state >> 12;
            m_state ^= m_state << 25;
            m_state ^= m_state >> 27;
            words[i] = m_state * 2685821657736338717ULL;
        }
    }

private:
    // The state must not start at zero, because shifts and xors would keep it there and the body
    // would be all zeros. A new object restarts the sequence, which lets sha256OfBody reproduce
    // what the server sent.
    std::uint64_t m_state = 0x9E3779B97F4A7C15ULL;
};

// A socket may take only part of the data, so this goes on from where the last call stopped: if
// 300,000 bytes of a 1,048,576-byte block are taken, the next call offers the remaining 748,576.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, a client that closes early would end the process by SIGPIPE; with
        // it, send fails and the caller gets false.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Sends the body as it is, or gzip-coded (level 1) in chunks of the chunked transfer coding.
class Chunker {
public:
    // Window bits 31 are 15 + 16, the full window with gzip wrapping. In identity mode the deflate
    // state is not set up, so the destructor must test the same flag before releasing it.
    Chunker(int fd, bool gzip) : m_fd(fd), m_gzip(gzip), m_packed(kBlock + 1024) {
        if (gzip)
            deflateInit2(&m_z, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    }
    ~Chunker() {
        if (m_gzip)
            deflateEnd(&m_z);
    }
    // `last` must be true for the final block and for no other: it makes deflate write the gzip
    // trailer and then ends the chunked body. In identity mode it has no effect, as Content-Length
    // marks the end.
    bool send(const char* data, std::size_t size, bool last) {
        if (!m_gzip)
            return sendAll(m_fd, data, size);
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_z.avail_in = static_cast<uInt>(size);
        // A completely filled buffer means deflate may hold more output, so it is called again
        // with an empty one; room left over means this input is used up.
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(m_packed.data());
            m_z.avail_out = static_cast<uInt>(m_packed.size());
            deflate(&m_z, last ? Z_FINISH : Z_NO_FLUSH);
            const std::size_t produced = m_packed.size() - m_z.avail_out;
            char head[32];
            const int n = std::snprintf(head, sizeof head, "%zx\r\n", produced);
            // deflate may keep small input to itself and produce nothing. Sending that as a chunk
            // would write size 0, which tells the client that the body is over. The size is in
            // hexadecimal: 65,536 bytes are announced as 10000.
            if (produced && (!sendAll(m_fd, head, static_cast<std::size_t>(n)) ||
                             !sendAll(m_fd, m_packed.data(), produced) || !sendAll(m_fd, "\r\n", 2)))
                return false;
        } while (m_z.avail_out == 0);
        // The zero-size chunk and the empty line after it close the chunked body.
        return !last || sendAll(m_fd, "0\r\n\r\n", 5);
    }

private:
    int m_fd;
    bool m_gzip;
    // The zeroed stream leaves the allocator fields null, which makes zlib use its own allocation
    // functions.
    z_stream m_z{};
    std::vector<char> m_packed;
};

// Answers one GET with `bytes` of the body, identity or gzip (chunked then, as its size is not
// known before), and closes.
class Server {
public:
    // The listener is opened before the thread starts, because serve() accepts on it. A client may
    // connect at once; its connection waits in the queue until accept takes it.
    Server(std::uint64_t bytes, bool gzip) : m_bytes(bytes), m_gzip(gzip) {
        m_listener = bench::listenOnLoopback(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~Server() {
        // The thread ends only after it has accepted and answered a connection, so each Server
        // needs a client to connect before it is destroyed.
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    void serve() {
        const int fd = ::accept(m_listener, nullptr, nullptr);
        char request[4096];
        std::string head;
        // Reads up to the empty line that ends the request headers, which may arrive in several
        // pieces. The request is not examined: any method and path get the same file.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, request, sizeof request, 0);
            if (n <= 0)
                break;
            head.append(request, static_cast<std::size_t>(n));
        }
        std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
            "Content-Disposition: attachment; filename=\"large.bin\"\r\nConnection: close\r\n";
        response += m_gzip ? "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
                           : "Content-Length: " + std::to_string(m_bytes) + "\r\n\r\n";
        sendAll(fd, response.data(), response.size());
        Bytes bytes;
        std::vector<char> block(kBlock);
        Chunker chunker(fd, m_gzip);
        // `left` is reduced before the send so that zero marks the last block: for 3 MiB it is 2,
        // 1 and 0 MiB at the three sends, and only the third passes true. A failed send ends the
        // loop, leaving the client with a short body.
        for (std::uint64_t left = m_bytes; left > 0;) {
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
            bytes.fill(block);
            left -= take;
            if (!chunker.send(block.data(), take, left == 0))
                break;
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    std::uint64_t m_bytes;
    bool m_gzip;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

class DownloadApi : public VOAIBaseApi {
public:
    // The server is set under the same operation name that downloadFile passes on. With the path
    // /file this gives /v1/file, the address downloadPeer fetches.
    explicit DownloadApi(int port) {
        setServersForOperation(
            "downloadFile", {VOAIServerConfiguration(VString("http://127.0.0.1:%1/v1").arg(port), "", {})});
    }
    using DownloadResult = VOAIResult<VOAIHttpFileElement, VString>;
    // As the generator emits an operation whose response is a file.
    VOAICall downloadFile(const VObject* context, VOAICallback<DownloadResult> callback) {
        VOAIOperation op(*this, "downloadFile", "GET", "/file");
        op.setAccept("application/octet-stream");
        // The table is static, so it stays valid after this function returns while the download is
        // still running. The file and text cases match the two types of DownloadResult.
        static constexpr VOAIResponseCase responses[] = {{"200", VOAIBodyFormat::File},
                                                         {"default", VOAIBodyFormat::Text}};
        return op.send(responses, downloadFileFinished, context, std::move(callback));
    }
    VSignal<DownloadResult> downloadFileFinished;
};

std::string downloadOurs(int port, const std::string& dir, bool gzip) {
    VEventLoop loop;
    DownloadApi api(port);
    api.setWorkingDirectory(VString::fromUtf8(dir));
    api.setResponseCompressionEnabled(gzip);
    std::string saved;
    VObject context;
    // The callback stops the loop on failure as well as on success, otherwise exec() would not
    // return. It writes to `saved` by reference, which works because this function stays in exec()
    // meanwhile. An empty `saved` tells runOne that the download failed.
    api.downloadFile(&context, [&](const DownloadApi::DownloadResult& result) {
        if (result.isSuccess())
            saved = result.value.filename().toStdString();
        else
            std::fprintf(stderr, "bench_download: %s\n", result.errorString.toUtf8().constData());
        loop.quit();
    });
    loop.exec();
    return saved;
}

// libcurl passes a size of 1, so the item count fwrite returns equals the byte count. A smaller
// count, as on a full disk, makes libcurl stop with a write error.
std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

std::string downloadPeer(int port, const std::string& dir, bool gzip) {
    const std::string path = dir + "/large.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    CURL* easy = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/v1/file";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
    // This makes libcurl ask for gzip and decode it, so the file holds the plain body and can be
    // checked against the same SHA-256.
    if (gzip)
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    const CURLcode rc = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    // Closing writes out what stdio still buffers, so the file is complete before runOne stops the
    // clock and the parent hashes it.
    std::fclose(file);
    return rc == CURLE_OK ? path : std::string();
}

std::string sha256OfFile(const std::string& path) {
    FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r");
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    // sha256sum prints 64 hexadecimal digits and then the name, so the first 64 characters are the
    // sum. If it prints nothing, the result is empty.
    return read ? std::string(line, 64) : std::string();
}

// The SHA-256 of the body the server sends, made again and handed to sha256sum.
std::string sha256OfBody(std::uint64_t bytes, const std::string& dir) {
    // popen connects only one direction. The body goes in through the pipe, so the sum has to come
    // back through a file.
    const std::string out = dir + "/expected.sha256";
    FILE* pipe = ::popen(("sha256sum > '" + out + "'").c_str(), "w");
    // Takes the same steps as Server::serve, a new generator filled block by block; a change to
    // either must be made in both.
    Bytes generator;
    std::vector<char> block(kBlock);
    for (std::uint64_t left = bytes; left > 0;) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
        generator.fill(block);
        std::fwrite(block.data(), 1, take, pipe);
        left -= take;
    }
    ::pclose(pipe);
    // Opened only after pclose, which waits for sha256sum to exit and so for the sum to be
    // written.
    FILE* file = std::fopen(out.c_str(), "r");
    char line[256] = {};
    const bool read = file && std::fgets(line, sizeof line, file) != nullptr;
    if (file)
        std::fclose(file);
    std::filesystem::remove(out);
    return read ? std::string(line, 64) : std::string();
}

// Stops one short of the end, so a name without a value after it yields the fallback. The first
// match wins, and text that is not a number reads as 0, which main raises to 1.
long argument(int argc, char** argv, const char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::strtol(argv[i + 1], nullptr, 10);
    return fallback;
}

std::string textArgument(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

// One download in this process; writes "seconds path" to dir/result.
int runOne(const std::string& side, long mib, bool gzip, const std::string& dir) {
    Server server(std::uint64_t(mib) << 20, gzip);
    // The time covers connecting, receiving and saving. The server thread makes, and with gzip
    // compresses, the bytes in the same process, so its time and memory are part of both sides'
    // figures.
    const auto started = std::chrono::steady_clock::now();
    const std::string saved =
        side == "peer" ? downloadPeer(server.port(), dir, gzip) : downloadOurs(server.port(), dir, gzip);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    FILE* result = std::fopen((dir + "/result").c_str(), "w");
    // After a failed download the path is empty, so runChild reads one field instead of two.
    std::fprintf(result, "%.3f %s\n", seconds, saved.c_str());
    std::fclose(result);
    return saved.empty() ? 1 : 0;
}

struct Run {
    double seconds = 0;
    std::string file;
    double peakMiB = 0; // maximum resident set size, as /usr/bin/time -v reports it
    bool ok = false;
};

// Runs one download in a child process of its own.
Run runChild(const std::string& side, long mib, const std::string& coding, const std::string& dir) {
    Run run;
    const pid_t child = ::fork();
    // The child starts this same program again with --one, so its memory is that of a fresh
    // process doing a single download.
    if (child == 0) {
        const std::string m = std::to_string(mib);
        ::execl("/proc/self/exe", "bench_download", "--one", side.c_str(), "--mib", m.c_str(), "--coding",
                coding.c_str(), "--dir", dir.c_str(), nullptr);
        // Reached only if execl fails. _Exit does not flush stdio, so output buffered by the
        // parent before the fork is not printed a second time.
        std::_Exit(127);
    }
    int status = 0;
    // wait4 reports the usage of this one child, which keeps the peaks of the three runs apart.
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    // Linux gives ru_maxrss in KiB.
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    FILE* result = std::fopen((dir + "/result").c_str(), "r");
    char path[4096] = {};
    // The exit status is tested first because the result file of an earlier run is still in the
    // folder if this child wrote none. The path is read up to the first white space and limited to
    // 4095 characters, which leaves room for the ending null.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && result &&
             std::fscanf(result, "%lf %4095s", &run.seconds, path) == 2;
    if (result)
        std::fclose(result);
    run.file = path;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    // With at least 1 MiB the server always has a last block to send, which the end of the gzip
    // body depends on.
    const long mib = std::max(1L, argument(argc, argv, "--mib", 4096));
    const std::string coding = textArgument(argc, argv, "--coding", "identity");
    const bool gzip = coding == "gzip";
    // A child started by runChild leaves here, before any folder is made; it works in the one
    // given by --dir.
    if (const std::string side = textArgument(argc, argv, "--one", ""); !side.empty())
        return runOne(side, mib, gzip, textArgument(argc, argv, "--dir", "."));

    // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char folder[] = "/var/tmp/bench-download-XXXXXX";
    if (!::mkdtemp(folder)) {
        std::perror("bench_download: mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    const std::string expected = sha256OfBody(std::uint64_t(mib) << 20, dir);
    std::printf("body: %ld MiB of pseudo-random bytes, %s on the wire; SHA-256 %s\n", mib, coding.c_str(),
                expected.c_str());
    int failures = 0;
    Run runs[3];
    const char* labels[] = {"library (generated-style call)", "raw libcurl to a file", "library, 1 MiB"};
    for (int i = 0; i < 3; ++i) {
        // Run 0 is the library and run 1 libcurl, both at full size; run 2 is the library with 1
        // MiB, the memory baseline.
        runs[i] = runChild(i == 1 ? "peer" : "ours", i == 2 ? 1 : mib, coding, dir);
        const std::string sum = runs[i].ok ? sha256OfFile(runs[i].file) : std::string();
        // `expected` belongs to the full-size body, so the sum of the 1 MiB run is not compared;
        // that run still has to succeed.
        const bool right = i == 2 || sum == expected;
        failures += runs[i].ok && right ? 0 : 1;
        // One MiB is 1.048576 MB, so 4096 MiB in 4 s prints as 1074 MB/s.
        std::printf("%-32s %8.2f s %8.0f MB/s  peak %7.1f MiB  checksum %s\n", labels[i], runs[i].seconds,
                    runs[i].ok ? static_cast<double>(i == 2 ? 1 : mib) * 1.048576 / runs[i].seconds : 0.0,
                    runs[i].peakMiB,
                    !runs[i].ok ? "(download failed)"
                    : i == 2    ? "-"
                    : right     ? "right"
                                : "WRONG");
        // Removed once it is hashed, so that the large files do not add up on the disk.
        if (!runs[i].file.empty())
            std::filesystem::remove(runs[i].file);
    }
    std::filesystem::remove_all(dir);
    // Subtracting the small run's peak removes what both need whatever the size, such as the code,
    // the libraries and the server's blocks.
    const double growth = runs[0].peakMiB - runs[2].peakMiB;
    std::printf("peak growth of the %ld MiB download over a 1 MiB one: %.1f MiB (bound 64 MB)\n", mib,
                growth);
    std::printf("RESULT download_%ldMiB_%s %.1f %.1f MB/s -\n", mib, coding.c_str(),
                static_cast<double>(mib) * 1.048576 / runs[0].seconds,
                static_cast<double>(mib) * 1.048576 / runs[1].seconds);
    // The growth is converted to MB and kept at 0.01 or more, because the large run can peak at or
    // below the small one: 30.0 against 30.5 MiB gives -0.5, printed as 0.01.
    std::printf("RESULT download_peak_growth %.2f 64 MB 1.00\n", std::max(0.01, growth * 1.048576));
    // Failed downloads and wrong sums decide the status; speed and memory growth are only printed.
    return failures == 0 ? 0 : 1;
}
