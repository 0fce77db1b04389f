/*
 * Checks colour names and their table, the reading of colours from text, the codes such as ^c061
 * embedded in strings, and the packing of colours into integers. The fixture starts just the
 * "colors" row, so gColorSystem is there while its tests run. One test starts no rows, to cover
 * the time before the table exists. Colour components run from 0 to 1, except for toRGB565, which
 * takes 0 to 255.
 */
#include <gtest/gtest.h>

#include "engine/core/ColorSystem.h"
#include "engine/core/Print.h"
#include "support/TestSupport.h"

namespace {
void expectColor(const Color& c, float r, float g, float b, const std::string& what) {
    EXPECT_FLOAT_EQ(c.red, r) << what;
    EXPECT_FLOAT_EQ(c.green, g) << what;
    EXPECT_FLOAT_EQ(c.blue, b) << what;
}

class Colors : public ::testing::Test {
protected:
    // A new fixture object is made for each test, so the table is also built afresh.
    SystemsEnvironment systems_{rowsOnly({"colors"})};
};
}  // namespace

TEST_F(Colors, NamesAndTheTable) {
    EXPECT_EQ(colorTypeFromName("LightRed"), 148);
    EXPECT_EQ(colorTypeFromName("lightred"), 148);
    EXPECT_EQ(colorTypeFromName("None"), 146);
    // Unknown names give the number of None, so the result can't tell the two apart. Spaces aren't
    // trimmed either, as " Red" shows.
    EXPECT_EQ(colorTypeFromName("Mauve"), 146);
    EXPECT_EQ(colorTypeFromName(" Red"), 146);
    EXPECT_EQ(colorTypeFromName("Aqua"), 13);  // same colour as Cyan, its own number
    // Every name leads back to its own number, and names the colour the
    // table holds for it.
    for (int32_t type = 0; type < ColorTypeCount; ++type) {
        const std::string name = kColorTypeNames[type];
        if (type == ColorNone) continue;  // "None" parses as no colour at all
        EXPECT_EQ(colorTypeFromName(name), type) << name;
        const Color table = gColorSystem->getColor(type);
        expectColor(parseColor(name), table.red, table.green, table.blue, name);
    }
    expectColor(gColorSystem->getColor(145), 0, 0, 0, "Pop");
    expectColor(gColorSystem->getColor(146), 1, 1, 1, "None");
    // Numbers outside the table give white, the same as None.
    expectColor(gColorSystem->getColor(149), 1, 1, 1, "out of range");
    expectColor(gColorSystem->getColor(-1), 1, 1, 1, "negative");
}

TEST_F(Colors, ParsingTexts) {
    struct Case {
        const char* text;
        float r, g, b;
    };
    // A known name gives its table colour. Other text is read as up to three numbers, where a
    // missing or unreadable one counts as 0, so "1 x 2" becomes 1, 0, 2 without clamping. "None"
    // therefore comes out black, although its table entry is white.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"red", 1, 0, 0},
        {"0.5 0.25 1", 0.5f, 0.25f, 1},
        {"0.5", 0.5f, 0, 0},
        {"None", 0, 0, 0},
        {"Gold", 1, 0.843f, 0},
        {"1 x 2", 1, 0, 2},
        {"DarkGrey", 0.663f, 0.663f, 0.663f},
    };
    for (const Case& c : cases) expectColor(parseColor(c.text), c.r, c.g, c.b, c.text);
    Color out{0.1f, 0.2f, 0.3f};
    parseColorChecked("Blue", out);
    expectColor(out, 0, 0, 1, "checked");
}

TEST(ColorsWithoutTable, CheckedParsingLeavesTheColourAlone) {
    SystemsEnvironment systems(rowsOnly({}));
    ASSERT_EQ(gColorSystem, nullptr);
    Color out{0, 0, 1};
    parseColorChecked("Red", out);  // no table yet: an error, the colour unchanged
    expectColor(out, 0, 0, 1, "unchanged");
}

