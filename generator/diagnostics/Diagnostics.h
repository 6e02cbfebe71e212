// Diagnostics: the located warnings and errors that every stage reports, kept in the order they
// were found and printed as "file:line:column: severity: message [JSON pointer]".
// Thread-safety: one collection per generator run, used from one thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace VessaOpenApiGen {

// Where a diagnostic points. Every part is optional: a command-line problem has no file, a parse
// error has no pointer, a pointer into a JSON file always has a line and column.
struct Location {
    std::string file;    // the file's display name, "" when none
    int line = 0;        // 1-based, 0 when unknown
    int column = 0;      // 1-based, 0 when unknown
    std::string pointer; // JSON pointer ("/paths/~1pets/get"); "" for the document itself
    bool hasPointer = false;

    // "api.yaml:12:5", "api.yaml", or "" (the pointer is not part of it).
    std::string position() const;
};

enum class Severity { Warning, Error };

struct Diagnostic {
    Severity severity;
    Location location;
    std::string message;
};

class Diagnostics {
public:
    void warning(Location location, std::string message);
    void error(Location location, std::string message);

    const std::vector<Diagnostic>& all() const { return m_all; }
    std::size_t errorCount() const { return m_errors; }
    std::size_t warningCount() const { return m_all.size() - m_errors; }
    bool hasErrors() const { return m_errors > 0; }

private:
    std::vector<Diagnostic> m_all;
    std::size_t m_errors = 0;
};

// One line: "api.yaml:12:5: error: dangling reference [#/paths/~1pets/get/responses/200]".
std::string formatDiagnostic(const Diagnostic& diagnostic);

// Text quoted for a message: "\"name\"" with control characters shown as \n, \t or \xHH, cut at
// 80 bytes, so that hostile input cannot rewrite the terminal or flood the log.
std::string quoteText(std::string_view text);

} // namespace VessaOpenApiGen
