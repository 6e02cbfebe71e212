// The whole cycle of a generated-style operation (getPetById: server URL, request input, request
// construction, dispatch, waiting in the event loop, response parsing, conversion into a model)
// beside raw libcurl multi sending the same request with the same headers and nlohmann::json
// reading the same body into the same fields. Both run against one nginx on 127.0.0.1 that this
// program starts with a temporary prefix and stops at the end; rounds of the two sides alternate
// so that both see the same machine load. Prints requests/s, the ratio, the CPU time per call of
// each side and, from their difference, the library's own CPU time per call outside libcurl.
//
// Usage: bench_call [--requests N] [--rounds R] [--nginx PATH] [--side ours|peer|both]
//                  [--in-flight 1|64] [--pin CPU,CPU,CPU] [--shape handwritten|operation]
//                  [--body-sizes BYTES,BYTES...]
// --body-sizes runs the call for each size of body in turn (the pet with more tags, served from a
// file; the smallest, the default 142 bytes, by nginx's return): rows for another size than the
// default carry it in their name (call_inflight64_1KB). Above 10 KB a round has a fortieth of the
// requests (at least 256): the peer's JSON parser takes milliseconds for such a body.
// --shape operation makes our side the operation as the generator emits it (VOAIOperation, a
// VOAIModel, a typed result through a signal and a callable) instead of the hand-written steps on
// the layer below; its rows are named call_operation_*.
// --pin puts the calling thread on the first CPU and nginx's two workers on the others, each alone,
// which steadies the figures on a shared machine.
#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIConversions.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>
#include <VessaOpenApiCommon/VOAIModel.h>
#include <VessaOpenApiCommon/VOAIObject.h>
#include <VessaOpenApiCommon/VOAIOperation.h>
#include <VessaOpenApiCommon/VOAIServerConfiguration.h>

#include "support/BenchNginx.h"
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace VessaOpenApiCommon;

namespace {

// A single pet as a REST API returns it; the server sends it for every request.
const char* const kBody =
    R"({"id":4711,"name":"doggie","status":"available","vaccinated":true,"weight":12.5,)"
    R"("category":{"id":1,"name":"Dogs"},"tags":["friendly","small"]})";

// The pet with tags added until the body has about `size` bytes (the smallest is kBody itself).
std::string bodyOfSize(std::size_t size) {
    std::string body = kBody;
    if (size <= body.size())
        return body;
    body.resize(body.size() - 2); // without "]}"
    char tag[32];
    for (int i = 0; body.size() + 2 < size; ++i) {
        std::snprintf(tag, sizeof tag, ",\"tag-%05d\"", i);
        body += tag;
    }
    return body + "]}";
}

// "1KB", "100KB" or "142B" for row names and the report.
std::string sizeName(std::size_t size) {
    return size >= 1024 && size % 1024 == 0 ? std::to_string(size / 1024) + "KB" : std::to_string(size) + "B";
}

// ---- our side: a generated-style model and API class ---------------------------------------------

class Pet : public VOAIObject {
public:
    void fromJsonObject(const VJsonObject& json) override {
        m_idValid = fromJsonValue(m_id, json.value("id"));
        m_nameValid = fromJsonValue(m_name, json.value("name"));
        m_statusValid = fromJsonValue(m_status, json.value("status"));
        m_vaccinatedValid = fromJsonValue(m_vaccinated, json.value("vaccinated"));
        m_weightValid = fromJsonValue(m_weight, json.value("weight"));
    }
    bool isValid() const override { return m_idValid && m_nameValid; }
    std::int64_t id() const { return m_id; }
    const VString& name() const { return m_name; }
    const VString& status() const { return m_status; }
    bool vaccinated() const { return m_vaccinated; }
    double weight() const { return m_weight; }

private:
    std::int64_t m_id = 0;
    VString m_name, m_status;
    bool m_vaccinated = false;
    double m_weight = 0;
    bool m_idValid = false, m_nameValid = false, m_statusValid = false, m_vaccinatedValid = false,
         m_weightValid = false;
};

// The same pet as the generator writes it.
class GeneratedPet : public VOAIModel {
public:
    VString name;
    std::int64_t id = 0;
    std::optional<VString> status;
    std::optional<bool> vaccinated;
    std::optional<double> weight;

