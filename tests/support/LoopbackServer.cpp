/*
 * Provides local servers for HTTP client tests, along with temporary directories and freshly made
 * certificates. LoopbackServer runs cpp-httplib on its own thread behind a stream that records the
 * bytes consumed, then stores a RecordedRequest and lets the most recently registered matching
 * handler answer. RawServer hands bare connections to a script, for replies that a proper HTTP
 * server would not give, and CannedServer builds on it to send a fixed response. NginxServer
 * starts a real nginx as a child process. Requests, routes and limits are shared between the test
 * and the connection threads under the mutex in State.
 */
#include "support/LoopbackServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace loopback {

namespace {

// The size check must come first, since the three-iterator std::equal would otherwise read past
// the end of a shorter b.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string toLower(std::string s) {
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can have for bytes above 127.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Removes spaces and tabs at both ends and keeps those inside. Input made up of blanks alone gives
// an empty string.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Splits a raw request head into its request line parts and its header lines, in order.
void parseHead(const std::string& head, RecordedRequest& rec) {
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // The first and the last space delimit the target, so spaces inside it are kept. In "GET
    // /a?x=1 HTTP/1.1" they sit at 3 and 10, which gives the six characters "/a?x=1" as the
    // target.
    std::size_t sp1 = requestLine.find(' ');
    std::size_t sp2 = requestLine.rfind(' ');
    // With fewer than two spaces the line can't be split, and method, target and version stay as
    // they were.
    if (sp1 != std::string::npos && sp2 != std::string::npos && sp2 > sp1) {
        rec.method = requestLine.substr(0, sp1);
        rec.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        rec.version = requestLine.substr(sp2 + 1);
    }
    std::size_t q = rec.target.find('?');
    // Without a question mark q is npos, and substr then yields the whole target as the path.
    rec.path = rec.target.substr(0, q);
    rec.query = q == std::string::npos ? std::string() : rec.target.substr(q + 1);
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        // A last line without a line break runs to the end of the head. The step of two beyond it
        // then ends the loop.
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty())
            break;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Names keep their spelling, and repeated headers keep their order and number, so tests
        // can check exactly what was sent.
        rec.headers.emplace_back(line.substr(0, colon), trim(std::string_view(line).substr(colon + 1)));
    }
}

// True on any reported event, including hang-up and error, so the following read or write is what
// finds the cause. An interrupted wait starts again with the full timeout.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

// What one connection has read so far for the request in progress.
struct ConnectionCapture {
    std::string head;
    // Decides whether consumed bytes go to head or to rawBody. It is switched by the setup
    // callback once the headers have been read.
    bool inBody = false;
    std::string rawBody;
    std::size_t rawLimit = 0;
    // Borrowed from the connection loop, which frees it. Null means a plain connection.
    SSL* ssl = nullptr;
    std::string clientSubject;

    // Resets what belongs to one request. The TLS session and client subject stay, as they hold
    // for the whole connection.
    void startRequest(std::size_t limit) {
        head.clear();
        rawBody.clear();
        inBody = false;
        rawLimit = limit;
    }
    void record(const char* data, std::size_t size) {
        if (!inBody) {
            head.append(data, size);
        } else if (rawBody.size() < rawLimit) {
            // Keeps at most rawLimit bytes of body. With a limit of 10 and 8 bytes stored, a block
            // of 5 adds 2. The head has no such limit.
            rawBody.append(data, std::min(size, rawLimit - rawBody.size()));
        }
    }
};

// Links the connection loop to the request handlers, which run on the same thread. It points to a
// local variable of process_and_close_socket and is set to null before that variable goes away.
thread_local ConnectionCapture* t_capture = nullptr;

// A cpp-httplib stream over a socket (optionally TLS) that records what the server consumes, so
// that the request head can be kept byte for byte, in order.
class CapturingStream : public httplib::Stream {
public:
    CapturingStream(int fd, SSL* ssl, ConnectionCapture& capture, int readTimeoutMs, int writeTimeoutMs)
        : m_fd(fd), m_ssl(ssl), m_capture(capture), m_readTimeoutMs(readTimeoutMs),
          m_writeTimeoutMs(writeTimeoutMs) {}

    // Data already decrypted by OpenSSL or lying in m_buffer is invisible to poll(), so it must be
    // asked for here before waiting on the socket.
    bool hasBuffered() const { return m_offset < m_size || (m_ssl && SSL_pending(m_ssl) > 0); }

