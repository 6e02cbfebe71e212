/*
 * Collects diagnostics in order and turns them into printable text. Control characters in pointers
 * and quoted text are written as escapes, through the shared appendHexEscape.
 */
#include "diagnostics/Diagnostics.h"

namespace VessaOpenApiGen {

std::string Location::position() const {
    std::string out = file;
    if (!file.empty() && line > 0) {
        out += ':' + std::to_string(line);
        if (column > 0)
            out += ':' + std::to_string(column);
    }
    return out;
}

void Diagnostics::warning(Location location, std::string message) {
    m_all.push_back({Severity::Warning, std::move(location), std::move(message)});
}

void Diagnostics::error(Location location, std::string message) {
    m_all.push_back({Severity::Error, std::move(location), std::move(message)});
    // warningCount() is the total less this counter, so an error added without counting it would
    // show up as a warning.
    ++m_errors;
}

namespace {

void appendHexEscape(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    // High half first: 0x1B gives 1 and 11, written as \x1B.
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
}

// A pointer shown as its URI fragment, the form a $ref uses; control characters in keys are
// escaped like any other quoted text.
std::string printablePointer(const std::string& pointer) {
    std::string out = "#";
    // Read as unsigned, because bytes of 0x80 and up may be negative as char and would then pass
    // the test for control characters below.
    for (unsigned char c : pointer) {
        if (c < 0x20 || c == 0x7F)
            appendHexEscape(out, c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace

std::string formatDiagnostic(const Diagnostic& diagnostic) {
    std::string out = diagnostic.location.position();
    if (!out.empty())
        out += ": ";
    out += diagnostic.severity == Severity::Error ? "error: " : "warning: ";
    out += diagnostic.message;
    // Tested by the flag and not by an empty pointer, since an empty pointer names the whole
    // document and prints as [#].
    if (diagnostic.location.hasPointer)
        out += " [" + printablePointer(diagnostic.location.pointer) + "]";
    return out;
}

std::string quoteText(std::string_view text) {
    constexpr std::size_t limit = 80;
    std::string out = "\"";
    // The limit counts bytes of the input; escapes can make the result longer, up to four
    // characters for a byte.
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                appendHexEscape(out, c);
            else
                out += static_cast<char>(c);
        }
    }
    if (text.size() > limit)
        out += "...";
    out += '"';
    return out;
}

} // namespace VessaOpenApiGen