TEST_F(Colors, CodesParseAndStrip) {
    EXPECT_EQ(colorCode(5), "^c005");
    EXPECT_EQ(colorCode(145), "^c145");
    EXPECT_EQ(colorCodeForName("Gold"), "^c061");
    EXPECT_EQ(colorCodeForName("NoSuchColour"), "^c146");

    char letter = 0;
    int32_t number = -1;
    // The second argument is the position where the caret must stand.
    EXPECT_TRUE(parseColorCode("xx^c061y", 2, letter, number));
    EXPECT_EQ(letter, 'c');
    EXPECT_EQ(number, 61);
    EXPECT_TRUE(parseColorCode("^f003", 0, letter, number));
    EXPECT_EQ(letter, 'f');
    EXPECT_EQ(number, 3);
    letter = 0;
    EXPECT_FALSE(parseColorCode("^c0", 0, letter, number));
    EXPECT_FALSE(parseColorCode("^q123", 0, letter, number));
    // The letter is stored even though the code is rejected, so callers have to check the result
    // first.
    EXPECT_EQ(letter, 'q');
    EXPECT_FALSE(parseColorCode("a^c001", 0, letter, number));
    EXPECT_TRUE(parseColorCode("^l0a1", 0, letter, number));  // digits are not checked
    // 'a' - '0' is 49, so "0a1" gives 0 + 490 + 1 = 491.
    EXPECT_EQ(number, 10 * ('a' - '0') + 1);
    EXPECT_TRUE(parseColorCodeWide(u"\u0100^c012", 1, letter, number));
    EXPECT_EQ(number, 12);

    // A complete code disappears whole. A caret that starts no valid code is removed alone, so
    // "^c00" leaves "c00", and in "^^c001" the first caret goes and then the code.
    const std::pair<const char*, const char*> strips[] = {
        {"^c001Hello^c145 5^ world^x", "Hello 5 worldx"},
        {"^^c001", ""},
        {"^c00", "c00"},
        {"^f002^l123 plain", " plain"},
        {"^z123", "z123"},
        {"no codes", "no codes"},
    };
    for (const auto& [in, out] : strips) {
        std::string text = in;
        stripColorCodes(text);
        EXPECT_EQ(text, out) << in;
        EXPECT_EQ(withoutColorCodes(in), out);
    }
}

TEST_F(Colors, PackingAndArithmetic) {
    // Alpha is in the highest byte and red in the lowest: FF, blue 00, green 80, red FF. Green is
    // 0.5 * 255 = 127.5, rounded up to 128.
    EXPECT_EQ((Color{1, 0.5f, 0}).toRGBA8(1.0f), 0xFF0080FFu);
    EXPECT_EQ((Color{2, -1, 0}).toRGBA8(0.0f), 0x000000FFu);
    EXPECT_EQ((Color{255, 255, 255}).toRGB565(), 0xFFFF);
    // Red and blue keep five bits and green six, so 8, 4 and 8 each become 1: 0x0800 + 0x0020 +
    // 0x0001.
    EXPECT_EQ((Color{8, 4, 8}).toRGB565(), 0x0821);
    // 300 is clamped to 255 and -5 to 0. 7.6 is rounded to 8 before the low bits are dropped,
    // which leaves 1; cutting it to 7 would give 0.
    EXPECT_EQ((Color{300, -5, 7.6f}).toRGB565(), 0xF801);
    EXPECT_EQ((Color{1, 0, 0}).toHtmlText(), "#ff0000");
    EXPECT_EQ((Color{0, 0.5f, 1}).toHtmlText(), "#0080ff");
    EXPECT_EQ((Color{2, -1, 0.1f}).toHtmlText(), "#ff001a");

    Color c{2, 1, 0.5f};
    // Divides by the largest component, here 2, and so keeps the proportions.
    c.normalizeBrightness();
    expectColor(c, 1, 0.5f, 0.25f, "normalised");
    Color dim{0.5f, 0.2f, 0.1f};
    dim.normalizeBrightness();
    expectColor(dim, 0.5f, 0.2f, 0.1f, "unchanged below 1");
    dim.scale(2);
    expectColor(dim, 1, 0.4f, 0.2f, "scaled");
    EXPECT_TRUE(dim.equals(Color{1, 0.4f, 0.2f}));
    EXPECT_FALSE(dim.equals(Color{1, 0.4f, 0.25f}));
    EXPECT_TRUE(dim.isNear(Color{1.05f, 0.35f, 0.2f}, 0.1f));
    // 1.1f - 1 is slightly more than 0.1f, so this doesn't settle whether a difference equal to
    // the limit counts as near.
    EXPECT_FALSE(dim.isNear(Color{1.1f, 0.4f, 0.2f}, 0.1f));
}
