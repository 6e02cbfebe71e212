// Options: what one run of vessa-openapi-gen was asked to do.
// Thread-safety: a plain value.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace VessaOpenApiGen {

struct Options {
    std::filesystem::path input;           // the OpenAPI document
    std::filesystem::path outputDirectory; // where the generated project goes
    std::string namespaceName;             // C++ namespace of the generated code; "" for the default
    std::vector<std::string> tags;         // generate only operations with one of these tags; all if empty
    bool progress = false;                 // show the progress line even when stderr is no terminal
    bool roundTripDriver = false;          // also write the round-trip driver (target roundtrip-driver)
};

} // namespace VessaOpenApiGen
