/*
 * Declares the accepted options to CLI11, lets it parse argv and hands the outcome back through
 * Options and the return value. The namespace, tags and flags are bound straight to their fields,
 * while the two paths go through local strings that are copied once parsing has succeeded.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

namespace VessaOpenApiGen {

std::optional<int> parseCommandLine(int argc, const char* const* argv, Options& options, std::ostream& out,
                                    std::ostream& err) {
    CLI::App app("Generates a C++ client on VessaOpenApiCommon from an OpenAPI 3.0 or 3.1 document.",
                 "vessa-openapi-gen");
    app.set_version_flag("--version", std::string(VESSA_GENERATOR_VERSION));
    std::string input;
    std::string output;
    app.add_option("document", input, "The OpenAPI document (JSON or YAML)")->required();
    app.add_option("-o,--output", output, "Directory of the generated CMake project")->required();
    app.add_option("--namespace", options.namespaceName, "C++ namespace of the generated code");
    app.add_option("--tags", options.tags, "Generate only operations with one of these tags (a,b,...)")
        ->delimiter(',');
    app.add_flag("--progress", options.progress, "Show the progress line even when stderr is not a terminal");
    app.add_flag("--roundtrip-driver", options.roundTripDriver,
                 "Also write the round-trip driver: a program that calls every operation once (target "
                 "roundtrip-driver)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports through exceptions; they end here, as an exit code.
        const int code = app.exit(e, out, err);
        // Help and version requests arrive here as exceptions too, and app.exit gives 0 for them;
        // the various nonzero codes CLI11 has for usage errors all become 2.
        return code == 0 ? 0 : 2;
    }
    options.input = input;
    options.outputDirectory = output;
    return std::nullopt;
}

} // namespace VessaOpenApiGen
