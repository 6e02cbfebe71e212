// CodeWriter: C++ text with the layout of the repository's .clang-format (4 spaces, attached
// braces, 110 columns), so that generated code reads like the hand-written code beside it. Lines
// that do not fit are broken the way that format breaks them: argument lists packed and aligned
// after the parenthesis, a long declaration's return type on a line of its own, comments wrapped
// at words, braced lists one item per line.
// Thread-safety: one writer per file being written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

class CodeWriter {
public:
    static constexpr std::size_t kColumnLimit = 110;

    // One line at the current indentation; an empty text gives an empty line.
    void line(std::string_view text = {});
    // An empty line, unless the last line is one already (or nothing was written yet).
    void blank();
    // "text {" and one level deeper.
    void open(std::string_view text);
    // One level back and "}" followed by `suffix` (";", " // namespace X").
    void close(std::string_view suffix = {});
    void indent() { ++m_depth; }
    void dedent() { --m_depth; }

    // "// " lines of the text, wrapped at words; lines of the text stay lines. The text must be
    // made safe for a comment first (see commentText).
    void comment(std::string_view text);

    // `head(arguments)tail` on one line when it fits, else with the arguments packed onto lines
    // aligned after the parenthesis; `returnType` (may be empty) goes before head, and on a line
    // of its own when the arguments fit no other way.
    void call(std::string_view returnType, std::string_view head, const std::vector<std::string>& arguments,
              std::string_view tail);

    // `type name tail` (tail: ";" or " = value;"), with the name on the next line when too long.
    void declaration(std::string_view type, std::string_view nameAndTail);

    // `head{items}tail` on one line when it fits, else one item per line with a trailing comma.
    // Initializer lists have no spaces inside their braces; enumerations have.
    enum class Braces { Tight, Spaced };
    void bracedList(std::string_view head, const std::vector<std::string>& items, std::string_view tail,
                    Braces braces = Braces::Tight);

    const std::string& text() const { return m_text; }

private:
    std::size_t indentWidth() const { return static_cast<std::size_t>(m_depth) * 4; }
    // Packs the arguments after `first` (the text up to and including "("), continuing lines at
    // `column`; false when one does not fit.
    bool packed(const std::string& first, std::size_t column, const std::vector<std::string>& arguments,
                std::string_view tail, std::vector<std::string>& lines) const;

    std::string m_text;
    int m_depth = 0;
    bool m_lastBlank = true;
};

// Text from the document made safe for a "//" comment: control characters and the bidirectional
// controls that could make code read differently than it compiles are dropped, malformed UTF-8
// is replaced, a backslash at a line's end (which would continue the comment) is dropped, and
// runs of spaces are shortened.
std::string commentText(std::string_view text);

} // namespace VessaOpenApiGen
