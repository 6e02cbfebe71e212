/*
 * Reads YAML by pulling events from libfyaml and turning them into TreeBuilder calls. readYaml()
 * checks the encoding, sets up the parser and runs the loop, and YamlEvents::handle() places one
 * event at a time. Anchored nodes are remembered by name so that an alias can be answered with a
 * copy, and plainScalarType() decides what an unquoted scalar means. Errors in placing a value are
 * reported where they occur, while syntax errors are collected by libfyaml and reported after the
 * loop. Calling the builder's finish() is left to the caller.
 */
#include "read/YamlReader.h"

#include "read/Utf8.h"

#include <libfyaml.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VessaOpenApiGen {

namespace {

bool isDigits(std::string_view t, bool (*digit)(char)) {
    // Refusing empty text is what makes a lone "+" no integer and "1e" no float.
    if (t.empty())
        return false;
    for (char c : t) {
        if (!digit(c))
            return false;
    }
    return true;
}

bool decimal(char c) {
    return c >= '0' && c <= '9';
}
bool octal(char c) {
    return c >= '0' && c <= '7';
}
bool hexadecimal(char c) {
    return decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool isFloat(std::string_view t) {
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
        t.remove_prefix(1);
    // The sign is already gone, so "-.inf" is a float too. ".nan" is compared with its whole text
    // in plainScalarType(), so "-.nan" stays a string.
    if (t == ".inf" || t == ".Inf" || t == ".INF")
        return true;
    // "-1.5e+3" splits into the mantissa "1.5", with whole "1" and fraction "5", and the power "3"
    // once its sign is removed.
    const std::size_t exponent = t.find_first_of("eE");
    std::string_view mantissa = t.substr(0, exponent);
    const std::size_t dot = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, dot);
    if (dot == std::string_view::npos) {
        if (!isDigits(whole, decimal))
            return false;
    } else {
        const std::string_view fraction = mantissa.substr(dot + 1);
        // One side of the dot may be empty but not both: "1." and ".5" pass, "." does not.
        if (!(whole.empty() ? isDigits(fraction, decimal)
                            : isDigits(whole, decimal) && (fraction.empty() || isDigits(fraction, decimal))))
            return false;
    }
    if (exponent == std::string_view::npos)
        return true;
    std::string_view power = t.substr(exponent + 1);
    if (!power.empty() && (power[0] == '-' || power[0] == '+'))
        power.remove_prefix(1);
    return isDigits(power, decimal);
}

struct ParserDeleter {
    void operator()(fy_parser* parser) const { fy_parser_destroy(parser); }
};
struct DiagDeleter {
    void operator()(fy_diag* diag) const { fy_diag_destroy(diag); }
};
// An event is given back to the parser that made it, so the parser has to outlive the event.
struct EventFree {
    fy_parser* parser;
    void operator()(fy_event* event) const { fy_parser_event_free(parser, event); }
};

struct IterDeleter {
    void operator()(fy_token_iter* iter) const { fy_token_iter_destroy(iter); }
};

// A token's text, read through an iterator into `out`: fy_token_get_text keeps what it decodes in
// the token, and libfyaml 0.7 loses that copy when a parse error follows.
std::string_view readTokenText(fy_token* token, fy_token_iter* iter, std::string& out) {
    out.clear();
    if (!token)
        return out;
    fy_token_iter_start(token, iter);
    const fy_iter_chunk* chunk = nullptr;
    int error = 0;
    // The text can come in several pieces, for instance around escapes or folded lines, so they
    // are joined in `out`. The returned view points into `out` and changes with it.
    while ((chunk = fy_token_iter_chunk_next(iter, chunk, &error)))
        out.append(chunk->str, chunk->len);
    fy_token_iter_finish(iter);
    return out;
}

// The first error libfyaml collected, placed by its token when it has one.
void reportParseError(fy_diag* diag, const SourceFile& file, Diagnostics& diagnostics) {
    void* cursor = nullptr;
    if (fy_diag_error* error = fy_diag_errors_iterate(diag, &cursor)) {
        LineColumn at{error->line, error->column};
        // Going through the byte offset makes the column count characters as in the other
        // diagnostics; without a token, libfyaml's own line and column are used.
        if (error->fyt) {
            if (const fy_mark* mark = fy_token_start_mark(error->fyt))
                at = file.lineColumn(static_cast<std::uint32_t>(mark->input_pos));
        }
        diagnostics.error({file.displayName(), at.line, at.column, {}, false},
                          std::string("invalid YAML: ") + (error->msg ? error->msg : "syntax error"));
        return;
    }
    diagnostics.error({file.displayName(), 0, 0, {}, false}, "invalid YAML");
}

// Translates events one by one, keeping state between them. m_open gains an entry when a
// collection starts and loses it when that collection ends, in step with the builder's frames, so
// its last entry is the anchor name of the collection that end() closes.
class YamlEvents {
public:
    YamlEvents(TreeBuilder& builder, const SourceFile& file, Diagnostics& diagnostics, fy_token_iter* iter)
        : m_builder(builder), m_file(file), m_diagnostics(diagnostics), m_iter(iter) {}

