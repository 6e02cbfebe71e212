// Export macro and small shared definitions of the Vessa platform layer.
// Thread-safe: declarations only.
#pragma once

#include <cstddef>
#include <cstdint>

// Symbols are hidden by default; the platform's public classes and functions carry this mark.
#define VESSA_EXPORT __attribute__((visibility("default")))

namespace Vessa {
enum CaseSensitivity { CaseInsensitive = 0, CaseSensitive = 1 };
enum SplitBehavior { KeepEmptyParts = 0, SkipEmptyParts = 1 };
} // namespace Vessa
