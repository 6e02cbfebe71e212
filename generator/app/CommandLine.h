// The command line of vessa-openapi-gen:
//     vessa-openapi-gen api.yaml -o out/ [--namespace N] [--tags a,b] [--progress]
// Thread-safety: reentrant.
#pragma once

#include "app/Options.h"

#include <optional>
#include <ostream>

namespace VessaOpenApiGen {

// Fills options from argv. Returns empty when the run goes on; otherwise the exit code to end with
// (0 after --help or --version, 2 after a usage error), with the help or error written to out/err.
std::optional<int> parseCommandLine(int argc, const char* const* argv, Options& options, std::ostream& out,
                                    std::ostream& err);

} // namespace VessaOpenApiGen
