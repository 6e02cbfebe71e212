// The benchmarks' loopback server: nginx from the system, started in the foreground with its own
// temporary prefix on a free port of 127.0.0.1, two workers, no access log and keep-alive long
// enough that no connection is closed during a run. Stopped (and its prefix removed) on stop() or
// destruction. Used by one thread.
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

inline int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

inline bool canConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class BenchNginx {
public:
    BenchNginx() = default;
    BenchNginx(const BenchNginx&) = delete;
    BenchNginx& operator=(const BenchNginx&) = delete;
    ~BenchNginx() { stop(); }

    // Binds the two workers to these CPUs (one each), when set before start().
    void setWorkerCpus(int first, int second) {
        auto mask = [](int cpu) { return "1" + std::string(static_cast<std::size_t>(cpu), '0'); };
        m_affinity = "worker_cpu_affinity " + mask(first) + " " + mask(second) + ";\n";
    }

    // `serverBody` is the inside of the server block after its listen line (locations, limits).
    // False when nginx does not accept connections within three seconds.
    bool start(const std::string& binary, const std::string& serverBody, int workerConnections = 1024) {
        char pattern[] = "/tmp/bench_nginx.XXXXXX";
        if (!::mkdtemp(pattern))
            return false;
        m_dir = pattern;
        m_port = freeLoopbackPort();
        const std::string confPath = m_dir + "/nginx.conf", errPath = m_dir + "/error.log";
        {
            std::ofstream conf(confPath);
            conf << m_affinity << "worker_processes 2;\ndaemon off;\npid " << m_dir
                 << "/nginx.pid;\nerror_log " << errPath << " warn;\nevents { worker_connections "
                 << workerConnections << "; }\nhttp {\n"
                 << "  access_log off;\n  keepalive_requests 100000000;\n  keepalive_timeout 120s;\n"
                 << "  client_body_temp_path " << m_dir << "/body;\n  proxy_temp_path " << m_dir
                 << "/proxy;\n"
                 << "  fastcgi_temp_path " << m_dir << "/fastcgi;\n  uwsgi_temp_path " << m_dir << "/uwsgi;\n"
                 << "  scgi_temp_path " << m_dir << "/scgi;\n"
                 << "  server {\n    listen 127.0.0.1:" << m_port << ";\n"
                 << serverBody << "  }\n}\n";
        }
        std::vector<std::string> args = {binary, "-p", m_dir, "-c", confPath, "-e", errPath};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = 0;
            return false;
        }
        for (int i = 0; i < 300; ++i) {
            if (canConnect(m_port))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void stop() {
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

    int port() const { return m_port; }

private:
    std::string m_affinity;
    std::string m_dir;
    pid_t m_pid = 0;
    int m_port = 0;
};

} // namespace bench