    VJsonObject asJsonObject() const override {
        VJsonObject json;
        writeJsonMember(json, "id", id);
        writeJsonMember(json, "name", name);
        writeJsonMember(json, "status", status);
        writeJsonMember(json, "vaccinated", vaccinated);
        writeJsonMember(json, "weight", weight);
        return json;
    }
    void fromJsonObject(const VJsonObject& json) override {
        bool ok = readRequiredJsonMember(json, "id", id);
        ok = readRequiredJsonMember(json, "name", name) && ok;
        ok = readJsonMember(json, "status", status) && ok;
        ok = readJsonMember(json, "vaccinated", vaccinated) && ok;
        ok = readJsonMember(json, "weight", weight) && ok;
        setValid(ok);
    }
};

class PetApi : public VOAIBaseApi {
public:
    using GetPetByIdResult = VOAIResult<GeneratedPet>;
    VSignal<GetPetByIdResult> getPetByIdFinished;

    // The operation as the generator emits it.
    VOAICall getPetByIdOperation(std::int64_t petId, const VObject* context,
                                 VOAICallback<GetPetByIdResult> callback) {
        VOAIOperation op(*this, "getPetById", "GET", "/pet/{petId}");
        op.setPathParameter("petId", toJsonValue(petId));
        static constexpr VOAISecurityScheme apiKeyScheme =
            VOAISecurityScheme::apiKey("api_key", VOAIParameterLocation::Header, "api_key");
        op.authorize({{apiKeyScheme}});
        op.setAccept("application/json");
        static constexpr VOAIResponseCase responses[] = {{"200", VOAIBodyFormat::Json}, {"404"}};
        return op.send(responses, getPetByIdFinished, context, std::move(callback));
    }

    explicit PetApi(int port) {
        VMap<VString, VOAIServerVariable> variables;
        variables.emplace("port", VOAIServerVariable("", VString::number(port), {}));
        setServersForOperation(
            "getPetById", {VOAIServerConfiguration("http://127.0.0.1:{port}/v2", "loopback", variables)});
        setApiKey("api_key", "bench-key");
    }

    // The request exactly as the operation builds it, for the peer to send the same headers.
    VNetworkRequest buildRequest(VOAIHttpRequestInput& input, VByteArray& body) {
        setBaseServerUrl("getPetById");
        input.headers().append("api_key", "bench-key");
        input.headers().append("Accept", "application/json");
        return VOAIHttpRequestWorker::getNetworkRequest(
            input, body, networkRequestFactory(), responseCompressionEnabled(), requestCompressionEnabled());
    }

    void getPetById(std::int64_t petId, std::function<void(bool, const Pet&)> done) {
        setBaseServerUrl("getPetById");
        VOAIHttpRequestInput input("/pet/" + toStringValue(petId), "GET");
        input.headers().append("api_key", "bench-key");
        input.headers().append("Accept", "application/json");
        VByteArray body;
        VNetworkRequest request = VOAIHttpRequestWorker::getNetworkRequest(
            input, body, networkRequestFactory(), responseCompressionEnabled(), requestCompressionEnabled());
        VNetworkReply* reply = execute(input, request, body);
        if (!reply) {
            done(false, Pet());
            return;
        }
        VOAICallerInfo info;
        info.context = this;
        setCallerInfo(reply, info);
        reply->finished.connect(this, [this, reply, done = std::move(done)] {
            const VOAICallerInfo caller = takeCallerInfo(reply);
            const bool transferred =
                reply->error() == VNetworkReply::NoError && reply->httpStatusCode() == 200;
            const VByteArray bytes =
                VOAIHttpRequestWorker::parseResponse(VRestReply(reply), workingDirectory(), nullptr);
            Pet pet;
            VJsonParseError error;
            const VJsonDocument document = VJsonDocument::fromJson(bytes, &error);
            const bool ok = transferred && caller.context && error.error == VJsonParseError::NoError &&
                            document.isObject() && fromJsonValue(pet, VJsonValue(document.object())) &&
                            pet.isValid();
            done(ok, pet);
        });
    }
};

struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user + system of this thread
    double systemSeconds = 0;
    long failures = 0;
};

double threadCpu(double* system = nullptr) {
    rusage u{};
    ::getrusage(RUSAGE_THREAD, &u);
    if (system)
        *system = u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// `total` calls with `inFlight` of them running at any time; each finished call starts the next.
Run runOurs(PetApi& api, VEventLoop& loop, long total, int inFlight, bool operation, std::int64_t petId) {
    long started = 0, finished = 0;
    Run run;
    std::function<void()> startOne;
    auto next = [&] {
        if (started < total)
            startOne();
        else if (finished == total)
            loop.quit();
    };
    startOne = [&] {
        ++started;
        if (operation) {
            api.getPetByIdOperation(petId, &api, [&](const PetApi::GetPetByIdResult& result) {
                ++finished;
                if (!result.isSuccess() || result.value.id != 4711 || result.value.name.size() != 6)
                    ++run.failures;
                next();
            });
            return;
        }
        api.getPetById(petId, [&](bool ok, const Pet& pet) {
            ++finished;
            if (!ok || pet.id() != 4711 || pet.name().size() != 6)
                ++run.failures;
            next();
        });
    };
    double sys0 = 0;
    const double cpu0 = threadCpu(&sys0);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < inFlight && started < total; ++i)
        startOne();
    loop.exec();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double sys1 = 0;
    run.cpuSeconds = threadCpu(&sys1) - cpu0;
    run.systemSeconds = sys1 - sys0;
    return run;
}