    // Returns false when an event could not be placed (the error is reported).
    bool handle(fy_event* event, bool& done) {
        // An empty scalar has no mark: it stands where the event before it ended.
        const fy_mark* mark = fy_event_start_mark(event);
        const auto offset = static_cast<std::uint32_t>(mark ? mark->input_pos : m_lastEnd);
        // This is stored after the offset is worked out, so an event without a start mark gets the
        // end of an earlier event and not its own.
        if (const fy_mark* end = fy_event_end_mark(event))
            m_lastEnd = end->input_pos;
        switch (event->type) {
        case FYET_DOCUMENT_START:
            if (++m_documents > 1) {
                const LineColumn at = m_file.lineColumn(offset);
                m_diagnostics.warning({m_file.displayName(), at.line, at.column, {}, false},
                                      "the file holds more than one YAML document; only the first is read");
                // A second document ends the loop without failing, so the tree read from the first
                // one stands.
                done = true;
            }
            return true;
        case FYET_MAPPING_START:
        case FYET_SEQUENCE_START: {
            if (m_builder.expectsKey()) {
                m_builder.error(offset, "a mapping key must be a scalar");
                return false;
            }
            const bool mapping = event->type == FYET_MAPPING_START;
            if (!(mapping ? m_builder.startMapping(offset) : m_builder.startSequence(offset)))
                return false;
            // Only the name is noted at the start. The node enters m_anchors at its end event,
            // because its size and children are not set before that.
            m_open.push_back(std::string(tokenText(fy_event_get_anchor_token(event))));
            return true;
        }
        case FYET_MAPPING_END:
        case FYET_SEQUENCE_END: {
            const Node* node = m_builder.end();
            // An anchor name used again replaces the earlier node, so later aliases get the newer
            // one.
            if (!m_open.back().empty())
                m_anchors[m_open.back()] = node;
            m_open.pop_back();
            return true;
        }
        case FYET_SCALAR:
            return scalar(event, offset);
        case FYET_ALIAS:
            return alias(event, offset);
        default:
            return true;
        }
    }

private:
    bool scalar(fy_event* event, std::uint32_t offset) {
        fy_token* token = fy_event_get_token(event);
        // The copy is needed at once: the tokenText() calls below reuse the same buffer, and the
        // node needs text that lives as long as the document.
        const std::string_view text = m_builder.copyText(tokenText(token));
        // A missing token counts as a plain empty scalar, which plainScalarType() reads as null.
        const fy_scalar_style style = token ? fy_token_scalar_style(token) : FYSS_PLAIN;
        const bool plain = style == FYSS_PLAIN;
        // libfyaml marks a quoted scalar's first character; its place is the opening quote.
        const char quote = style == FYSS_SINGLE_QUOTED ? '\'' : style == FYSS_DOUBLE_QUOTED ? '"' : 0;
        if (quote && offset > 0 && m_file.text()[offset - 1] == quote)
            --offset;
        if (m_builder.expectsKey()) {
            // Only an unquoted << merges; "<<" in quotes is an ordinary key.
            m_builder.key(text, offset, plain && text == "<<");
            return true;
        }
        const std::string_view tag = tokenText(fy_event_get_tag_token(event));
        // The tag is compared before the next tokenText() call overwrites it. With !!str, a plain
        // 12 becomes a string; other tags do not change the type, so a quoted "5" tagged !!int is
        // still a string.
        const bool forcedString = tag == "tag:yaml.org,2002:str" || tag == "!";
        const Node::ScalarType type =
            plain && !forcedString ? plainScalarType(text) : Node::ScalarType::String;
        const Node* node = m_builder.scalar(text, type, !plain, offset);
        const std::string_view anchor = tokenText(fy_event_get_anchor_token(event));
        if (!anchor.empty())
            m_anchors[std::string(anchor)] = node;
        return true;
    }

    bool alias(fy_event* event, std::uint32_t offset) {
        const std::string name(tokenText(fy_event_get_token(event)));
        if (offset > 0 && m_file.text()[offset - 1] == '*') // libfyaml marks the name, not the "*"
            --offset;
        // The latest anchor of that name is the one meant: if it is still open, the alias is inside
        // it, and expanding it would never end.
        if (std::find(m_open.begin(), m_open.end(), name) != m_open.end()) {
            m_builder.error(offset, "alias " + quoteText("*" + name) + " is inside the node it names");
            return false;
        }
        const auto found = m_anchors.find(name);
        if (found == m_anchors.end()) {
            m_builder.error(offset, "alias " + quoteText("*" + name) + " names no anchor");
            return false;
        }
        // As a value, the alias becomes a full copy of the node, which counts towards the
        // builder's alias limit. As a key, it lends only its scalar's text, and that text already
        // lives in the document.
        if (!m_builder.expectsKey())
            return m_builder.copy(*found->second, offset);
        if (!found->second->isScalar()) {
            m_builder.error(offset, "a mapping key must be a scalar");
            return false;
        }
        m_builder.key(found->second->text(), offset);
        return true;
    }

