// C++ literals of document values: a string literal that holds any text exactly (quotes,
// backslashes, control characters and every byte beyond ASCII escaped, so that no document text
// can end the literal, change its bytes or hide bidirectional controls), and number literals
// checked to fit their type.
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace VessaOpenApiGen {

// "text" with \" \\ \n \t \r, "?\?" (no trigraph) and octal escapes for other control and non-ASCII
// bytes.
std::string cppStringLiteral(std::string_view text);

// The literal of an integer written in the document, when it is a whole number within the range
// of a 32-bit (int32) or 64-bit integer; empty otherwise.
std::optional<std::string> cppIntegerLiteral(std::string_view text, bool int32);
// The literal of a finite number ("1.5", "1e3", "2" written as "2.0"); empty otherwise.
std::optional<std::string> cppFloatingLiteral(std::string_view text, bool isFloat);

} // namespace VessaOpenApiGen