// ---- the peer: raw libcurl multi and nlohmann::json ----------------------------------------------

struct NPet {
    std::int64_t id = 0;
    std::string name, status;
    bool vaccinated = false;
    double weight = 0;
};

class RawCurl {
public:
    RawCurl(std::string url, const VHttpHeaders& headers) : m_url(std::move(url)) {
        m_multi = curl_multi_init();
        for (std::ptrdiff_t i = 0; i < headers.size(); ++i)
            m_headers = curl_slist_append(
                m_headers, (std::string(headers.nameAt(i)) + ": " + std::string(headers.valueAt(i))).c_str());
        // As the library's transport does for a request without these headers.
        m_headers = curl_slist_append(m_headers, "Expect:");
    }
    ~RawCurl() {
        for (Slot& s : m_slots)
            curl_easy_cleanup(s.easy);
        curl_multi_cleanup(m_multi);
        curl_slist_free_all(m_headers);
    }

    // `freshHandles`: a new easy handle for every request, as the library's transport takes one
    // with libcurl older than 8.1.0, where reused handles are unsafe (see the transport engine).
    void setUrl(std::string url) { m_url = std::move(url); }

    Run run(long total, int inFlight, bool freshHandles = false) {
        if (static_cast<int>(m_slots.size()) < inFlight) {
            m_slots.resize(inFlight);
            for (Slot& s : m_slots)
                if (!s.easy)
                    s.easy = curl_easy_init();
        }
        Run run;
        long started = 0, finished = 0;
        const auto startOne = [&](Slot& s) {
            ++started;
            s.body.clear();
            if (freshHandles) {
                curl_easy_cleanup(s.easy);
                s.easy = curl_easy_init();
            }
            CURL* e = s.easy;
            curl_easy_reset(e);
            curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headers);
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &RawCurl::write);
            curl_easy_setopt(e, CURLOPT_WRITEDATA, &s.body);
            curl_easy_setopt(e, CURLOPT_PRIVATE, &s);
            curl_multi_add_handle(m_multi, e);
        };
        double sys0 = 0;
        const double cpu0 = threadCpu(&sys0);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < inFlight && started < total; ++i)
            startOne(m_slots[i]);
        while (finished < total) {
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int queued = 0;
            while (CURLMsg* m = curl_multi_info_read(m_multi, &queued)) {
                if (m->msg != CURLMSG_DONE)
                    continue;
                Slot* s = nullptr;
                curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &s);
                long status = 0;
                curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &status);
                const bool transferred = m->data.result == CURLE_OK && status == 200;
                curl_multi_remove_handle(m_multi, m->easy_handle);
                ++finished;
                NPet pet;
                bool ok = false;
                if (transferred) {
                    const nlohmann::json j = nlohmann::json::parse(s->body, nullptr, false);
                    if (j.is_object()) {
                        const auto get = [&](const char* key, auto& target) {
                            const auto it = j.find(key);
                            if (it != j.end() && !it->is_null())
                                it->get_to(target);
                        };
                        get("id", pet.id);
                        get("name", pet.name);
                        get("status", pet.status);
                        get("vaccinated", pet.vaccinated);
                        get("weight", pet.weight);
                        ok = true;
                    }
                }
                if (!ok || pet.id != 4711 || pet.name.size() != 6)
                    ++run.failures;
                if (started < total)
                    startOne(*s);
            }
            if (finished < total)
                curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        }
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double sys1 = 0;
        run.cpuSeconds = threadCpu(&sys1) - cpu0;
        run.systemSeconds = sys1 - sys0;
        return run;
    }

private:
    struct Slot {
        CURL* easy = nullptr;
        std::string body;
    };
    static std::size_t write(char* data, std::size_t, std::size_t n, void* user) {
        static_cast<std::string*>(user)->append(data, n);
        return n;
    }
    std::string m_url;
    CURLM* m_multi = nullptr;
    curl_slist* m_headers = nullptr;
    std::vector<Slot> m_slots;
};

