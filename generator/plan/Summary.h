// Summary: the one line of a document text (a summary, a title, a description) that a generated
// comment shows: its first non-empty line, ending in a full stop when it ends in a word.
// Thread-safety: a pure function.
#pragma once

#include <string>
#include <string_view>

namespace VessaOpenApiGen {

// The first non-empty line, as it is.
std::string firstLine(std::string_view text);
std::string summaryLine(std::string_view text);

} // namespace VessaOpenApiGen
