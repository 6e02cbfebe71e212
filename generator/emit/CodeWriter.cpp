/*
 * Builds generated C++ source as text, one line at a time, in a single string that carries the
 * current indentation. The methods that write a code shape first measure it on one line against
 * the column limit and fall back to broken layouts when it is too wide. Call-like shapes go
 * through a search: packed() fills lines, layoutCall() prices the candidates without writing
 * anything, and call() writes the cheapest or a last resort. Widths are byte counts that include
 * the indentation, while the layout lines leave it out because line() adds it. Whatever raises the
 * indentation needs a matching drop, so open() pairs with close(). The free function commentText()
 * is separate from the writer state and cleans up outside text for use in a comment.
 */
#include "emit/CodeWriter.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace VessaOpenApiGen {

// Empty text gives a bare newline without the indentation, so blank lines carry no trailing
// spaces. The flag set at the end is what lets blank() avoid a second blank line.
void CodeWriter::line(std::string_view text) {
    if (!text.empty()) {
        m_text.append(indentWidth(), ' ');
        m_text += text;
    }
    m_text += '\n';
    m_lastBlank = text.empty();
}

void CodeWriter::blank() {
    if (!m_lastBlank)
        line();
}

void CodeWriter::open(std::string_view text) {
    line(std::string(text) + " {");
    indent();
}

// Drops the indentation before writing, so the brace lines up with the line that open() wrote. The
// suffix follows the brace directly: ";" gives "};".
void CodeWriter::close(std::string_view suffix) {
    dedent();
    line("}" + std::string(suffix));
}

// Wraps greedily, one paragraph per newline in the text. An empty paragraph, and so an empty text,
// still writes a bare "//". Runs of spaces collapse because words are rejoined with one space, and
// a word wider than the limit stays whole on its own line.
void CodeWriter::comment(std::string_view text) {
    // The 3 is the width of "// ".
    const std::size_t width = indentWidth() + 3;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view paragraph = text.substr(start, end - start);
        std::string current;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            const std::size_t wordStart = paragraph.find_first_not_of(' ', at);
            if (wordStart == std::string_view::npos)
                break;
            const std::size_t wordEnd = std::min(paragraph.find(' ', wordStart), paragraph.size());
            const std::string_view word = paragraph.substr(wordStart, wordEnd - wordStart);
            // A line never ends in a backslash, which would continue the comment onto the next
            // line (the protoc command lines of Cloud Spanner's description): such a line
            // takes the next word too, past the column limit.
            if (!current.empty() && current.back() != '\\' &&
                width + current.size() + 1 + word.size() > kColumnLimit) {
                line("// " + current);
                current.clear();
            }
            current += (current.empty() ? "" : " ") + std::string(word);
            at = wordEnd;
        }
        // The paragraph's last word, when it is a backslash, goes (as commentText drops it).
        while (!current.empty() && (current.back() == '\\' || current.back() == ' '))
            current.pop_back();
        line(current.empty() ? std::string("//") : "// " + current);
        // Steps past the newline. For the last paragraph end equals the text size, so start passes
        // it and the loop stops; a text ending in a newline gets one more, empty round.
        start = end + 1;
    }
}

