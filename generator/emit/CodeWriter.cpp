#include "emit/CodeWriter.h"

#include <cstdint>

namespace VessaOpenApiGen {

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

void CodeWriter::close(std::string_view suffix) {
    dedent();
    line("}" + std::string(suffix));
}

void CodeWriter::comment(std::string_view text) {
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
            if (!current.empty() && width + current.size() + 1 + word.size() > kColumnLimit) {
                line("// " + current);
                current.clear();
            }
            current += (current.empty() ? "" : " ") + std::string(word);
            at = wordEnd;
        }
        line(current.empty() ? std::string("//") : "// " + current);
        start = end + 1;
    }
}

bool CodeWriter::packed(const std::string& first, std::size_t column, const std::vector<std::string>& arguments,
                        std::string_view tail, std::vector<std::string>& lines) const {
    lines.clear();
    std::string current = first;
    std::size_t width = indentWidth() + first.size();
    bool empty = true; // nothing placed on the current line yet
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string piece =
            arguments[i] + (i + 1 == arguments.size() ? ")" + std::string(tail) : std::string(","));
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
            current = std::string(column - indentWidth(), ' ') + piece;
            width = column + piece.size();
        }
    }
    if (arguments.empty())
        current += ")" + std::string(tail);
    lines.push_back(std::move(current));
    return true;
}

void CodeWriter::call(std::string_view returnType, std::string_view head, const std::vector<std::string>& arguments,
                      std::string_view tail) {
    const std::string prefix = returnType.empty() ? std::string() : std::string(returnType) + " ";
    std::string whole = prefix + std::string(head) + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        whole += (i ? ", " : "") + arguments[i];
    whole += ")" + std::string(tail);
    if (indentWidth() + whole.size() <= kColumnLimit) {
        line(whole);
        return;
    }
    std::vector<std::string> lines;
    std::string first = prefix + std::string(head) + "(";
    bool fits = packed(first, indentWidth() + first.size(), arguments, tail, lines);
    if (!fits && !returnType.empty()) {
        first = std::string(head) + "(";
        fits = packed(first, indentWidth() + first.size(), arguments, tail, lines);
        if (fits)
            line(returnType);
    }
    if (!fits) {
        // The arguments go on after a break, packed one step in.
        const std::string opening = prefix + std::string(head) + "(";
        std::vector<std::string> rest;
        if (indentWidth() + opening.size() <= kColumnLimit &&
            packed(std::string(4, ' '), indentWidth() + 4, arguments, tail, rest)) {
            line(opening);
            for (const std::string& text : rest)
                line(text);
            return;
        }
        // Not even that: one argument per line.
        line(prefix + std::string(head) + "(");
        indent();
        for (std::size_t i = 0; i < arguments.size(); ++i)
            line(arguments[i] + (i + 1 == arguments.size() ? ")" + std::string(tail) : std::string(",")));
        dedent();
        return;
    }
    for (const std::string& text : lines)
        line(text);
}

void CodeWriter::declaration(std::string_view type, std::string_view nameAndTail) {
    const std::string whole = std::string(type) + " " + std::string(nameAndTail);
    if (indentWidth() + whole.size() <= kColumnLimit) {
        line(whole);
        return;
    }
    line(type);
    indent();
    line(nameAndTail);
    dedent();
}

void CodeWriter::bracedList(std::string_view head, const std::vector<std::string>& items, std::string_view tail,
                            Braces braces) {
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
    for (const std::string& item : items)
        line(item + ",");
    dedent();
    line("}" + std::string(tail));
}

namespace {

// The code point of the UTF-8 sequence at `at`, advancing it; -1 for a malformed sequence (one
// byte consumed).
std::int32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return -1;
    }
    std::int32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return -1;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return -1;
    }
    at += length;
    return code;
}

bool isBidiControl(std::int32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
           code == 0x200F || code == 0x061C;
}

void trimLineEnd(std::string& out) {
    while (!out.empty() && (out.back() == ' ' || out.back() == '\\'))
        out.pop_back();
}

} // namespace

std::string commentText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const std::int32_t code = nextCodePoint(text, at);
        if (code == '\n') {
            trimLineEnd(out);
            out += '\n';
        } else if (code == -1) {
            out += '?';
        } else if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == 0x2028 ||
                   code == 0x2029) {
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
