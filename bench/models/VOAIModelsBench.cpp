// Generated-style models (twelve typed fields, a nested model, an enumeration and a list of
// strings) read from one JSON body of 10,000 models and written back, through the library's
// conversions and, beside them, with nlohmann::json. Both sides parse and render the same body;
// dates are checked and converted on both sides, Base64 uses the platform's codec on both.
// Prints the time of every run and, at the end, ns per model and the library's time as a fraction
// of nlohmann::json's (the best repetition of each), whole and for the conversions alone.
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>

#include "support/BestTimeReporter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace VessaOpenApiCommon;
using namespace std::string_view_literals;

namespace {

// Besides sizing the body, this is the divisor for the per-model figures in main and the count
// that sidesAgree expects from both readers.
constexpr std::size_t kModels = 10000;

// ---- The library's side, as a generator writes it -------------------------------------------

class PetStatus : public VOAIEnum {
public:
    // The order is relied on: body() casts 1 to 3 to this type to get a real status, and
    // sidesAgree compares the number with that of NStatus. A new value has to go into both
    // enumerations at the same place.
    enum class Value { Invalid, Available, Pending, Sold };
    Value value = Value::Invalid;

    VJsonValue asJsonValue() const override { return VJsonValue(asJson()); }
    // Invalid has no text of its own and gives an empty string, as does the first entry of the
    // statuses table on the nlohmann side.
    VString asJson() const override {
        switch (value) {
        case Value::Available:
            return VString(u"available");
        case Value::Pending:
            return VString(u"pending");
        case Value::Sold:
            return VString(u"sold");
        case Value::Invalid:
            break;
        }
        return VString();
    }
    // Text that matches none of the three names gives Invalid instead of keeping the old value, so
    // a reused object does not hold on to a stale status.
    void fromJson(const VString& json) override {
        value = json == VString(u"available") ? Value::Available
                : json == VString(u"pending") ? Value::Pending
                : json == VString(u"sold")    ? Value::Sold
                                              : Value::Invalid;
    }
    void fromJsonValue(const VJsonValue& json) override { fromJson(json.toString()); }
};

class Category : public VOAIObject {
public:
    std::int64_t id = 0;
    VString name;
    bool idValid = false, nameValid = false;

    VJsonObject asJsonObject() const override {
        VJsonObject obj;
        obj.insert("id"sv, toJsonValue(id));
        obj.insert("name"sv, toJsonValue(name));
        return obj;
    }
    void fromJsonObject(const VJsonObject& json) override {
        idValid = VessaOpenApiCommon::fromJsonValue(id, json.value("id"));
        nameValid = VessaOpenApiCommon::fromJsonValue(name, json.value("name"));
    }
    // Only the name decides: a category whose id could not be read records that in idValid but
    // still counts as valid.
    bool isValid() const override { return nameValid; }
};

class Pet : public VOAIObject {
public:
    std::int64_t id = 0;
    VString name;
    int age = 0;
    bool vaccinated = false;
    float weight = 0;
    double price = 0;
    VDate birthDate;
    VDateTime updatedAt;
    VByteArray photo;
    std::int64_t chipNumber = 0;
    int legs = 0;
    VString nickname;
    Category category;
    PetStatus status;
    VList<VString> tags;
    // One flag per member, in the order of the declarations above: 0 is id, 8 is photo, 14 is
    // tags. fromJsonObject fills them by these fixed indexes and isValid reads two of them, so a
    // member added in the middle shifts the numbers in both.
    bool valid[15] = {};

