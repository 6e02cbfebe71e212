// SourceFile: the text of one input file (the document or a file a reference points into), its
// syntax, and the mapping from byte offsets to line and column for diagnostics.
// Thread-safety: a value owned by one reader; lineColumn() fills a cache on first use, so a file
// is used from one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

enum class Syntax { Json, Yaml };

struct LineColumn {
    int line = 0;   // 1-based
    int column = 0; // 1-based, in characters (UTF-8 sequences) from the start of the line
};

class SourceFile {
public:
    // displayName is what diagnostics print (the path as the user or the referencing file wrote
    // it); path is the absolute, normalised path that identifies the file.
    SourceFile(std::string displayName, std::filesystem::path path, std::string text, Syntax syntax);

    const std::string& displayName() const { return m_displayName; }
    const std::filesystem::path& path() const { return m_path; }
    std::string_view text() const { return m_text; }
    Syntax syntax() const { return m_syntax; }

    // Line and column of a byte offset (clamped to the text's size).
    LineColumn lineColumn(std::uint32_t offset) const;

private:
    std::string m_displayName;
    std::filesystem::path m_path;
    std::string m_text;
    Syntax m_syntax;
    mutable std::vector<std::uint32_t> m_lineStarts; // filled on first use
};

// Syntax by file name: ".json" is JSON, ".yaml" and ".yml" are YAML; any other name is JSON when
// the text's first non-blank character opens an object or array, else YAML.
Syntax detectSyntax(const std::filesystem::path& path, std::string_view text);

} // namespace VessaOpenApiGen