// Places arguments greedily after first, with continuation lines starting at the given absolute
// column, which must not be less than the current indentation. Returns false as soon as a piece
// fits neither the current line nor a fresh one; lines may then hold a partial result that must
// not be used.
bool CodeWriter::packed(const std::string& first, std::size_t column,
                        const std::vector<std::string>& arguments, std::string_view close,
                        std::vector<std::string>& lines) const {
    lines.clear();
    std::string current = first;
    std::size_t width = indentWidth() + first.size();
    bool empty = true; // nothing placed on the current line yet
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // The comma or the closing text is part of the piece, so it is measured with its argument
        // and cannot spill over the limit or onto a line of its own.
        const std::string piece =
            arguments[i] + (i + 1 == arguments.size() ? std::string(close) : std::string(","));
        if (empty) {
            if (width + piece.size() > kColumnLimit)
                return false;
            current += piece;
            width += piece.size();
            empty = false;
        } else if (width + 1 + piece.size() <= kColumnLimit) {
            current += " " + piece;
            width += 1 + piece.size();
        } else {
            lines.push_back(std::move(current));
            if (column + piece.size() > kColumnLimit)
                return false;
            // Pads only the difference, since line() will add the indentation: column 12 at
            // indentation 4 gives 8 spaces here, while width counts from the full column.
            current = std::string(column - indentWidth(), ' ') + piece;
            width = column + piece.size();
        }
    }
    if (arguments.empty()) {
        if (width + close.size() > kColumnLimit)
            return false;
        current += close;
    }
    lines.push_back(std::move(current));
    return true;
}

namespace {

// What the format charges for a layout, roughly: these reproduce its choices for the code written
// here.
constexpr int kBreakBetweenArguments = 20;
// With 20 per argument break, moving the return type pays off when it saves three breaks (60) but
// not two (40).
constexpr int kReturnTypeOnItsOwnLine = 48;
constexpr int kBreakAfterOpeningOfDeclaration = 70;
constexpr int kBreakAfterOpeningOfCall = 40;
// Cheaper than a single argument break, so breaking after the assignment wins whenever it saves at
// least one.
constexpr int kBreakAfterAssignment = 10;

} // namespace

