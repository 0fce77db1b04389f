/*
 * Turns the text of a bitmap font into two tables and answers which glyph a character shows. load
 * creates the object, has read walk the tokens in file order, then asks for the image shader under
 * the font's bare name. A lookup goes from character to code page value, then through charIndexes
 * to a record in glyphs. read checks each index as it stores it, so the lookup tests only for a
 * negative one.
 */
#include "graphics/textures/FontResource.h"

#include "engine/core/Print.h"
#include "engine/core/TextParser.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/files/FilePaths.h"
#include "engine/resources/Shader.h"

namespace {
// The next token, or "" at the end: one token per value, read or not.
std::string nextToken(TextParser& parser) {
    std::string token;
    parser.nextTokenString(token, true);
    return token;
}
int32_t nextInt(TextParser& parser) { return textToInt(nextToken(parser)); }
float nextFloat(TextParser& parser) { return float(textToDouble(nextToken(parser))); }
}  // namespace

// Until read has run, every value maps to -1 and a lookup gives null instead of record 0.
FontResource::FontResource() {
    for (int32_t& index : charIndexes) index = -1;
}

FontResource::~FontResource() = default;

std::string FontResource::fontNameOf(const std::string& fileName) {
    return stripDirectories(cutShaderExtension(fileName));
}

Resource* FontResource::load(const std::string& name, char* bytes, int32_t size, int32_t param) {
    (void)param;
    auto* font = new FontResource();
    // A null buffer or a size of 0 or less becomes empty text: the font is still created, and with
    // each missing token read as 0 all characters map to record 0.
    font->read(bytes, bytes && size > 0 ? size_t(size) : 0, name);
    font->fontName = fontNameOf(name);
    loadShader("Textures/Fonts/" + font->fontName + ".tga", font->image, ShaderLoadKind::Interface);
    return font;
}

void FontResource::read(const char* text, size_t size, const std::string& fileName) {
    TextParser parser(text ? text : "", text ? size : 0);
    nextToken(parser);  // "size"
    fontSize = nextInt(parser);
    nextToken(parser);  // "charIndexes"
    nextToken(parser);  // "{"
    bool badIndex = false;
    for (int32_t& index : charIndexes) {
        index = nextInt(parser);
        // The index picks one of the 256 records: anything else is no glyph.
        if (index < -1 || index >= kSlots) {
            index = -1;
            badIndex = true;
        }
    }
    if (badIndex) printWarning("Character index out of range in font %s\n", fileName.c_str());
    nextToken(parser);  // "}"
    nextToken(parser);  // "charData"
    nextToken(parser);  // "{"
    for (FontGlyph& glyph : glyphs) {
        glyph.left = nextFloat(parser);
        glyph.top = nextFloat(parser);
        glyph.right = nextFloat(parser);
        glyph.bottom = nextFloat(parser);
        glyph.width = nextInt(parser);
        glyph.height = nextInt(parser);
    }
}

const FontGlyph* FontResource::glyphOfValue(int32_t value) const {
    // Negative values are refused as well, so no answer of codePageValue can index outside the
    // table.
    if (value < 0 || value >= kSlots) return nullptr;
    const int32_t index = charIndexes[value];
    return index < 0 ? nullptr : &glyphs[index];
}

const FontGlyph* FontResource::glyph(char16_t character) const { return glyphOfValue(codePageValue(character)); }