    bool is_readable() const override { return hasBuffered() || waitFor(m_fd, POLLIN, m_readTimeoutMs); }
    bool is_writable() const override { return waitFor(m_fd, POLLOUT, m_writeTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override {
        // Refills only once the buffer is used up. A caller asking for one byte at a time thus
        // causes one system call per block instead of one per byte.
        if (m_offset >= m_size) {
            if (!is_readable())
                return -1;
            ssize_t n = m_ssl ? SSL_read(m_ssl, m_buffer, sizeof m_buffer)
                              : ::recv(m_fd, m_buffer, sizeof m_buffer, 0);
            // Zero passes on the end of the stream, and a negative value an error.
            if (n <= 0)
                return n < 0 ? -1 : 0;
            m_offset = 0;
            m_size = static_cast<std::size_t>(n);
        }
        std::size_t n = std::min(size, m_size - m_offset);
        std::memcpy(ptr, m_buffer + m_offset, n);
        m_offset += n;
        // Records what is handed out, not what was received. The buffer may already hold the start
        // of a following request, which must not end up in the record of this one.
        m_capture.record(ptr, n);
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (m_ssl) {
            // SSL_write takes an int, so the size is capped at 1 << 30. The return value may be
            // less than size, and the caller has to send the rest.
            int n = SSL_write(m_ssl, ptr, static_cast<int>(std::min<size_t>(size, 1 << 30)));
            return n <= 0 ? -1 : n;
        }
        if (!is_writable())
            return -1;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return. Otherwise
        // SIGPIPE would end the test process.
        ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        return n < 0 ? -1 : n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    socket_t socket() const override { return m_fd; }

private:
    // Handles IPv4. If the lookup fails, ip and port keep the values the caller gave them.
    void address(bool peer, std::string& ip, int& port) const {
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        int r = peer ? ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&addr), &len)
                     : ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        if (r != 0)
            return;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(addr.sin_port);
    }

    int m_fd;
    SSL* m_ssl;
    ConnectionCapture& m_capture;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    char m_buffer[16384];
    // The unread bytes are those from m_offset up to m_size, and equal values mean the buffer is
    // empty.
    std::size_t m_offset = 0;
    std::size_t m_size = 0;
};

// One thread per connection: cpp-httplib keeps a worker for the life of a keep-alive
// connection, so a fixed pool would stall clients that open many connections at once.
class ThreadPerConnection : public httplib::TaskQueue {
    // cpp-httplib 0.11 (Debian 12) returns nothing from enqueue, later versions whether the task
    // was taken; a cast to the base's own type serves both.
    using EnqueueResult = decltype(std::declval<httplib::TaskQueue&>().enqueue({}));

public:
    EnqueueResult enqueue(std::function<void()> fn) override {
        std::lock_guard lock(m_mutex);
        // Clears away finished threads before adding one, so a long test does not pile up a thread
        // object for each connection it ever made.
        reap();
        // Shared between the thread and the list entry, because the entry can move to another
        // place when the vector grows or shrinks.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_threads.push_back({std::thread([fn = std::move(fn), done] {
                                 fn();
                                 *done = true;
                             }),
                             done});
        // Becomes a cast to void or to bool, depending on what the base class declares.
        return static_cast<EnqueueResult>(true);
    }
    void shutdown() override {
        std::vector<Worker> threads;
        {
            // The list is taken out under the lock and joined outside it, so the mutex is not held
            // while connections run to their end.
            std::lock_guard lock(m_mutex);
            threads.swap(m_threads);
        }
        for (auto& w : threads)
            w.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Needs m_mutex held by the caller. A thread whose flag is set has finished its task, so
    // join() returns almost at once.
    void reap() {
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (*it->done) {
                it->thread.join();
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::mutex m_mutex;
    std::vector<Worker> m_threads;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Digest

Digest::Digest() : m_ctx(EVP_MD_CTX_new()) {
    // Sets the context up for SHA-256, so add() can be called straight after construction.
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_ctx), EVP_sha256(), nullptr);
}

Digest::~Digest() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_ctx));
}

void Digest::add(const char* data, std::size_t size) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_ctx), data, size);
}

// Returns 64 lower-case hex digits, high half of each byte first: 0xa7 becomes "a7". Finishing
// closes the calculation, so no data may be added afterwards.
std::string Digest::finish() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_ctx), md, &len);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

std::string Digest::of(std::string_view bytes) {
    Digest d;
    d.add(bytes.data(), bytes.size());
    return d.finish();
}

std::string Digest::ofFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives an empty string, which differs from the 64 digits that an empty
    // file gives.
    if (!in)
        return {};
    Digest d;
    std::vector<char> block(1 << 20);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually comes up short and sets the end-of-file state, so gcount() rather
        // than the block size says how much is valid.
        d.add(block.data(), static_cast<std::size_t>(in.gcount()));
    }
    return d.finish();
}

// ---------------------------------------------------------------------------------------------
// RecordedRequest

bool RecordedRequest::hasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalsIgnoreCase(h.first, name); });
}

// Returns the first match. A missing header and one with an empty value both give an empty string,
// and hasHeader() tells them apart.
std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& h : headers)
        if (equalsIgnoreCase(h.first, name))
            return h.second;
    return {};
}

std::vector<std::string> RecordedRequest::headerValues(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& h : headers)
        if (equalsIgnoreCase(h.first, name))
            out.push_back(h.second);
    return out;
}

// In the order received and in lower case, with repeated headers listed repeatedly.
std::vector<std::string> RecordedRequest::headerNames() const {
    std::vector<std::string> out;
    for (const auto& h : headers)
        out.push_back(toLower(h.first));
    return out;
}

