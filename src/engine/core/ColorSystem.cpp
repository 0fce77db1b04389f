/*
 * Turns colour names, number triples and small integer indexes into float RGB colours, and
 * converts those colours to packed pixels or text. One name table and one component table, both in
 * ColorType order, drive the lookups: a name gives an index, and the index gives a colour.
 * ColorSystem keeps its own copy of the components, and parseColor falls back to the static table
 * while no system is installed. The second half writes, reads and strips the "^" codes that carry
 * such an index inside a text.
 */
#include "engine/core/ColorSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"

// Stays null until a ColorSystem is installed. parseColor works without it, while
// parseColorChecked refuses to run.
ColorSystem* gColorSystem = nullptr;

// A name's position is its colour number, and kColorTable is read with the same number, so an
// insertion or a swap here must be made there and in the enum too. An entry left out at the end
// would be a null pointer, which the name search would then compare against.
const char* const kColorTypeNames[ColorTypeCount] = {
    "White",
    "Red",
    "Green",
    "Blue",
    "Grey",
    "Yellow",
    "Orange",
    "Purple",
    "Cyan",
    "Pink",
    "Black",
    "AliceBlue",
    "AntiqueWhite",
    "Aqua",
    "Aquamarine",
    "Azure",
    "Beige",
    "Bisque",
    "BlancheDalmond",
    "BlueViolet",
    "Bronze",
    "Brown",
    "Burlywood",
    "CadetBlue",
    "Chartreuse",
    "Chocolate",
    "Copper",
    "Coral",
    "CornflowerBlue",
    "Cornsilk",
    "Crimson",
    "DarkBlue",
    "DarkCyan",
    "DarkGoldenrod",
    "DarkGreen",
    "DarkGrey",
    "DarkKhaki",
    "DarkMagenta",
    "DarkOliveGreen",
    "DarkOrange",
    "DarkOrchid",
    "DarkRed",
    "DarkPink",
    "DarkPurple",
    "DarkSalmon",
    "DarkSeaGreen",
    "DarkSlateBlue",
    "DarkSlateGrey",
    "DarkTurquoise",
    "DarkViolet",
    "DarkYellow",
    "DeepPink",
    "DeepSkyBlue",
    "DimGrey",
    "DodgerBlue",
    "FireBrick",
    "FloralWhite",
    "ForestGreen",
    "Fuchsia",
    "Gainsboro",
    "GhostWhite",
    "Gold",
    "Goldenrod",
    "GreenYellow",
    "Honeydew",
    "HotPink",
    "IndianRed",
    "Indigo",
    "Ivory",
    "Khaki",
    "Lavender",
    "LavenderBlush",
    "Lawngreen",
    "LemonChiffon",
    "LightBlue",
    "LightCoral",
    "LightCyan",
    "LightGoldenrod",
    "LightGreen",
    "LightGrey",
    "LightPink",
    "LightSalmon",
    "LightSeaGreen",
    "LightSkyBlue",
    "LightSlateGrey",
    "LightSteelBlue",
    "LightYellow",
    "Lime",
    "LimeGreen",
    "Linen",
    "Magenta",
    "Maroon",
    "MediumAquamarine",
    "MediumBlue",
    "MediumOrchid",
    "MediumPurple",
    "MediumSeaGreen",
    "MediumSlateBlue",
    "MediumSpringGreen",
    "MediumTurquoise",
    "MediumVioletRed",
    "MidnightBlue",
    "MintCream",
    "MistyRose",
    "Moccasin",
    "NavajoWhite",
    "Navy",
    "OldLace",
    "OliveDrab",
    "OrangeRed",
    "Orchid",
    "PaleGoldenrod",
    "PaleGreen",
    "PaleTurquoise",
    "PaleVioletRed",
    "PapayaWhip",
    "PeachPuff",
    "Peru",
    "Plum",
    "PowderBlue",
    "RosyBrown",
    "RoyalBlue",
    "SaddleBrown",
    "Salmon",
    "SandyBrown",
    "SeaGreen",
    "SeaShell",
    "Sienna",
    "Silver",
    "SkyBlue",
    "SlateBlue",
    "Snow",
    "SpringGreen",
    "SteelBlue",
    "Tan",
    "Teal",
    "Thistle",
    "Tomato",
    "Turquoise",
    "Violet",
    "Wheat",
    "Whitesmoke",
    "YellowGreen",
    "GreenRelationLike",
    "OrangeRelationDislike",
    "Pop",
    "None",
    "LightPurple",
    "LightRed",
};

