// Text in the interface space with bitmap fonts: inline colour, font and
// literal codes, the larger font classes on tall screens, and measuring by
// the same walk.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/textures/FontResource.h"

namespace {
// Gives null for an unset handle, before the resource system exists, for a font that is not
// present and for a slot that holds something other than a font, so callers have a single test to
// make.
FontResource* loadedFont(const ResourceHandle& handle) {
    if (!handle.isSet() || !gResourceSystem) return nullptr;
    // Fonts are loaded at start-up; a font code may still name one that is
    // not, and then drawing waits for it.
    return dynamic_cast<FontResource*>(gResourceSystem->getResourceIfPresent(handle.index));
}

// gResourceSystem is used here without a test of its own: the fonts passed in come from
// loadedFont, which returns null when there is no resource system.
Shader* fontShader(const FontResource* font) {
    if (!font || !font->image.isSet()) return nullptr;
    return dynamic_cast<Shader*>(gResourceSystem->getResourceIfPresent(font->image.index));
}

// A code: "^", a letter, then three characters read as digits; it needs its
// five characters before the end of the text.
bool readCode(const std::u16string& text, size_t i, char16_t& letter, int32_t& value) {
    // The caller passes an i inside the text. With five characters and i at 0 the code still fits
    // (0 + 5 is not above 5); a shorter tail is no code and its characters are drawn as they are.
    if (text[i] != u'^' || i + 5 > text.size()) return false;
    letter = text[i + 1];
    if (letter != u'c' && letter != u'f' && letter != u'l') return false;
    // "^c012" gives the letter c and the value 12. The three characters are not checked to be
    // digits, so the value can fall outside 0 to 999: three spaces give -16 * 111 = -1776. Whoever
    // uses the value has to limit it.
    value = (int32_t(text[i + 2]) - '0') * 100 + (int32_t(text[i + 3]) - '0') * 10 + (int32_t(text[i + 4]) - '0');
    return true;
}
}  // namespace

// Only the first four entries of fonts_ are exchanged for a larger class; another font comes back
// unchanged. The result refers either to an entry of fonts_ or to the argument itself, so it must
// not outlive the argument.
const ResourceHandle& GraphicsSystem::drawingFontFor(const ResourceHandle& font) const {
    static const int32_t kBase[4] = {12, 16, 20, 24};
    if (!r_higherResFonts.boolValue() || !font.isSet()) return font;
    for (int32_t i = 0; i < 4; ++i) {
        if (fonts_[i].index != font.index) continue;
        // At a height of 1080 the 16 font wants 1080 * 16 / 480 = 36, and the largest class not
        // above that is 32, entry 4. At 480 each of the four fonts maps to itself.
        const float size = float(height) * float(kBase[i]) / 480.0f;
        static const float kClasses[7] = {12, 16, 20, 24, 32, 40, 48};
        // Goes from the largest class down and stops before entry 0, so a size below 16 ends at
        // the smallest font. A class that is not set gives back the font that was asked for.
        for (int32_t c = 6; c > 0; --c)
            if (size >= kClasses[c]) return fonts_[c].isSet() ? fonts_[c] : font;
        return fonts_[0].isSet() ? fonts_[0] : font;
    }
    return font;
}

