/*
 * Cuts a document text down to one line for a comment: summaryLine takes what firstLine finds and
 * settles the full stop.
 */
#include "plan/Summary.h"

namespace VessaOpenApiGen {

std::string firstLine(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    text = text.substr(start);
    std::string line(text.substr(0, text.find_first_of("\r\n")));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

std::string summaryLine(std::string_view text) {
    std::string line = firstLine(text);
    if (line.empty())
        return line;
    const char last = line.back();
    // ASCII only: "Done!" or a last byte above 127 gets no stop.
    if ((last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z') || (last >= '0' && last <= '9') ||
        last == ')' || last == '`')
        line += '.';
    return line;
}

} // namespace VessaOpenApiGen
