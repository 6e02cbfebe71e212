// JSON parsing into the platform's DOM, reading the DOM back and compact rendering, measured
// beside nlohmann::json (parse into its DOM, the same reads, dump) and simdjson's own DOM (parse
// only) on one generated document of about 5 MB that looks like an API response: an array of
// records with strings, integers, doubles, booleans, nested objects and arrays. Prints MB/s per
// case, the memory each DOM takes, and the ratios at the end.

#include <VessaCore/VJsonDocument.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

// One API-like record per element; keys in the order a server would write them (not sorted).
std::string makeDocument(std::size_t targetBytes) {
    // The seed is fixed and the numbers come straight from the engine by modulo, with no
    // distribution object between, so one build makes the same document in every run and its
    // figures can be compared.
    std::mt19937_64 random(20240601);
    const char* firstNames[] = {"Anna", "Bernd",    "Chiara",  "Dmitri",
                                "Elif", "François", "Günther", "Hiroshi"};
    const char* cities[] = {"Berlin",   "Zürich", "São Paulo", "Kraków",
                            "Montréal", "Tokyo",  "Nairobi",   "Austin"};
    const char* tags[] = {"alpha", "beta", "gamma", "premium", "trial", "internal", "eu-west-1", "legacy"};
    const char* words[] = {"lorem",      "ipsum", "dolor",  "sit", "amet",    "consectetur",
                           "adipiscing", "elit",  "sed",    "do",  "eiusmod", "tempor",
                           "incididunt", "ut",    "labore", "et",  "dolore",  "magna"};
    std::string out = "[";
    char buffer[512];
    // The size is tested before a record is added, so the text ends up to one record, plus the
    // closing bracket, beyond targetBytes.
    for (int id = 1; out.size() < targetBytes; ++id) {
        if (id > 1)
            out += ',';
        // Gives 0 to n - 1, so r(24) is an hour from 0 to 23 and r(8) a valid index into an array
        // of eight. The argument must be positive, as it is the divisor.
        const auto r = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const char* name = firstNames[r(8)];
        // The values are bounded to fit their formats: r(4096) is at most fff, three hex digits
        // after the literal 4 and a of the UUID, and the mask keeps 48 bits, twelve digits. Days
        // stop at 28, which exists in every month. The balance runs from -10^13 to 10^13 - 1,
        // beyond 32 bits, so parsers must handle wide integers of both signs.
        std::snprintf(
            buffer, sizeof buffer,
            "{\"id\":%d,\"uuid\":\"%08x-%04x-4%03x-a%03x-%012llx\",\"name\":\"%s %c.\",\"email\":\"%s.%d@"
            "example.com\",\"active\":%s,\"score\":%.3f,\"balance\":%lld,\"created_at\":\"2024-%02d-%02dT%"
            "02d:"
            "%02d:%02dZ\",",
            id, static_cast<unsigned>(random()), r(65536), r(4096), r(4096),
            static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL), name, 'A' + r(26), name, id,
            r(2) ? "true" : "false", (random() % 1000000) / 997.0,
            static_cast<long long>(random() % 20000000000000LL) - 10000000000000LL, 1 + r(12), 1 + r(28),
            r(24), r(60), r(60));
        out += buffer;
        out += "\"tags\":[";
        // One to four tags; the first gets no comma before it, and the same tag may turn up twice.
        for (int t = 0, n = 1 + r(4); t < n; ++t)
            out += (t ? ",\"" : "\"") + std::string(tags[r(8)]) + "\"";
        // Latitudes run from -90 to 89.999 and longitudes from -180 to 179.999. The zip code is
        // padded to five digits and quoted, so 42 becomes "00042".
        std::snprintf(buffer, sizeof buffer,
                      "],\"address\":{\"street\":\"%d %s "
                      "Street\",\"city\":\"%s\",\"zip\":\"%05d\",\"geo\":{\"lat\":%.6f,"
                      "\"lng\":%.6f}},\"orders\":[",
                      1 + r(999), words[r(18)], cities[r(8)], r(100000), r(180000) / 1000.0 - 90,
                      r(360000) / 1000.0 - 180);
        out += buffer;
        // Zero to three orders, so empty arrays occur too. With o below 10, id * 10 + o is unique
        // across the document: record 12 can hold orders 120, 121 and 122.
        for (int o = 0, n = r(4); o < n; ++o) {
            std::snprintf(
                buffer, sizeof buffer,
                "%s{\"order_id\":%d,\"amount\":%.2f,\"currency\":\"%s\",\"items\":[%d,%d,%d],\"paid\":%s,"
                "\"coupon\":null}",
                o ? "," : "", id * 10 + o, r(100000) / 100.0, r(2) ? "EUR" : "USD", r(1000), r(1000), r(1000),
                r(2) ? "true" : "false");
            out += buffer;
        }
        out += "],\"description\":\"";
        for (int w = 0, n = 8 + r(24); w < n; ++w) {
            out += w ? " " : "";
            out += words[r(18)];
        }
        // About one description in four carries escapes, which a parser has to decode; the others
        // end in raw UTF-8 bytes. The character after \xa9 must not be a hex digit, or the
        // compiler would read it as part of that escape.
        out += r(4) == 0 ? " \\\"quoted\\\" \\u00e9t\\u00e9\\n\"}" : " caf\xc3\xa9.\"}";
    }
    out += "]";
    return out;
}