// One walk serves drawing, laying out and measuring, so the three agree on every advance. Two
// fonts run side by side: base fixes the heights in interface units, drawing supplies the picture
// and its proportions. With draw set the quads go to the shader batch and a given layout gets
// none; without it they are collected in the layout, if there is one.
TextSize GraphicsSystem::walkText(const std::u16string& given, const ResourceHandle& font, float x, float y,
                                  const float color[3], bool shadow, float alpha, bool draw, TextLayout* layout) {
    TextSize size;
    // The layout is reset before the early returns, so a reused one does not keep old quads when
    // the font is missing. It counts as cacheable only with both a base font and a shader to
    // replay it with.
    if (layout) {
        layout->quads.clear();
        layout->size = size;
        layout->key = textLayoutKey(font);
        layout->cacheable = layout->key.base && layout->key.shader;
    }
    FontResource* base = loadedFont(font);
    if (!base || given.empty()) return size;
    FontResource* drawing = loadedFont(drawingFontFor(font));
    if (!drawing) drawing = base;
    Shader* shader = fontShader(drawing);
    if (draw) {
        if (!shader) return size;
        beginShaderBatch(shader);
    }
    // The translation works on a copy. The text cache is therefore keyed by the untranslated text,
    // together with the translation's revision.
    std::u16string text = given;
    if (gLocalizationSystem) gLocalizationSystem->translate(text, false);

    // Fonts named by codes stay referenced until the walk ends.
    std::vector<ResourceHandle> codeFonts;
    float current[3] = {color[0], color[1], color[2]};
    std::vector<std::array<float, 3>> stack;
    Color shadowColor = gColorSystem ? gColorSystem->getColor(ColorBlack) : Color{};
    const float shadowRgb[3] = {shadowColor.red, shadowColor.green, shadowColor.blue};
    bool literal = false;
    const float startX = x;
    float penX = x, penY = y, lineHeight = 0.0f, widest = 0.0f, heightSum = 0.0f;
    auto spaceWidth = [&] {
        const FontGlyph* space = base->glyph(u' ');
        return space && space->width > 0 ? float(space->width) : 0.0f;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t letter = 0;
        int32_t value = 0;
        // The jump of 4 and the loop's own step pass over all five characters. After an "l" code
        // later codes are still taken out of the text but no longer change anything, up to the end
        // of the text.
        if (readCode(text, i, letter, value)) {
            i += 4;
            if (literal) continue;
            if (letter == u'l') {
                literal = true;
            } else if (letter == u'c') {
                // A pop returns to the colour that was current before the latest colour code that
                // has not been popped yet. With nothing left on the stack it falls back to the
                // caller's colour, so surplus pops do no harm.
                if (value == ColorPop) {
                    if (stack.empty()) {
                        std::copy(color, color + 3, current);
                    } else {
                        std::copy(stack.back().begin(), stack.back().end(), current);
                        stack.pop_back();
                    }
                } else {
                    stack.push_back({current[0], current[1], current[2]});
                    // readCode lets through negative values and values up to 999 and beyond, so
                    // anything outside 0 to 148 becomes colour 0 before the look-up.
                    const Color next = gColorSystem ? gColorSystem->getColor(value < 0 || value > 148 ? 0 : value)
                                                    : Color{1.0f, 1.0f, 1.0f};
                    current[0] = next.red;
                    current[1] = next.green;
                    current[2] = next.blue;
                }
            } else if (gGameData && gResourceSystem) {
                // A layout has one shader for all its quads, and a font code can change the shader
                // midway, so such a text cannot be replayed from its layout.
                if (layout) layout->cacheable = false;
                codeFonts.emplace_back();
                gResourceSystem->request(gGameData->getFontName(value), codeFonts.back());
                FontResource* named = loadedFont(codeFonts.back());
                // A drawing walk stops here, and the flush after the loop sends what is queued so
                // far. A measuring walk goes on in the font it already had.
                if (!named) {
                    if (draw) break;
                    continue;
                }
                base = named;
                drawing = loadedFont(drawingFontFor(codeFonts.back()));
                if (!drawing) drawing = base;
                if (draw) {
                    // The glyphs queued so far belong to the old font's shader and have to go out
                    // before the new batch begins. Because the flush comes before the test of the
                    // new shader, the return below leaves no batch open.
                    flushShaderBatch(nullptr);
                    shader = fontShader(drawing);
                    if (!shader) return size;
                    beginShaderBatch(shader);
                }
            }
            continue;
        }
        const char16_t ch = text[i];
        if (ch == u'\n') {
            // A line without any glyph, empty or only tabs, has no height of its own. It borrows
            // that of the base font's glyph 0, so that blank lines still take up room.
            if (lineHeight == 0.0f) {
                const FontGlyph* first = base->glyphOfValue(0);
                lineHeight = first && first->height > 0 ? float(first->height) : 0.0f;
            }
            penY += spaceBetweenTextLines + lineHeight;
            heightSum += spaceBetweenTextLines + lineHeight;
            penX = startX;
            lineHeight = 0.0f;
            continue;
        }
        if (ch == u'\t') {
            // With a space 4 wide a tab advances 5 * 4 + 1 = 21. It is a fixed step, not a jump to
            // a column, and it does not raise the line height.
            penX += 5.0f * spaceWidth() + 1.0f;
            widest = std::max(widest, penX - startX);
            continue;
        }
        const FontGlyph* glyph = drawing->glyph(ch);
        const FontGlyph* baseGlyph = base->glyph(ch);
        // A character that either font lacks is passed over without an advance. The height test
        // also keeps the division below from dividing by zero.
        if (!glyph || !baseGlyph || glyph->height <= 0 || baseGlyph->height <= 0) continue;
        const float h = float(baseGlyph->height);
        // The larger picture is scaled back to the base height: a glyph 20 wide and 32 high over a
        // base height of 16 becomes 10 wide. Text thus keeps its line height when a larger class
        // is drawn.
        const float w = float(glyph->width) * (h / float(glyph->height));
        if (draw) {
            // The shadow is queued before its glyph, so the glyph comes after it in the batch.
            if (shadow)
                queueScreenQuadUV(penX + 1.0f, penY + 1.0f, shadowRgb, penX + 1.0f + w, penY + 1.0f + h, alpha,
                                  glyph->left, 1.0f - glyph->top, glyph->right, 1.0f - glyph->bottom);
            queueScreenQuadUV(penX, penY, current, penX + w, penY + h, alpha, glyph->left, 1.0f - glyph->top,
                              glyph->right, 1.0f - glyph->bottom);
        } else if (layout) {
            // These are the same coordinates as in the drawing branch, with the vertical ones
            // turned over by 1 - v. Both branches have to change together, or cached text would
            // look different from walked text.
            const float s1 = glyph->left, t1 = 1.0f - glyph->top, s2 = glyph->right, t2 = 1.0f - glyph->bottom;
            if (shadow)
                layout->quads.push_back({penX + 1.0f,
                                         penY + 1.0f,
                                         penX + 1.0f + w,
                                         penY + 1.0f + h,
                                         s1,
                                         t1,
                                         s2,
                                         t2,
                                         {shadowRgb[0], shadowRgb[1], shadowRgb[2]}});
            layout->quads.push_back(
                {penX, penY, penX + w, penY + h, s1, t1, s2, t2, {current[0], current[1], current[2]}});
        }
        // The gap of one unit also follows the last glyph and counts in the width: two glyphs 10
        // wide measure 22.
        penX += w + 1.0f;
        widest = std::max(widest, penX - startX);
        lineHeight = std::max(lineHeight, h);
    }
    if (draw) flushShaderBatch(nullptr);
    size.width = widest;
    // The last line is added only when it holds a glyph. With a height of 16 and a spacing of 2,
    // "A" and "A\n" both measure 18, since the break has already counted the line.
    size.height = heightSum + (lineHeight > 0.0f ? spaceBetweenTextLines + lineHeight : 0.0f);
    if (layout) layout->size = size;
    return size;
}

