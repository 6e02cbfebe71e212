// Test support for network tests: a real HTTP/1.1 server (cpp-httplib) on 127.0.0.1, plain or TLS,
// that records every request as it arrived on the wire; a raw TCP server for fault scripts; and
// certificates made at test time. Servers run in their own threads; every accessor is thread-safe,
// and handlers run on server threads.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace loopback {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A running digest of bytes (SHA-256, hexadecimal), so that large bodies can be checked without
// being kept.
class Digest {
public:
    Digest();
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    void add(const char* data, std::size_t size);
    std::string finish(); // hexadecimal, lower case; the digest cannot be used afterwards
    static std::string of(std::string_view bytes);
    // The digest of a whole file, read in blocks; "" when it cannot be read.
    static std::string ofFile(const std::string& path);

private:
    void* m_ctx;
};

struct RecordedPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;    // at most the server's keep limit
    std::uint64_t size = 0; // every byte received for the part
    std::string sha256;     // of every byte received for the part
};

struct RecordedRequest {
    std::string method;
    std::string target;  // as on the request line
    std::string path;    // target before "?", still percent-encoded
    std::string query;   // target after "?", "" when there is none
    std::string version; // "HTTP/1.1"
    HeaderList headers;  // in the order received, names as sent
    std::string rawHead; // request line and header lines as read, up to the empty line
    std::string body;    // as cpp-httplib decodes it (chunked, gzip, deflate), at most the keep limit
    std::uint64_t bodySize = 0;
    std::string bodySha256;
    std::string rawBody; // body bytes as read from the wire (chunk framing included), capped
    bool multipart = false;
    std::vector<RecordedPart> parts; // multipart/form-data parsed by cpp-httplib, in order
    int remotePort = 0;              // the client's port: equal ports mean a reused connection
    bool tls = false;
    std::string clientCertificateSubject; // one-line subject of the client's certificate, if any

    // Names compare without regard to case.
    bool hasHeader(std::string_view name) const;
    std::string header(std::string_view name) const; // the first value, "" when absent
    std::vector<std::string> headerValues(std::string_view name) const;
    std::vector<std::string> headerNames() const; // lower case, in order
    const RecordedPart* part(std::string_view name) const;
};

struct TlsFiles {
    std::string certificateFile;
    std::string keyFile;
    std::string clientCaFile; // non-empty: clients must present a certificate issued by this CA
};

// Receives requests of any standard method; by default answers 200 "ok" (text/plain).
// Only methods cpp-httplib knows are accepted (GET HEAD POST PUT PATCH DELETE OPTIONS); bodies of
// GET and HEAD are not read by it, so use RawServer for those and for other verbs.
class LoopbackServer {
public:
    using Handler = std::function<void(const RecordedRequest&, httplib::Response&)>;

    LoopbackServer();                         // plain HTTP
    explicit LoopbackServer(const TlsFiles&); // HTTPS
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Binds the loopback address (127.0.0.1, or another of 127.0.0.0/8 for a second host) on a
    // free port and returns once the server accepts connections.
    bool start(const std::string& address = "127.0.0.1");
    void stop();
    bool isRunning() const;

    int port() const;
    std::string baseUrl() const;                  // "http://<address>:<port>" or "https://..."
    std::string url(std::string_view path) const; // baseUrl() + path
    // The same server named "localhost", a second host for cross-host tests.
    std::string localhostUrl(std::string_view path) const;

    // Answers requests whose method equals `method` ("" for any) and whose path equals `path`, or
    // starts with it when `path` ends with "*". Later registrations take precedence.
    void on(std::string method, std::string path, Handler handler);
    void clearHandlers();

