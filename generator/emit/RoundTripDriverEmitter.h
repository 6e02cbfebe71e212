// RoundTripDriverEmitter: the round-trip driver of a generated client (--roundtrip-driver), an
// executable target "roundtrip-driver" beside the library. It calls every operation once, with
// the required arguments only, built from the schemas (SampleValue) and decoded into their C++
// types by the runtime's conversions, and prints one JSON line per answer. `--list` prints the
// operations instead; `--base-url URL` sends every request to URL plus the operation's path, with
// made-up credentials for every security scheme; each `--header NAME` is a response header to
// print when it comes.
// Thread-safety: pure functions of the plan.
#pragma once

#include "emit/GeneratedFile.h"
#include "plan/Plan.h"

#include <vector>

namespace VessaOpenApiGen {

// Adds the driver's sources under roundtrip/ and its target to the CMakeLists.txt among `files`.
void emitRoundTripDriver(const Plan& plan, std::vector<GeneratedFile>& files);

} // namespace VessaOpenApiGen