// Holds what a layout depends on besides its text. While the larger font is not loaded, drawing is
// null and the shader comes from the base font, as in the walk; once it is loaded the key differs
// and older layouts no longer match.
TextLayoutKey GraphicsSystem::textLayoutKey(const ResourceHandle& font) const {
    TextLayoutKey key;
    key.base = loadedFont(font);
    if (!key.base) return key;
    key.drawing = loadedFont(drawingFontFor(font));
    key.shader = fontShader(key.drawing ? key.drawing : key.base);
    key.lineSpacing = spaceBetweenTextLines;
    return key;
}

// Lays the text out from the origin, so that queueTextLayout can place the same quads anywhere.
// Text without colour codes is white.
void GraphicsSystem::layoutTextWide(const std::u16string& text, const ResourceHandle& font, bool shadow,
                                    TextLayout& layout) {
    const float white[3] = {1.0f, 1.0f, 1.0f};
    walkText(text, font, 0.0f, 0.0f, white, shadow, 1.0f, false, &layout);
}

// The caller must have begun a batch with the layout's shader and must flush it afterwards.
// Position and alpha are applied here, so a moving or fading text needs no new layout.
void GraphicsSystem::queueTextLayout(const TextLayout& layout, float x, float y, float alpha) {
    for (const TextLayout::Quad& q : layout.quads)
        queueScreenQuadUV(x + q.x1, y + q.y1, q.color, x + q.x2, y + q.y2, alpha, q.s1, q.t1, q.s2, q.t2);
}

