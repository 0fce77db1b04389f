#pragma once
// A font file's text for tests: 256 glyphs, each `width` x `size` pixels,
// laid side by side over one row of the texture.
#include <cstdint>
#include <string>

#include "engine/core/StringUtils.h"

inline std::string gridFontText(int32_t size, int32_t width) {
    std::string text = formatString("size %d\ncharIndexes\n{\n", size);
    for (int32_t c = 0; c < 256; ++c) appendFormat(text, "%d ", c);
    text += "\n}\ncharData\n{\n";
    for (int32_t r = 0; r < 256; ++r)
        appendFormat(text, "%.9g 0.25 %.9g 0.5 %d %d\n", r / 256.0, (r + 1) / 256.0, width, size);
    return text + "}\n";
}
