// UTF-8 checking for text that no parser checks for us (YAML input).
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace VessaOpenApiGen {

// The offset of the first byte that does not start a well-formed UTF-8 sequence (overlong forms,
// surrogates and values above U+10FFFF are not well formed), or empty when all of it is.
std::optional<std::size_t> findInvalidUtf8(std::string_view text);

} // namespace VessaOpenApiGen