void GraphicsSystem::drawText(const std::string& text, const ResourceHandle& font, float x, float y,
                              const float color[3], bool shadow, float alpha) {
    std::u16string wide;
    wide.reserve(text.size());
    // The step through uint8_t keeps bytes from 128 up positive where char is signed: 0xE9 becomes
    // 0x00E9 and not 0xFFE9.
    for (const char c : text) wide.push_back(char16_t(uint8_t(c)));
    drawTextWide(font, wide, x, y, color, shadow, alpha);
}

void GraphicsSystem::drawTextWide(const ResourceHandle& font, const std::u16string& text, float x, float y,
                                  const float color[3], bool shadow, float alpha) {
    // An empty text begins no batch.
    if (text.empty()) return;
    TextCacheLookup lookup;
    // Position, colour and alpha are part of the look-up because the cached quads hold final
    // coordinates. A text that moves therefore gets a new entry for each place.
    const TextCacheEntry* entry = findCachedText(text, font, x, y, color, shadow, alpha, true, lookup);
    if (!entry) {
        TextLayout layout;
        walkText(text, font, x, y, color, shadow, alpha, false, &layout);
        entry = cacheText(text, font, x, y, color, shadow, alpha, true, lookup, std::move(layout));
        // There is no entry when the text has a font code, when its font or shader is missing, or
        // when the key changed since the look-up. The text is then walked a second time, now
        // straight into batches.
        if (!entry) {
            walkText(text, font, x, y, color, shadow, alpha, true);
            return;
        }
    }
    // The same quads in the same batch as the walk would queue.
    beginShaderBatch(entry->layout.key.shader);
    for (const TextLayout::Quad& q : entry->layout.quads)
        queueScreenQuadUV(q.x1, q.y1, q.color, q.x2, q.y2, alpha, q.s1, q.t1, q.s2, q.t2);
    flushShaderBatch(nullptr);
}

TextSize GraphicsSystem::measureText(const std::string& text, const ResourceHandle& font) {
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) wide.push_back(char16_t(uint8_t(c)));
    return measureTextWide(wide, font);
}

TextSize GraphicsSystem::measureTextWide(const std::u16string& text, const ResourceHandle& font) {
    const float white[3] = {1.0f, 1.0f, 1.0f};
    TextCacheLookup lookup;
    // Place, colour, shadow and alpha are fixed, so all measurements of one text in one font share
    // an entry.
    if (const TextCacheEntry* entry = findCachedText(text, font, 0.0f, 0.0f, white, false, 1.0f, false, lookup))
        return entry->layout.size;
    TextLayout layout;
    const TextSize size = walkText(text, font, 0.0f, 0.0f, white, false, 1.0f, false, &layout);
    // Only the size is read from a measuring entry, so the quads are dropped before it is stored.
    // The drawn flag keeps drawTextWide from finding such an entry.
    layout.quads = {};
    cacheText(text, font, 0.0f, 0.0f, white, false, 1.0f, false, lookup, std::move(layout));
    return size;
}

