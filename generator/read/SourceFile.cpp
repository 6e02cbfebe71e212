/*
 * Turns byte offsets into lines and columns through a table of line starts that the first lookup
 * builds and later ones reuse, and picks a syntax by extension or, failing that, by the first
 * non-blank character.
 */
#include "read/SourceFile.h"

#include <algorithm>

namespace VessaOpenApiGen {

SourceFile::SourceFile(std::string displayName, std::filesystem::path path, std::string text, Syntax syntax)
    : m_displayName(std::move(displayName)), m_path(std::move(path)), m_text(std::move(text)),
      m_syntax(syntax) {}

LineColumn SourceFile::lineColumn(std::uint32_t offset) const {
    if (m_lineStarts.empty()) {
        m_lineStarts.push_back(0);
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            if (m_text[i] == '\n')
                m_lineStarts.push_back(static_cast<std::uint32_t>(i + 1));
        }
    }
    offset = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(m_text.size()));
    auto next = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    const std::uint32_t lineStart = *(next - 1);
    int column = 1;
    for (std::uint32_t i = lineStart; i < offset; ++i) {
        // Continuation bytes of a UTF-8 sequence do not start a character.
        if ((static_cast<unsigned char>(m_text[i]) & 0xC0) != 0x80)
            ++column;
    }
    return {static_cast<int>(next - m_lineStarts.begin()), column};
}

Syntax detectSyntax(const std::filesystem::path& path, std::string_view text) {
    const std::string extension = path.extension().string();
    if (extension == ".json")
        return Syntax::Json;
    if (extension == ".yaml" || extension == ".yml")
        return Syntax::Yaml;
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && (text[first] == '{' || text[first] == '['))
        return Syntax::Json;
    return Syntax::Yaml;
}

} // namespace VessaOpenApiGen