    // A token's text, valid until the next call.
    std::string_view tokenText(fy_token* token) { return readTokenText(token, m_iter, m_text); }

    TreeBuilder& m_builder;
    const SourceFile& m_file;
    Diagnostics& m_diagnostics;
    fy_token_iter* m_iter;
    // A single buffer serves all token reads of this object, so a text that is needed beyond the
    // next read has to be copied first.
    std::string m_text;
    std::size_t m_lastEnd = 0;
    // Holds only finished nodes. The builder takes nodes from the document's arena and does not
    // give them back, so an entry stays usable even if a duplicate key drops its node from the
    // tree.
    std::unordered_map<std::string, const Node*> m_anchors;
    std::vector<std::string> m_open; // the anchor name of each open collection ("" for none)
    int m_documents = 0;
};

} // namespace

Node::ScalarType plainScalarType(std::string_view t) {
    using Type = Node::ScalarType;
    // Empty text is tested first, which also makes reading t[0] below valid.
    if (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL")
        return Type::Null;
    if (t == "true" || t == "True" || t == "TRUE" || t == "false" || t == "False" || t == "FALSE")
        return Type::Bool;
    const char first = t[0];
    // Each form accepted below starts with a digit, a sign or a dot, so other text needs no
    // further tests.
    if (!(decimal(first) || first == '-' || first == '+' || first == '.'))
        return Type::String; // the common case, decided at once
    std::string_view digits = t;
    if (first == '-' || first == '+')
        digits.remove_prefix(1);
    // Length is not limited, so Integer does not promise that the value fits 64 bits. Leading
    // zeros are accepted: "012" is an integer.
    if (isDigits(digits, decimal))
        return Type::Integer;
    // The prefixes are looked for in t, with its sign still on, so "0x1F" is an integer while
    // "-0x1F" ends up as a string.
    if (t.size() > 2 && t[0] == '0' && t[1] == 'o' && isDigits(t.substr(2), octal))
        return Type::Integer;
    if (t.size() > 2 && t[0] == '0' && t[1] == 'x' && isDigits(t.substr(2), hexadecimal))
        return Type::Integer;
    if (isFloat(t) || t == ".nan" || t == ".NaN" || t == ".NAN")
        return Type::Float;
    return Type::String;
}

bool readYaml(TreeBuilder& builder, const SourceFile& file, Diagnostics& diagnostics) {
    const std::string_view text = file.text();
    if (const auto bad = findInvalidUtf8(text)) {
        const LineColumn at = file.lineColumn(static_cast<std::uint32_t>(*bad));
        diagnostics.error({file.displayName(), at.line, at.column, {}, false},
                          "the file is not UTF-8 text (YAML must be)");
        return false;
    }
    fy_diag_cfg diagConfig;
    fy_diag_cfg_default(&diagConfig);
    // With no output stream and with collecting turned on below, libfyaml's messages are kept for
    // reportParseError() and not printed.
    diagConfig.fp = nullptr;
    std::unique_ptr<fy_diag, DiagDeleter> diag(fy_diag_create(&diagConfig));
    if (!diag)
        return false;
    fy_diag_set_collect_errors(diag.get(), true);
    fy_parse_cfg config{};
    config.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2);
    config.diag = diag.get();
    // The owners are destroyed in reverse order of declaration, so the iterator and the parser go
    // before the diag that the parser was given.
    std::unique_ptr<fy_parser, ParserDeleter> parser(fy_parser_create(&config));
    if (!parser || fy_parser_set_string(parser.get(), text.data(), text.size()) != 0) {
        diagnostics.error({file.displayName(), 0, 0, {}, false}, "the YAML parser could not start");
        return false;
    }
    std::unique_ptr<fy_token_iter, IterDeleter> iter(fy_token_iter_create(nullptr));
    if (!iter) {
        diagnostics.error({file.displayName(), 0, 0, {}, false}, "the YAML parser could not start");
        return false;
    }
    YamlEvents events(builder, file, diagnostics, iter.get());
    bool done = false;
    while (!done) {
        std::unique_ptr<fy_event, EventFree> event(fy_parser_parse(parser.get()), EventFree{parser.get()});
        // No event means either the end of the stream or a parse error; the stream error flag
        // checked after the loop tells the two apart.
        if (!event)
            break;
        if (!events.handle(event.get(), done))
            return false;
    }
    if (fy_parser_get_stream_error(parser.get())) {
        reportParseError(diag.get(), file, diagnostics);
        return false;
    }
    return true;
}

} // namespace VessaOpenApiGen
