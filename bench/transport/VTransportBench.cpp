// The transport alone: small GETs through VRestAccessManager beside raw libcurl multi sending the
// same requests (same headers, same options) to the same nginx on 127.0.0.1, one at a time and 64
// in flight; rounds of the two sides alternate so that both see the same machine load. Then a
// 200 MB file (sparse, in a temporary directory) is uploaded as a multipart body by both sides,
// and the resident-memory growth of our upload is reported against a 16 MB budget.
//
// Usage: bench_transport [--requests N] [--rounds R] [--nginx PATH] [--upload-mb M]
#include "support/BenchNginx.h"
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>
#include <VessaNetwork/VFormDataBuilder.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VRestAccessManager.h>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// nginx returns exactly these 22 bytes for /small. The text is pasted between single quotes in the
// server configuration, so it must not contain a single quote or a dollar sign.
const char kSmallBody[] = "{\"id\":1,\"status\":\"ok\"}";

// RUSAGE_SELF adds up all threads of this process, so helper threads of either side are counted,
// while nginx, a separate process, is not.
double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double userSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
}

// The second field of statm is the resident size in pages; the first is read only to get past it.
// With 4096-byte pages, 2560 pages are 10 MB.
std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// The member order matters: main writes Run{1, 1, 0} for seconds, cpu and failures, and leaves
// user at 0.
struct Run {
    double seconds = 0;
    double cpu = 0;
    long failures = 0;
    double user = 0;
};

// ---- ours ------------------------------------------------------------------------------------

Run oursGets(VRestAccessManager& rest, const VNetworkRequest& request, long total, int inFlight) {
    // Needs an event loop already made on this thread, and a total of at least 1, because the loop
    // is only told to quit from a finished callback.
    VEventLoop* loop = VEventLoop::current();
    long started = 0, done = 0;
    Run run;
    std::size_t bytes = 0;
    // Declared before it is assigned so that the lambda can start its own successor. The callbacks
    // hold references to these locals, which works because the loop quits only after the last of
    // the requests has finished.
    std::function<void()> startOne;
    startOne = [&] {
        ++started;
        VNetworkReply* reply = rest.get(request);
        // reply is captured by value, since the local pointer is gone when the signal fires; the
        // counters are shared by reference.
        reply->finished.connect([&, reply] {
            if (reply->error() != VNetworkReply::NoError || reply->httpStatusCode() != 200)
                ++run.failures;
            bytes += static_cast<std::size_t>(reply->readAll().size());
            // The reply is still emitting its signal here, so it may only be scheduled for
            // deletion, not deleted.
            reply->deleteLater();
            // Each completion starts at most one request, which keeps the number in flight
            // constant until the supply ends. With a total of 1000 and 64 in flight, the first 936
            // completions each start another, the last 64 start none, and the 1000th quits the
            // loop.
            if (++done == total)
                loop->quit();
            else if (started < total)
                startOne();
        });
    };
    const double cpu0 = cpuSeconds(), user0 = userSeconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < inFlight && started < total; ++i)
        startOne();
    loop->exec();
    loop->processEvents(); // the last deferred deletions
    // Taken after the deferred deletions, so that releasing the replies counts towards our time.
    run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.cpu = cpuSeconds() - cpu0;
    run.user = userSeconds() - user0;
    // Catches bodies that are short or wrong in size although the status was 200. For 1000
    // requests the sum must be 22000 bytes; a mismatch adds one failure, however many replies were
    // affected.
    if (bytes != static_cast<std::size_t>(total) * (sizeof kSmallBody - 1))
        ++run.failures;
    return run;
}

// ---- raw libcurl multi -------------------------------------------------------------------------

std::size_t collect(char* data, std::size_t size, std::size_t count, void* userp) {
    static_cast<std::string*>(userp)->append(data, size * count);
    // libcurl takes any other return value than the full byte count as a write error and aborts
    // the transfer.
    return size * count;
}

struct RawTransfer {
    CURL* easy = nullptr;
    std::string body;
};

