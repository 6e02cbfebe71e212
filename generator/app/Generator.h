// The generator's run: read → resolve → plan → emit → write, with the diagnostics of every stage
// printed to err at the end, in the order they were found.
// Thread-safety: one run per thread.
#pragma once

#include "app/Options.h"

#include <ostream>

namespace VessaOpenApiGen {

// Runs the stages for options and returns the process's exit code: 0 when the document was read
// (warnings, if any, name what was skipped), 1 when it could not be.
int runGenerator(const Options& options, std::ostream& out, std::ostream& err, bool stderrIsTerminal);

} // namespace VessaOpenApiGen
