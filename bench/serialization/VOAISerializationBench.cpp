// serializeJsonValue on typical parameter values, beside a hand-written std::string serializer of
// the same data (native containers, no JSON values, no UTF-16), which bounds what layout alone costs.
#include <VessaOpenApiCommon/VOAISerialization.h>

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include "support/BestTimeReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace VessaOpenApiCommon;

namespace {

// The JSON builders and the hand-written serializers both read these constants, which is what lets
// main compare their output. The label in main says 10 integers, so it has to follow a change
// here.
const std::vector<std::int64_t> kIds = {3, 4, 5, 1024, 65536, 7, 42, 99, 123456789, 8};
// std::map iterates in key order, so the hand-written side emits colour first and status last, and
// the comparison in main needs the library to use that order too.
const std::map<std::string, std::string> kFilter = {{"colour", "dark blue"},
                                                    {"created", "2024-01-31"},
                                                    {"owner", "anne@example.com"},
                                                    {"size", "XL"},
                                                    {"status", "sold"}};

VJsonValue idsJson() {
    VJsonArray array;
    for (std::int64_t id : kIds)
        array.append(VJsonValue(id));
    return VJsonValue(array);
}

VJsonValue filterJson() {
    VJsonObject object;
    for (const auto& [key, value] : kFilter)
        object.insert(VString::fromUtf8(key), VJsonValue(VString::fromUtf8(value)));
    return VJsonValue(object);
}

// Suffix, assign operator and delimiter come from the same style and flags as the options
// themselves, so they cannot disagree. Callers pass string literals, whose text outlives the
// timing loop.
SerializationOptions options(std::string_view style, const char* name, SerializationFlags flags) {
    return SerializationOptions{style, getParamStyleSuffix(style, name, flags),
                                getParamStyleAssignOperator(style, flags),
                                getParamStyleDelimiter(style, flags), flags};
}

void BM_ArrayFormExploded(benchmark::State& state) {
    // Value and options are built before the loop, so only the serialization and the release of
    // its result are timed.
    const VJsonValue value = idsJson();
    const SerializationOptions o = options("form", "id", SerializationFlag::Explode);
    for (auto _ : state)
        benchmark::DoNotOptimize(serializeJsonValue(value, o));
}
BENCHMARK(BM_ArrayFormExploded);

// Gives id=3&id=4&id=5&id=1024 and so on, as a new string per call, so its allocations are part of
// the measured time.
std::string handArray() {
    std::string out;
    // A 64-bit integer takes at most 20 characters, sign included, so to_chars cannot run out of
    // room. It writes no terminator, hence the append up to r.ptr.
    char digits[24];
    for (std::size_t i = 0; i < kIds.size(); ++i) {
        if (i > 0)
            out += '&';
        out += "id=";
        const auto r = std::to_chars(digits, digits + sizeof digits, kIds[i]);
        out.append(digits, r.ptr);
    }
    return out;
}

void BM_ArrayFormExplodedHandWritten(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(handArray());
}
BENCHMARK(BM_ArrayFormExplodedHandWritten);

void BM_ObjectDeepObjectEncoded(benchmark::State& state) {
    const VJsonValue value = filterJson();
    const SerializationOptions o =
        options("deepObject", "filter", SerializationFlag::ObjectValue | SerializationFlag::PercentEncode);
    for (auto _ : state)
        benchmark::DoNotOptimize(serializeJsonValue(value, o));
}
BENCHMARK(BM_ObjectDeepObjectEncoded);

void appendEncoded(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    // The bytes are read as unsigned because a negative char would make c >> 4 index before the
    // table. For @, 0x40, the lookups give 4 and 0, so %40; a multi-byte UTF-8 character becomes
    // one such group per byte.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

// The first pair comes out as filter%5Bcolour%5D=dark%20blue. The brackets are written already
// encoded; only keys and values go through appendEncoded.
std::string handDeepObject() {
    std::string out;
    bool first = true;
    for (const auto& [key, value] : kFilter) {
        if (!first)
            out += '&';
        first = false;
        out += "filter";
        out += "%5B";
        appendEncoded(out, key);
        out += "%5D=";
        appendEncoded(out, value);
    }
    return out;
}

void BM_ObjectDeepObjectEncodedHandWritten(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(handDeepObject());
}
BENCHMARK(BM_ObjectDeepObjectEncodedHandWritten);

// Has no hand-written counterpart, so main neither compares its output nor prints a ratio for it.
void BM_ObjectFormExploded(benchmark::State& state) {
    const VJsonValue value = filterJson();
    const SerializationOptions o =
        options("form", "filter", SerializationFlag::Explode | SerializationFlag::ObjectValue);
    for (auto _ : state)
        benchmark::DoNotOptimize(serializeJsonValue(value, o));
}
BENCHMARK(BM_ObjectFormExploded);

void BM_StringSimple(benchmark::State& state) {
    const VJsonValue value(VString("pet-4711"));
    const SerializationOptions o = options("simple", "petId", {});
    for (auto _ : state)
        benchmark::DoNotOptimize(serializeJsonValue(value, o));
}
BENCHMARK(BM_StringSimple);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Both sides must write the same text, or the comparison means nothing.
    const bool same =
        serializeJsonValue(idsJson(), options("form", "id", SerializationFlag::Explode)).toStdString() ==
            handArray() &&
        serializeJsonValue(filterJson(),
                           options("deepObject", "filter",
                                   SerializationFlag::ObjectValue | SerializationFlag::PercentEncode))
                .toStdString() == handDeepObject();

    bench::BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto line = [&](const char* what, const char* ours, const char* hand) {
        // The names must match the registered functions exactly. A benchmark left out by a filter
        // has no entry, and its pair is then not printed.
        const auto o = reporter.best.find(ours);
        const auto h = reporter.best.find(hand);
        if (o == reporter.best.end() || h == reporter.best.end())
            return;
        std::printf("%-36s library %7.1f ns   hand-written %7.1f ns   library/hand-written %.2f\n", what,
                    o->second * 1e9, h->second * 1e9, o->second / h->second);
    };
    std::printf("\noutputs %s\n", same ? "identical" : "DIFFERENT");
    line("array of 10 integers, form, explode", "BM_ArrayFormExploded", "BM_ArrayFormExplodedHandWritten");
    line("object of 5 strings, deepObject, %", "BM_ObjectDeepObjectEncoded",
         "BM_ObjectDeepObjectEncodedHandWritten");
    return same ? 0 : 1;
}