// Returns the cheapest layout that fits, or nothing when no candidate does. Text that fits on one
// line costs 0 and ends the search at once. The lines come back without the current indentation.
std::optional<CodeWriter::Layout> CodeWriter::layoutCall(std::string_view returnType, std::string_view head,
                                                         const std::vector<std::string>& arguments,
                                                         std::string_view tail, Kind kind) const {
    const std::string open = kind == Kind::Template ? "<" : "(";
    const std::string close = (kind == Kind::Template ? ">" : ")") + std::string(tail);
    const std::string prefix = returnType.empty() ? std::string() : std::string(returnType) + " ";
    std::string whole = prefix + std::string(head) + open;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        whole += (i ? ", " : "") + arguments[i];
    whole += close;
    if (indentWidth() + whole.size() <= kColumnLimit)
        return Layout{0, {whole}};
    std::vector<Layout> layouts;
    const int opening =
        kind == Kind::Declaration ? kBreakAfterOpeningOfDeclaration : kBreakAfterOpeningOfCall;
    // Up to two head variants, return type in front or on its own line, each tried with aligned
    // and with indented arguments. Without a return type both variants would be the same, so the
    // second is skipped.
    for (const bool ownLine : {false, true}) {
        if (ownLine && returnType.empty())
            continue;
        const std::string first = (ownLine ? std::string() : prefix) + std::string(head) + open;
        const int returnCost = ownLine ? kReturnTypeOnItsOwnLine : 0;
        std::vector<std::string> lines;
        // Aligned after the opening bracket.
        if (packed(first, indentWidth() + first.size(), arguments, close, lines)) {
            // The number of breaks is one less than the number of lines: three aligned lines cost
            // 40, or 88 with the return type on its own line.
            Layout layout{returnCost + kBreakBetweenArguments * static_cast<int>(lines.size() - 1), {}};
            if (ownLine)
                layout.lines.emplace_back(returnType);
            layout.lines.insert(layout.lines.end(), lines.begin(), lines.end());
            layouts.push_back(std::move(layout));
        }
        // A break after it, the arguments one step in.
        if (!arguments.empty() && indentWidth() + first.size() <= kColumnLimit &&
            packed(std::string(4, ' '), indentWidth() + 4, arguments, close, lines)) {
            // The opening break is charged on top of the argument breaks. For a declaration,
            // arguments that fit on one indented line cost 70, so an aligned layout of up to four
            // lines (60) is still preferred.
            Layout layout{returnCost + opening + kBreakBetweenArguments * static_cast<int>(lines.size() - 1),
                          {}};
            if (ownLine)
                layout.lines.emplace_back(returnType);
            layout.lines.push_back(first);
            layout.lines.insert(layout.lines.end(), lines.begin(), lines.end());
            layouts.push_back(std::move(layout));
        }
    }
    // An assignment may break after its "=" (or "&="), the call laid out one step in.
    for (const std::string_view op : {" = ", " &= "}) {
        const std::size_t assignment = head.find(op);
        if (assignment == std::string_view::npos || !returnType.empty())
            continue;
        // A scratch writer used just for measuring one level deeper; its text is discarded. The
        // recursion ends because each round passes on a shorter head.
        CodeWriter deeper;
        deeper.m_depth = m_depth + 1;
        if (auto rest = deeper.layoutCall({}, head.substr(assignment + op.size()), arguments, tail, kind)) {
            // Keeps the operator but not its trailing space: for "x = f" the first line is "x ="
            // and the nested layout starts at "f". The four spaces put in front of the nested
            // lines stand for the extra level that deeper measured with.
            Layout layout{kBreakAfterAssignment + rest->cost,
                          {std::string(head.substr(0, assignment + op.size() - 1))}};
            for (const std::string& text : rest->lines)
                layout.lines.push_back("    " + text);
            layouts.push_back(std::move(layout));
        }
    }
    const Layout* best = nullptr;
    for (const Layout& layout : layouts) {
        // The strict comparison keeps the earlier candidate on a tie. A call with three aligned
        // lines (40) therefore beats one with a break after the bracket and a single argument line
        // (also 40).
        if (!best || layout.cost < best->cost)
            best = &layout;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

// Writes the layout found by layoutCall(), and otherwise falls through two coarser forms. The last
// one ignores the column limit, so something is written for every input.
void CodeWriter::call(std::string_view returnType, std::string_view head,
                      const std::vector<std::string>& arguments, std::string_view tail, Kind kind) {
    if (const auto layout = layoutCall(returnType, head, arguments, tail, kind)) {
        for (const std::string& text : layout->lines)
            line(text);
        return;
    }
    // A qualified name too long for any line breaks after its qualifier.
    const std::size_t qualifier = head.rfind("::");
    // A head with a space, such as an assignment, is not split here. The part after the last "::"
    // holds no further qualifier, so the recursive call cannot come back to this branch: "A::B::f"
    // becomes "A::B::" with "f" one step in.
    if (returnType.empty() && qualifier != std::string_view::npos &&
        head.find(' ') == std::string_view::npos) {
        line(std::string(head.substr(0, qualifier + 2)));
        indent();
        call({}, head.substr(qualifier + 2), arguments, tail, kind);
        dedent();
        return;
    }
    // Nothing fits: one argument per line, one step in.
    const std::string open = kind == Kind::Template ? "<" : "(";
    const std::string close = (kind == Kind::Template ? ">" : ")") + std::string(tail);
    const std::string start =
        (returnType.empty() ? std::string() : std::string(returnType) + " ") + std::string(head) + open;
    if (arguments.empty()) {
        line(start + close);
        return;
    }
    line(start);
    indent();
    for (std::size_t i = 0; i < arguments.size(); ++i)
        line(arguments[i] + (i + 1 == arguments.size() ? close : std::string(",")));
    dedent();
}

// The body is appended to the initializer as it is, so the caller supplies the space before it.
// When the whole does not fit, the parameter list is laid out as a declaration and the initializer
// goes on its own line, one step in, without further wrapping.
void CodeWriter::constructor(std::string_view head, const std::vector<std::string>& arguments,
                             std::string_view initializer, std::string_view body) {
    std::string whole = std::string(head) + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        whole += (i ? ", " : "") + arguments[i];
    whole += ") : " + std::string(initializer) + std::string(body);
    if (indentWidth() + whole.size() <= kColumnLimit) {
        line(whole);
        return;
    }
    call({}, head, arguments, {}, Kind::Declaration);
    indent();
    line(": " + std::string(initializer) + std::string(body));
    dedent();
}

// Writes the head including its opening brace and leaves the indentation raised for the members,
// as open() does, so the caller has to end the class with close().
void CodeWriter::classHead(std::string_view name, std::string_view base,
                           const std::vector<std::string>& arguments) {
    std::string baseType = std::string(base);
    if (!arguments.empty()) {
        baseType += "<";
        for (std::size_t i = 0; i < arguments.size(); ++i)
            baseType += (i ? ", " : "") + arguments[i];
        baseType += ">";
    }
    const std::string whole = "class " + std::string(name) + " : public " + baseType + " {";
    if (indentWidth() + whole.size() <= kColumnLimit) {
        line(whole);
    } else {
        line("class " + std::string(name));
        indent();
        if (arguments.empty())
            line(": public " + baseType + " {");
        else
            call({}, ": public " + std::string(base), arguments, " {", Kind::Template);
        // Undoes only the step for the base clause; the one for the class body follows below.
        dedent();
    }
    indent();
}

// Tries one line, then the whole type on the line below "=", and only then breaks between the
// arguments.
void CodeWriter::alias(std::string_view name, std::string_view head,
                       const std::vector<std::string>& arguments) {
    std::string type = std::string(head) + "<";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        type += (i ? ", " : "") + arguments[i];
    type += ">;";
    const std::string start = "using " + std::string(name) + " =";
    if (indentWidth() + start.size() + 1 + type.size() <= kColumnLimit) {
        line(start + " " + type);
        return;
    }
    if (indentWidth() + 4 + type.size() <= kColumnLimit) {
        line(start);
        indent();
        line(type);
        dedent();
        return;
    }
    // A break after "=" with the arguments aligned on the next lines, unless keeping the head on
    // the first line saves more.
    const std::string first = std::string(head) + "<";
    std::vector<std::string> lines;
    CodeWriter next;
    next.m_depth = m_depth + 1;
    const bool alignedBelow = next.packed(first, next.indentWidth() + first.size(), arguments, ">;", lines);
    // Means something only if packed() succeeded, which is why the condition below tests
    // alignedBelow first. Two lines below "=" cost 10 + 20 = 30: that beats three lines starting
    // on the first (40) but not two (20).
    const int belowCost = kBreakAfterAssignment + kBreakBetweenArguments * static_cast<int>(lines.size() - 1);
    std::vector<std::string> onFirst;
    const std::string firstLine = start + " " + first;
    const bool alignedOnFirst = packed(firstLine, indentWidth() + firstLine.size(), arguments, ">;", onFirst);
    if (alignedBelow &&
        (!alignedOnFirst || belowCost < kBreakBetweenArguments * static_cast<int>(onFirst.size() - 1))) {
        line(start);
        indent();
        for (const std::string& text : lines)
            line(text);
        dedent();
        return;
    }
    // Here the head stays beside the "=" or neither aligned form fits. call() searches again and
    // can also break after "<" or put one argument on each line.
    call({}, start + " " + std::string(head), arguments, ";", Kind::Template);
}

// An empty value means a declaration without an initializer. The order of preference is one line,
// a break after "=", then the name on a line below the type.
void CodeWriter::declaration(std::string_view type, std::string_view name, std::string_view value) {
    const std::string declarator = std::string(type) + " " + std::string(name);
    const std::string tail = value.empty() ? ";" : " = " + std::string(value) + ";";
    if (indentWidth() + declarator.size() + tail.size() <= kColumnLimit) {
        line(declarator + tail);
        return;
    }
    // The 2 is for " =" on the first line, the 4 for the indentation of the second and the 1 for
    // its semicolon. Both lines must fit, or the break would not help.
    if (!value.empty() && indentWidth() + declarator.size() + 2 <= kColumnLimit &&
        indentWidth() + 4 + value.size() + 1 <= kColumnLimit) {
        line(declarator + " =");
        indent();
        line(std::string(value) + ";");
        dedent();
        return;
    }
    // A type too long for a line of its own breaks after its first "<".
    const std::size_t bracket = type.find('<');
    // Either branch leaves the indentation one step in, so the name below and the single dedent
    // serve both. What follows the "<" is not broken again.
    if (indentWidth() + type.size() > kColumnLimit && bracket != std::string_view::npos) {
        line(type.substr(0, bracket + 1));
        indent();
        line(type.substr(bracket + 1));
    } else {
        line(type);
        indent();
    }
    line(std::string(name) + tail);
    dedent();
}

// Falls back from one line to columns or to one item per line, each item then followed by a comma,
// the last included. The padding inside spaced braces is left out for an empty list, which gives
// "{}".
void CodeWriter::bracedList(std::string_view head, const std::vector<std::string>& items,
                            std::string_view tail, Braces braces) {
    const std::string space = braces == Braces::Spaced && !items.empty() ? " " : "";
    std::string whole = std::string(head) + "{" + space;
    for (std::size_t i = 0; i < items.size(); ++i)
        whole += (i ? ", " : "") + items[i];
    whole += space + "}" + std::string(tail);
    if (indentWidth() + whole.size() <= kColumnLimit) {
        line(whole);
        return;
    }
    line(std::string(head) + "{");
    indent();
    // Only tight lists of five or more items use columns, so columns() can rely on having items.
    if (braces == Braces::Tight && items.size() >= 5) {
        columns(items);
    } else {
        for (const std::string& item : items)
            line(item + ",");
    }
    dedent();
    line("}" + std::string(tail));
}

// The format's column layout of a long braced list: as many columns as keep the fewest lines,
// columns as wide as their widest item, and no column (but the last) whose items differ in width
// by more than ten.
void CodeWriter::columns(const std::vector<std::string>& items) {
    const std::size_t available = kColumnLimit - indentWidth();
    std::vector<std::size_t> lengths;
    for (const std::string& item : items)
        lengths.push_back(item.size() + 1);
    struct Format {
        std::size_t columns;
        std::size_t lines;
        std::size_t width;
        std::vector<std::size_t> sizes;
    };
    std::vector<Format> formats;
    // A column takes at least three characters for a one-character item: the item, its comma and a
    // space. More columns than a third of the limit could not fit.
    for (std::size_t count = 1; count <= std::min(items.size(), kColumnLimit / 3); ++count) {
        // The line count is rounded up: 7 items in 3 columns need (7 + 2) / 3 = 3 lines. The width
        // starts with the single spaces between columns, and the column sizes are added later.
        Format format{count, (items.size() + count - 1) / count, count - 1,
                      std::vector<std::size_t>(count, 0)};
        std::vector<std::size_t> smallest(count, SIZE_MAX);
        // Items fill row by row, so item i belongs to column i % count. As count does not exceed
        // the number of items, each column gets at least one and no SIZE_MAX is left in smallest.
        for (std::size_t i = 0; i < items.size(); ++i) {
            format.sizes[i % count] = std::max(format.sizes[i % count], lengths[i]);
            smallest[i % count] = std::min(smallest[i % count], lengths[i]);
        }
        bool even = true;
        for (std::size_t c = 0; c + 1 < count; ++c)
            even = even && format.sizes[c] - smallest[c] <= 10;
        for (std::size_t size : format.sizes)
            format.width += size;
        // One column is kept however wide it is, and accepted again in the search below, so best
        // is set before the rows are written.
        if (even && (format.width <= kColumnLimit || count == 1))
            formats.push_back(std::move(format));
    }
    const Format* best = nullptr;
    // Goes from the most columns to the fewest and keeps the last format that needs no more lines
    // than the one before. With 7 items where 6 columns fit, 6, 5 and 4 columns all need two lines
    // and 3 need three, so 4 are used.
    for (auto it = formats.rbegin(); it != formats.rend(); ++it) {
        if (it->width <= available || it->columns == 1) {
            if (best && it->lines > best->lines)
                break;
            best = &*it;
        }
    }
    for (std::size_t row = 0; row * best->columns < items.size(); ++row) {
        std::string text;
        for (std::size_t c = 0; c < best->columns && row * best->columns + c < items.size(); ++c) {
            const std::size_t i = row * best->columns + c;
            // Pads before an item rather than after it, so a row has no trailing spaces. With a
            // column 6 wide and a previous item of 4, comma included, it adds 6 - 4 + 1 = 3
            // spaces.
            if (c > 0)
                text.append(best->sizes[c - 1] - lengths[i - 1] + 1, ' ');
            text += items[i] + ",";
        }
        line(text);
    }
}

namespace {

// The code point of the UTF-8 sequence at `at`, advancing it; -1 for a malformed sequence (one
// byte consumed).
std::int32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80                   ? 1
                       : lead >= 0xF0 && lead < 0xF8 ? 4
                       : lead >= 0xE0                ? 3
                       : lead >= 0xC2                ? 2
                                                     : 0;
    // Length 0 stands for bytes 0x80 to 0xC1: continuation bytes, and leads that could only start
    // an overlong form. The size test comes before any continuation byte is read, which keeps
    // those reads inside the text.
    if (length == 0 || at + length > text.size()) {
        ++at;
        return -1;
    }
    // The mask strips the length bits of the lead, and each later byte adds six bits: E2 82 AC
    // gives 0x2, then 0x82, then 0x20AC.
    std::int32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // Moves on by one byte, not by the full length, so a newline or letter after a broken lead
        // is still decoded on its own.
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return -1;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Two-byte overlong forms need no test, since their leads C0 and C1 were already turned away.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return -1;
    }
    at += length;
    return code;
}

// These characters are invisible and change the order in which text is displayed, so a comment
// holding them could read differently from its bytes.
bool isBidiControl(std::int32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
           code == 0x200F || code == 0x061C;
}

// Removes any mix of the two, because dropping one can expose the other. A backslash at the end of
// a "//" line would join the next line to the comment.
void trimLineEnd(std::string& out) {
    while (!out.empty() && (out.back() == ' ' || out.back() == '\\'))
        out.pop_back();
}

} // namespace

