#pragma once
// Hashes of names and keys. Entry names and keys are compared without regard
// to ASCII letter case; a hash is only ever a filter in front of that
// comparison.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/StringUtils.h"  // lowerAscii

// Sum of the bytes taken as signed values, ASCII upper case lowered first.
int32_t hashStringNoCase(std::string_view text);
// The same sum without lowering.
int32_t hashString(std::string_view text);

bool equalsNoCase(std::string_view a, std::string_view b);

// A well-mixed case-insensitive hash for our own lookup tables (FNV-1a over
// the lowered bytes). The byte sum above collides far too often for that.
uint32_t mixedHashNoCase(std::string_view text);

struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return mixedHashNoCase(text); }
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return equalsNoCase(a, b); }
};