namespace {
// Entries beyond this many (texts that change every frame, a moving tool-tip)
// start the cache over.
constexpr size_t kMaxCachedTexts = 1024;

// The result depends on the order of the values, so x = 1, y = 2 and x = 2, y = 1 mix differently.
// Overflow simply wraps, as the type is unsigned.
uint64_t mixHash(uint64_t hash, uint64_t value) {
    return hash ^ (value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2));
}

// Takes the bits and not the number: a conversion would turn 0.25 and 0.75 both into 0. 0.0 and
// -0.0 are equal but hash apart, which costs a second entry and nothing more.
uint64_t floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
}  // namespace

// Fills lookup on a miss as well, since cacheText stores the new entry under the same hash, key
// and revision. The returned pointer holds until its entry is erased here or the cache is cleared
// there.
GraphicsSystem::TextCacheEntry* GraphicsSystem::findCachedText(const std::u16string& text, const ResourceHandle& font,
                                                               float x, float y, const float color[3], bool shadow,
                                                               float alpha, bool drawn, TextCacheLookup& lookup) {
    lookup.key = textLayoutKey(font);
    lookup.translation = gLocalizationSystem ? gLocalizationSystem->revision() : 0;
    uint64_t hash = std::hash<std::u16string_view>{}(text);
    for (const float value : {x, y, alpha, color[0], color[1], color[2]}) hash = mixHash(hash, floatBits(value));
    // Bit 0 is drawn, bit 1 is shadow and the font index sits above them: index 3 with a shadow,
    // not drawn, gives 3 * 4 + 2 = 14.
    hash = mixHash(hash, uint64_t(uint32_t(font.index)) << 2 | uint64_t(shadow) << 1 | uint64_t(drawn));
    lookup.hash = hash;
    const auto [first, last] = textCache_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        TextCacheEntry& entry = it->second;
        // Different requests can share a hash, so every input is compared before an entry counts
        // as a match.
        if (entry.drawn != drawn || entry.font != font.index || entry.shadow != shadow || entry.x != x ||
            entry.y != y || entry.alpha != alpha || entry.color[0] != color[0] || entry.color[1] != color[1] ||
            entry.color[2] != color[2] || entry.text != text)
            continue;
        // The same request under other fonts, line spacing or translation is out of date. It is
        // erased so that its successor replaces it and does not pile up beside it; the loop has to
        // end there because the erase invalidates the iterator.
        if (entry.key == lookup.key && entry.translation == lookup.translation) return &entry;
        textCache_.erase(it);
        return nullptr;
    }
    return nullptr;
}

GraphicsSystem::TextCacheEntry* GraphicsSystem::cacheText(const std::u16string& text, const ResourceHandle& font,
                                                          float x, float y, const float color[3], bool shadow,
                                                          float alpha, bool drawn, const TextCacheLookup& lookup,
                                                          TextLayout&& layout) {
    // The walk's own key: a font that came in since the look-up is taken.
    if (!layout.cacheable || !(layout.key == lookup.key)) return nullptr;
    // Clearing comes before the insertion, so the returned entry survives it, while pointers from
    // earlier calls do not. The layout is moved from only after the test above has accepted it.
    if (textCache_.size() >= kMaxCachedTexts) textCache_.clear();
    TextCacheEntry entry;
    entry.text = text;
    entry.font = font.index;
    entry.x = x;
    entry.y = y;
    entry.alpha = alpha;
    std::copy(color, color + 3, entry.color);
    entry.shadow = shadow;
    entry.drawn = drawn;
    entry.key = lookup.key;
    entry.translation = lookup.translation;
    entry.layout = std::move(layout);
    return &textCache_.emplace(lookup.hash, std::move(entry))->second;
}