// Keeps newlines as paragraph breaks, which comment() splits on, and drops those at the end of the
// text. Whitespace is collapsed while copying by looking at the last character already written, so
// indentation and repeated spaces in the input are lost.
std::string commentText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const std::int32_t code = nextCodePoint(text, at);
        // Has to come before the control character test, which would otherwise turn the newline
        // into a space.
        if (code == '\n') {
            trimLineEnd(out);
            out += '\n';
        } else if (code == -1) {
            out += '?';
        } else if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == 0x2028 ||
                   code == 0x2029) {
            // Replaced by a space so that words on either side stay apart, but not where one would
            // be doubled or start a line. For "a\r\n" the carriage return adds a space that the
            // newline branch trims again.
            if (!out.empty() && out.back() != ' ' && out.back() != '\n')
                out += ' ';
        } else if (isBidiControl(code)) {
            continue;
        } else if (code == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) {
            continue;
        } else if (code == '?' && !out.empty() && out.back() == '?') {
            // No "??" that an old reader would take for a trigraph.
            out += " ?";
        } else {
            // Copies the original bytes of the sequence, so text beyond ASCII passes through
            // without being encoded again.
            out.append(text.substr(start, at - start));
        }
    }
    trimLineEnd(out);
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
        trimLineEnd(out);
    }
    return out;
}

} // namespace VessaOpenApiGen
