// mkfont: writes the sample pack's bitmap fonts under an asset folder: for
// each font Fonts/<name>.fnt and its glyph image Textures/Fonts/<name>.tga.
// The glyphs are our own pixel designs, drawn below as text, for the
// character values 32 to 255 of the Western code page: a plain face
// (valeSans 12, 16, 20 and 24 pixels) and the same face at twice the
// resolution with slab serifs on its stems (valeSerif 32, 40 and 48).
//
//   mkfont OUT          writes the files under OUT
//   mkfont --check DIR  compares what it would write with the files in DIR
//
// Output is deterministic to the byte: integer arithmetic only.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../common/GeneratorFiles.h"
#include "engine/files/FilePaths.h"
#include "graphics/textures/TargaFile.h"

namespace {

// A glyph bitmap: rows of '#' (ink) and '.', all of one width.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> ink;  // width x height, row 0 the top
    bool at(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height && ink[size_t(y * width + x)] != 0;
    }
    void set(int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < width && y < height) ink[size_t(y * width + x)] = 1;
    }
};

// The plain face's cell: two rows for the accents of capitals, seven for a
// capital (the top two of them hold lower-case accents), two below the
// baseline and one between lines.
constexpr int32_t kCellHeight = 12;
constexpr int32_t kCapTop = 2;  // first cell row of a glyph's drawing
constexpr int32_t kDrawnRows = 9;

// Glyph drawings: rows from the capital height down, separated by '|';
// rows left out at the bottom are empty.
struct Drawing {
    int32_t code;
    const char* rows;
};