namespace {
// Red, green, blue of each ColorType.
const float kColorTable[ColorTypeCount][3] = {
    {1.0f, 1.0f, 1.0f},       {1.0f, 0.0f, 0.0f},       {0.0f, 1.0f, 0.0f},       {0.0f, 0.0f, 1.0f},
    {0.502f, 0.502f, 0.502f}, {1.0f, 1.0f, 0.0f},       {1.0f, 0.647f, 0.0f},     {0.502f, 0.0f, 0.502f},
    {0.0f, 1.0f, 1.0f},       {1.0f, 0.784f, 0.796f},   {0.0f, 0.0f, 0.0f},       {0.941f, 0.973f, 1.0f},
    {0.98f, 0.922f, 0.843f},  {0.0f, 1.0f, 1.0f},       {0.502f, 1.0f, 0.831f},   {0.941f, 1.0f, 1.0f},
    {0.961f, 0.961f, 0.863f}, {1.0f, 0.894f, 0.769f},   {1.0f, 0.922f, 0.804f},   {0.541f, 0.169f, 0.886f},
    {0.72f, 0.53f, 0.04f},    {0.647f, 0.165f, 0.165f}, {0.871f, 0.722f, 0.529f}, {0.373f, 0.62f, 0.627f},
    {0.502f, 1.0f, 0.0f},     {0.824f, 0.412f, 0.118f}, {0.72f, 0.53f, 0.04f},    {1.0f, 0.502f, 0.314f},
    {0.392f, 0.584f, 0.929f}, {1.0f, 0.973f, 0.863f},   {0.863f, 0.078f, 0.235f}, {0.0f, 0.0f, 0.545f},
    {0.0f, 0.545f, 0.545f},   {0.722f, 0.525f, 0.043f}, {0.0f, 0.392f, 0.0f},     {0.663f, 0.663f, 0.663f},
    {0.741f, 0.718f, 0.42f},  {0.545f, 0.0f, 0.545f},   {0.333f, 0.42f, 0.184f},  {1.0f, 0.549f, 0.0f},
    {0.6f, 0.196f, 0.8f},     {0.545f, 0.0f, 0.0f},     {0.5f, 0.0f, 0.25f},      {0.5f, 0.0f, 0.5f},
    {0.914f, 0.588f, 0.478f}, {0.553f, 0.737f, 0.561f}, {0.282f, 0.239f, 0.545f}, {0.184f, 0.31f, 0.31f},
    {0.0f, 0.871f, 0.82f},    {0.58f, 0.0f, 0.827f},    {0.5f, 0.5f, 0.0f},       {1.0f, 0.078f, 0.576f},
    {0.0f, 0.749f, 1.0f},     {0.412f, 0.412f, 0.412f}, {0.118f, 0.565f, 1.0f},   {0.698f, 0.133f, 0.133f},
    {1.0f, 0.98f, 0.941f},    {0.133f, 0.545f, 0.133f}, {1.0f, 0.0f, 1.0f},       {0.863f, 0.863f, 0.863f},
    {0.973f, 0.973f, 1.0f},   {1.0f, 0.843f, 0.0f},     {0.855f, 0.647f, 0.125f}, {0.678f, 1.0f, 0.184f},
    {0.941f, 1.0f, 0.941f},   {1.0f, 0.412f, 0.706f},   {0.804f, 0.361f, 0.361f}, {0.294f, 0.0f, 0.51f},
    {1.0f, 1.0f, 0.941f},     {0.941f, 0.902f, 0.549f}, {0.902f, 0.902f, 0.98f},  {1.0f, 0.941f, 0.961f},
    {0.486f, 0.988f, 0.0f},   {1.0f, 0.98f, 0.804f},    {0.678f, 0.847f, 0.902f}, {0.941f, 0.502f, 0.502f},
    {0.878f, 1.0f, 1.0f},     {0.98f, 0.98f, 0.824f},   {0.565f, 0.933f, 0.565f}, {0.827f, 0.827f, 0.827f},
    {1.0f, 0.714f, 0.757f},   {1.0f, 0.627f, 0.478f},   {0.125f, 0.698f, 0.667f}, {0.529f, 0.808f, 0.98f},
    {0.467f, 0.533f, 0.6f},   {0.69f, 0.769f, 0.871f},  {1.0f, 1.0f, 0.878f},     {0.0f, 1.0f, 0.0f},
    {0.196f, 0.804f, 0.196f}, {0.98f, 0.941f, 0.902f},  {1.0f, 0.0f, 1.0f},       {0.502f, 0.0f, 0.0f},
    {0.4f, 0.804f, 0.667f},   {0.0f, 0.0f, 0.804f},     {0.729f, 0.333f, 0.827f}, {0.576f, 0.439f, 0.859f},
    {0.235f, 0.702f, 0.443f}, {0.482f, 0.408f, 0.933f}, {0.0f, 0.98f, 0.604f},    {0.282f, 0.82f, 0.8f},
    {0.78f, 0.082f, 0.522f},  {0.098f, 0.098f, 0.439f}, {0.961f, 1.0f, 0.98f},    {1.0f, 0.894f, 0.882f},
    {1.0f, 0.894f, 0.71f},    {1.0f, 0.871f, 0.678f},   {0.0f, 0.0f, 0.502f},     {0.992f, 0.961f, 0.902f},
    {0.42f, 0.557f, 0.137f},  {1.0f, 0.271f, 0.0f},     {0.855f, 0.439f, 0.839f}, {0.933f, 0.91f, 0.667f},
    {0.596f, 0.984f, 0.596f}, {0.686f, 0.933f, 0.933f}, {0.859f, 0.439f, 0.576f}, {1.0f, 0.937f, 0.835f},
    {1.0f, 0.855f, 0.725f},   {0.804f, 0.522f, 0.247f}, {0.867f, 0.627f, 0.867f}, {0.69f, 0.878f, 0.902f},
    {0.737f, 0.561f, 0.561f}, {0.255f, 0.412f, 0.882f}, {0.545f, 0.271f, 0.075f}, {0.98f, 0.502f, 0.447f},
    {0.957f, 0.643f, 0.376f}, {0.18f, 0.545f, 0.341f},  {1.0f, 0.961f, 0.933f},   {0.627f, 0.322f, 0.176f},
    {0.753f, 0.753f, 0.753f}, {0.529f, 0.808f, 0.922f}, {0.416f, 0.353f, 0.804f}, {1.0f, 0.98f, 0.98f},
    {0.0f, 1.0f, 0.502f},     {0.275f, 0.51f, 0.706f},  {0.824f, 0.706f, 0.549f}, {0.0f, 0.502f, 0.502f},
    {0.847f, 0.749f, 0.847f}, {1.0f, 0.388f, 0.278f},   {0.251f, 0.878f, 0.816f}, {0.933f, 0.51f, 0.933f},
    {0.961f, 0.871f, 0.702f}, {0.961f, 0.961f, 0.961f}, {0.604f, 0.804f, 0.196f}, {0.25f, 0.75f, 0.0f},
    {0.75f, 0.25f, 0.0f},     {0.0f, 0.0f, 0.0f},       {1.0f, 1.0f, 1.0f},       {1.0f, 0.0f, 1.0f},
    {0.75f, 0.0f, 0.0f},
};
}  // namespace

