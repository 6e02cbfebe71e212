// ProgressLine: one line on stderr that tells what a long run is doing ("resolving operations
// 412/845"). On a terminal it is rewritten in place and cleared at the end; when asked for on
// another stream (a log), each stage gets a line of its own and counts are left out.
// Thread-safety: used by the thread running the generator.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace VessaOpenApiGen {

class ProgressLine {
public:
    // A disabled line prints nothing.
    ProgressLine(std::ostream& out, bool enabled, bool terminal);
    ~ProgressLine();

    void stage(const std::string& text);
    // At most ten updates a second reach the terminal.
    void count(const std::string& what, std::size_t done, std::size_t total);
    void clear();

private:
    std::ostream& m_out;
    bool m_enabled;
    bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last{};
};

// Whether a run should show progress: when asked, or when stderr is a terminal and the document
// is large enough for a wait to be noticed.
bool progressWanted(bool asked, bool stderrIsTerminal, std::uintmax_t documentSize);

} // namespace VessaOpenApiGen