const Drawing kDrawings[] = {
    {' ', "...|...|...|...|...|...|..."},
    {'!', "#|#|#|#|#|.|#"},
    {'"', "#.#|#.#|...|...|...|...|..."},
    {'#', ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#."},
    {'$', "..#..|.####|#.#..|.###.|..#.#|####.|..#.."},
    {'%', "##...|##..#|...#.|..#..|.#...|#..##|...##"},
    {'&', ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#"},
    {'\'', "#|#|.|.|.|.|."},
    {'(', "..#|.#.|#..|#..|#..|.#.|..#"},
    {')', "#..|.#.|..#|..#|..#|.#.|#.."},
    {'*', ".....|..#..|#.#.#|.###.|#.#.#|..#..|....."},
    {'+', ".....|..#..|..#..|#####|..#..|..#..|....."},
    {',', "..|..|..|..|..|.#|.#|#."},
    {'-', "....|....|....|####|....|....|...."},
    {'.', ".|.|.|.|.|.|#"},
    {'/', "....#|...#.|...#.|..#..|.#...|.#...|#...."},
    {'0', ".###.|#...#|#..##|#.#.#|##..#|#...#|.###."},
    {'1', "..#..|.##..|..#..|..#..|..#..|..#..|.###."},
    {'2', ".###.|#...#|....#|...#.|..#..|.#...|#####"},
    {'3', "#####|...#.|..#..|...#.|....#|#...#|.###."},
    {'4', "...#.|..##.|.#.#.|#..#.|#####|...#.|...#."},
    {'5', "#####|#....|####.|....#|....#|#...#|.###."},
    {'6', "..##.|.#...|#....|####.|#...#|#...#|.###."},
    {'7', "#####|....#|...#.|..#..|.#...|.#...|.#..."},
    {'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###."},
    {'9', ".###.|#...#|#...#|.####|....#|...#.|.##.."},
    {':', ".|.|#|.|.|.|#"},
    {';', "..|..|.#|..|..|.#|.#|#."},
    {'<', "...#|..#.|.#..|#...|.#..|..#.|...#"},
    {'=', "....|....|####|....|####|....|...."},
    {'>', "#...|.#..|..#.|...#|..#.|.#..|#..."},
    {'?', ".###.|#...#|....#|...#.|..#..|.....|..#.."},
    {'@', ".###.|#...#|#.###|#.#.#|#.###|#....|.####"},
    {'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#"},
    {'B', "####.|#...#|#...#|####.|#...#|#...#|####."},
    {'C', ".###.|#...#|#....|#....|#....|#...#|.###."},
    {'D', "###..|#..#.|#...#|#...#|#...#|#..#.|###.."},
    {'E', "#####|#....|#....|####.|#....|#....|#####"},
    {'F', "#####|#....|#....|####.|#....|#....|#...."},
    {'G', ".###.|#...#|#....|#.###|#...#|#...#|.####"},
    {'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#"},
    {'I', "###|.#.|.#.|.#.|.#.|.#.|###"},
    {'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##.."},
    {'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#"},
    {'L', "#....|#....|#....|#....|#....|#....|#####"},
    {'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#"},
    {'N', "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#"},
    {'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###."},
    {'P', "####.|#...#|#...#|####.|#....|#....|#...."},
    {'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#"},
    {'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#"},
    {'S', ".####|#....|#....|.###.|....#|....#|####."},
    {'T', "#####|..#..|..#..|..#..|..#..|..#..|..#.."},
    {'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###."},
    {'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#.."},
    {'W', "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#."},
    {'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#"},
    {'Y', "#...#|#...#|.#.#.|..#..|..#..|..#..|..#.."},
    {'Z', "#####|....#|...#.|..#..|.#...|#....|#####"},
    {'[', "###|#..|#..|#..|#..|#..|###"},
    {'\\', "#....|.#...|.#...|..#..|...#.|...#.|....#"},
    {']', "###|..#|..#|..#|..#|..#|###"},
    {'^', "..#..|.#.#.|#...#|.....|.....|.....|....."},
    {'_', ".....|.....|.....|.....|.....|.....|.....|#####"},
    {'`', "#.|.#|..|..|..|..|.."},
    {'a', ".....|.....|.###.|....#|.####|#...#|.####"},
    {'b', "#....|#....|#.##.|##..#|#...#|#...#|####."},
    {'c', ".....|.....|.###.|#....|#....|#...#|.###."},
    {'d', "....#|....#|.##.#|#..##|#...#|#...#|.####"},
    {'e', ".....|.....|.###.|#...#|#####|#....|.###."},
    {'f', "..##|.#..|.#..|###.|.#..|.#..|.#.."},
    {'g', ".....|.....|.####|#...#|#...#|.####|....#|....#|.###."},
    {'h', "#....|#....|#.##.|##..#|#...#|#...#|#...#"},
    {'i', "#|.|#|#|#|#|#"},
    {'j', "...#|....|..##|...#|...#|...#|...#|#..#|.##."},
    {'k', "#...|#...|#..#|#.#.|##..|#.#.|#..#"},
    {'l', "#.|#.|#.|#.|#.|#.|.#"},
    {'m', ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#"},
    {'n', ".....|.....|#.##.|##..#|#...#|#...#|#...#"},
    {'o', ".....|.....|.###.|#...#|#...#|#...#|.###."},
    {'p', ".....|.....|####.|#...#|#...#|####.|#....|#....|#...."},
    {'q', ".....|.....|.####|#...#|#...#|.####|....#|....#|....#"},
    {'r', ".....|.....|#.##.|##..#|#....|#....|#...."},
    {'s', ".....|.....|.####|#....|.###.|....#|####."},
    {'t', ".#..|.#..|###.|.#..|.#..|.#..|..##"},
    {'u', ".....|.....|#...#|#...#|#...#|#..##|.##.#"},
    {'v', ".....|.....|#...#|#...#|#...#|.#.#.|..#.."},
    {'w', ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#."},
    {'x', ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#"},
    {'y', ".....|.....|#...#|#...#|#...#|.####|....#|....#|.###."},
    {'z', ".....|.....|#####|...#.|..#..|.#...|#####"},
    {'{', "..#|.#.|.#.|#..|.#.|.#.|..#"},
    {'|', "#|#|#|#|#|#|#|#"},
    {'}', "#..|.#.|.#.|..#|.#.|.#.|#.."},
    {'~', ".....|.....|.#...|#.#.#|...#.|.....|....."},
    // The upper half of the code page: symbols drawn here, accented letters
    // composed below.
    {0x80, "..###|.#...|####.|.#...|####.|.#...|..###"},
    {0x82, "..|..|..|..|..|..|.#|#."},
    {0x83, "..##|.#..|.#..|###.|.#..|.#..|.#..|.#..|#..."},
    {0x84, "....|....|....|....|....|....|.#.#|#.#."},
    {0x85, ".....|.....|.....|.....|.....|.....|#.#.#"},
    {0x86, ".#.|.#.|###|.#.|.#.|.#.|.#."},
    {0x87, ".#.|###|.#.|.#.|.#.|###|.#."},
    {0x88, ".#.|#.#|...|...|...|...|..."},
    {0x89, "##......|##...#..|....#...|...#....|..#.....|.#.##.##|#..##.##"},
    {0x8B, "..|..|.#|#.|.#|..|.."},
    {0x8C, ".#####|#..#..|#..#..|#..###|#..#..|#..#..|.#####"},
    {0x91, ".#|#.|#.|..|..|..|.."},
    {0x92, ".#|.#|#.|..|..|..|.."},
    {0x93, ".#.#|#.#.|#.#.|....|....|....|...."},
    {0x94, ".#.#|.#.#|#.#.|....|....|....|...."},
    {0x95, "...|...|.#.|###|.#.|...|..."},
    {0x96, ".....|.....|.....|#####|.....|.....|....."},
    {0x97, "........|........|........|########|........|........|........"},
    {0x98, ".#.#|#.#.|....|....|....|....|...."},
    {0x99, "###.#...#|.#..##.##|.#..#.#.#|.#..#...#|.........|.........|........."},
    {0x9B, "..|..|#.|.#|#.|..|.."},
    {0x9C, ".......|.......|.##.##.|#..#..#|#..####|#..#...|.##.###"},
    {0xA0, "...|...|...|...|...|...|..."},
    {0xA1, ".|.|#|.|#|#|#|#"},
    {0xA2, "..#..|.####|#.#..|#.#..|#.#..|.####|..#.."},
    {0xA3, "..##.|.#..#|.#...|###..|.#...|.#...|#####"},
    {0xA4, ".....|#...#|.###.|.#.#.|.###.|#...#|....."},
    {0xA5, "#...#|.#.#.|..#..|#####|..#..|#####|..#.."},
    {0xA6, "#|#|#|.|#|#|#"},
    {0xA7, ".###.|#....|.###.|#...#|.###.|....#|.###."},
    {0xA8, "#.#|...|...|...|...|...|..."},
    {0xA9, ".#####.|#.....#|#..##.#|#.#...#|#..##.#|#.....#|.#####."},
    {0xAA, ".##.|...#|.###|#..#|.###|....|####"},
    {0xAB, ".....|.....|..#.#|.#.#.|#.#..|.#.#.|..#.#"},
    {0xAC, ".....|.....|.....|#####|....#|.....|....."},
    {0xAD, "....|....|....|####|....|....|...."},
    {0xAE, ".#####.|#.....#|#.###.#|#.#.#.#|#.##..#|#.#.#.#|.#####."},
    {0xAF, "#####|.....|.....|.....|.....|.....|....."},
    {0xB0, ".#.|#.#|.#.|...|...|...|..."},
    {0xB1, "..#..|..#..|#####|..#..|..#..|.....|#####"},
    {0xB2, ".##.|#..#|..#.|.#..|####|....|...."},
    {0xB3, "###.|...#|.##.|...#|###.|....|...."},
    {0xB4, ".#|#.|..|..|..|..|.."},
    {0xB5, ".....|.....|#...#|#...#|#...#|##..#|#.##.|#....|#...."},
    {0xB6, ".####|###.#|###.#|.##.#|..#.#|..#.#|..#.#"},
    {0xB7, ".|.|.|#|.|.|."},
    {0xB8, "..|..|..|..|..|..|..|.#|#."},
    {0xB9, ".#.|##.|.#.|.#.|###|...|..."},
    {0xBA, ".##.|#..#|#..#|.##.|....|####|...."},
    {0xBB, ".....|.....|#.#..|.#.#.|..#.#|.#.#.|#.#.."},
    {0xBC, "#....#.|#...#..|#..#...|..#..#.|.#..##.|#..####|.....#."},
    {0xBD, "#....#.|#...#..|#..#...|..#.##.|.#.#..#|#....#.|....###"},
    {0xBE, "##...#.|.#..#..|##.#...|..#..#.|.#..##.|#..####|.....#."},
    {0xBF, "..#..|.....|..#..|.#...|#....|#...#|.###."},
    {0xC6, ".#####|#..#..|#..#..|######|#..#..|#..#..|#..###"},
    {0xD0, ".###..|.#..#.|.#...#|####.#|.#...#|.#..#.|.###.."},
    {0xD7, ".....|#...#|.#.#.|..#..|.#.#.|#...#|....."},
    {0xD8, ".####|#..##|#.#.#|#.#.#|#.#.#|##..#|####."},
    {0xDE, "#....|####.|#...#|#...#|####.|#....|#...."},
    {0xDF, ".##..|#..#.|#..#.|#.#..|#..#.|#...#|#.##."},
    {0xE6, ".......|.......|.##.##.|...#..#|.######|#..#...|.##.###"},
    {0xF0, ".#.#.|..#..|.#.#.|....#|.####|#...#|.###."},
    {0xF7, ".....|..#..|.....|#####|.....|..#..|....."},
    {0xF8, ".....|.....|.####|#..##|#.#.#|##..#|####."},
    {0xFE, "#....|#....|#.##.|##..#|#...#|##..#|#.##.|#....|#...."},
};

// Marks over a letter, two rows high, and the cedilla under it.
enum class Mark { Grave, Acute, Circumflex, Tilde, Diaeresis, Ring, Caron, Cedilla };
const char* markRows(Mark mark) {
    switch (mark) {
        case Mark::Grave:
            return "#.|.#";
        case Mark::Acute:
            return ".#|#.";
        case Mark::Circumflex:
            return ".#.|#.#";
        case Mark::Tilde:
            return ".#.#|#.#.";
        case Mark::Diaeresis:
            return "#.#|...";
        case Mark::Ring:
            return "###|#.#";
        case Mark::Caron:
            return "#.#|.#.";
        default:
            return ".#|#.";
    }
}

struct Composed {
    int32_t code;
    int32_t base;
    Mark mark;
};

// The accented letters: a base letter and its mark.
const Composed kComposed[] = {
    {0x8A, 'S', Mark::Caron},       {0x8E, 'Z', Mark::Caron},      {0x9A, 's', Mark::Caron},
    {0x9E, 'z', Mark::Caron},       {0x9F, 'Y', Mark::Diaeresis},  {0xC0, 'A', Mark::Grave},
    {0xC1, 'A', Mark::Acute},       {0xC2, 'A', Mark::Circumflex}, {0xC3, 'A', Mark::Tilde},
    {0xC4, 'A', Mark::Diaeresis},   {0xC5, 'A', Mark::Ring},       {0xC7, 'C', Mark::Cedilla},
    {0xC8, 'E', Mark::Grave},       {0xC9, 'E', Mark::Acute},      {0xCA, 'E', Mark::Circumflex},
    {0xCB, 'E', Mark::Diaeresis},   {0xCC, 'I', Mark::Grave},      {0xCD, 'I', Mark::Acute},
    {0xCE, 'I', Mark::Circumflex},  {0xCF, 'I', Mark::Diaeresis},  {0xD1, 'N', Mark::Tilde},
    {0xD2, 'O', Mark::Grave},       {0xD3, 'O', Mark::Acute},      {0xD4, 'O', Mark::Circumflex},
    {0xD5, 'O', Mark::Tilde},       {0xD6, 'O', Mark::Diaeresis},  {0xD9, 'U', Mark::Grave},
    {0xDA, 'U', Mark::Acute},       {0xDB, 'U', Mark::Circumflex}, {0xDC, 'U', Mark::Diaeresis},
    {0xDD, 'Y', Mark::Acute},       {0xE0, 'a', Mark::Grave},      {0xE1, 'a', Mark::Acute},
    {0xE2, 'a', Mark::Circumflex},  {0xE3, 'a', Mark::Tilde},      {0xE4, 'a', Mark::Diaeresis},
    {0xE5, 'a', Mark::Ring},        {0xE7, 'c', Mark::Cedilla},    {0xE8, 'e', Mark::Grave},
    {0xE9, 'e', Mark::Acute},       {0xEA, 'e', Mark::Circumflex}, {0xEB, 'e', Mark::Diaeresis},
    {0xEC, 0x131, Mark::Grave},     {0xED, 0x131, Mark::Acute},    {0xEE, 0x131, Mark::Circumflex},
    {0xEF, 0x131, Mark::Diaeresis}, {0xF1, 'n', Mark::Tilde},      {0xF2, 'o', Mark::Grave},
    {0xF3, 'o', Mark::Acute},       {0xF4, 'o', Mark::Circumflex}, {0xF5, 'o', Mark::Tilde},
    {0xF6, 'o', Mark::Diaeresis},   {0xF9, 'u', Mark::Grave},      {0xFA, 'u', Mark::Acute},
    {0xFB, 'u', Mark::Circumflex},  {0xFC, 'u', Mark::Diaeresis},  {0xFD, 'y', Mark::Acute},
    {0xFF, 'y', Mark::Diaeresis},
};

// The dotless i the accented i's stand on.
const char* const kDotlessI = ".|.|#|#|#|#|#";
// Values the code page leaves unused, and delete: an empty box.
const char* const kBox = "####|#..#|#..#|#..#|#..#|#..#|####";

// A drawing on its own rows (no cell), or false when its rows differ in width.
bool parseRows(const std::string& rows, Bitmap& out) {
    std::vector<std::string> lines(1);
    for (char c : rows) {
        if (c == '|')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    out.width = int32_t(lines.front().size());
    out.height = int32_t(lines.size());
    out.ink.assign(size_t(out.width * out.height), 0);
    for (int32_t y = 0; y < out.height; ++y) {
        if (int32_t(lines[size_t(y)].size()) != out.width) return false;
        for (int32_t x = 0; x < out.width; ++x) {
            const char c = lines[size_t(y)][size_t(x)];
            if (c != '#' && c != '.') return false;
            if (c == '#') out.set(x, y);
        }
    }
    return true;
}

// A drawing placed in the plain face's cell.
bool cellOf(const std::string& rows, Bitmap& cell) {
    Bitmap drawing;
    if (!parseRows(rows, drawing) || drawing.height > kDrawnRows) return false;
    cell.width = drawing.width;
    cell.height = kCellHeight;
    cell.ink.assign(size_t(cell.width * cell.height), 0);
    for (int32_t y = 0; y < drawing.height; ++y)
        for (int32_t x = 0; x < drawing.width; ++x)
            if (drawing.at(x, y)) cell.set(x, y + kCapTop);
    return true;
}

// A letter with a mark: over a capital in the two rows above it, over a
// small letter in the two rows above its x-height, the cedilla under the
// baseline; both centred on the wider of the two.
bool compose(const Bitmap& base, bool capital, Mark mark, Bitmap& out) {
    Bitmap shape;
    if (!parseRows(markRows(mark), shape)) return false;
    out.width = std::max(base.width, shape.width);
    out.height = kCellHeight;
    out.ink.assign(size_t(out.width * out.height), 0);
    const int32_t baseX = (out.width - base.width) / 2;
    const int32_t markX = (out.width - shape.width + 1) / 2;
    for (int32_t y = 0; y < base.height; ++y)
        for (int32_t x = 0; x < base.width; ++x)
            if (base.at(x, y)) out.set(x + baseX, y);
    const int32_t markY = mark == Mark::Cedilla ? kCapTop + 7 : capital ? 0 : kCapTop;
    for (int32_t y = 0; y < shape.height; ++y)
        for (int32_t x = 0; x < shape.width; ++x)
            if (shape.at(x, y)) out.set(x + markX, y + markY);
    return true;
}

// The plain face: one cell per character value 32..255.
bool plainFace(std::map<int32_t, Bitmap>& face) {
    for (const Drawing& d : kDrawings)
        if (!cellOf(d.rows, face[d.code])) {
            std::fprintf(stderr, "glyph %d: rows of different widths or too many\n", d.code);
            return false;
        }
    Bitmap dotless;
    if (!cellOf(kDotlessI, dotless)) return false;
    for (const Composed& c : kComposed) {
        const Bitmap& base = c.base == 0x131 ? dotless : face.at(c.base);
        const bool capital = c.base >= 'A' && c.base <= 'Z';
        if (!compose(base, capital, c.mark, face[c.code])) return false;
    }
    for (int32_t code = 32; code < 256; ++code)
        if (!face.count(code) && !cellOf(kBox, face[code])) return false;
    return true;
}

// The serif face: the plain one at twice the resolution, with a slab a
// half-pixel thick and a pixel wider than the stem on each side across the
// open end of every stem that stands on the baseline or the descender line,
// or ends at the capital or x-height.
Bitmap serifOf(const Bitmap& plain) {
    Bitmap out;
    out.width = plain.width * 2 + 4;
    out.height = plain.height * 2;
    out.ink.assign(size_t(out.width * out.height), 0);
    for (int32_t y = 0; y < plain.height; ++y) {
        for (int32_t x = 0; x < plain.width; ++x) {
            if (!plain.at(x, y)) continue;
            for (int32_t dy = 0; dy < 2; ++dy)
                for (int32_t dx = 0; dx < 2; ++dx) out.set(2 * x + 2 + dx, 2 * y + dy);
            const bool alone = !plain.at(x - 1, y) && !plain.at(x + 1, y);
            const bool foot =
                alone && plain.at(x, y - 1) && !plain.at(x, y + 1) && (y == kCapTop + 6 || y == kCapTop + 8);
            const bool head = alone && plain.at(x, y + 1) && !plain.at(x, y - 1) && (y == kCapTop || y == kCapTop + 2);
            if (foot)
                for (int32_t sx = 2 * x; sx < 2 * x + 6; ++sx) out.set(sx, 2 * y + 1);
            if (head)
                for (int32_t sx = 2 * x; sx < 2 * x + 6; ++sx) out.set(sx, 2 * y);
        }
    }
    return out;
}

// A glyph of `size` pixels' height: each pixel's alpha is the share of it the
// source's ink covers (a box filter, exact in integers); a gap of the
// scaled pixel less the one the text drawing adds is kept on the right.
struct Glyph {
    int32_t width = 0;
    std::vector<uint8_t> alpha;  // width x size
};
Glyph scaled(const Bitmap& source, int32_t size, int32_t gap) {
    Glyph glyph;
    const int32_t h = source.height;
    const int32_t inked = (source.width * size + h - 1) / h;
    glyph.width = inked + gap;
    glyph.alpha.assign(size_t(glyph.width * size), 0);
    // On a common grid of 1 / size source pixels, target pixel x spans
    // [x h, (x + 1) h) and source pixel i [i size, (i + 1) size).
    auto overlap = [&](int32_t target, int32_t sourcePixel) {
        const int32_t lo = std::max(target * h, sourcePixel * size);
        const int32_t hi = std::min((target + 1) * h, (sourcePixel + 1) * size);
        return std::max(0, hi - lo);
    };
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < inked; ++x) {
            int64_t covered = 0;
            for (int32_t sy = (y * h) / size; sy < source.height && sy * size < (y + 1) * h; ++sy) {
                const int32_t oy = overlap(y, sy);
                for (int32_t sx = (x * h) / size; sx < source.width && sx * size < (x + 1) * h; ++sx)
                    if (source.at(sx, sy)) covered += int64_t(oy) * overlap(x, sx);
            }
            const int64_t whole = int64_t(h) * h;
            glyph.alpha[size_t(y * glyph.width + x)] = uint8_t((covered * 255 + whole / 2) / whole);
        }
    }
    return glyph;
}

int32_t nextPowerOfTwo(int32_t v) {
    int32_t p = 1;
    while (p < v) p *= 2;
    return p;
}

// One font: its .fnt text and its glyph image.
struct FontFiles {
    std::string fnt;
    std::string tga;
};

FontFiles makeFont(const std::string& name, const std::map<int32_t, Bitmap>& face, int32_t size) {
    const int32_t sourceHeight = face.begin()->second.height;
    const int32_t gap = std::max(0, (size + sourceHeight / 2) / sourceHeight - 1);
    std::vector<Glyph> glyphs;
    for (int32_t code = 32; code < 256; ++code) glyphs.push_back(scaled(face.at(code), size, gap));
    // Rows of glyphs one pixel apart in the smallest image with sides of
    // powers of two that holds them (of two as small, the squarer).
    int32_t width = 0, height = 0;
    std::vector<std::pair<int32_t, int32_t>> places;
    for (int32_t tryWidth = 64; tryWidth <= 2048; tryWidth *= 2) {
        std::vector<std::pair<int32_t, int32_t>> tried;
        int32_t x = 1, y = 1;
        for (const Glyph& g : glyphs) {
            if (x + g.width + 1 > tryWidth) {
                x = 1;
                y += size + 1;
            }
            tried.emplace_back(x, y);
            x += g.width + 1;
        }
        const int32_t tryHeight = nextPowerOfTwo(y + size + 1);
        const int64_t area = int64_t(tryWidth) * tryHeight, best = int64_t(width) * height;
        if (width == 0 || area < best || (area == best && std::max(tryWidth, tryHeight) < std::max(width, height))) {
            width = tryWidth;
            height = tryHeight;
            places = tried;
        }
    }
    std::vector<uint8_t> pixels(size_t(width * height * 4), 0);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    for (size_t g = 0; g < glyphs.size(); ++g) {
        const auto [x0, y0] = places[g];
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < glyphs[g].width; ++x) {
                // The image's first row is its bottom one.
                const int32_t row = height - 1 - (y0 + y);
                pixels[size_t((row * width + x0 + x) * 4 + 3)] = glyphs[g].alpha[size_t(y * glyphs[g].width + x)];
            }
    }
    const std::vector<char> image = encodeTga(width, height, 4, pixels.data());
    FontFiles files;
    files.tga.assign(image.begin(), image.end());
    std::string& text = files.fnt;
    text = "// " + name + ": written by tools/mkfont\n";
    text += "size " + std::to_string(size) + "\n\ncharIndexes\n{\n";
    for (int32_t c = 0; c < 256; ++c) text += std::to_string(c < 32 ? -1 : c - 32) + (c % 16 == 15 ? "\n" : " ");
    text += "}\n\ncharData\n{\n";
    char line[160];
    for (int32_t r = 0; r < 256; ++r) {
        if (r < int32_t(glyphs.size())) {
            const auto [x0, y0] = places[size_t(r)];
            // Exact binary fractions: the sides are powers of two.
            std::snprintf(line, sizeof line, "%.10g %.10g %.10g %.10g %d %d\n", double(x0) / width, double(y0) / height,
                          double(x0 + glyphs[size_t(r)].width) / width, double(y0 + size) / height,
                          glyphs[size_t(r)].width, size);
        } else {
            std::snprintf(line, sizeof line, "-1 -1 -1 -1 -1 -1\n");
        }
        text += line;
    }
    text += "}\n";
    return files;
}

// Every file, by path under the asset folder; empty when a drawing is wrong.
std::map<std::string, std::string> generate() {
    std::map<std::string, std::string> files;
    std::map<int32_t, Bitmap> plain;
    if (!plainFace(plain)) return files;
    std::map<int32_t, Bitmap> serif;
    for (const auto& [code, bitmap] : plain) serif[code] = serifOf(bitmap);
    const std::pair<const char*, int32_t> fonts[] = {{"valeSans", 12}, {"valeSans", 16},  {"valeSans", 20},
                                                     {"valeSans", 24}, {"valeSerif", 32}, {"valeSerif", 40},
                                                     {"valeSerif", 48}};
    for (const auto& [face, size] : fonts) {
        const std::string name = face + std::to_string(size);
        const FontFiles made = makeFont(name, std::string(face) == "valeSans" ? plain : serif, size);
        files["Fonts/" + name + ".fnt"] = made.fnt;
        files["Textures/Fonts/" + name + ".tga"] = made.tga;
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool check = !args.empty() && args.front() == "--check";
    if (check) args.erase(args.begin());
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: mkfont OUT | mkfont --check DIR\n");
        return 2;
    }
    const std::string folder = args.front();
    const std::map<std::string, std::string> files = generate();
    if (files.empty()) return 1;
    if (check) {
        const int differences = countDifferingFiles(folder, files);
        if (differences)
            std::fprintf(stderr, "%d files are not what mkfont writes; run mkfont %s\n", differences, folder.c_str());
        return differences ? 1 : 0;
    }
    return writeFiles(folder, files) ? 0 : 1;
}
