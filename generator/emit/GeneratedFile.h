// GeneratedFile: one file of a generated client, by its path relative to the output folder
// ("models/Pet.h"), with its whole content.
// Thread-safety: a plain value.
#pragma once

#include <string>

namespace VessaOpenApiGen {

struct GeneratedFile {
    std::string path;
    std::string content;
};

} // namespace VessaOpenApiGen