// Linear search that returns the first match. The unknown-word result equals the index of the real
// entry "None", so a caller cannot tell the two apart.
int32_t colorTypeFromName(const std::string& name) {
    // Runs over the whole table and not just up to ColorNone, because two more colours, 147 and
    // 148, stand after "None".
    for (int32_t i = 0; i < ColorTypeCount; ++i)
        if (compareNoCaseC(name, kColorTypeNames[i]) == 0) return i;
    return ColorNone;
}

// ---------------------------------------------------------------- Color

void Color::normalizeBrightness() {
    float m = std::max(red, std::max(green, blue));
    // Dividing only from 1 upwards leaves darker colours as they are and keeps black from dividing
    // by zero. For example (2, 1, 0.5) becomes (1, 0.5, 0.25), which keeps the ratio between the
    // components.
    if (m >= 1.0f) {
        red /= m;
        green /= m;
        blue /= m;
    }
}

// Nothing is clamped, so components may leave 0-1 here. The byte conversions clamp later, and
// normalizeBrightness can bring down a colour that became too bright.
void Color::scale(float factor) {
    red *= factor;
    green *= factor;
    blue *= factor;
}

// Exact float comparison: colours that went through different arithmetic can differ in the last
// bit, and isNear is the test for those.
bool Color::equals(const Color& other) const { return red == other.red && green == other.green && blue == other.blue; }