    // Writes every member whatever its flag says, so a pet built in code, with all flags still
    // false, is rendered in full. body() depends on this.
    VJsonObject asJsonObject() const override {
        VJsonObject obj;
        obj.insert("id"sv, toJsonValue(id));
        obj.insert("name"sv, toJsonValue(name));
        obj.insert("age"sv, toJsonValue(age));
        obj.insert("vaccinated"sv, toJsonValue(vaccinated));
        obj.insert("weight"sv, toJsonValue(weight));
        obj.insert("price"sv, toJsonValue(price));
        obj.insert("birthDate"sv, toJsonValue(birthDate));
        obj.insert("updatedAt"sv, toJsonValue(updatedAt));
        obj.insert("photo"sv, toJsonValue(photo));
        obj.insert("chipNumber"sv, toJsonValue(chipNumber));
        obj.insert("legs"sv, toJsonValue(legs));
        obj.insert("nickname"sv, toJsonValue(nickname));
        obj.insert("category"sv, toJsonValue(category));
        obj.insert("status"sv, toJsonValue(status));
        VJsonArray list;
        // The number of tags is known, so room is made once instead of growing the array while
        // appending.
        list.reserve(static_cast<std::ptrdiff_t>(tags.size()));
        for (const VString& tag : tags)
            list.append(toJsonValue(tag));
        obj.insert("tags"sv, VJsonValue(std::move(list)));
        return obj;
    }
    void fromJsonObject(const VJsonObject& json) override {
        valid[0] = VessaOpenApiCommon::fromJsonValue(id, json.value("id"));
        valid[1] = VessaOpenApiCommon::fromJsonValue(name, json.value("name"));
        valid[2] = VessaOpenApiCommon::fromJsonValue(age, json.value("age"));
        valid[3] = VessaOpenApiCommon::fromJsonValue(vaccinated, json.value("vaccinated"));
        valid[4] = VessaOpenApiCommon::fromJsonValue(weight, json.value("weight"));
        valid[5] = VessaOpenApiCommon::fromJsonValue(price, json.value("price"));
        valid[6] = VessaOpenApiCommon::fromJsonValue(birthDate, json.value("birthDate"));
        valid[7] = VessaOpenApiCommon::fromJsonValue(updatedAt, json.value("updatedAt"));
        valid[8] = VessaOpenApiCommon::fromJsonValue(photo, json.value("photo"));
        valid[9] = VessaOpenApiCommon::fromJsonValue(chipNumber, json.value("chipNumber"));
        valid[10] = VessaOpenApiCommon::fromJsonValue(legs, json.value("legs"));
        valid[11] = VessaOpenApiCommon::fromJsonValue(nickname, json.value("nickname"));
        valid[12] = VessaOpenApiCommon::fromJsonValue(category, json.value("category"));
        valid[13] = VessaOpenApiCommon::fromJsonValue(status, json.value("status"));
        const VJsonValue list = json.value("tags");
        // The flag starts as "is an array" and can only turn false afterwards. An empty array is
        // therefore valid, while a missing or differently typed member is not.
        valid[14] = list.isArray();
        // The other members are overwritten, but tags are appended, so a second read into the same
        // object would add to the old ones without this.
        tags.clear();
        for (const VJsonValue& item : list.toArray()) {
            VString tag;
            // The conversion stands on the left of && on purpose: it then runs for each item even
            // after an earlier one failed. With the operands swapped, the items after a failure
            // would be stored as empty strings without being read.
            valid[14] = VessaOpenApiCommon::fromJsonValue(tag, item) && valid[14];
            tags.push_back(std::move(tag));
        }
    }
    // Just name and photo are required; the other flags may be false without making the pet
    // invalid.
    bool isValid() const override { return valid[1] && valid[8]; }
};

// ---- The same models with nlohmann::json ----------------------------------------------------

struct NDate {
    // All zeros marks a date that is not set or was refused; isValidDate rejects it because year,
    // month and day have to be at least 1.
    int year = 0, month = 0, day = 0;
};
struct NDateTime {
    NDate date;
    int hour = 0, minute = 0, second = 0;
    bool utc = false;
};
struct NCategory {
    std::int64_t id = 0;
    std::string name;
};
// Has the same names in the same order as PetStatus::Value, because to_json uses the number as an
// index and sidesAgree compares it.
enum class NStatus { Invalid, Available, Pending, Sold };
struct NPet {
    std::int64_t id = 0;
    std::string name;
    int age = 0;
    bool vaccinated = false;
    float weight = 0;
    double price = 0;
    NDate birthDate;
    NDateTime updatedAt;
    std::string photo;
    std::int64_t chipNumber = 0;
    int legs = 0;
    std::string nickname;
    NCategory category;
    NStatus status = NStatus::Invalid;
    std::vector<std::string> tags;
};

// Checks the month before it is used as an index. February gets a 29th day in leap years: 2024
// divides by 4 and not by 100, so 2024-02-29 passes; 1900 divides by 100 but not by 400, so
// 1900-02-29 fails.
bool isValidDate(const NDate& d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1)
        return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.day <= days[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

// nlohmann::json finds these overloads through the namespace of their argument, so they have to
// stay beside the structs. at() throws when a key is missing and get_to throws on an unsuitable
// type, whereas the library's side records a flag.
void from_json(const nlohmann::json& j, NCategory& c) {
    j.at("id").get_to(c.id);
    j.at("name").get_to(c.name);
}
void to_json(nlohmann::json& j, const NCategory& c) {
    j = nlohmann::json{{"id", c.id}, {"name", c.name}};
}

void from_json(const nlohmann::json& j, NPet& p) {
    j.at("id").get_to(p.id);
    j.at("name").get_to(p.name);
    j.at("age").get_to(p.age);
    j.at("vaccinated").get_to(p.vaccinated);
    j.at("weight").get_to(p.weight);
    j.at("price").get_to(p.price);
    // get_ref borrows the string held in the document; get would copy it just to have it scanned.
    const std::string& birth = j.at("birthDate").get_ref<const std::string&>();
    // sscanf may fill some fields before it fails, so an incomplete or impossible date is reset as
    // a whole and no half-read value remains.
    if (std::sscanf(birth.c_str(), "%4d-%2d-%2d", &p.birthDate.year, &p.birthDate.month, &p.birthDate.day) !=
            3 ||
        !isValidDate(p.birthDate))
        p.birthDate = NDate();
    const std::string& updated = j.at("updatedAt").get_ref<const std::string&>();
    NDateTime& u = p.updatedAt;
    // "2024-06-11T08:30:05Z" gives six fields and scanning stops at the Z. The date is checked
    // against the calendar; hour, minute and second are taken as scanned.
    if (std::sscanf(updated.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &u.date.year, &u.date.month, &u.date.day,
                    &u.hour, &u.minute, &u.second) != 6 ||
        !isValidDate(u.date))
        u = NDateTime();
    // Set after the possible reset above, which would otherwise clear it. It depends on the last
    // character alone.
    u.utc = !updated.empty() && updated.back() == 'Z';
    p.photo = VByteArray::fromBase64(j.at("photo").get_ref<const std::string&>()).toStdString();
    j.at("chipNumber").get_to(p.chipNumber);
    j.at("legs").get_to(p.legs);
    j.at("nickname").get_to(p.nickname);
    j.at("category").get_to(p.category);
    const std::string& status = j.at("status").get_ref<const std::string&>();
    p.status = status == "available" ? NStatus::Available
               : status == "pending" ? NStatus::Pending
               : status == "sold"    ? NStatus::Sold
                                     : NStatus::Invalid;
    j.at("tags").get_to(p.tags);
}

void to_json(nlohmann::json& j, const NPet& p) {
    // The body's dates need 10 characters, and its times 20 with the Z, each plus the terminator,
    // so both buffers have room to spare; snprintf would cut a longer text rather than overrun.
    char birth[16];
    std::snprintf(birth, sizeof birth, "%04d-%02d-%02d", p.birthDate.year, p.birthDate.month,
                  p.birthDate.day);
    char updated[32];
    const NDateTime& u = p.updatedAt;
    std::snprintf(updated, sizeof updated, "%04d-%02d-%02dT%02d:%02d:%02d%s", u.date.year, u.date.month,
                  u.date.day, u.hour, u.minute, u.second, u.utc ? "Z" : "");
    // Indexed by the number of the status, so the entries follow the order of NStatus, with the
    // empty text for Invalid.
    static const char* const statuses[] = {"", "available", "pending", "sold"};
    // Each inner pair starts with a string, which is how nlohmann::json tells that an object is
    // meant and not an array. Widening the weight to double is exact, so narrowing it again on
    // reading gives back the same float.
    j = nlohmann::json{{"id", p.id},
                       {"name", p.name},
                       {"age", p.age},
                       {"vaccinated", p.vaccinated},
                       {"weight", static_cast<double>(p.weight)},
                       {"price", p.price},
                       {"birthDate", birth},
                       {"updatedAt", updated},
                       {"photo", VByteArray(p.photo).toBase64().toStdString()},
                       {"chipNumber", p.chipNumber},
                       {"legs", p.legs},
                       {"nickname", p.nickname},
                       {"category", p.category},
                       {"status", statuses[static_cast<int>(p.status)]},
                       {"tags", p.tags}};
}

// ---- Data ---------------------------------------------------------------------------------

const VByteArray& body() {
    // The lambda runs once, on the first call, and later calls return the same bytes. The seed is
    // fixed, so repeated runs of one build measure the same body.
    static const VByteArray json = [] {
        std::mt19937_64 rng(20240611);
        static const char* const words[] = {"alpha",   "bravo", "charlie", "delta", "echo",
                                            "foxtrot", "golf",  "hotel",   "india", "juliet"};
        VJsonArray array;
        for (std::size_t i = 0; i < kModels; ++i) {
            Pet pet;
            // Gives distinct ten-digit ids: model 0 gets 1000000007 and model 2 gets 2 * 7919 +
            // 1000000007 = 1000015845.
            pet.id = static_cast<std::int64_t>(i) * 7919 + 1000000007;
            pet.name = VString::fromUtf8(std::string(words[rng() % 10]) + "-" + words[rng() % 10]);
            pet.age = static_cast<int>(rng() % 20);
            pet.vaccinated = rng() % 2;
            pet.weight = static_cast<float>(rng() % 10000) / 100.0f;
            pet.price = static_cast<double>(rng() % 100000) / 100.0;
            pet.birthDate = VDate(2000 + static_cast<int>(rng() % 24), 1 + static_cast<int>(rng() % 12),
                                  1 + static_cast<int>(rng() % 28));
            // Whole seconds in UTC, since NDateTime has no place for a fraction or for an offset
            // other than the Z.
            pet.updatedAt =
                VDateTime(VDate(2024, 1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28)),
                          VTime(static_cast<int>(rng() % 24), static_cast<int>(rng() % 60),
                                static_cast<int>(rng() % 60)),
                          Vessa::UTC);
            // 24 random bytes make 24 / 3 * 4 = 32 Base64 characters without padding.
            for (int b = 0; b < 24; ++b)
                pet.photo.append(static_cast<char>(rng()));
            // The shift leaves 63 bits, so the value fits a signed 64-bit integer and is not
            // negative. Many of these numbers are above 2^53, where a parser that goes through
            // double would lose digits and sidesAgree would notice.
            pet.chipNumber = static_cast<std::int64_t>(rng() >> 1);
            pet.legs = 4;
            pet.nickname = VString::fromUtf8(std::string(words[rng() % 10]));
            pet.category.id = static_cast<std::int64_t>(rng() % 50);
            pet.category.name = VString::fromUtf8(std::string(words[rng() % 10]));
            // 1 plus 0 to 2 gives Available, Pending or Sold, so Invalid does not occur in the
            // body.
            pet.status.value = static_cast<PetStatus::Value>(1 + rng() % 3);
            for (std::size_t t = 0, n = 1 + rng() % 3; t < n; ++t)
                pet.tags.push_back(VString::fromUtf8(std::string(words[rng() % 10])));
            array.append(toJsonValue(pet));
        }
        // The library itself renders the body, which is why sidesAgree may ask writeLibrary for
        // exactly the same bytes.
        return VJsonDocument(array).toJson(VJsonDocument::Compact);
    }();
    return json;
}

// The list is created at its full size and each model is filled in place, so no finished Pet has
// to be moved. The result of each conversion is dropped here; the models keep their own flags,
// which sidesAgree checks through isValid.
VList<Pet> readLibrary(const VByteArray& json) {
    const VJsonArray array = VJsonDocument::fromJson(json).array();
    VList<Pet> pets(static_cast<std::size_t>(array.size()));
    std::size_t i = 0;
    for (const VJsonValue& item : array)
        VessaOpenApiCommon::fromJsonValue(pets[i++], item);
    return pets;
}

VByteArray writeLibrary(const VList<Pet>& pets) {
    VJsonArray array;
    array.reserve(static_cast<std::ptrdiff_t>(pets.size()));
    for (const Pet& pet : pets)
        array.append(toJsonValue(pet));
    return VJsonDocument(array).toJson(VJsonDocument::Compact);
}

std::vector<NPet> readNlohmann(const VByteArray& json) {
    return nlohmann::json::parse(json.view()).get<std::vector<NPet>>();
}

// Parentheses, not braces: a braced initializer can be taken as a list with one element, which
// would wrap the array in another.
std::string writeNlohmann(const std::vector<NPet>& pets) {
    return nlohmann::json(pets).dump();
}

// Each iteration covers parsing, conversion and the release of the models. The body already
// exists, because main runs sidesAgree first.
void Read_Library(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(readLibrary(body()));
}
void Read_Nlohmann(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(readNlohmann(body()));
}
void Write_Library(benchmark::State& state) {
    // Reading the models is preparation and stays outside the loop; just building the DOM and
    // rendering it are timed.
    const VList<Pet> pets = readLibrary(body());
    for (auto _ : state)
        benchmark::DoNotOptimize(writeLibrary(pets));
}
void Write_Nlohmann(benchmark::State& state) {
    const std::vector<NPet> pets = readNlohmann(body());
    for (auto _ : state)
        benchmark::DoNotOptimize(writeNlohmann(pets));
}

// The conversions alone: from an already parsed document, and to a document not yet rendered.
void FromJson_Library(benchmark::State& state) {
    // Parsed once before the loop, so compared with Read_Library the text parsing is missing and
    // the conversion remains.
    const VJsonArray array = VJsonDocument::fromJson(body()).array();
    for (auto _ : state) {
        // The list is made anew in every iteration, as get does on the nlohmann side; reusing it
        // would save allocations that the other case pays for.
        VList<Pet> pets(static_cast<std::size_t>(array.size()));
        std::size_t i = 0;
        for (const VJsonValue& item : array)
            VessaOpenApiCommon::fromJsonValue(pets[i++], item);
        benchmark::DoNotOptimize(pets);
    }
}
void FromJson_Nlohmann(benchmark::State& state) {
    const nlohmann::json parsed = nlohmann::json::parse(body().view());
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed.get<std::vector<NPet>>());
}
// The same loop as in writeLibrary, stopping before the rendering; the nlohmann counterpart
// likewise builds its DOM and does not dump it.
void ToJson_Library(benchmark::State& state) {
    const VList<Pet> pets = readLibrary(body());
    for (auto _ : state) {
        VJsonArray array;
        array.reserve(static_cast<std::ptrdiff_t>(pets.size()));
        for (const Pet& pet : pets)
            array.append(toJsonValue(pet));
        benchmark::DoNotOptimize(array);
    }
}
void ToJson_Nlohmann(benchmark::State& state) {
    const std::vector<NPet> pets = readNlohmann(body());
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json(pets));
}