// Also called for each fresh handle, so both modes send the same request. libcurl does not copy
// the header list, so the caller must keep it until the transfers are over. CURLOPT_PRIVATE is
// left to the caller.
void configureRaw(RawTransfer& t, const std::string& url, curl_slist* headers) {
    curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
    // HTTP/2 is tried over TLS only, so the plain http URLs here use HTTP/1.1.
    curl_easy_setopt(t.easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(t.easy, CURLOPT_PROXY, "");
    curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t.body);
}

// `freshHandles`: a new easy handle for every request, as the transport takes with libcurl older
// than 8.1.0 (a reused handle keeps a pointer to a freed header, see VNetworkEngine_p.h); shown
// beside the plain reuse that the targets are set against.
Run rawGets(const std::string& url, long total, int inFlight, bool freshHandles = false) {
    // The connection cache belongs to the multi handle, so connections survive from one request to
    // the next within a call even when the easy handles are replaced.
    CURLM* multi = curl_multi_init();
    curl_slist* headers = curl_slist_append(nullptr, "Accept:"); // as ours: no default Accept
    headers = curl_slist_append(headers, "Expect:");
    // Sized once and never grown: the easy handles keep pointers to these elements and their
    // bodies, which a reallocation would leave dangling.
    std::vector<RawTransfer> transfers(static_cast<std::size_t>(inFlight));
    for (RawTransfer& t : transfers) {
        t.easy = curl_easy_init();
        configureRaw(t, url, headers);
        curl_easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
    }
    Run run;
    long started = 0, done = 0;
    std::size_t bytes = 0;
    const double cpu0 = cpuSeconds(), user0 = userSeconds();
    const auto t0 = Clock::now();
    for (RawTransfer& t : transfers) {
        if (started == total)
            break;
        ++started;
        curl_multi_add_handle(multi, t.easy);
    }
    // Each pass drives the transfers, collects those that have finished, puts their handles back
    // to work and then sleeps until a socket needs attention.
    while (done < total) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE)
                continue;
            RawTransfer* t = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
            long status = 0;
            curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            if (m->data.result != CURLE_OK || status != 200)
                ++run.failures;
            // The message is no longer valid once its handle is removed from the multi, so the
            // result is checked and the handle copied first.
            CURL* easy = m->easy_handle;
            // A finished handle stays attached until it is removed, and it has to be detached
            // before it can be added again or cleaned up.
            curl_multi_remove_handle(multi, easy);
            bytes += t->body.size();
            // The next request appends to the same string, so it is emptied once its size has been
            // counted.
            t->body.clear();
            ++done;
            if (freshHandles) {
                curl_easy_cleanup(easy);
                // Stored in the transfer as well, so that the cleanup at the end frees the new
                // handle and not the one just released.
                t->easy = easy = curl_easy_init();
                configureRaw(*t, url, headers);
                curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
            }
            if (started < total) {
                ++started;
                curl_multi_add_handle(multi, easy);
            }
        }
        // Skipped after the last completion, when there is nothing left to wait for. The poll
        // returns early on socket activity; 1000 ms is only its upper limit.
        if (done < total)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Read before the handles are released, so teardown is not part of the result.
    run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.cpu = cpuSeconds() - cpu0;
    run.user = userSeconds() - user0;
    if (bytes != static_cast<std::size_t>(total) * (sizeof kSmallBody - 1))
        ++run.failures;
    // Every started transfer was detached in the loop above, so the easy handles can go first,
    // then the header list they pointed to, then the multi.
    for (RawTransfer& t : transfers)
        curl_easy_cleanup(t.easy);
    curl_slist_free_all(headers);
    curl_multi_cleanup(multi);
    return run;
}

// ---- uploads -----------------------------------------------------------------------------------

bool makeSparseFile(const std::string& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Extending the empty file leaves a hole that reads as zeros and takes almost no disk space;
    // only the first four bytes are really written.
    const bool ok = ::ftruncate(fd, size) == 0 && ::pwrite(fd, "head", 4, 0) == 4;
    ::close(fd);
    return ok;
}