// Built on the first call and shared by all cases. main asks for its size before anything else
// uses it, so neither a timed loop nor the memory measurement pays for the generation.
const std::string& document() {
    static const std::string text = makeDocument(5 * 1000 * 1000);
    return text;
}

// The copy into the platform's byte array is made before the loop. The parsed document is
// destroyed at the end of each iteration, so the time includes releasing it, as it does in the
// nlohmann case.
void BM_VessaParse(benchmark::State& state) {
    const VByteArray text(document());
    for (auto _ : state) {
        VJsonDocument d = VJsonDocument::fromJson(text);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
}

void BM_NlohmannParse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// simdjson may read a little past the end of its input, hence the padded copy, made outside the
// timing. The DOM lives in the parser and root merely points into it, so each parse reuses the
// buffers and replaces the previous document.
void BM_SimdjsonDomParse(benchmark::State& state) {
    const simdjson::padded_string text(document());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS)
            state.SkipWithError("simdjson failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Reads every record the way generated model code does: members looked up by key, strings turned
// into the application's text type, nested objects and arrays walked, every key of the record.
void BM_VessaWalk(benchmark::State& state) {
    const VJsonDocument d = VJsonDocument::fromJson(VByteArray(document()));
    for (auto _ : state) {
        // Everything read flows into sum, which goes to DoNotOptimize; without that the compiler
        // could drop reads whose result nobody uses. BM_NlohmannWalk adds up the same members, and
        // a change to one walk belongs in the other as well.
        std::int64_t sum = 0;
        for (const VJsonValue& record : d.array()) {
            const VJsonObject o = record.toObject();
            sum += o.value("id").toInteger() + o.value("balance").toInteger() + o.value("active").toBool();
            sum += static_cast<std::int64_t>(o.value("score").toDouble());
            sum += o.value("name").toString().size() + o.value("email").toString().size() +
                   o.value("description").toString().size();
            sum += o.value("address").toObject().value("city").toString().size();
            for (const VJsonValue& tag : o.value("tags").toArray())
                sum += tag.toString().size();
            for (const VJsonValue& order : o.value("orders").toArray())
                sum += order.toObject().value("order_id").toInteger();
            for (const VJsonObject::Member& m : o)
                sum += m.key().size();
        }
        benchmark::DoNotOptimize(sum);
    }
    // No text is read here, but the rate is given in bytes of the source document. Both walks use
    // the same size, so their ratio is purely a ratio of times.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void BM_NlohmannWalk(benchmark::State& state) {
    const nlohmann::json j = nlohmann::json::parse(document());
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const nlohmann::json& o : j) {
            // operator[] on a const nlohmann::json does not check that the key exists, so a member
            // may be read this way only because makeDocument writes it into every record.
            sum += o["id"].get<std::int64_t>() + o["balance"].get<std::int64_t>() + o["active"].get<bool>();
            sum += static_cast<std::int64_t>(o["score"].get<double>());
            // get<std::string>() makes a copy, the counterpart of toString() in the other walk; a
            // reference to the stored string would measure less work.
            sum += static_cast<std::int64_t>(o["name"].get<std::string>().size() +
                                             o["email"].get<std::string>().size() +
                                             o["description"].get<std::string>().size());
            sum += static_cast<std::int64_t>(o["address"]["city"].get<std::string>().size());
            for (const nlohmann::json& tag : o["tags"])
                sum += static_cast<std::int64_t>(tag.get<std::string>().size());
            for (const nlohmann::json& order : o["orders"])
                sum += order["order_id"].get<std::int64_t>();
            for (const auto& m : o.items())
                sum += static_cast<std::int64_t>(std::string(m.key()).size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

// Counts the bytes actually produced rather than the size of the source, since the two renderers
// need not write numbers and escapes at the same length.
void BM_VessaRenderCompact(benchmark::State& state) {
    const VJsonDocument d = VJsonDocument::fromJson(VByteArray(document()));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        VByteArray out = d.toJson(VJsonDocument::Compact);
        bytes += out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}

// dump() without an indent gives the compact form. The default nlohmann::json keeps object keys
// sorted, so its output has the same members as the source in another order.
void BM_NlohmannDump(benchmark::State& state) {
    const nlohmann::json j = nlohmann::json::parse(document());
    std::int64_t bytes = 0;
    for (auto _ : state) {
        std::string out = j.dump();
        bytes += static_cast<std::int64_t>(out.size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}

// main looks the rates up by these function names; after a rename the strings passed to show must
// follow, or the ratio silently disappears from the output.
BENCHMARK(BM_VessaParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VessaWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VessaRenderCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

// Keeps each case's throughput so that the ratios can be printed after the table. With
// --benchmark_repetitions the median is taken.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The base class prints the usual table first. Then the rate of each run is stored under its
    // function name: a plain run overwrites the one before it, until a median arrives, after which
    // plain runs are ignored. Runs without a bytes_per_second counter are passed over.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    m_rate[name] = it->second.value;
                    m_median[name] = true;
                }
            } else if (!m_median[name]) {
                m_rate[name] = it->second.value;
            }
        }
    }
    // A case that did not run, for example because of --benchmark_filter, gives 0, which show
    // takes as "print nothing".
    double rate(const std::string& name) const {
        const auto it = m_rate.find(name);
        return it == m_rate.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_rate;
    std::map<std::string, bool> m_median;
};

// Large blocks are mapped one by one and counted in hblkhd, not in uordblks; a DOM of several
// megabytes may use both kinds, so the sum is needed.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The heap a parsed document holds, in MB, measured in a child process: the platform keeps the
// memory of dropped documents for the next one, which would hide what a document takes, and large
// blocks freed here would change when the allocator gives memory back to the system in the
// benchmarks that follow. The first parse sizes the thread's parser and is kept, so that the
// second one measures the DOM.
std::pair<double, double> domMemory() {
    // The child sends its two sizes to the parent as raw doubles through this pipe: channel[0] is
    // the reading end, channel[1] the writing end.
    int channel[2];
    if (pipe(channel) != 0)
        return {0, 0};
    const pid_t child = fork();
    if (child == 0) {
        const VByteArray text(document());
        const VJsonDocument first = VJsonDocument::fromJson(text);
        std::size_t before = heapInUse();
        const VJsonDocument ours = VJsonDocument::fromJson(text);
        const std::size_t oursBytes = heapInUse() - before;
        // Taken afresh while the platform's documents are still alive, so their memory is in the
        // baseline and not charged to nlohmann::json. The source text was built before the fork
        // and is not counted either.
        before = heapInUse();
        const nlohmann::json theirs = nlohmann::json::parse(document());
        const std::size_t theirsBytes = heapInUse() - before;
        const double sizes[2] = {static_cast<double>(oursBytes) / 1e6,
                                 static_cast<double>(theirsBytes) / 1e6};
        const bool written = write(channel[1], sizes, sizeof sizes) == static_cast<ssize_t>(sizeof sizes);
        // _exit skips the stdio flush and the exit handlers. With a plain exit, output the parent
        // had buffered before the fork, such as the document line, could be printed twice.
        _exit(written ? 0 : 1);
    }
    // The parent must give up its own writing end before it reads. Otherwise a child that dies
    // without writing would leave read waiting for ever, because the pipe would still have a
    // writer.
    close(channel[1]);
    double sizes[2] = {0, 0};
    // After a failed fork or a short read both sizes are reset, so that half a result is not
    // reported.
    if (child < 0 || read(channel[0], sizes, sizeof sizes) != static_cast<ssize_t>(sizeof sizes))
        sizes[0] = sizes[1] = 0;
    close(channel[0]);
    // Collects the child so that no zombie remains. The test matters: after a failed fork child is
    // -1, which waitpid takes as "any child".
    if (child > 0)
        waitpid(child, nullptr, 0);
    return {sizes[0], sizes[1]};
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("document: %.2f MB\n", static_cast<double>(document().size()) / 1e6);
    // Measured before the benchmarks run, as the child inherits the heap of this process and would
    // otherwise start with whatever the cases had left there.
    const auto [oursMemory, theirsMemory] = domMemory();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double mb = 1e6;
    // `key` names the machine-readable RESULT line that scripts/bench collects.
    const auto show = [&](const char* key, const char* label, const char* ours, const char* theirs,
                          double target) {
        // Rates are throughputs, so a / b above 1 means the first named side is faster: 800
        // against 200 MB/s prints 4.00x and just meets a target of 4.0.
        const double a = reporter.rate(ours), b = reporter.rate(theirs);
        if (a > 0 && b > 0) {
            std::printf("%-34s %8.1f MB/s vs %8.1f MB/s  ratio %.2fx%s\n", label, a / mb, b / mb, a / b,
                        target > 0 ? (a / b >= target ? "  (target met)" : "  (below target)") : "");
            if (target > 0)
                std::printf("RESULT %s %.1f %.1f MB/s %.2f\n", key, a / mb, b / mb, target);
            else
                std::printf("RESULT %s %.1f %.1f MB/s -\n", key, a / mb, b / mb);
        }
    };
    show("json_parse", "parse: Vessa / nlohmann", "BM_VessaParse", "BM_NlohmannParse", 4.0);
    show("json_parse_vs_simdjson", "parse: Vessa / simdjson DOM", "BM_VessaParse", "BM_SimdjsonDomParse",
         0.4);
    // A target of 0 stands for "none": the verdict is left out and the RESULT line ends in a dash.
    show("json_walk", "read the DOM: Vessa / nlohmann", "BM_VessaWalk", "BM_NlohmannWalk", 0);
    show("json_render", "render compact: Vessa / nlohmann", "BM_VessaRenderCompact", "BM_NlohmannDump", 1.5);
    // The ratio is turned round here, theirs over ours, because less memory is better; above 1
    // still speaks for the platform.
    std::printf("%-34s %8.1f MB      vs %8.1f MB      ratio %.2fx\n", "DOM memory: Vessa / nlohmann",
                oursMemory, theirsMemory, theirsMemory / oursMemory);
    std::printf("RESULT json_dom_memory %.1f %.1f MB -\n", oursMemory, theirsMemory);
    return 0;
}