// Repeated five times so that the reporter has several results to take the best from. main looks
// them up by these function names.
BENCHMARK(Read_Library)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Read_Nlohmann)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Write_Library)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(Write_Nlohmann)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(FromJson_Library)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(FromJson_Nlohmann)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ToJson_Library)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(ToJson_Nlohmann)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Both sides must read the same values and write bodies that read back the same, or the
// figures compare different work.
bool sidesAgree() {
    const VList<Pet> ours = readLibrary(body());
    const std::vector<NPet> theirs = readNlohmann(body());
    // Has to come before the loop, which indexes both lists up to kModels.
    if (ours.size() != kModels || theirs.size() != kModels)
        return false;
    for (std::size_t i = 0; i < kModels; ++i) {
        const Pet& a = ours[i];
        const NPet& b = theirs[i];
        // Not every part is compared here: the month of the birth date, the hour and the text of
        // the tags are missing. The comparison of the written bodies below covers them, as both
        // sides have to reproduce the whole body.
        if (!a.isValid() || a.id != b.id || a.name.toStdString() != b.name || a.age != b.age ||
            a.vaccinated != b.vaccinated || a.weight != b.weight || a.price != b.price ||
            a.birthDate.year() != b.birthDate.year || a.birthDate.day() != b.birthDate.day ||
            a.updatedAt.time().second() != b.updatedAt.second || a.photo.toStdString() != b.photo ||
            a.chipNumber != b.chipNumber || a.legs != b.legs || a.nickname.toStdString() != b.nickname ||
            a.category.id != b.category.id || a.category.name.toStdString() != b.category.name ||
            static_cast<int>(a.status.value) != static_cast<int>(b.status) || a.tags.size() != b.tags.size())
            return false;
    }
    // The library must return the body byte for byte. nlohmann::json sorts its keys and formats
    // numbers in its own way, so its output is parsed again and compared by value.
    return writeLibrary(ours) == body() &&
           nlohmann::json::parse(writeNlohmann(theirs)) == nlohmann::json::parse(body().view());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const bool agree = sidesAgree(); // also builds the body before timing starts

    bench::BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // `key` and `target` make the machine-readable RESULT line that scripts/bench collects.
    auto line = [&](const char* key, const char* target, const char* what, const char* ours,
                    const char* theirs) {
        // When either case is missing, for instance filtered out on the command line, the whole
        // line is left out instead of printing a ratio with one side.
        const auto o = reporter.best.find(ours);
        const auto t = reporter.best.find(theirs);
        if (o == reporter.best.end() || t == reporter.best.end())
            return;
        // The stored times are in seconds for all the models together: 0.02 s gives 0.02 * 1e9 /
        // 10000 = 2000 ns per model. This ratio compares times, so below 1 the library is faster.
        std::printf("%-34s library %7.0f ns/model   nlohmann::json %7.0f ns/model   library/nlohmann %.2f\n",
                    what, o->second * 1e9 / kModels, t->second * 1e9 / kModels, o->second / t->second);
        // Here the figures are rates, where more is better: the same 0.02 s becomes 10000 / 0.02 =
        // 500000 models per second.
        std::printf("RESULT %s %.0f %.0f models/s %s\n", key, kModels / o->second, kModels / t->second,
                    target);
    };
    std::printf("\nbody: %zu models, %.2f MB of JSON; both sides %s\n", kModels, body().size() / 1e6,
                agree ? "agree" : "DISAGREE");
    line("models_read", "1.0", "read (parse + fromJsonValue)", "Read_Library", "Read_Nlohmann");
    line("models_write", "1.0", "write (toJsonValue + render)", "Write_Library", "Write_Nlohmann");
    // The dash marks a comparison without a target; the two conversion cases are reported for
    // information.
    line("models_fromjson", "-", "fromJsonValue alone (parsed DOM)", "FromJson_Library", "FromJson_Nlohmann");
    line("models_tojson", "-", "toJsonValue alone (no render)", "ToJson_Library", "ToJson_Nlohmann");
    // A disagreement still prints all the figures but makes the program fail, so a script that
    // checks the exit status does not accept them.
    return agree ? 0 : 1;
}
