// OutputWriter: the write stage. The generated files go under the output folder and nowhere
// else: each path must be relative and made of plain names, and no folder on the way may be a
// symbolic link. A file whose content is already on disk is left untouched (so that a rebuild
// compiles only what changed); the others are written beside their place and renamed onto it.
// The files a previous run wrote and this one no longer does (listed in .vessa-openapi-gen-files)
// are removed.
// Thread-safety: one run at a time per output folder.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "emit/GeneratedFile.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace VessaOpenApiGen {

struct WriteSummary {
    std::size_t written = 0;
    std::size_t unchanged = 0;
    std::size_t removed = 0;
};

// The name of the list of generated files in the output folder.
inline constexpr const char* kManifestName = ".vessa-openapi-gen-files";

// False (with errors reported) when a file could not be written.
bool writeFiles(const std::filesystem::path& root, const std::vector<GeneratedFile>& files,
                Diagnostics& diagnostics, WriteSummary& summary);

} // namespace VessaOpenApiGen
