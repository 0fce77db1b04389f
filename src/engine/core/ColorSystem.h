#pragma once
// The numbered colours of the game (their numbers are the ColorType values),
// colour names, and the colour codes "^" + letter + three digits inside texts.
#include <cstdint>
#include <string>

struct Color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;

    // Divides by the largest component when that is 1 or more.
    void normalizeBrightness();
    void scale(float factor);
    bool equals(const Color& other) const;
    // Each component of other lies strictly within tolerance of this one's.
    bool isNear(const Color& other, float tolerance) const;
    // Red in byte 0 (lowest) to alpha in byte 3; components 0-1 scaled to 255,
    // rounded to nearest (ties to even) and clamped.
    uint32_t toRGBA8(float alpha) const;
    // For a colour already in 0-255: 5 bits red (top), 6 green, 5 blue.
    uint16_t toRGB565() const;
    // "#rrggbb" in lower-case hexadecimal.
    std::string toHtmlText() const;
};

// The ColorType values with a meaning of their own in code.
enum ColorType : int32_t {
    ColorWhite = 0,
    ColorRed = 1,
    ColorGreen = 2,
    ColorBlue = 3,
    ColorYellow = 5,
    ColorBlack = 10,
    ColorPop = 145,  // "^c145" ends a coloured span
    ColorNone = 146,
    ColorTypeCount = 149
};

// The ColorType names in value order; "None" stands at 146.
extern const char* const kColorTypeNames[ColorTypeCount];
// ColorType of a name, letter case ignored; a word that names no colour gives
// 146 ("None") without a message.
int32_t colorTypeFromName(const std::string& name);

class ColorSystem {
public:
    ColorSystem();
    // The colour of a ColorType; an index outside 0-148 gives White.
    Color getColor(int32_t index) const;

private:
    Color colors_[ColorTypeCount];
};

extern ColorSystem* gColorSystem;

// A colour from a ColorType name or from three numbers "r g b" (missing ones
// are 0); an empty text is black.
Color parseColor(const std::string& text);
// parseColor once the colour table exists; before that an error and `out` is
// left unchanged.
void parseColorChecked(const std::string& text, Color& out);
// "^c" + the index in three digits.
std::string colorCode(int32_t index);
std::string colorCodeForName(const std::string& name);
// A colour code at `position`: "^" and a letter c, f or l and three more
// characters. The letter is stored whenever the text is long enough and the
// position holds "^".
bool parseColorCode(const std::string& text, size_t position, char& letter, int32_t& number);
bool parseColorCodeWide(const std::u16string& text, size_t position, char& letter, int32_t& number);
// Removes every colour code, and every other "^", in place.
void stripColorCodes(std::string& text);
// A copy of text without colour codes.
std::string withoutColorCodes(const std::string& text);
