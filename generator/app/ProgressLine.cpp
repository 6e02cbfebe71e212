/*
 * Writes progress to a stream in one of two ways, chosen at construction: rewritten in place on a
 * terminal, or a line per stage elsewhere. count() builds its text and goes through stage(), and
 * m_shown remembers whether there is a line for clear() to erase.
 */
#include "app/ProgressLine.h"

namespace VessaOpenApiGen {

ProgressLine::ProgressLine(std::ostream& out, bool enabled, bool terminal)
    : m_out(out), m_enabled(enabled), m_terminal(terminal) {}

ProgressLine::~ProgressLine() {
    clear();
}

void ProgressLine::stage(const std::string& text) {
    if (!m_enabled)
        return;
    if (m_terminal)
        m_out << "\r\033[K"
              << "vessa-openapi-gen: " << text << std::flush;
    else
        m_out << "vessa-openapi-gen: " << text << '\n' << std::flush;
    m_shown = true;
}

void ProgressLine::count(const std::string& what, std::size_t done, std::size_t total) {
    if (!m_enabled || !m_terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The final count skips the 100 ms limit, so that 845/845 is shown however soon it follows the
    // one before.
    if (done != total && now - m_last < std::chrono::milliseconds(100))
        return;
    m_last = now;
    stage(what + ' ' + std::to_string(done) + '/' + std::to_string(total));
}

void ProgressLine::clear() {
    if (m_shown && m_terminal)
        m_out << "\r\033[K" << std::flush;
    m_shown = false;
}

bool progressWanted(bool asked, bool stderrIsTerminal, std::uintmax_t documentSize) {
    constexpr std::uintmax_t large = 1 << 20;
    return asked || (stderrIsTerminal && documentSize >= large);
}

} // namespace VessaOpenApiGen