    // Bodies and parts beyond this many bytes are counted and digested but not kept (default 64 MiB).
    void setKeepLimit(std::size_t bytes);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    std::optional<RecordedRequest> lastRequest() const;
    void clearRequests();
    // Waits until `count` requests have been recorded.
    bool waitForRequests(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    httplib::Server& server();
    // For handlers that hold a request: waits `duration`, or less when the server is stopping.
    void pause(std::chrono::milliseconds duration) const;

    // Handlers for common cases.
    static Handler respond(int status, std::string body, std::string contentType = "text/plain");
    static Handler redirect(int status, std::string location);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// A TCP connection accepted by RawServer, read and written by a test script.
class RawConnection {
public:
    // `stopping`, when given, ends waits for data once it reads true.
    explicit RawConnection(int fd, const std::atomic<bool>* stopping = nullptr)
        : m_fd(fd), m_stopping(stopping) {}
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // The request head up to and including the empty line; "" when the peer closed first.
    std::string readHead();
    // Reads the whole request: head and body (by Content-Length or chunked transfer coding).
    // false when the connection ended first. `body` is decoded from chunked coding.
    bool readRequest(std::string& head, std::string& body);
    std::string readExactly(std::size_t size);
    bool write(std::string_view bytes);
    void close(); // orderly close
    void reset(); // abortive close (RST)
    int fd() const { return m_fd; }

private:
    bool fill();
    int m_fd;
    const std::atomic<bool>* m_stopping;
    std::string m_buffer;
};

// Accepts TCP connections on 127.0.0.1 and hands each one to a script in its own thread. stop()
// makes the connections' reads give up, so scripts that wait for more requests end.
class RawServer {
public:
    using Script = std::function<void(RawConnection&)>;
    explicit RawServer(Script script);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;
    bool start();
    void stop();
    int port() const { return m_port; }
    std::string url(std::string_view path) const;
    int connectionCount() const;

private:
    void acceptLoop();
    Script m_script;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    int m_connectionCount = 0;
};

// A RawServer that answers every request, on connections it keeps open, with the bytes given
// last to setResponse (a whole HTTP response, written as it is).
class CannedServer {
public:
    CannedServer();
    bool start() { return m_server.start(); }
    int port() const { return m_server.port(); }
    std::string url(std::string_view path) const { return m_server.url(path); }
    void setResponse(std::string response);

private:
    std::mutex m_mutex;
    std::string m_response;
    RawServer m_server;
};

// nginx from the system, for what cpp-httplib cannot serve (HTTP/2 over TLS): started in the
// foreground with a private prefix and stopped with the object. Callers fail, naming it, when it is
// missing.
class NginxServer {
public:
    NginxServer() = default;
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;
    static bool available();
    // `serverBlock` is the inside of one server { } block; every "$PORT" in it becomes the port.
    bool start(const std::string& serverBlock);
    void stop();
    int port() const { return m_port; }

private:
    std::string m_dir;
    int m_pid = 0;
    int m_port = 0;
};

// A port on 127.0.0.1 that nothing listens on (bound once and released).
int unusedPort();

// A private directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

// A certificate authority, a server certificate for 127.0.0.1 and localhost, and a client
// certificate, all made with the OpenSSL API when constructed (EC P-256, valid for a day).
// A second, unrelated authority is there for negative cases.
class TestCertificates {
public:
    TestCertificates();
    bool isValid() const { return m_valid; }
    const std::string& caFile() const { return m_caFile; }
    const std::string& caPem() const { return m_caPem; }
    const std::string& serverCertificateFile() const { return m_serverCertFile; }
    const std::string& serverKeyFile() const { return m_serverKeyFile; }
    const std::string& clientCertificateFile() const { return m_clientCertFile; }
    const std::string& clientKeyFile() const { return m_clientKeyFile; }
    const std::string& clientCertificatePem() const { return m_clientCertPem; }
    const std::string& clientKeyPem() const { return m_clientKeyPem; }
    const std::string& otherCaFile() const { return m_otherCaFile; }
    // The server's certificate and key; with `requireClientCertificate` the server also demands a
    // client certificate issued by the authority.
    TlsFiles serverFiles(bool requireClientCertificate = false) const;

private:
    TempDir m_dir;
    bool m_valid = false;
    std::string m_caFile, m_caPem, m_serverCertFile, m_serverKeyFile;
    std::string m_clientCertFile, m_clientKeyFile, m_clientCertPem, m_clientKeyPem, m_otherCaFile;
};

} // namespace loopback
