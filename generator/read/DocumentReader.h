// Reading a file into a Document: the file is loaded, its syntax chosen (by name, else by its
// first character), and parsed by the JSON or the YAML reader.
// Thread-safety: reentrant.
#pragma once

#include "diagnostics/Diagnostics.h"
#include "read/Document.h"

#include <filesystem>
#include <memory>
#include <string>

namespace VessaOpenApiGen {

// Files larger than this are refused (offsets in the tree are 32-bit).
inline constexpr std::uintmax_t kMaxInputFileSize = std::uintmax_t(1) << 31;

// Reads the file at path; displayName is how diagnostics name it. On failure (missing, unreadable,
// too large, not valid JSON or YAML) reports a located error and returns null; when whyNotOpened
// is given, a file that cannot be opened at all is not reported but explained there instead (the
// reference that named it reports it).
std::unique_ptr<Document> readDocument(const std::filesystem::path& path, std::string displayName,
                                       Diagnostics& diagnostics, std::string* whyNotOpened = nullptr);

// Parses text already in memory.
std::unique_ptr<Document> parseDocument(std::unique_ptr<SourceFile> file, Diagnostics& diagnostics);

} // namespace VessaOpenApiGen