// The pointer leads into parts and lasts as long as that vector is unchanged and the record
// exists. Names are compared exactly, and the first of several equal ones wins.
const RecordedPart* RecordedRequest::part(std::string_view name) const {
    for (const auto& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// LoopbackServer

struct LoopbackServer::State {
    // An empty method matches any method, and a path ending in * matches by prefix.
    struct Route {
        std::string method;
        std::string path;
        Handler handler;
    };

    bool tls = false;
    std::string address = "127.0.0.1";
    std::unique_ptr<httplib::Server> server;
    // Hides whether the plain or the TLS server class is behind it, as the pointer above has just
    // the common base type.
    std::function<void()> widenBacklog;
    std::thread thread;
    int port = 0;
    bool running = false;

    // Guards stopping, requests, routes and keepLimit, which connection threads and the test use
    // at the same time.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    std::vector<RecordedRequest> requests;
    std::vector<Route> routes;
    // 64 MiB per kept body. Sizes and digests still cover data beyond it.
    std::size_t keepLimit = 64u << 20;

    Handler findHandler(const RecordedRequest& rec) const {
        std::lock_guard lock(mutex);
        // Searched from the newest entry back, so a test can override an earlier route by
        // registering another. The handler is returned as a copy, which lets it run without the
        // lock.
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            if (!it->method.empty() && it->method != rec.method)
                continue;
            const std::string& p = it->path;
            bool match = (!p.empty() && p.back() == '*')
                             ? rec.path.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0
                             : rec.path == p;
            if (match)
                return it->handler;
        }
        return {};
    }

    // Builds the record from what the connection captured; the body is read by the caller.
    RecordedRequest begin(const httplib::Request& req) const {
        RecordedRequest rec;
        // The captured head is preferred, as it holds the bytes as sent. Without a capture, the
        // values parsed by cpp-httplib stand in and the header list stays empty.
        if (t_capture) {
            rec.rawHead = t_capture->head;
            parseHead(t_capture->head, rec);
            rec.tls = t_capture->ssl != nullptr;
            rec.clientCertificateSubject = t_capture->clientSubject;
        } else {
            rec.method = req.method;
            rec.target = req.target;
            rec.path = req.path;
        }
        rec.remotePort = req.remote_port;
        return rec;
    }

    void serve(RecordedRequest rec, httplib::Response& res) {
        // Taken at this point because the body has been consumed by now, whereas begin() runs
        // before it is read.
        if (t_capture)
            rec.rawBody = t_capture->rawBody;
        Handler handler = findHandler(rec);
        {
            // The request is stored before the handler runs, so a test can wait for its arrival
            // while a slow handler is still holding back the response.
            std::lock_guard lock(mutex);
            requests.push_back(rec);
        }
        changed.notify_all();
        if (handler) {
            handler(rec, res);
        } else {
            res.status = 200;
            res.set_content("ok", "text/plain");
        }
    }

    void readBody(const httplib::Request& req, const httplib::ContentReader& reader,
                  RecordedRequest& rec) const {
        std::size_t limit;
        {
            // Reads the limit once, so a change by the test halfway through a body does not affect
            // this request.
            std::lock_guard lock(mutex);
            limit = keepLimit;
        }
        Digest whole;
        if (req.is_multipart_form_data()) {
            rec.multipart = true;
            // Runs parallel to rec.parts: the entry at an index digests the part at the same
            // index, so both must be extended together.
            std::vector<std::unique_ptr<Digest>> digests;
            reader(
                [&](const httplib::MultipartFormData& file) {
                    RecordedPart part;
                    part.name = file.name;
                    part.fileName = file.filename;
                    part.contentType = file.content_type;
                    rec.parts.push_back(std::move(part));
                    digests.push_back(std::make_unique<Digest>());
                    return true;
                },
                [&](const char* data, std::size_t size) {
                    // Content that arrives before a part was announced has nowhere to go and is
                    // dropped, while reading continues.
                    if (rec.parts.empty())
                        return true;
                    RecordedPart& part = rec.parts.back();
                    // Size and digest take in the full data, and only the stored content is cut at
                    // the limit. Large uploads can so be verified without being kept in memory.
                    part.size += size;
                    digests.back()->add(data, size);
                    if (part.content.size() < limit)
                        part.content.append(data, std::min(size, limit - part.content.size()));
                    return true;
                });
            for (std::size_t i = 0; i < rec.parts.size(); ++i)
                rec.parts[i].sha256 = digests[i]->finish();
        } else {
            reader([&](const char* data, std::size_t size) {
                rec.bodySize += size;
                whole.add(data, size);
                if (rec.body.size() < limit)
                    rec.body.append(data, std::min(size, limit - rec.body.size()));
                return true;
            });
        }
        rec.bodySha256 = whole.finish();
    }
};

namespace {

// The server classes with connection handling replaced by the capturing stream; the rest
// (parsing, routing, multipart) is cpp-httplib's own.
template <class Base> class CapturingServer : public Base {
public:
    template <class... Args>
    explicit CapturingServer(std::function<std::size_t()> keepLimit, Args&&... args)
        : Base(std::forward<Args>(args)...), m_keepLimit(std::move(keepLimit)) {}

    // cpp-httplib listens with a backlog of 5. Many clients connecting at once on a loaded machine
    // overflow it, and a handshake whose last step was dropped waits for retransmissions (seen with
    // 64 at once: some requests never reached the server within 30 s). Listening again on the
    // bound socket widens the queue.
    void widenBacklog() { ::listen(this->svr_sock_, 128); }

private:
    bool process_and_close_socket(socket_t sock) override {
        // Bounds blocking socket calls to five seconds, which also covers the TLS handshake: a
        // client that connects and stays silent can't hold the thread for good.
        timeval tv{5, 0};
        ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        ConnectionCapture capture;
        SSL* ssl = nullptr;
        // Must be a compile-time choice, because ssl_context() exists in the TLS base class but
        // not in the plain one.
        if constexpr (std::is_same_v<Base, httplib::SSLServer>) {
            ssl = SSL_new(this->ssl_context());
            if (!ssl || SSL_set_fd(ssl, sock) != 1 || SSL_accept(ssl) != 1) {
                if (ssl)
                    SSL_free(ssl);
                ::shutdown(sock, SHUT_RDWR);
                ::close(sock);
                return false;
            }
            // The get1 call returns a reference that belongs to the caller, hence the X509_free
            // below. Null means the client sent no certificate, and the subject stays empty.
            if (X509* peer = SSL_get1_peer_certificate(ssl)) {
                char line[512] = {};
                X509_NAME_oneline(X509_get_subject_name(peer), line, sizeof line);
                capture.clientSubject = line;
                X509_free(peer);
            }
            capture.ssl = ssl;
        }
        t_capture = &capture;
        CapturingStream stream(sock, ssl, capture, static_cast<int>(this->read_timeout_sec_ * 1000),
                               static_cast<int>(this->write_timeout_sec_ * 1000));
        bool ret = false;
        // Serves requests on one connection until the count is used up, the client goes quiet, or
        // cpp-httplib reports failure or closing. At count 1 the request is marked as the last.
        for (std::size_t count = this->keep_alive_max_count_; count > 0; --count) {
            if (!waitForRequest(stream, sock))
                break;
            capture.startRequest(m_keepLimit());
            bool closed = false;
            // The callback runs between headers and body, which is the moment to switch recording
            // from head to rawBody.
            ret = processRequest(stream, count == 1, closed, [&](httplib::Request& req) {
                capture.inBody = true;
                req.ssl = ssl;
            });
            if (!ret || closed)
                break;
        }
        // Cleared before capture leaves scope, as the thread-local pointer would otherwise outlive
        // its target.
        t_capture = nullptr;
        if (ssl) {
            // The closing TLS message needs the socket, so this comes before the socket is shut
            // down.
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ret;
    }

    // cpp-httplib 0.11 (Debian 12) reads the peer's addresses from the stream itself; later versions
    // take them as arguments.
    bool processRequest(CapturingStream& stream, bool closeConnection, bool& closed,
                        const std::function<void(httplib::Request&)>& setup) {
        // Checks at compile time whether the shorter call is valid for this base class, so the
        // branch that does not fit is never compiled.
        if constexpr (requires { this->process_request(stream, closeConnection, closed, setup); }) {
            return this->process_request(stream, closeConnection, closed, setup);
        } else {
            std::string remoteIp, localIp;
            int remotePort = 0, localPort = 0;
            stream.get_remote_ip_and_port(remoteIp, remotePort);
            stream.get_local_ip_and_port(localIp, localPort);
            return this->process_request(stream, remoteIp, remotePort, localIp, localPort, closeConnection,
                                         closed, setup);
        }
    }

    // Keep-alive: wait for the next request, giving up when the server stops.
    bool waitForRequest(const CapturingStream& stream, int sock) const {
        // Waits in slices of 10 ms instead of one long poll, so that a stopped server is noticed
        // soon and its threads can be joined.
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(this->keep_alive_timeout_sec_);
        for (;;) {
            // Asked first, because a request sent along with the previous one may already be in
            // memory, where poll() does not see it.
            if (stream.hasBuffered())
                return true;
            if (this->svr_sock_ == INVALID_SOCKET)
                return false;
            if (waitFor(sock, POLLIN, 10))
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
    }

    std::function<std::size_t()> m_keepLimit;
};

} // namespace

LoopbackServer::LoopbackServer() : m_state(std::make_shared<State>()) {
    auto* state = m_state.get();
    // Captures a plain pointer on purpose of ownership: State owns the server that keeps this
    // function, and a shared pointer would form a cycle that is never freed.
    auto limit = [state] {
        std::lock_guard lock(state->mutex);
        return state->keepLimit;
    };
    auto server = std::make_unique<CapturingServer<httplib::Server>>(limit);
    // The pointer stays valid after the move below, since moving a unique_ptr does not move the
    // object it owns.
    m_state->widenBacklog = [s = server.get()] { s->widenBacklog(); };
    m_state->server = std::move(server);
}

LoopbackServer::LoopbackServer(const TlsFiles& files) : m_state(std::make_shared<State>()) {
    auto* state = m_state.get();
    auto limit = [state] {
        std::lock_guard lock(state->mutex);
        return state->keepLimit;
    };
    m_state->tls = true;
    // A null client CA path means that no client certificate is demanded.
    auto server = std::make_unique<CapturingServer<httplib::SSLServer>>(
        limit, files.certificateFile.c_str(), files.keyFile.c_str(),
        files.clientCaFile.empty() ? nullptr : files.clientCaFile.c_str());
    m_state->widenBacklog = [s = server.get()] { s->widenBacklog(); };
    m_state->server = std::move(server);
}

LoopbackServer::~LoopbackServer() {
    stop();
}

bool LoopbackServer::start(const std::string& address) {
    State& s = *m_state;
    // A second start leaves the running server as it is, even if another address is given.
    if (s.running)
        return true;
    // For TLS this is false when the certificate or key could not be loaded.
    if (!s.server->is_valid())
        return false;
    httplib::Server& srv = *s.server;
    srv.set_keep_alive_max_count(100000);
    srv.set_keep_alive_timeout(30);
    srv.set_tcp_nodelay(true);
    // cpp-httplib takes ownership of the queue and deletes it when listening ends.
    srv.new_task_queue = [] { return new ThreadPerConnection; };

    State* state = &s;
    auto plain = [state](const httplib::Request& req, httplib::Response& res) {
        state->serve(state->begin(req), res);
    };
    auto withBody = [state](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
        RecordedRequest rec = state->begin(req);
        state->readBody(req, reader, rec);
        state->serve(std::move(rec), res);
    };
    // One pattern catches all paths, so the choice of a handler is left to findHandler() and
    // routes can be added while the server runs.
    srv.Get(".*", plain);
    srv.Options(".*", plain);
    // These methods get a content reader, so the body arrives in blocks and is digested as it
    // comes instead of being collected first.
    srv.Post(".*", httplib::Server::HandlerWithContentReader(withBody));
    srv.Put(".*", httplib::Server::HandlerWithContentReader(withBody));
    srv.Patch(".*", httplib::Server::HandlerWithContentReader(withBody));
    srv.Delete(".*", httplib::Server::HandlerWithContentReader(withBody));

    s.address = address;
    s.port = srv.bind_to_any_port(address);
    if (s.port <= 0)
        return false;
    // Needs the bound socket, so it can't come before bind_to_any_port().
    s.widenBacklog();
    {
        // Reset for a restart, as pause() would otherwise return at once.
        std::lock_guard lock(s.mutex);
        s.stopping = false;
    }
    s.thread = std::thread([&srv] { srv.listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits up to five seconds for the listening thread, so that a true result means clients can
    // connect.
    while (!srv.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.running = srv.is_running();
    return s.running;
}

void LoopbackServer::stop() {
    State& s = *m_state;
    {
        // Set and announced before the server is stopped: handlers waiting in pause() must return,
        // or joining their threads would take as long as the pause.
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.changed.notify_all();
    if (s.thread.joinable()) {
        // listen_after_bind may not have marked itself running yet.
        while (!s.server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Takes effect only on a server marked as running, which is why the loop above waits for
        // that.
        s.server->stop();
        s.thread.join();
    }
    s.running = false;
}

bool LoopbackServer::isRunning() const {
    return m_state->running;
}
// Zero until start() has bound a port.
int LoopbackServer::port() const {
    return m_state->port;
}

std::string LoopbackServer::baseUrl() const {
    return std::string(m_state->tls ? "https" : "http") + "://" + m_state->address + ":" +
           std::to_string(m_state->port);
}

std::string LoopbackServer::url(std::string_view path) const {
    return baseUrl() + std::string(path);
}

std::string LoopbackServer::localhostUrl(std::string_view path) const {
    return std::string(m_state->tls ? "https" : "http") + "://localhost:" + std::to_string(m_state->port) +
           std::string(path);
}

void LoopbackServer::on(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(m_state->mutex);
    m_state->routes.push_back({std::move(method), std::move(path), std::move(handler)});
}

void LoopbackServer::clearHandlers() {
    std::lock_guard lock(m_state->mutex);
    m_state->routes.clear();
}

// Applies to requests that begin later. The raw body and the decoded body are limited separately
// to this size.
void LoopbackServer::setKeepLimit(std::size_t bytes) {
    std::lock_guard lock(m_state->mutex);
    m_state->keepLimit = bytes;
}

// Returns a copy, so the caller can look through it while further requests come in.
std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->requests.size();
}

std::optional<RecordedRequest> LoopbackServer::lastRequest() const {
    std::lock_guard lock(m_state->mutex);
    if (m_state->requests.empty())
        return std::nullopt;
    return m_state->requests.back();
}

// Also sets back the count that waitForRequests() compares with.
void LoopbackServer::clearRequests() {
    std::lock_guard lock(m_state->mutex);
    m_state->requests.clear();
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_state->mutex);
    // Counts requests since the last clear, including those already there, so it returns at once
    // if enough have arrived. False means the time ran out.
    return m_state->changed.wait_for(lock, timeout, [&] { return m_state->requests.size() >= count; });
}

httplib::Server& LoopbackServer::server() {
    return *m_state->server;
}

// A sleep that stop() can cut short. The mutex is released while waiting, so other connections are
// still served, and a wake-up for a new request just leads to another check.
void LoopbackServer::pause(std::chrono::milliseconds duration) const {
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait_for(lock, duration, [&] { return m_state->stopping; });
}

LoopbackServer::Handler LoopbackServer::respond(int status, std::string body, std::string contentType) {
    // Captures by value, because the handler is stored and runs on connection threads long after
    // the arguments are gone.
    return [=](const RecordedRequest&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, contentType.c_str());
    };
}

LoopbackServer::Handler LoopbackServer::redirect(int status, std::string location) {
    return [=](const RecordedRequest&, httplib::Response& res) {
        res.status = status;
        res.set_header("Location", location);
        res.set_content("moved", "text/plain");
    };
}

// ---------------------------------------------------------------------------------------------
// RawConnection / RawServer

RawConnection::~RawConnection() {
    close();
}

// Appends one block to m_buffer and returns true only if at least one byte came. Timeout, closing,
// an error and a stop request all give false.
bool RawConnection::fill() {
    if (m_fd < 0)
        return false;
    bool ready = false;
    // Up to 250 waits of 20 ms make five seconds, with a look at the stop flag before each, so
    // stop() need not wait for a silent client.
    for (int waited = 0; waited < 5000 && !ready; waited += 20) {
        if (m_stopping && *m_stopping)
            return false;
        ready = waitFor(m_fd, POLLIN, 20);
    }
    if (!ready)
        return false;
    char buf[16384];
    ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    if (n <= 0)
        return false;
    m_buffer.append(buf, static_cast<std::size_t>(n));
    return true;
}

std::string RawConnection::readHead() {
    for (;;) {
        std::size_t end = m_buffer.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::string head = m_buffer.substr(0, end + 4);
            // Bytes after the blank line remain in the buffer, where the body or the next request
            // is read from.
            m_buffer.erase(0, end + 4);
            return head;
        }
        if (!fill())
            return {};
    }
}

// Returns fewer bytes than asked for if the connection ends or times out, so callers have to
// compare the size.
std::string RawConnection::readExactly(std::size_t size) {
    while (m_buffer.size() < size && fill()) {
    }
    std::string out = m_buffer.substr(0, std::min(size, m_buffer.size()));
    m_buffer.erase(0, out.size());
    return out;
}

// False when no complete request could be read, which includes a client that closed the connection
// in good order.
bool RawConnection::readRequest(std::string& head, std::string& body) {
    head = readHead();
    body.clear();
    if (head.empty())
        return false;
    RecordedRequest rec;
    parseHead(head, rec);
    // Chunked coding takes precedence, and a Content-Length is not looked at in that case.
    if (toLower(rec.header("transfer-encoding")).find("chunked") != std::string::npos) {
        for (;;) {
            std::size_t eol;
            while ((eol = m_buffer.find("\r\n")) == std::string::npos)
                if (!fill())
                    return false;
            // Parsing in base 16 stops at the first character that is no hex digit, so a chunk
            // extension is ignored: "1a;x=1" gives 26.
            std::size_t chunk = std::strtoull(m_buffer.substr(0, eol).c_str(), nullptr, 16);
            m_buffer.erase(0, eol + 2);
            if (chunk == 0) {
                // Trailers end with an empty line.
                for (;;) {
                    while ((eol = m_buffer.find("\r\n")) == std::string::npos)
                        if (!fill())
                            return false;
                    // A line break at position 0 is the empty line that ends the trailers. Other
                    // trailer lines are skipped.
                    bool last = eol == 0;
                    m_buffer.erase(0, eol + 2);
                    if (last)
                        return true;
                }
            }
            // Two extra bytes for the line break after the data: "hello" is read as 7 bytes, of
            // which 5 go to the body.
            std::string data = readExactly(chunk + 2);
            if (data.size() != chunk + 2)
                return false;
            body.append(data, 0, chunk);
        }
    }
    // Without the header this parses an empty string to 0, so the body is empty and the request
    // counts as complete.
    std::size_t length = std::strtoull(rec.header("content-length").c_str(), nullptr, 10);
    body = readExactly(length);
    return body.size() == length;
}

// send() may take just a part, so the rest is sent in further rounds. An empty input succeeds
// without a call.
bool RawConnection::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Marks the descriptor as gone, so a later close from the destructor does nothing.
void RawConnection::close() {
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_fd = -1;
    }
}

void RawConnection::reset() {
    if (m_fd >= 0) {
        // Lingering for zero seconds makes close() drop unsent data and send a TCP reset, which
        // the client sees as a broken connection instead of a normal end.
        linger l{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(m_fd);
        m_fd = -1;
    }
}

namespace {

int listenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one, and getsockname() then reads back which it was. On
    // failure port is left unchanged.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

CannedServer::CannedServer()
    : m_server([this](RawConnection& c) {
          std::string head, body;
          // Answers request after request on the same connection until the client closes it, the
          // server stops, or a write fails.
          while (c.readRequest(head, body)) {
              std::unique_lock lock(m_mutex);
              // Copied under the lock and sent after unlocking, so a slow client does not block
              // setResponse() or other connections.
              const std::string response = m_response;
              lock.unlock();
              if (!c.write(response))
                  break;
          }
      }) {}

void CannedServer::setResponse(std::string response) {
    std::lock_guard lock(m_mutex);
    m_response = std::move(response);
}

RawServer::RawServer(Script script) : m_script(std::move(script)) {}

RawServer::~RawServer() {
    stop();
}

// The socket is listening before the thread starts, so clients can connect as soon as this returns
// true.
bool RawServer::start() {
    m_listenFd = listenOnLoopback(m_port);
    if (m_listenFd < 0)
        return false;
    m_stopping = false;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void RawServer::acceptLoop() {
    while (!m_stopping) {
        // Short waits keep the loop checking the stop flag even when nobody connects.
        if (!waitFor(m_listenFd, POLLIN, 20))
            continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(m_mutex);
        ++m_connectionCount;
        // The connection object lives on its thread and is closed by its destructor when the
        // script returns. It gets the stop flag so that waiting reads give up.
        m_connections.emplace_back([this, fd] {
            RawConnection connection(fd, &m_stopping);
            m_script(connection);
        });
    }
}

void RawServer::stop() {
    // The order matters: the accept thread ends first, so no connection can be added after the
    // list is taken, and the listening socket is closed once nobody polls it. The connection
    // threads are joined without the lock.
    m_stopping = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (auto& t : connections)
        t.join();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

std::string RawServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

int RawServer::connectionCount() const {
    std::lock_guard lock(m_mutex);
    return m_connectionCount;
}

// ---------------------------------------------------------------------------------------------
// NginxServer

namespace {
const char kNginx[] = "/usr/sbin/nginx";
}

NginxServer::~NginxServer() {
    stop();
}

bool NginxServer::available() {
    return ::access(kNginx, X_OK) == 0;
}

bool NginxServer::start(const std::string& serverBlock) {
    // An array rather than a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/vessa-nginx-XXXXXX";
    if (!::mkdtemp(pattern))
        return false;
    m_dir = pattern;
    m_port = unusedPort();
    std::string block = serverBlock;
    // Replaces each $PORT in the block. The inserted digits can't form the marker again, so the
    // loop ends.
    for (std::size_t at; (at = block.find("$PORT")) != std::string::npos;)
        block.replace(at, 5, std::to_string(m_port));
    {
        std::ofstream conf(m_dir + "/nginx.conf");
        // With the daemon mode off nginx stays a direct child, so its process id can be signalled
        // and waited for. Temporary paths lie in the private directory, which needs no special
        // rights.
        conf << "worker_processes 1;\ndaemon off;\npid " << m_dir << "/nginx.pid;\nerror_log " << m_dir
             << "/error.log warn;\nevents { worker_connections 256; }\nhttp {\n  access_log off;\n"
             << "  client_body_temp_path " << m_dir << "/body;\n  proxy_temp_path " << m_dir << "/proxy;\n"
             << "  fastcgi_temp_path " << m_dir << "/fastcgi;\n  uwsgi_temp_path " << m_dir << "/uwsgi;\n"
             << "  scgi_temp_path " << m_dir << "/scgi;\n  server {\n"
             << block << "\n  }\n}\n";
    }
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Runs in the child. If exec fails, _exit leaves without running the parent's exit
        // handlers or flushing its copied buffers.
        const std::string conf = m_dir + "/nginx.conf", log = m_dir + "/error.log";
        ::execl(kNginx, kNginx, "-p", m_dir.c_str(), "-c", conf.c_str(), "-e", log.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    m_pid = pid;
    // Tries to connect up to 300 times with 10 ms between, about three seconds, as a successful
    // connection is the sign that nginx is ready.
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(m_port));
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (up)
            return true;
        int status = 0;
        // Does not block. A match means the child has ended and is already reaped, so m_pid is
        // cleared and stop() won't signal a process id that may belong to another process by then.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0; // nginx refused the configuration
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child may still be running here. Its id is kept, so stop() or the destructor ends it.
    return false;
}

// Waits for the process to end before its directory is removed, so nginx no longer writes there.
// Repeated calls do nothing.
void NginxServer::stop() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    if (!m_dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        m_dir.clear();
    }
}

// Returns 0 if no socket could be opened. The port is released again before returning, so the
// caller should bind it soon.
int unusedPort() {
    int port = 0;
    int fd = listenOnLoopback(port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// ---------------------------------------------------------------------------------------------
// TempDir

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vessa-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // On failure m_path stays empty, which the destructor and TestCertificates check for.
    if (::mkdtemp(buf.data()))
        m_path = buf.data();
}

TempDir::~TempDir() {
    if (!m_path.empty()) {
        // The error_code form reports failures without throwing them, which matters inside a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

// ---------------------------------------------------------------------------------------------
// TestCertificates

namespace {

// Owns both objects. Freeing a null pointer is allowed in OpenSSL, so a half-built pair is cleaned
// up as well.
struct KeyPair {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~KeyPair() {
        EVP_PKEY_free(key);
        X509_free(cert);
    }
};

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Some extensions are worked out from the certificates: "hash" reads the subject's public key
    // through this context, so the key has to be set before.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    // X509_add_ext stored a copy, so this one still has to be freed.
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for a new key: self-signed when `issuer` is null.
bool makeCertificate(KeyPair& out, const char* commonName, const KeyPair* issuer, bool ca, const char* usage,
                     long serial) {
    out.key = EVP_EC_gen("P-256");
    out.cert = X509_new();
    if (!out.key || !out.cert)
        return false;
    X509* cert = out.cert;
    // The field counts from zero, so 2 stands for X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starts an hour in the past to allow for clock differences and ends a day from now. The
    // certificates are made afresh for each TestCertificates object.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, out.key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // Without an issuer the certificate names itself as issuer and is signed with its own key
    // further down.
    X509* issuerCert = issuer ? issuer->cert : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    bool ok = true;
    if (ca) {
        ok &= addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        ok &= addExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok &= addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        ok &= addExtension(cert, issuerCert, NID_key_usage, "critical,digitalSignature");
        ok &= addExtension(cert, issuerCert, NID_ext_key_usage, usage);
        // Needs a usage text, so null is possible for a CA only. Clients check the alternative
        // names when connecting, hence they are added for the server alone.
        if (std::strcmp(usage, "serverAuth") == 0)
            ok &= addExtension(cert, issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    ok &= addExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    // Has to be the last step, because the signature covers the fields set above. X509_sign
    // returns the signature's size, and 0 on failure.
    ok &= X509_sign(cert, issuer ? issuer->key : out.key, EVP_sha256()) > 0;
    return ok;
}

std::string pemOf(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    // The memory belongs to the BIO, so it is copied before the BIO is freed.
    std::string out(data, static_cast<std::size_t>(len));
    BIO_free(bio);
    return out;
}

std::string pemOf(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher or password is given, so the key is written as unencrypted PEM.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(len));
    BIO_free(bio);
    return out;
}

// Replaces an existing file. A file that can't be opened leaves the stream in a failed state,
// which gives false.
bool writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

} // namespace

TestCertificates::TestCertificates() {
    if (m_dir.path().empty())
        return;
    KeyPair ca, server, client, other;
    // The CA must come first, as it signs the server and client certificates. The fourth
    // certificate is an unrelated CA: a client that relies on it alone has to reject the server.
    // The first failure skips the rest, and the key pairs free what was made.
    if (!makeCertificate(ca, "Vessa Test CA", nullptr, true, nullptr, 1) ||
        !makeCertificate(server, "127.0.0.1", &ca, false, "serverAuth", 2) ||
        !makeCertificate(client, "Vessa Test Client", &ca, false, "clientAuth", 3) ||
        !makeCertificate(other, "Unrelated Test CA", nullptr, true, nullptr, 4))
        return;
    m_caPem = pemOf(ca.cert);
    m_caFile = m_dir.file("ca.pem");
    m_serverCertFile = m_dir.file("server.pem");
    m_serverKeyFile = m_dir.file("server.key");
    m_clientCertPem = pemOf(client.cert);
    m_clientKeyPem = pemOf(client.key);
    m_clientCertFile = m_dir.file("client.pem");
    m_clientKeyFile = m_dir.file("client.key");
    m_otherCaFile = m_dir.file("other-ca.pem");
    // Becomes true once all six files are written, and a failed write stops the chain.
    m_valid = writeFile(m_caFile, m_caPem) && writeFile(m_serverCertFile, pemOf(server.cert)) &&
              writeFile(m_serverKeyFile, pemOf(server.key)) && writeFile(m_clientCertFile, m_clientCertPem) &&
              writeFile(m_clientKeyFile, m_clientKeyPem) && writeFile(m_otherCaFile, pemOf(other.cert));
}

// The same CA signs the client certificate, so its file serves for checking clients. An empty path
// makes the LoopbackServer constructor pass null, and no client certificate is then required.
TlsFiles TestCertificates::serverFiles(bool requireClientCertificate) const {
    return {m_serverCertFile, m_serverKeyFile, requireClientCertificate ? m_caFile : std::string()};
}

} // namespace loopback
