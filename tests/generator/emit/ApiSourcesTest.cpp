// An API class's files: the class with its models declared, the class with every model, and the
// definitions split over sources when the operations need more models than one source may read.
#include "emit/Emitter.h"
#include "generator/support/GeneratorTest.h"
#include "plan/Planner.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

using namespace VessaOpenApiGen;

namespace {

// One tag; each operation takes a body and gives an answer of its own inline schemas (two models
// an operation), and a query parameter of the shared Filter schema that it may leave out.
std::string document(int operations) {
    std::string paths;
    for (int i = 0; i < operations; ++i) {
        const std::string n = std::to_string(i);
        const std::string object =
            R"({"type": "object", "properties": {"v)" + n + R"(": {"type": "string"}}})";
        paths += std::string(i ? "," : "") + R"("/things/t)" + n + R"(": {"post": {"operationId": "op)" + n +
                 R"(", "tags": ["things"],
            "parameters": [{"name": "filter", "in": "query", "schema": {"$ref": "#/components/schemas/Filter"}}],
            "requestBody": {"required": true, "content": {"application/json": {"schema": )" +
                 object + R"(}}},
            "responses": {"200": {"description": "ok", "content": {"application/json": {"schema": )" +
                 object + "}}}}}}";
    }
    return R"({"openapi": "3.0.3", "info": {"title": "Things", "version": "1"}, "paths": {)" + paths +
           R"(}, "components": {"schemas": {"Filter": {"type": "object", "properties": {"q": {"type": "string"}}}}}})";
}

std::map<std::string, std::string> generate(int operations) {
    Diagnostics diagnostics;
    const auto model = generatortest::resolveText(document(operations), "api.json", diagnostics);
    EXPECT_TRUE(model) << generatortest::joined(diagnostics);
    std::map<std::string, std::string> files;
    for (GeneratedFile& file : emitClient(planClient(*model, {}, diagnostics)))
        files.emplace(file.path, std::move(file.content));
    return files;
}

std::set<std::string> matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

TEST(ApiSources, TheClassDeclaresWhatItsDeclarationsOnlyName) {
    const auto files = generate(2);
    const std::string& lean = files.at("declarations/ThingsApi.h");
    // The default of an optional argument needs its type whole; bodies and answers are only named.
    EXPECT_EQ(matches(lean, R"(#include "models/(\w+)\.h")"), std::set<std::string>{"Filter"});
    EXPECT_EQ(matches(lean, R"(\nclass (\w+);)").size(), 4u);
    const std::string& whole = files.at("ThingsApi.h");
    EXPECT_NE(whole.find("#include \"declarations/ThingsApi.h\""), std::string::npos);
    EXPECT_EQ(matches(whole, R"(#include "models/(\w+)\.h")").size(), 4u);
    // A usual class stays one source, which includes what the header only declares.
    EXPECT_FALSE(files.count("ThingsApi_2.cpp"));
    EXPECT_EQ(matches(files.at("ThingsApi.cpp"), R"(#include "models/(\w+)\.h")").size(), 4u);
}

TEST(ApiSources, ManyModelsSplitTheDefinitionsEachSourceReadingItsOwn) {
    const int operations = 130; // 260 models of their own
    const auto files = generate(operations);
    ASSERT_TRUE(files.count("ThingsApi_2.cpp"));
    EXPECT_FALSE(files.count("ThingsApi_3.cpp"));
    std::set<std::string> defined;
    std::set<std::string> seen;
    int constructors = 0;
    for (const char* name : {"ThingsApi.cpp", "ThingsApi_2.cpp"}) {
        const std::string& source = files.at(name);
        const auto models = matches(source, R"(#include "models/(\w+)\.h")");
        EXPECT_LE(models.size(), 250u) << name;
        for (const std::string& model : models)
            EXPECT_TRUE(seen.insert(model).second) << model << " is read by both sources";
        for (const std::string& method : matches(source, R"(VOAICall ThingsApi::(\w+)\()"))
            EXPECT_TRUE(defined.insert(method).second) << method;
        constructors += source.find("ThingsApi::ThingsApi(") != std::string::npos;
    }
    EXPECT_EQ(defined.size(), static_cast<std::size_t>(operations));
    EXPECT_EQ(constructors, 1);
    EXPECT_NE(files.at("CMakeLists.txt").find("ThingsApi_2.cpp"), std::string::npos);
}

TEST(ApiSources, ALargeClientCompilesEveryPartOfItsClassesApartInAUnityBuild) {
    const auto files = generate(1001); // over the thousand operations of a large client
    const std::string& cmake = files.at("CMakeLists.txt");
    const std::size_t apart = cmake.find("set_source_files_properties(");
    ASSERT_NE(apart, std::string::npos);
    const std::string list = cmake.substr(apart, cmake.find(')', apart) - apart);
    std::set<std::string> expected; // the class's sources, not its models' nor the base class's
    const std::regex source(R"(ThingsApi(_\d+)?\.cpp)");
    for (const auto& [path, content] : files) {
        if (std::regex_match(path, source))
            expected.insert(path);
    }
    ASSERT_GT(expected.size(), 2u);
    EXPECT_EQ(matches(list, R"(\n  (\S+\.cpp))"), expected);
}

} // namespace
