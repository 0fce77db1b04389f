#pragma once
// A bitmap font (.fnt text): 256 glyph records in one image, and which record
// each 8-bit character value shows.
//
//   size N
//   charIndexes { 256 integers: the record of each character value, -1 for none }
//   charData { 256 x: left top right bottom (fractions of the image from its
//              left and top edges) width height (pixels) }
//
// The image is the shader "Textures/Fonts/<name>.tga" with load kind 6.
// Values that are missing or no numbers read as 0; the reader always takes
// one token per keyword and brace and exactly 256 of each list, so a damaged
// file reads out of step rather than failing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/resources/Resource.h"

struct FontGlyph {
    float left = -1.0f;
    float top = -1.0f;
    float right = -1.0f;
    float bottom = -1.0f;
    int32_t width = -1;
    int32_t height = -1;  // a glyph of height 0 has no width either
};

class FontResource : public Resource {
public:
    static constexpr int32_t kSlots = 256;

    FontResource();
    ~FontResource() override;

    // The create operation of the kind "fnt".
    static Resource* load(const std::string& name, char* bytes, int32_t size, int32_t param);
    // The name a font file gives its font: no folders, no extension.
    static std::string fontNameOf(const std::string& fileName);

    // Reads the file's text into the tables.
    void read(const char* text, size_t size, const std::string& fileName);

    // The glyph of a character of a wide text, through the localisation's
    // code page; null when it has none.
    const FontGlyph* glyph(char16_t character) const;
    // The glyph of a code page value; null above 255 or for index -1.
    const FontGlyph* glyphOfValue(int32_t value) const;

    std::string fontName;
    int32_t fontSize = 0;
    int32_t charIndexes[kSlots];
    FontGlyph glyphs[kSlots];
    // The shader of the glyph image.
    ResourceHandle image;
};