struct UploadRun {
    double seconds = 0;
    std::int64_t rssGrowth = 0;
    bool ok = false;
};

UploadRun oursUpload(VNetworkAccessManager& manager, const std::string& url, const std::string& path) {
    VEventLoop* loop = VEventLoop::current();
    VFormDataBuilder builder;
    builder.part("meta").setBody("{\"kind\":\"backup\"}", "", "application/json");
    auto* file = new VFile(VString::fromUtf8(path));
    file->open(VIODevice::ReadOnly);
    builder.part("file").setBodyDevice(file, "big.bin", "application/octet-stream");
    VHttpMultiPart* multiPart = builder.buildMultiPart();
    // Ownership is chained: the file belongs to the multipart body, which is given to the reply
    // below, so deleting the reply is the only release in this function.
    file->setParent(multiPart);
    UploadRun run;
    // Taken after the body has been assembled, so the growth covers the sending alone.
    const std::int64_t before = residentBytes();
    std::int64_t peak = before;
    const auto t0 = Clock::now();
    VNetworkReply* reply = manager.post(VNetworkRequest(VUrl(VString::fromUtf8(url))), multiPart);
    multiPart->setParent(reply);
    // Memory is sampled at each progress signal, since a reading at the end alone would miss
    // buffers that were already released.
    reply->uploadProgress.connect(
        [&](std::int64_t, std::int64_t) { peak = std::max(peak, residentBytes()); });
    reply->finished.connect([&] { loop->quit(); });
    loop->exec();
    run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    peak = std::max(peak, residentBytes());
    run.rssGrowth = peak - before;
    // 204 is what the /upload location answers. The result is copied out before the reply is
    // deleted.
    run.ok = reply->error() == VNetworkReply::NoError && reply->httpStatusCode() == 204;
    delete reply;
    return run;
}

std::size_t readFile(char* buffer, std::size_t size, std::size_t count, void* userp) {
    // With an element size of 1, fread returns bytes, which is what libcurl expects; 0 at the end
    // of the file ends the part.
    return std::fread(buffer, 1, size * count, static_cast<std::FILE*>(userp));
}

