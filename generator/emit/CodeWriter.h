// CodeWriter: C++ text with the layout of the repository's .clang-format (4 spaces, attached
// braces, 110 columns), so that generated code reads like the hand-written code beside it. Lines
// that do not fit are broken the way that format breaks them: argument lists packed and aligned
// after the parenthesis, a long declaration's return type on a line of its own, comments wrapped
// at words, braced lists one item per line.
// Thread-safety: one writer per file being written.
#pragma once

#include <optional>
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

    // `returnType head(arguments)tail` on one line when it fits, else in the layout the format
    // prefers: arguments packed onto lines aligned after the parenthesis, the return type on a
    // line of its own, or a break after the parenthesis with the arguments packed one step in,
    // whichever costs least (a return type on its own line costs about three breaks between
    // arguments; a break after the parenthesis of a declaration six, of a call two).
    enum class Kind { Call, Declaration, Template };
    void call(std::string_view returnType, std::string_view head, const std::vector<std::string>& arguments,
              std::string_view tail, Kind kind = Kind::Call);

    // `head(arguments) : initializer` and `body` (" {" or " {}"), the initializer on a line of its own
    // when it does not fit.
    void constructor(std::string_view head, const std::vector<std::string>& arguments,
                     std::string_view initializer, std::string_view body);
    // `class name : public base<arguments> {` (no template arguments when empty), the base on a line
    // of its own when it does not fit; then one level deeper, as open() does.
    void classHead(std::string_view name, std::string_view base,
                   const std::vector<std::string>& arguments = {});

    // `using name = head<arguments>;`, broken after "=" or between the template arguments.
    void alias(std::string_view name, std::string_view head, const std::vector<std::string>& arguments);

    // `type name;` or `type name = value;`: broken after "=" when too long, else before the name.
    void declaration(std::string_view type, std::string_view name, std::string_view value = {});

    // `head{items}tail` on one line when it fits, else with a trailing comma: one item per line,
    // or in columns when there are five items or more, as the format lays out such lists.
    // Initializer lists have no spaces inside their braces; enumerations have, and never columns.
    enum class Braces { Tight, Spaced };
    void bracedList(std::string_view head, const std::vector<std::string>& items, std::string_view tail,
                    Braces braces = Braces::Tight);

    const std::string& text() const { return m_text; }

private:
    struct Layout {
        int cost;
        std::vector<std::string> lines; // relative to the current indentation
    };
    // The cheapest layout of a call that fits, if any.
    std::optional<Layout> layoutCall(std::string_view returnType, std::string_view head,
                                     const std::vector<std::string>& arguments, std::string_view tail,
                                     Kind kind) const;
    std::size_t indentWidth() const { return static_cast<std::size_t>(m_depth) * 4; }
    // Packs the arguments after `first` (the text up to and including the opening bracket),
    // continuing lines at `column`; false when one does not fit.
    bool packed(const std::string& first, std::size_t column, const std::vector<std::string>& arguments,
                std::string_view close, std::vector<std::string>& lines) const;
    void columns(const std::vector<std::string>& items);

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
