// One fuzz input as a .fnt file, through the create operation of the kind
// "fnt" as the loader calls it. Every character index must come out within
// -1..255 and every lookup must land on one of the 256 records or none.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/core/StringUtils.h"
#include "graphics/textures/FontResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::string> texts;
    std::string whole = "size 16\ncharIndexes\n{\n";
    for (int32_t c = 0; c < 256; ++c) appendFormat(whole, "%d ", c < 32 ? -1 : c - 32);
    whole += "\n}\ncharData\n{\n";
    for (int32_t r = 0; r < 256; ++r)
        appendFormat(whole, "%.9g 0.5 %.9g 0.75 %d 16\n", r / 256.0, (r + 1) / 256.0, r % 9);
    texts.push_back(whole + "}\n");
    texts.push_back("size 8 charIndexes { 4000 -2 1 } charData { 0.1 0.2 0.3 0.4 5 6 }");
    texts.push_back("// only a comment\n/* and another */ size");
    std::vector<std::vector<uint8_t>> seeds;
    for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* buffer = size ? static_cast<char*>(allocMemory(size, MemoryGraphics)) : nullptr;
    if (size) std::memcpy(buffer, data, size);
    Resource* resource = FontResource::load("Fonts/fuzz.fnt", buffer, int32_t(size), 0);
    auto* font = dynamic_cast<FontResource*>(resource);
    if (!font || font->buffer || font->fontName != "fuzz") std::abort();
    for (int32_t value = -2; value < 300; ++value) {
        const FontGlyph* glyph = font->glyphOfValue(value);
        if (glyph && (glyph < font->glyphs || glyph >= font->glyphs + FontResource::kSlots)) std::abort();
        if (value >= 0 && value < FontResource::kSlots && font->charIndexes[value] < -1) std::abort();
        if (value >= 0 && value < FontResource::kSlots && font->charIndexes[value] >= FontResource::kSlots)
            std::abort();
    }
    delete resource;
    freeMemory(buffer);
    return 0;
}