// The same upload by hand: a curl mime body with the file part read from disk.
UploadRun rawUpload(const std::string& url, const std::string& path, std::int64_t size) {
    UploadRun run;
    CURL* easy = curl_easy_init();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    curl_mime* mime = curl_mime_init(easy);
    curl_mimepart* meta = curl_mime_addpart(mime);
    curl_mime_name(meta, "meta");
    curl_mime_data(meta, "{\"kind\":\"backup\"}", CURL_ZERO_TERMINATED);
    curl_mime_type(meta, "application/json");
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, "file");
    curl_mime_filename(part, "big.bin");
    curl_mime_type(part, "application/octet-stream");
    // Passing the size lets libcurl announce the content length in advance. There is no seek
    // callback, so the part cannot be rewound, and no free callback, because the file is closed
    // below.
    curl_mime_data_cb(part, size, &readFile, nullptr, nullptr, in);
    curl_slist* headers = curl_slist_append(nullptr, "Accept:");
    // Without this, libcurl may announce a large body with Expect: 100-continue and wait for an
    // answer before sending it.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024L);
    CURLM* multi = curl_multi_init();
    const std::int64_t before = residentBytes();
    const auto t0 = Clock::now();
    curl_multi_add_handle(multi, easy);
    // Starts at 1 to enter the loop; curl_multi_perform sets it to 0 once the transfer has ended,
    // whether it succeeded or failed.
    int running = 1;
    while (running) {
        curl_multi_perform(multi, &running);
        if (running)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // One reading after the transfer, whereas oursUpload reports the highest of many samples.
    run.rssGrowth = residentBytes() - before;
    int left = 0;
    CURLMsg* m = curl_multi_info_read(multi, &left);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // m is null when no completion message was queued, and that counts as a failed upload.
    run.ok = m && m->data.result == CURLE_OK && status == 204;
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    std::fclose(in);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    long requests = 20000;
    int rounds = 3;
    std::int64_t uploadMb = 200;
    std::string nginxBinary = "/usr/sbin/nginx";
    // "ours" or "raw" runs one side alone (for profiling), "raw-fresh" raw libcurl taking a fresh
    // handle per request.
    std::string side = "both";
    int onlyInFlight = 0; // 1 or 64 runs that mode alone
    // Arguments are read in pairs of flag and value. A last flag without a value is ignored, and
    // so is an unknown pair.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--requests")
            requests = std::atol(argv[i + 1]);
        else if (arg == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else if (arg == "--nginx")
            nginxBinary = argv[i + 1];
        else if (arg == "--upload-mb")
            uploadMb = std::atoll(argv[i + 1]);
        else if (arg == "--side")
            side = argv[i + 1];
        else if (arg == "--in-flight")
            onlyInFlight = std::atoi(argv[i + 1]);
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    bench::BenchNginx nginx;
    // A client_max_body_size of 0 lifts nginx's limit, whose default of 1 MB would reject the
    // upload. The server is stopped by the destructor of nginx, on every return from main.
    if (!nginx.start(nginxBinary,
                     std::string("    client_max_body_size 0;\n"
                                 "    location = /small {\n      default_type application/json;\n"
                                 "      return 200 '") +
                         kSmallBody + "';\n    }\n    location = /upload {\n      return 204;\n    }\n",
                     4096)) {
        std::fprintf(stderr, "bench_transport: cannot start nginx (%s)\n", nginxBinary.c_str());
        return 1;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.port());
    const std::string smallUrl = base + "/small";

    // Made before the managers and therefore destroyed after them; oursGets and oursUpload find it
    // through VEventLoop::current().
    VEventLoop loop;
    VNetworkAccessManager network;
    VRestAccessManager rest(&network);
    const VNetworkRequest request{VUrl(VString::fromUtf8(smallUrl))};

    int status = 0;
    for (int inFlight : {1, 64}) {
        if (onlyInFlight && inFlight != onlyInFlight)
            continue;
        // Warm up both sides: connections, handles, caches.
        const bool runOurs = side != "raw" && side != "raw-fresh";
        // The results of these 1000 requests are dropped, failures included.
        if (runOurs)
            oursGets(rest, request, 1000, inFlight);
        if (side != "ours")
            rawGets(smallUrl, 1000, inFlight);
        // 1e9 seconds is more than a round can take, so the first round replaces it.
        double bestOurs = 1e9, bestRaw = 1e9, bestFresh = 1e9, cpuOurs = 0, cpuRaw = 0, cpuFresh = 0;
        long failures = 0;
        for (int r = 0; r < rounds; ++r) {
            // A side that is switched off counts as one second without failures, which keeps the
            // divisions below finite; its printed rates mean nothing.
            const Run ours = runOurs ? oursGets(rest, request, requests, inFlight) : Run{1, 1, 0};
            // With raw-fresh, the fresh-handle run is reported in the plain raw columns; the
            // separate fresh run exists only when both sides are on.
            const Run raw =
                side != "ours" ? rawGets(smallUrl, requests, inFlight, side == "raw-fresh") : Run{1, 1, 0};
            const Run fresh = side == "both" ? rawGets(smallUrl, requests, inFlight, true) : Run{1, 1, 0};
            failures += ours.failures + raw.failures + fresh.failures;
            // The CPU time is taken from the same round as the best wall time, so the two figures
            // describe one run and not a mix of rounds.
            if (fresh.seconds < bestFresh) {
                bestFresh = fresh.seconds;
                cpuFresh = fresh.cpu;
            }
            if (ours.seconds < bestOurs) {
                bestOurs = ours.seconds;
                cpuOurs = ours.cpu;
            }
            if (raw.seconds < bestRaw) {
                bestRaw = raw.seconds;
                cpuRaw = raw.cpu;
            }
            std::printf(
                "round %d, %d in flight: ours %.0f/s (user %.1f us), raw libcurl %.0f/s (user %.1f us), raw "
                "with fresh handles %.0f/s (user %.1f us)\n",
                r + 1, inFlight, requests / ours.seconds, ours.user / requests * 1e6, requests / raw.seconds,
                raw.user / requests * 1e6, requests / fresh.seconds, fresh.user / requests * 1e6);
        }
        // 20000 requests with a best round of 2 s give 10000 requests/s; 0.6 s of CPU in that
        // round would be 30 us each.
        const double oursRate = requests / bestOurs, rawRate = requests / bestRaw;
        std::printf("%d in flight: ours %.0f requests/s (%.2f us CPU each), raw libcurl %.0f requests/s "
                    "(%.2f us CPU each), ratio %.3f%s\n",
                    inFlight, oursRate, cpuOurs / requests * 1e6, rawRate, cpuRaw / requests * 1e6,
                    oursRate / rawRate, failures ? ", FAILURES" : "");
        // The last column is the target ratio of ours to raw. It is only printed: the exit status
        // depends on failures, not on speed.
        std::printf("RESULT transport_get_%s %.1f %.1f requests/s %s\n",
                    inFlight == 1 ? "sequential" : "64_in_flight", oursRate, rawRate,
                    inFlight == 1 ? "0.90" : "0.95");
        if (side == "both") {
            const double freshRate = requests / bestFresh;
            std::printf("%d in flight: raw libcurl with a fresh handle per request %.0f requests/s (%.2f us "
                        "CPU each), "
                        "ratio %.3f\n",
                        inFlight, freshRate, cpuFresh / requests * 1e6, oursRate / freshRate);
            std::printf("RESULT transport_get_%s_vs_fresh_handles %.1f %.1f requests/s -\n",
                        inFlight == 1 ? "sequential" : "64_in_flight", oursRate, freshRate);
        }
        if (failures)
            status = 1;
    }

    // A writable array and not a pointer to a literal, because mkdtemp replaces the XXXXXX in
    // place.
    char pattern[] = "/tmp/bench_transport_upload.XXXXXX";
    if (uploadMb > 0 && ::mkdtemp(pattern)) {
        const std::string dir = pattern;
        const std::string path = dir + "/big.bin";
        // Shifting by 20 turns megabytes into bytes: 200 becomes 209715200.
        const std::int64_t size = uploadMb << 20;
        if (makeSparseFile(path, size)) {
            const std::string uploadUrl = base + "/upload";
            oursUpload(network, uploadUrl, path); // warm: first-use allocations are not growth
            const UploadRun raw = rawUpload(uploadUrl, path, size);
            const UploadRun ours = oursUpload(network, uploadUrl, path);
            const double mb = static_cast<double>(size) / (1 << 20);
            std::printf(
                "upload of %.0f MB: ours %.2f s (%.0f MB/s, RSS growth %.1f MB), raw libcurl mime %.2f s "
                "(%.0f MB/s, RSS growth %.1f MB)%s\n",
                mb, ours.seconds, mb / ours.seconds, ours.rssGrowth / 1048576.0, raw.seconds,
                mb / raw.seconds, raw.rssGrowth / 1048576.0, ours.ok && raw.ok ? "" : ", FAILED");
            std::printf("RESULT transport_upload_%lldMB %.1f %.1f MB/s -\n", static_cast<long long>(uploadMb),
                        mb / ours.seconds, mb / raw.seconds);
            // A cost against the budget: ratio = 16 MB / growth, met when at least 1.
            std::printf("RESULT transport_upload_rss_growth %.2f 16 MB 1.00\n",
                        std::max(0.01, ours.rssGrowth / 1048576.0));
            if (!ours.ok || !raw.ok)
                status = 1;
        }
        std::error_code ec;
        // The error_code overload does not throw, so a failed removal does not change the result.
        std::filesystem::remove_all(dir, ec);
    }
    return status;
}
