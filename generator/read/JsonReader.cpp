/*
 * Feeds a TreeBuilder from JSON text in two passes. readJson first runs the platform's parser, of
 * which it keeps only the error; if there is none, JsonScanner::run goes through the text from
 * left to right, with m_at as the one cursor that string() and literal() move past what they
 * consume. The builder holds the nesting state: it tells run whether a key is due and when the
 * outermost value has closed.
 */
#include "read/JsonReader.h"

#include <VessaCore/VJsonDocument.h>

#include <string>

namespace VessaOpenApiGen {

namespace {

// The lead byte carries the length and the top bits, each later byte six more: U+20AC becomes E2
// 82 AC. Surrogates must be replaced beforehand, as unescape does, since they have no valid UTF-8
// form.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Walks text that the platform's parser has accepted, so it needs no error paths of its own: the
// structure is known to be well formed.
class JsonScanner {
public:
    JsonScanner(TreeBuilder& builder, std::string_view text, std::size_t start)
        : m_builder(builder), m_text(text), m_at(start) {}

    bool run() {
        while (true) {
            skipSpace();
            if (m_at >= m_text.size())
                return true;
            const char c = m_text[m_at];
            // Separators carry no information here, since the builder knows whether a key or a
            // value comes next. Those inside strings are never seen, as string() consumes the
            // whole string.
            if (c == ',' || c == ':') {
                ++m_at;
                continue;
            }
            // Tested before expectsKey: in {} the closing brace stands where a key could come.
            if (c == '}' || c == ']') {
                ++m_at;
                m_builder.end();
                if (m_builder.depth() == 0)
                    return true;
                continue;
            }
            const auto offset = static_cast<std::uint32_t>(m_at);
            if (m_builder.expectsKey()) {
                m_builder.key(string(), offset);
                continue;
            }
            if (c == '{' || c == '[') {
                ++m_at;
                if (!(c == '{' ? m_builder.startMapping(offset) : m_builder.startSequence(offset)))
                    return false;
                continue;
            }
            if (c == '"')
                m_builder.scalar(string(), Node::ScalarType::String, true, offset);
            else
                literal(offset);
            if (m_builder.depth() == 0)
                return true;
        }
    }

private:
    void skipSpace() {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\r' || m_text[m_at] == '\t'))
            ++m_at;
    }

    // A string's text: a view of the file when it has no escapes, else its decoded copy.
    std::string_view string() {
        const std::size_t start = ++m_at;
        bool escaped = false;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            if (m_text[m_at] == '\\') {
                escaped = true;
                ++m_at;
            }
            ++m_at;
        }
        const std::string_view raw = m_text.substr(start, m_at - start);
        ++m_at;
        return escaped ? m_builder.copyText(unescape(raw)) : raw;
    }

    // Setting bit 0x20 lowers a letter's case, so B and b both give 11; 00e9 gives 0xE9. The four
    // characters must be hex digits, which the parser's check ensures.
    static unsigned hex4(std::string_view s) {
        unsigned value = 0;
        for (char c : s.substr(0, 4)) {
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else
                value |= static_cast<unsigned>((c | 0x20) - 'a' + 10);
        }
        return value;
    }

    // Escapes decoded as the platform's parser reads them: a lone surrogate becomes U+FFFD.
    static std::string unescape(std::string_view raw) {
        std::string out;
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                out += raw[i];
                continue;
            }
            if (++i == raw.size())
                break;
            const char e = raw[i];
            switch (e) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                // i is on the u; adding 4 leaves it on the last digit, and the loop's ++i steps
                // past that.
                char32_t c = hex4(raw.substr(i + 1));
                i += 4;
                if (c >= 0xD800 && c < 0xDC00 && raw.size() >= i + 7 && raw.substr(i + 1, 2) == "\\u") {
                    const char32_t low = hex4(raw.substr(i + 3));
                    if (low >= 0xDC00 && low < 0xE000) {
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                        i += 6;
                    }
                }
                appendUtf8(out, c >= 0xD800 && c < 0xE000 ? U'\uFFFD' : c);
                break;
            }
            default:
                out += e; // '"', '\\' and '/'
            }
        }
        return out;
    }

    void literal(std::uint32_t offset) {
        const std::size_t start = m_at;
        bool fraction = false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
                break;
            fraction = fraction || c == '.' || c == 'e' || c == 'E';
            ++m_at;
        }
        const std::string_view text = m_text.substr(start, m_at - start);
        // 1e3 and 1.0 are Float, 10 is Integer. The words true and false contain an e and so come
        // out as Float at first; the comparisons below must come after this line to override it.
        Node::ScalarType type = fraction ? Node::ScalarType::Float : Node::ScalarType::Integer;
        if (text == "true" || text == "false")
            type = Node::ScalarType::Bool;
        else if (text == "null")
            type = Node::ScalarType::Null;
        m_builder.scalar(text, type, false, offset);
    }

    TreeBuilder& m_builder;
    std::string_view m_text;
    std::size_t m_at;
};

} // namespace

bool readJson(TreeBuilder& builder, const SourceFile& file, Diagnostics& diagnostics) {
    std::string_view text = file.text();
    std::size_t start = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") // a byte order mark, which JSON parsers refuse
        start = 3;
    VJsonParseError parseError;
    VJsonDocument::fromJson(VByteArray(text.substr(start)), &parseError);
    if (parseError.error != VJsonParseError::NoError) {
        // The parser counts from behind the byte order mark, so start is added back to get an
        // offset in the file.
        const auto offset = static_cast<std::uint32_t>(start + static_cast<std::size_t>(parseError.offset));
        const LineColumn at = file.lineColumn(offset);
        std::string message = "invalid JSON: " + parseError.errorString().toUtf8().toStdString();
        if (parseError.error == VJsonParseError::DeepNesting)
            message += " (more than " + std::to_string(VJsonDocument::MaximumDepth) + " levels)";
        diagnostics.error({file.displayName(), at.line, at.column, {}, false}, std::move(message));
        return false;
    }
    // Gets the whole text and a start position rather than the cut text, so that node offsets
    // count from the start of the file.
    JsonScanner scanner(builder, text, start);
    return scanner.run();
}

} // namespace VessaOpenApiGen