bool Color::isNear(const Color& other, float tolerance) const {
    auto near = [tolerance](float mine, float theirs) {
        // Both bounds are strict, so a tolerance of 0 matches nothing, not even an identical
        // colour. With 0.1, a component of 0.5 accepts 0.55 but not 0.7.
        return theirs > mine - tolerance && theirs < mine + tolerance;
    };
    return near(red, other.red) && near(green, other.green) && near(blue, other.blue);
}

namespace {
// Component 0-1 to a byte: nearest, ties to even (the default rounding mode);
// below 0 gives 0, above 255 gives 255.
uint32_t unitToByte(float component) {
    float scaled = std::nearbyint(component * 255.0f);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as 0
    // and never reaches the integer conversion.
    if (!(scaled > 0.0f)) return 0;
    if (scaled > 255.0f) return 255;
    return uint32_t(scaled);
}

// Cuts off the fraction, so callers add 0.5 and take the floor first. NaN gives 0 through the
// negated test, as in unitToByte.
int32_t clampByte(double value) {
    if (!(value > 0.0)) return 0;
    if (value > 255.0) return 255;
    return int32_t(value);
}
}  // namespace

uint32_t Color::toRGBA8(float alpha) const {
    // Each component is already limited to 0-255, so the shifted bytes cannot spill into each
    // other. Orange (1, 0.647, 0) with alpha 1 gives the bytes ff, a5, 00, ff from lowest to
    // highest, which is 0xFF00A5FF.
    return unitToByte(red) | (unitToByte(green) << 8) | (unitToByte(blue) << 16) | (unitToByte(alpha) << 24);
}

