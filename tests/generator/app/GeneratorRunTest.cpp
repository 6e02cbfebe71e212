// The program as users meet it: its command line, and the exit code and messages of a run.
#include "app/CommandLine.h"
#include "app/Generator.h"
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace VessaOpenApiGen;
using generatortest::documentsDir;

namespace {

// Runs the program in-process and checks what a user would see. run() builds an argv, gives it to
// parseCommandLine and goes on to runGenerator only when parsing returns no exit code; string
// streams capture both output channels. The tests expect 2 for usage errors, 1 for input that
// cannot be read, and 0 for help and for runs that succeed, even when operations were left out
// with warnings. The tests that generate successfully write to temporary folders named after the
// process id, so that concurrent processes do not share them.
struct RunResult {
    int exitCode;
    std::string out;
    std::string err;
};

// The argv pointers refer to the strings held in `arguments`, so the program name has to go in
// before they are collected; changing the vector afterwards could leave them dangling. Unlike
// main's argv, this one has no closing null pointer, so only argc bounds it.
RunResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "vessa-openapi-gen");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    std::ostringstream out, err;
    Options options;
    // A value here ends the run before any generation: 0 for --help, 2 for a command line without
    // -o. An empty optional means that `options` is filled and the generator may start.
    if (auto code = parseCommandLine(static_cast<int>(argv.size()), argv.data(), options, out, err))
        return {*code, out.str(), err.str()};
    const int code = runGenerator(options, out, err, false);
    return {code, out.str(), err.str()};
}

TEST(CommandLine, ReadsEveryOption) {
    Options options;
    const char* argv[] = {"vessa-openapi-gen", "api.yaml", "-o",         "out",       "--namespace",
                          "Acme::Client",      "--tags",   "pets,store", "--progress"};
    std::ostringstream out, err;
    // The 9 counts the program name, the input, three options with a value each (6) and
    // --progress; it has to change together with the array. std::nullopt means "carry on", not
    // exit code 0.
    EXPECT_EQ(parseCommandLine(9, argv, options, out, err), std::nullopt) << err.str();
    EXPECT_EQ(options.input, "api.yaml");
    EXPECT_EQ(options.outputDirectory, "out");
    EXPECT_EQ(options.namespaceName, "Acme::Client");
    // The single argument "pets,store" is split at its comma into two tags.
    EXPECT_EQ(options.tags, (std::vector<std::string>{"pets", "store"}));
    EXPECT_TRUE(options.progress);
}

TEST(CommandLine, UsageErrorsExitWithTwoAndHelpWithZero) {
    EXPECT_EQ(run({"api.yaml"}).exitCode, 2); // no -o
    EXPECT_EQ(run({"-o", "out"}).exitCode, 2);
    // Everything required is present, so the unknown option alone must cause the 2.
    EXPECT_EQ(run({"api.yaml", "-o", "out", "--bogus"}).exitCode, 2);
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Help was asked for, so its text is expected in `out` rather than in `err`.
    EXPECT_NE(help.out.find("--tags"), std::string::npos);
}

TEST(GeneratorRun, InputItCannotReadFailsWithALocatedMessage) {
    // The expected texts are fragments, because the messages go on after them. The first two carry
    // line and column, as in 8:1 for the broken YAML; the missing file has no content to point
    // into, so its message has no position.
    const std::pair<std::string, std::string> cases[] = {
        {"swagger2.json", "swagger2.json:2:14: error: this is a Swagger \"2.0\" document"},
        {"broken.yaml", "broken.yaml:8:1: error: invalid YAML: "},
        {"missing.yaml", "error: cannot read \""},
    };
    for (const auto& [name, expected] : cases) {
        const RunResult result = run({(documentsDir() / name).string(), "-o", "out"});
        EXPECT_EQ(result.exitCode, 1) << name;
        EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
    }
}

TEST(GeneratorRun, AReadableDocumentExitsWithZero) {
    const auto out =
        std::filesystem::temp_directory_path() / ("generator-run-minimal-" + std::to_string(::getpid()));
    const RunResult result =
        run({(documentsDir() / "minimal.yaml").string(), "-o", out.string(), "--progress"});
    // The result already holds copies of both texts, so the folder can go before the checks, and a
    // failing check leaves nothing behind.
    std::filesystem::remove_all(out);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Asked for on a stream that is no terminal, progress comes as plain lines.
    EXPECT_NE(result.err.find("vessa-openapi-gen: reading "), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
}

TEST(GeneratorRun, AnOperationItCannotServeIsLeftOutWithALocatedWarning) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("generator-run-left-out-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder of an aborted earlier run may still exist; stale headers
    // in it would distort the checks below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, which puts the whole
    // document on disk before run() reads it. Three operations have multipart bodies that cannot
    // be served; /status is the one that must survive.
    std::ofstream(folder / "api.yaml") << R"(openapi: 3.0.3
info: {title: Uploads, version: "1"}
paths:
  /upload:
    post:
      operationId: upload
      requestBody:
        content:
          multipart/form-data:
            schema:
              type: string
      responses:
        '204': {description: Done}
  /attach:
    post:
      operationId: attach
      requestBody:
        content:
          multipart/form-data:
            schema:
              oneOf:
                - {type: object, properties: {file: {type: string, format: binary}}}
                - {type: object, properties: {url: {type: string}}}
      responses:
        '204': {description: Done}
  /scan:
    post:
      operationId: scan
      requestBody:
        content:
          multipart/form-data:
            schema: {type: object, format: file}
      responses:
        '204': {description: Done}
  /status:
    get:
      operationId: status
      responses:
        '204': {description: Done}
)";
    const RunResult result = run({(folder / "api.yaml").string(), "-o", (folder / "out").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // 11:15 is where the schema's content begins: `type: string` stands on the document's eleventh
    // line after 14 spaces. In the pointer, ~1 stands for a slash inside a key, so /upload becomes
    // ~1upload and multipart/form-data becomes multipart~1form-data.
    EXPECT_NE(
        result.err.find("api.yaml:11:15: warning: the operation POST /upload is left out: its multipart "
                        "body has no object schema with properties to make fields of "
                        "[#/paths/~1upload/post/requestBody/content/multipart~1form-data/schema]"),
        std::string::npos)
        << result.err;
    // An object that declares no properties may be anything, a file here: it is not sent as nothing.
    EXPECT_NE(result.err.find("warning: the operation POST /scan is left out: its multipart body has no "
                              "object schema with properties to make fields of"),
              std::string::npos)
        << result.err;
    // A sum type's alternatives hold a binary property as bytes, which a part would carry as Base64.
    EXPECT_NE(result.err.find("warning: the operation POST /attach is left out: an alternative of its "
                              "multipart body has the binary property \"file\""),
              std::string::npos)
        << result.err;
    std::ifstream api(folder / "out/declarations/DefaultApi.h");
    const std::string header((std::istreambuf_iterator<char>(api)), std::istreambuf_iterator<char>());
    // This check gives the three absences below their meaning: if the header were missing,
    // `header` would be empty and they would pass by themselves.
    EXPECT_NE(header.find("status("), std::string::npos);
    EXPECT_EQ(header.find("upload("), std::string::npos);
    EXPECT_EQ(header.find("attach("), std::string::npos);
    EXPECT_EQ(header.find("scan("), std::string::npos);
    std::filesystem::remove_all(folder);
}

} // namespace