long argument(int argc, char** argv, const char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::strtol(argv[i + 1], nullptr, 10);
    return fallback;
}

const char* textArgument(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    const long requests = std::max(64L, argument(argc, argv, "--requests", 20000));
    const int rounds = static_cast<int>(std::max(1L, argument(argc, argv, "--rounds", 3)));
    const std::string nginxBinary = textArgument(argc, argv, "--nginx", "/usr/sbin/nginx");
    // "ours" or "peer" runs one side only (for profiling it), "peer-fresh" the peer taking a fresh
    // handle per request; both by default.
    const std::string side = textArgument(argc, argv, "--side", "both");
    const bool peerFresh = side == "peer-fresh";
    const bool runLibrary = side != "peer" && !peerFresh, runPeer = side != "ours";
    // 1 or 64 runs that mode only; both by default.
    const long onlyInFlight = argument(argc, argv, "--in-flight", 0);
    const bool operation = std::string(textArgument(argc, argv, "--shape", "handwritten")) == "operation";
    const char* rowPrefix = operation ? "call_operation" : "call";

    int pinned[3] = {-1, -1, -1};
    if (const char* pin = textArgument(argc, argv, "--pin", nullptr);
        pin && std::sscanf(pin, "%d,%d,%d", &pinned[0], &pinned[1], &pinned[2]) != 3) {
        std::fprintf(stderr, "bench_call: --pin takes three CPU numbers, as in --pin 2,3,4\n");
        return 2;
    }

    std::vector<std::size_t> sizes;
    for (const char* at = textArgument(argc, argv, "--body-sizes", "142"); *at;) {
        char* after = nullptr;
        const unsigned long size = std::strtoul(at, &after, 10);
        if (after == at || size == 0) {
            std::fprintf(stderr, "bench_call: --body-sizes takes sizes in bytes, as in 142,1024,102400\n");
            return 2;
        }
        sizes.push_back(std::max<std::size_t>(size, std::strlen(kBody)));
        at = *after == ',' ? after + 1 : after;
    }

    // The default body comes from nginx's return (as before sizes were added); larger ones from
    // files, one exact location each, with the pet's id in the path being the size.
    char bodyDir[] = "/tmp/bench_call_bodies.XXXXXX";
    if (!::mkdtemp(bodyDir)) {
        std::perror("bench_call: mkdtemp");
        return 1;
    }
    ::chmod(bodyDir, 0755); // nginx's workers may run as another user
    std::string locations =
        std::string("    location / {\n      default_type application/json;\n      return 200 '") + kBody +
        "';\n    }\n";
    for (const std::size_t size : sizes) {
        if (size == std::strlen(kBody))
            continue;
        const std::string path = std::string(bodyDir) + "/pet-" + std::to_string(size) + ".json";
        std::ofstream(path) << bodyOfSize(size);
        locations += "    location = /v2/pet/" + std::to_string(size) +
                     " {\n      default_type application/json;\n      etag off;\n"
                     "      open_file_cache max=16;\n      open_file_cache_valid 1h;\n      alias " +
                     path + ";\n    }\n";
    }

    curl_global_init(CURL_GLOBAL_DEFAULT);
    bench::BenchNginx nginx;
    if (pinned[0] >= 0)
        nginx.setWorkerCpus(pinned[1], pinned[2]);
    if (!nginx.start(nginxBinary, locations)) {
        std::fprintf(stderr, "bench_call: nginx (%s) did not start\n", nginxBinary.c_str());
        return 1;
    }

    if (pinned[0] >= 0) {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        CPU_SET(pinned[0], &cpus);
        if (::sched_setaffinity(0, sizeof cpus, &cpus) != 0)
            std::perror("bench_call: sched_setaffinity");
    }

    int status = 0;
    {
        VEventLoop loop;
        PetApi api(nginx.port());

        // The peer sends what the operation sends: same URL, same headers in the same order.
        VOAIHttpRequestInput probeInput("/pet/" + toStringValue(std::int64_t(4711)), "GET");
        VByteArray probeBody;
        const VNetworkRequest probe = api.buildRequest(probeInput, probeBody);
        const std::string url = probe.url().toEncoded().toStdString();
        RawCurl peer(url, probe.headers());
        std::printf("request: GET %s\n", url.c_str());
        for (std::ptrdiff_t i = 0; i < probe.headers().size(); ++i)
            std::printf("  %.*s: %.*s\n", static_cast<int>(probe.headers().nameAt(i).size()),
                        probe.headers().nameAt(i).data(), static_cast<int>(probe.headers().valueAt(i).size()),
                        probe.headers().valueAt(i).data());

        // Warm both sides: connections open, handles and pools filled.
        runOurs(api, loop, 256, 64, operation, 4711);
        peer.run(256, 64);

        for (const std::size_t size : sizes) {
            const bool smallest = size == std::strlen(kBody);
            const std::int64_t petId = smallest ? 4711 : static_cast<std::int64_t>(size);
            const std::string sizeUrl = url.substr(0, url.rfind('/') + 1) + std::to_string(petId);
            peer.setUrl(sizeUrl);
            const long count = size > 10240 ? std::max(256L, requests / 40) : requests;
            const std::string suffix = smallest ? "" : "_" + sizeName(size);
            std::printf("\nbody: %s (%zu bytes), %s; %ld requests per round, best of %d alternating rounds\n",
                        sizeName(size).c_str(), bodyOfSize(size).size(), sizeUrl.c_str(), count, rounds);
            for (const int inFlight : {1, 64}) {
                if (onlyInFlight != 0 && onlyInFlight != inFlight)
                    continue;
                // The peer taking a fresh handle per request only beside the default body.
                const bool fresh = side == "both" && smallest;
                Run bestOurs, bestPeer, bestFresh;
                double ourCpu = 1e30, peerCpu = 1e30;
                double ourSys = 0, peerSys = 0;
                long failures = 0;
                for (int r = 0; r < rounds; ++r) {
                    const Run o =
                        runLibrary ? runOurs(api, loop, count, inFlight, operation, petId) : Run{1, 1, 0};
                    const Run p = runPeer ? peer.run(count, inFlight, peerFresh) : Run{1, 1, 0};
                    const Run f = fresh ? peer.run(count, inFlight, true) : Run{1, 1, 0};
                    failures += o.failures + p.failures + f.failures;
                    if (bestFresh.seconds == 0 || f.seconds < bestFresh.seconds)
                        bestFresh = f;
                    if (bestOurs.seconds == 0 || o.seconds < bestOurs.seconds)
                        bestOurs = o;
                    if (bestPeer.seconds == 0 || p.seconds < bestPeer.seconds)
                        bestPeer = p;
                    if (o.cpuSeconds < ourCpu) {
                        ourCpu = o.cpuSeconds;
                        ourSys = o.systemSeconds;
                    }
                    if (p.cpuSeconds < peerCpu) {
                        peerCpu = p.cpuSeconds;
                        peerSys = p.systemSeconds;
                    }
                }
                const double ours = count / bestOurs.seconds, theirs = count / bestPeer.seconds;
                const double ourUs = ourCpu * 1e6 / count, peerUs = peerCpu * 1e6 / count;
                const char* mode = inFlight == 1 ? "sequential" : "64 in flight";
                std::printf("%-14s library %8.0f req/s   libcurl+nlohmann %8.0f req/s   ratio %.3f\n", mode,
                            ours, theirs, ours / theirs);
                std::printf("%-14s CPU per call: library %.2f us (system %.2f), peer %.2f us (system %.2f), "
                            "library's own %.2f us%s\n",
                            "", ourUs, ourSys * 1e6 / count, peerUs, peerSys * 1e6 / count, ourUs - peerUs,
                            failures ? "  FAILURES" : "");
                const char* modeName = inFlight == 1 ? "sequential" : "inflight64";
                // The targets: 0.97 one at a time and 0.95 at 64 in flight, with the default body.
                const char* target = !smallest ? "-" : inFlight == 1 ? "0.97" : "0.95";
                std::printf("RESULT %s_%s%s %.1f %.1f req/s %s\n", rowPrefix, modeName, suffix.c_str(), ours,
                            theirs, target);
                if (fresh) {
                    const double freshRate = count / bestFresh.seconds;
                    std::printf("%-14s beside libcurl+nlohmann with a fresh handle per request %8.0f req/s   "
                                "ratio %.3f\n",
                                "", freshRate, ours / freshRate);
                    std::printf("RESULT %s_%s_vs_fresh_handles %.1f %.1f req/s -\n", rowPrefix, modeName,
                                ours, freshRate);
                }
                std::printf("RESULT %s_cpu_%s%s %.3f %.3f us/call -\n", rowPrefix, modeName, suffix.c_str(),
                            ourUs, peerUs);
                if (failures) {
                    std::printf("failed calls: %ld\n", failures);
                    status = 1;
                }
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(bodyDir, ignored);
    nginx.stop();
    curl_global_cleanup();
    return status;
}