uint16_t Color::toRGB565() const {
    // Only rounds and clamps, without scaling by 255. A colour still in 0-1 would round to 0 or 1
    // and lose everything in the shifts below.
    uint32_t r = uint32_t(clampByte(std::floor(double(red) + 0.5)));
    uint32_t g = uint32_t(clampByte(std::floor(double(green) + 0.5)));
    uint32_t b = uint32_t(clampByte(std::floor(double(blue) + 0.5)));
    // Drops the low 3, 2 and 3 bits to fit the field widths. For (255, 128, 0) the fields are 31,
    // 32 and 0, which pack to 0xFC00.
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

std::string Color::toHtmlText() const {
    // Scales in double and rounds halves up, where toRGBA8 rounds them to even, so the two can
    // differ by one on an exact tie. Orange (1, 0.647, 0) gives "#ffa500", since 0.647 * 255 is
    // about 164.99.
    return formatString("#%02x%02x%02x", clampByte(std::floor(double(red) * 255.0 + 0.5)),
                        clampByte(std::floor(double(green) * 255.0 + 0.5)),
                        clampByte(std::floor(double(blue) * 255.0 + 0.5)));
}

// ---------------------------------------------------------------- ColorSystem

ColorSystem::ColorSystem() {
    // Copies the static table into the object, so getColor reads the object's own colours from
    // then on.
    for (int32_t i = 0; i < ColorTypeCount; ++i)
        colors_[i] = Color{kColorTable[i][0], kColorTable[i][1], kColorTable[i][2]};
}

Color ColorSystem::getColor(int32_t index) const {
    // The bounds check protects the array read for indexes that come from texts, such as the
    // number of a parsed code. ColorNone is inside the range and yields its own table entry, not
    // this fallback.
    if (index < 0 || index >= ColorTypeCount) index = ColorWhite;
    return colors_[index];
}

// Tries the whole text as a colour name first and reads it as numbers only when no name matches.
Color parseColor(const std::string& text) {
    if (text.empty()) return Color{0.0f, 0.0f, 0.0f};
    int32_t index = colorTypeFromName(text);
    // Because "None" and unknown words share this value, both go on to the number parsing below.
    if (index != ColorNone) {
        // Prefers the installed system's colours. The static table serves calls made before the
        // system exists.
        if (gColorSystem) return gColorSystem->getColor(index);
        return Color{kColorTable[index][0], kColorTable[index][1], kColorTable[index][2]};
    }
    TextParser parser(text.data(), text.size());
    // Starting from zeros gives missing tokens their value: "1 0.5" becomes (1, 0.5, 0). Numbers
    // are stored as read, without clamping to 0-1.
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    std::string token;
    for (float& component : rgb)
        if (parser.nextTokenString(token, false)) component = float(textToDouble(token));
    return Color{rgb[0], rgb[1], rgb[2]};
}

void parseColorChecked(const std::string& text, Color& out) {
    // parseColor could answer without the system, but this variant reports the early call and
    // leaves the caller's value in place.
    if (!gColorSystem) {
        printError("Color system not available yet!");
        return;
    }
    out = parseColor(text);
}

// Zero padding keeps the code at the five characters that parseCodeAt expects: index 5 gives
// "^c005". This holds for 0-999, and a larger index would add a digit that the reader does not
// take in.
std::string colorCode(int32_t index) { return formatString("%c%c%03d", '^', 'c', index); }

// An unknown name still yields a well-formed code, "^c146", because the lookup falls back to
// ColorNone.
std::string colorCodeForName(const std::string& name) { return colorCode(colorTypeFromName(name)); }

namespace {
// Shared by the byte and the 16-bit text versions. The number is written only on success, while
// the letter may already have changed when the result is false.
template <typename Text>
bool parseCodeAt(const Text& text, size_t position, char& letter, int32_t& number) {
    // A code takes five characters, so this length test must come first to keep the reads below
    // inside the text.
    if (text.size() < position + 5 || text[position] != '^') return false;
    // The mask keeps the low byte, which makes a signed char non-negative and narrows a 16-bit
    // character.
    letter = char(text[position + 1] & 0xFF);
    if (letter != 'c' && letter != 'f' && letter != 'l') return false;
    // The digits are not checked: a code's number comes from its characters.
    number = 100 * (int32_t(text[position + 2] & 0xFF) - '0') + 10 * (int32_t(text[position + 3] & 0xFF) - '0') +
             (int32_t(text[position + 4] & 0xFF) - '0');
    // For "^c145" the sum is 100 + 40 + 5 = 145, the value of ColorPop.
    return true;
}

// stripColorCodes is stricter than parseCodeAt, which accepts any three characters. From "^cabc"
// it therefore removes only the "^" and leaves "cabc".
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool parseColorCode(const std::string& text, size_t position, char& letter, int32_t& number) {
    return parseCodeAt(text, position, letter, number);
}

bool parseColorCodeWide(const std::u16string& text, size_t position, char& letter, int32_t& number) {
    return parseCodeAt(text, position, letter, number);
}

void stripColorCodes(std::string& text) {
    // One pass with the result of repeatedly removing the first "^": a code
    // after it, or the "^" alone. Compacts in place (the write position never
    // passes the read position), so a text without "^" costs one search.
    size_t out = text.find('^');
    // Without this exit, npos would be used as the starting write position.
    if (out == std::string::npos) return;
    for (size_t i = out; i < text.size(); ++i) {
        if (text[i] != '^') {
            text[out++] = text[i];
            continue;
        }
        // A "^" at the very end has no following character; the 0 matches no code letter, so only
        // the "^" is dropped.
        const char letter = i + 1 < text.size() ? text[i + 1] : 0;
        if (i + 4 < text.size() && (letter == 'c' || letter == 'f' || letter == 'l') && isDigitChar(text[i + 2]) &&
            isDigitChar(text[i + 3]) && isDigitChar(text[i + 4]))
            i += 4;
    }
    // Cuts off the leftover tail behind the compacted text. In "a^c001b" the "b" moves to position
    // 1 and the result is "ab"; in "^^c001x" the first "^" goes alone, then the code, leaving "x".
    text.resize(out);
}

std::string withoutColorCodes(const std::string& text) {
    std::string copy = text;
    stripColorCodes(copy);
    return copy;
}
