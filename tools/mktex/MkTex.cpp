// mktex: writes the sample pack's textures under an asset folder: the
// standard textures the GameSystem entry names (white, interface black,
// circle, X, plus, minus, the missing and empty tiles, the white gradient,
// the shadows, the six outlines and the four item glows), and the ground
// tiles and world-map looks that the tile shader scripts name, and the
// effect and interface images of the other shader scripts, and the quest
// icons over NPCs, the slot images, and an icon for every item, skill and
// status effect that the database names under Textures/Icons/.
//
//   mktex OUT          writes the files under OUT
//   mktex --check DIR  compares what it would write with the files in DIR, and
//                      checks that every Targa image under DIR is readable and
//                      has power-of-two sides
//
//   mktex [--check] --splashes BASE
//                      writes (or checks by decoding) the branding splashes
//                      BASE/branding/splash1.jpg and splash2.jpg
//
// With --scene (before the folder) it writes the graphics tests' scene
// instead (tests/fixtures/graphics/scene/Assets): white, four flat grounds,
// one of them a magenta marker that no other image comes near, and the
// models' projected shadow.
//
// Output is deterministic to the byte: integer arithmetic only.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../common/GeneratorFiles.h"
#include "engine/files/FilePaths.h"
#include "graphics/ImageFiles.h"
#include "graphics/textures/TargaFile.h"
#include "graphics/textures/TextureFiles.h"

namespace {

struct Rgb {
    int32_t r, g, b;
};

// An image being drawn: red first, 3 or 4 bytes a pixel, the first row the
// bottom one.
struct Image {
    Image(int32_t w, int32_t h, int32_t bytes) : width(w), height(h), bpp(bytes), pixels(size_t(w * h * bytes), 0) {}
    void set(int32_t x, int32_t y, Rgb c, int32_t alpha = 255) {
        uint8_t* p = &pixels[size_t((y * width + x) * bpp)];
        p[0] = uint8_t(std::clamp(c.r, 0, 255));
        p[1] = uint8_t(std::clamp(c.g, 0, 255));
        p[2] = uint8_t(std::clamp(c.b, 0, 255));
        if (bpp == 4) p[3] = uint8_t(std::clamp(alpha, 0, 255));
    }
    std::string tga() const {
        const std::vector<char> bytes = encodeTga(width, height, bpp, pixels.data());
        return std::string(bytes.begin(), bytes.end());
    }
    int32_t width, height, bpp;
    std::vector<uint8_t> pixels;
};

uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise that repeats every `period` cells over a side of `size`
// pixels, 0..255: the tiles repeat without seams.
int32_t noise(int32_t x, int32_t y, int32_t size, int32_t period, uint32_t seed) {
    const int32_t cell = size / period;
    const int32_t cx = x / cell, cy = y / cell;
    // Smoothstep weights in 1/256.
    auto smooth = [](int32_t t) { return t * t * (768 - 2 * t) / 65536; };
    const int32_t tx = smooth((x % cell) * 256 / cell), ty = smooth((y % cell) * 256 / cell);
    auto at = [&](int32_t ix, int32_t iy) { return int32_t(hash3(ix % period, iy % period, seed) & 255); };
    const int32_t top = at(cx, cy) * (256 - tx) + at(cx + 1, cy) * tx;
    const int32_t bottom = at(cx, cy + 1) * (256 - tx) + at(cx + 1, cy + 1) * tx;
    return (top * (256 - ty) + bottom * ty) / 65536;
}

// Two octaves, 0..255.
int32_t fbm(int32_t x, int32_t y, int32_t size, uint32_t seed) {
    return (2 * noise(x, y, size, 4, seed) + noise(x, y, size, 16, seed + 7)) / 3;
}

Rgb shade(Rgb c, int32_t amount) { return Rgb{c.r + amount, c.g + amount, c.b + amount}; }
Rgb mix(Rgb a, Rgb b, int32_t t) {  // t in 0..256
    return Rgb{(a.r * (256 - t) + b.r * t) / 256, (a.g * (256 - t) + b.g * t) / 256, (a.b * (256 - t) + b.b * t) / 256};
}

// Squared distance between two points of a tile that repeats every size pixels.
int32_t wrappedDistance2(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size) {
    int32_t dx = std::abs(x0 - x1), dy = std::abs(y0 - y1);
    dx = std::min(dx, size - dx);
    dy = std::min(dy, size - dy);
    return dx * dx + dy * dy;
}

// ---- Standard textures ----

Image solid(int32_t side, Rgb c) {
    Image image(side, side, 3);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) image.set(x, y, c);
    return image;
}

// Alpha of a disc of radius r (in 1/16 pixels) around the middle, with an
// edge one pixel soft.
int32_t discAlpha(int32_t x, int32_t y, int32_t side, int32_t radius16) {
    const int32_t dx = (2 * x + 1 - side) * 8, dy = (2 * y + 1 - side) * 8;
    int32_t d = 0;
    while ((d + 1) * (d + 1) <= dx * dx + dy * dy) ++d;  // integer square root, 1/16 pixels
    return std::clamp((radius16 - d) * 255 / 16, 0, 255);
}

Image circle() {
    Image image(32, 32, 4);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) image.set(x, y, Rgb{255, 255, 255}, discAlpha(x, y, 32, 15 * 16));
    return image;
}

// A white symbol on 16 x 16: the X, the plus or the minus, two pixels thick.
Image symbol(char kind) {
    Image image(16, 16, 4);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            bool on = false;
            const bool inside = x >= 3 && x <= 12 && y >= 3 && y <= 12;
            if (kind == 'x') on = inside && (std::abs(x - y) <= 1 || std::abs(x + y - 15) <= 1);
            if (kind == '+') on = inside && ((x == 7 || x == 8) || (y == 7 || y == 8));
            if (kind == '-') on = inside && (y == 7 || y == 8);
            image.set(x, y, Rgb{255, 255, 255}, on ? 255 : 0);
        }
    }
    return image;
}

// A white stairs arrow on 16 x 16 (the marker's colour tints it): a
// triangle pointing up or down over three steps.
Image stairs(bool up) {
    Image image(16, 16, 4);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // Rows count from the bottom: the tip is the top row going up.
            const int32_t fromTip = up ? 14 - y : y - 1;
            const bool arrow = fromTip >= 0 && fromTip <= 7 && std::abs(2 * x - 15) <= 2 * fromTip + 1;
            const bool step =
                (up ? y <= 5 : y >= 10) && x >= 2 && x <= 13 && (x - 2) / 4 <= (up ? 2 - y / 2 : (y - 10) / 2);
            image.set(x, y, Rgb{255, 255, 255}, arrow || step ? 255 : 0);
        }
    }
    return image;
}

// The mini-map's mask: an opaque diamond corner to corner on a clear square,
// for the stencil to take where the alpha test lets it through.
Image diamond(int32_t side) {
    Image image(side, side, 4);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            image.set(x, y, Rgb{255, 255, 255},
                      std::abs(2 * x + 1 - side) + std::abs(2 * y + 1 - side) <= side ? 255 : 0);
    return image;
}

Image missingTile() {
    Image image(64, 64, 3);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) image.set(x, y, ((x / 8 + y / 8) % 2) ? Rgb{255, 0, 255} : Rgb{16, 16, 16});
    return image;
}

Image emptyTile() {
    Image image(64, 64, 3);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) image.set(x, y, shade(Rgb{12, 12, 14}, fbm(x, y, 64, 3) / 32));
    return image;
}

Image gradientWhite() {
    Image image(64, 8, 4);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 64; ++x) image.set(x, y, Rgb{255, 255, 255}, x * 255 / 63);
    return image;
}

// Black with a soft round alpha, strongest in the middle.
Image shadow(int32_t side, int32_t strength) {
    Image image(side, side, 4);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            const int32_t dx = 2 * x + 1 - side, dy = 2 * y + 1 - side;
            const int32_t falloff = std::max(0, side * side - dx * dx - dy * dy);
            image.set(x, y, Rgb{0, 0, 0}, strength * falloff / (side * side));
        }
    }
    return image;
}

// A ring in the colour, for the selection outline under a creature.
Image outline(Rgb colour) {
    Image image(32, 32, 4);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t ring = discAlpha(x, y, 32, 15 * 16) - discAlpha(x, y, 32, 12 * 16);
            image.set(x, y, colour, ring);
        }
    }
    return image;
}

// A soft glow in the colour, for items of a rarity on the ground.
Image glow(Rgb colour) {
    Image image(32, 32, 4);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t dx = 2 * x - 31, dy = 2 * y - 31;
            const int32_t d2 = dx * dx + dy * dy;
            const int32_t alpha = std::max(0, 1024 - d2) * 255 / 1024;
            image.set(x, y, mix(colour, Rgb{255, 255, 255}, std::max(0, 128 - d2 / 8)), alpha);
        }
    }
    return image;
}

// ---- Slot images and icons ----

// A square frame `thickness` pixels wide in the colour, clear inside.
Image frame(int32_t side, int32_t thickness, Rgb colour, int32_t alpha) {
    Image image(side, side, 4);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const int32_t edge = std::min(std::min(x, y), std::min(side - 1 - x, side - 1 - y));
            image.set(x, y, colour, edge < thickness ? alpha : 0);
        }
    return image;
}

// A see-through wash over a slot, its frame stronger than its middle; with
// `cross` a diagonal cross over it (a broken item).
Image wash(Rgb colour, int32_t middleAlpha, bool cross) {
    Image image(32, 32, 4);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t edge = std::min(std::min(x, y), std::min(31 - x, 31 - y));
            const bool stroke = cross && x >= 4 && x <= 27 && (std::abs(x - y) <= 1 || std::abs(x + y - 31) <= 1);
            image.set(x, y, colour, stroke ? 230 : edge < 2 ? 200 : middleAlpha);
        }
    return image;
}

// The unidentified overlay: a dim veil with a question mark.
Image questionMark() {
    static const char* const kRows[] = {"..####..", ".##..##.", ".....##.", "....##..",
                                        "...##...", "...##...", "........", "...##..."};
    Image image(32, 32, 4);
    for (int32_t row = 0; row < 32; ++row)
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t y = 31 - row;  // from the top
            const bool on = x >= 4 && x < 28 && y >= 4 && y < 28 && kRows[(y - 4) / 3][(x - 4) / 3] == '#';
            image.set(x, row, on ? Rgb{240, 230, 255} : Rgb{40, 20, 60}, on ? 255 : 140);
        }
    return image;
}

// The shape of an item icon, picked from words of the entry's name.
enum class IconShape { Blade, Shaft, Bow, Shield, Flask, Ring, Sack, Armour, Page, Gem };

IconShape iconShapeFor(const std::string& name) {
    const std::pair<const char*, IconShape> words[] = {
        {"Sword", IconShape::Blade},   {"Dagger", IconShape::Blade}, {"Axe", IconShape::Blade},
        {"Mace", IconShape::Shaft},    {"Staff", IconShape::Shaft},  {"Bow", IconShape::Bow},
        {"Shield", IconShape::Shield}, {"Potion", IconShape::Flask}, {"Jug", IconShape::Flask},
        {"Ring", IconShape::Ring},     {"Amulet", IconShape::Ring},  {"Charm", IconShape::Ring},
        {"Lantern", IconShape::Ring},  {"Bag", IconShape::Sack},     {"Loaf", IconShape::Sack},
        {"Tome", IconShape::Page},     {"Letter", IconShape::Page},  {"Relic", IconShape::Gem},
        {"Gem", IconShape::Gem},       {"Stone", IconShape::Gem},    {"Money", IconShape::Ring}};
    for (const auto& [word, shape] : words)
        if (name.find(word) != std::string::npos) return shape;
    return IconShape::Armour;
}

bool insideShape(IconShape shape, int32_t x, int32_t y) {  // y from the top, 32 x 32
    const int32_t dx = x - 16, dy = y - 16;
    switch (shape) {
        case IconShape::Blade:
            return (std::abs(x - (31 - y)) <= 2 && y >= 4 && y <= 22) ||
                   (std::abs(x + y - 38) <= 1 && x >= 6 && x <= 14) ||
                   (std::abs(x - (31 - y)) <= 1 && y > 22 && y <= 28);
        case IconShape::Shaft:
            return (std::abs(x - y) <= 1 && x >= 6 && x <= 26) || (dx + 6) * (dx + 6) + (dy + 6) * (dy + 6) <= 25;
        case IconShape::Bow:
            return (std::abs(dx * dx + dy * dy - 144) <= 24 && dx >= 0) || (x == 16 && y >= 4 && y <= 28);
        case IconShape::Shield:
            return std::abs(dx) <= 10 - std::max(0, dy) * 10 / 12 && dy >= -10 && dy <= 12;
        case IconShape::Flask:
            return (dx * dx + (dy - 5) * (dy - 5) <= 81) || (std::abs(dx) <= 2 && dy >= -11 && dy < -2);
        case IconShape::Ring:
            return std::abs(dx * dx + dy * dy - 100) <= 30;
        case IconShape::Sack:
            return (dx * dx + (dy - 4) * (dy - 4) <= 100) || (std::abs(dx) <= 3 && dy >= -11 && dy < -4);
        case IconShape::Page:
            return std::abs(dx) <= 9 && std::abs(dy) <= 11 && !(std::abs(dy) % 4 == 1 && std::abs(dx) <= 6);
        case IconShape::Gem:
            return std::abs(dx) + std::abs(dy) <= 10;
        case IconShape::Armour:
            return (std::abs(dx) <= 8 && dy >= -8 && dy <= 12) || (std::abs(dx) <= 12 && dy >= -10 && dy <= -4);
    }
    return false;
}

// One icon per name: a dark ground in the name's colour, the shape lighter
// with a black edge, and a thin frame. Skill icons get a round ground.
Image icon(const std::string& name, bool skill) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    const Rgb colour{70 + int32_t(h & 127), 70 + int32_t((h >> 8) & 127), 70 + int32_t((h >> 16) & 127)};
    const IconShape shape = skill ? IconShape(h % 10) : iconShapeFor(name);
    Image image(32, 32, 3);
    for (int32_t row = 0; row < 32; ++row)
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t y = 31 - row;
            const bool in = insideShape(shape, x, y);
            const bool edge = !in && (insideShape(shape, x - 1, y) || insideShape(shape, x + 1, y) ||
                                      insideShape(shape, x, y - 1) || insideShape(shape, x, y + 1));
            const int32_t border = std::min(std::min(x, y), std::min(31 - x, 31 - y));
            Rgb c = shade(mix(colour, Rgb{20, 18, 16}, 170), (fbm(x, y, 32, h) - 128) / 16);
            if (skill && (x - 16) * (x - 16) + (y - 16) * (y - 16) > 225) c = Rgb{16, 14, 12};
            if (in) c = mix(colour, Rgb{255, 255, 255}, 60 + y * 2);
            if (edge) c = Rgb{0, 0, 0};
            if (border == 0) c = mix(colour, Rgb{0, 0, 0}, 128);
            image.set(x, row, c);
        }
    return image;
}

// A status effect's icon: a rounded square in the effect's colour, lighter
// towards the top, with a bright diamond in the middle and a dark rim, so the
// small pictures over the screen read apart from item and skill icons.
Image effectIcon(const std::string& name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    const Rgb colour{60 + int32_t(h & 127), 60 + int32_t((h >> 8) & 127), 60 + int32_t((h >> 16) & 127)};
    const bool enhancement = name.rfind("Enhancement", 0) == 0;
    Image image(32, 32, 4);
    for (int32_t row = 0; row < 32; ++row)
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t y = 31 - row;
            const int32_t dx = std::abs(2 * x - 31), dy = std::abs(2 * y - 31);  // odd, 1..31
            // Corners cut on a radius of four pixels.
            const int32_t cx = std::max(0, dx - 23), cy = std::max(0, dy - 23);
            if (cx * cx + cy * cy > 64) {
                image.set(x, row, Rgb{0, 0, 0}, 0);
                continue;
            }
            Rgb c = mix(colour, Rgb{255, 255, 255}, 40 + (31 - y) * 3);
            const int32_t diamond = dx + dy;
            if (diamond <= (enhancement ? 18 : 24)) c = mix(c, Rgb{255, 250, 230}, 180);
            if (std::abs(diamond - (enhancement ? 20 : 26)) <= 1) c = Rgb{20, 16, 12};
            if (std::max(dx, dy) >= 29 || cx * cx + cy * cy > 36) c = mix(colour, Rgb{0, 0, 0}, 160);
            image.set(x, row, c, 255);
        }
    return image;
}

// Every icon the database names ("TextureName" lines with a path under
// Textures/Icons/), read from the .gdb files of the asset folder.
std::vector<std::string> namedIcons(const std::string& assets) {
    std::vector<std::string> names;
    DIR* dir = opendir((assets + "/Database").c_str());
    if (!dir) return names;
    std::vector<std::string> files;
    while (dirent* entry = readdir(dir))
        if (matchesListExtension(entry->d_name, "gdb")) files.emplace_back(entry->d_name);
    closedir(dir);
    for (const std::string& file : files) {
        std::ifstream in(assets + "/Database/" + file);
        std::string line;
        while (std::getline(in, line)) {
            const size_t key = line.find("TextureName");
            const size_t path = line.find("Textures/Icons/");
            if (key == std::string::npos || path == std::string::npos || key > path) continue;
            const size_t end = line.find(".tga", path);
            if (end != std::string::npos) names.push_back(line.substr(path, end + 4 - path));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// ---- Ground tiles and world-map looks (64 x 64, repeating) ----

enum class Pattern { Noise, Dots, Bricks, Cobbles, Blades, Ripples, Web, Rings };

struct TileLook {
    const char* path;
    Pattern pattern;
    Rgb base;
    Rgb accent;
    int32_t roughness;  // how far the noise moves the base colour
};

const TileLook kTiles[] = {
    {"Textures/Tiles/heathGrass.tga", Pattern::Noise, {78, 112, 52}, {96, 132, 60}, 40},
    {"Textures/Tiles/heathMoss.tga", Pattern::Noise, {70, 96, 62}, {110, 128, 70}, 56},
    {"Textures/Tiles/heathFlowers.tga", Pattern::Dots, {78, 112, 52}, {196, 120, 200}, 36},
    {"Textures/Tiles/heathPath.tga", Pattern::Noise, {128, 108, 80}, {150, 130, 100}, 44},
    {"Textures/Tiles/rock.tga", Pattern::Noise, {104, 100, 96}, {140, 136, 130}, 90},
    {"Textures/Tiles/water.tga", Pattern::Ripples, {36, 70, 110}, {90, 140, 180}, 24},
    {"Textures/Tiles/reeds.tga", Pattern::Blades, {82, 96, 50}, {150, 150, 80}, 30},
    {"Textures/Tiles/barrowFloor.tga", Pattern::Cobbles, {86, 82, 76}, {60, 56, 52}, 30},
    {"Textures/Tiles/barrowEarth.tga", Pattern::Noise, {74, 60, 46}, {90, 74, 56}, 50},
    {"Textures/Tiles/bones.tga", Pattern::Dots, {74, 60, 46}, {214, 206, 186}, 40},
    {"Textures/Tiles/barrowFlags.tga", Pattern::Bricks, {96, 92, 84}, {50, 46, 42}, 26},
    {"Textures/Tiles/barrowWall.tga", Pattern::Bricks, {70, 66, 62}, {34, 32, 30}, 36},
    {"Textures/Tiles/barrowPit.tga", Pattern::Rings, {20, 18, 16}, {58, 50, 42}, 20},
    {"Textures/Tiles/cobwebs.tga", Pattern::Web, {60, 56, 52}, {200, 200, 200}, 30},
    {"Textures/Tiles/townGrass.tga", Pattern::Noise, {88, 128, 60}, {104, 146, 70}, 36},
    {"Textures/Tiles/cobbles.tga", Pattern::Cobbles, {120, 116, 108}, {70, 66, 60}, 34},
    {"Textures/Tiles/townWall.tga", Pattern::Bricks, {150, 112, 86}, {90, 84, 78}, 30},
    {"Textures/Tiles/fountain.tga", Pattern::Rings, {120, 118, 114}, {60, 110, 160}, 20},
    {"Textures/Tiles/kilnFloor.tga", Pattern::Cobbles, {110, 76, 58}, {64, 44, 34}, 30},
    {"Textures/Tiles/ash.tga", Pattern::Noise, {92, 90, 88}, {120, 118, 116}, 40},
    {"Textures/Tiles/kilnWall.tga", Pattern::Bricks, {128, 70, 48}, {54, 40, 34}, 34},
    {"Textures/Tiles/embers.tga", Pattern::Dots, {40, 30, 26}, {240, 120, 30}, 30},
    {"Textures/Tiles/embersGlow.tga", Pattern::Dots, {0, 0, 0}, {255, 160, 60}, 0},
    {"Textures/Map/town.tga", Pattern::Noise, {140, 150, 100}, {150, 160, 110}, 30},
    {"Textures/Map/heath.tga", Pattern::Noise, {90, 120, 60}, {100, 130, 70}, 30},
    {"Textures/Map/barrows.tga", Pattern::Noise, {90, 80, 70}, {100, 90, 80}, 30},
    {"Textures/Map/kiln.tga", Pattern::Noise, {120, 80, 60}, {130, 90, 70}, 30},
    {"Textures/Map/wall.tga", Pattern::Bricks, {60, 58, 56}, {30, 28, 26}, 20},
    // Covenant crests, large and small, in each covenant's colours.
    {"Textures/Icons/crestHuman.tga", Pattern::Rings, {150, 40, 40}, {230, 200, 90}, 12},
    {"Textures/Icons/crestHumanSmall.tga", Pattern::Rings, {150, 40, 40}, {230, 200, 90}, 12},
    {"Textures/Icons/crestAshfieldFreeholders.tga", Pattern::Rings, {90, 80, 70}, {220, 150, 60}, 12},
    {"Textures/Icons/crestAshfieldFreeholdersSmall.tga", Pattern::Rings, {90, 80, 70}, {220, 150, 60}, 12},
    {"Textures/Icons/crestBrineSyndicate.tga", Pattern::Rings, {30, 70, 110}, {200, 220, 230}, 12},
    {"Textures/Icons/crestBrineSyndicateSmall.tga", Pattern::Rings, {30, 70, 110}, {200, 220, 230}, 12},
    {"Textures/Icons/crestLanternWardens.tga", Pattern::Rings, {60, 50, 30}, {250, 210, 110}, 12},
    {"Textures/Icons/crestLanternWardensSmall.tga", Pattern::Rings, {60, 50, 30}, {250, 210, 110}, 12},
    {"Textures/Icons/crestQuietBell.tga", Pattern::Rings, {70, 60, 100}, {200, 200, 220}, 12},
    {"Textures/Icons/crestQuietBellSmall.tga", Pattern::Rings, {70, 60, 100}, {200, 200, 220}, 12},
    // The drop-down box's field and its open list.
    {"Textures/UI/dropdown_bg.tga", Pattern::Noise, {44, 40, 36}, {60, 54, 48}, 10},
    {"Textures/UI/dropdown_menu.tga", Pattern::Noise, {30, 28, 26}, {42, 38, 34}, 8},
};

Image tile(const TileLook& look, uint32_t seed) {
    constexpr int32_t kSide = 64;
    Image image(kSide, kSide, 3);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            const int32_t n = fbm(x, y, kSide, seed);
            Rgb c = shade(look.base, (n - 128) * look.roughness / 128);
            switch (look.pattern) {
                case Pattern::Noise:
                    c = mix(c, look.accent, std::max(0, noise(x, y, kSide, 8, seed + 3) - 160));
                    break;
                case Pattern::Dots: {
                    // One dot in each 16 x 16 cell, somewhere in it.
                    for (int32_t cy = 0; cy < 4; ++cy) {
                        for (int32_t cx = 0; cx < 4; ++cx) {
                            const uint32_t h = hash3(cx, cy, seed + 11);
                            const int32_t px = cx * 16 + int32_t(h % 12) + 2, py = cy * 16 + int32_t((h >> 8) % 12) + 2;
                            const int32_t radius2 = 2 + int32_t((h >> 16) % 5);
                            if (wrappedDistance2(x, y, px, py, kSide) <= radius2) c = shade(look.accent, (n - 128) / 8);
                        }
                    }
                    break;
                }
                case Pattern::Bricks:
                case Pattern::Cobbles: {
                    const int32_t rowHeight = look.pattern == Pattern::Bricks ? 8 : 16;
                    const int32_t brickWidth = look.pattern == Pattern::Bricks ? 16 : 16;
                    const int32_t row = y / rowHeight;
                    const int32_t shifted = (x + (row % 2) * brickWidth / 2) % kSide;
                    const bool mortar = y % rowHeight == 0 || shifted % brickWidth == 0;
                    const int32_t brick = int32_t(hash3(shifted / brickWidth, row, seed + 5) % 24) - 12;
                    c = mortar ? shade(look.accent, (n - 128) / 16) : shade(c, brick);
                    break;
                }
                case Pattern::Blades: {
                    const uint32_t h = hash3(x / 2, 0, seed + 13);
                    const int32_t top = int32_t(h % 48) + 16;
                    if ((y + int32_t(h >> 8) % 64) % 64 < top && (h >> 16) % 3 == 0) c = mix(c, look.accent, 160);
                    break;
                }
                case Pattern::Ripples: {
                    const int32_t wave = (y * 4 + noise(x, y, kSide, 4, seed + 17) / 4) % 32;
                    if (wave < 3) c = mix(c, look.accent, 128);
                    break;
                }
                case Pattern::Web: {
                    const int32_t dx = std::min(x, kSide - x), dy = std::min(y, kSide - y);
                    const bool strand = dx == dy || dx == 0 || dy == 0 || (dx * dx + dy * dy) % 180 < 14;
                    if (strand) c = mix(c, look.accent, 150);
                    break;
                }
                case Pattern::Rings: {
                    const int32_t d2 = wrappedDistance2(x, y, 32, 32, kSide);
                    c = d2 < 400 ? shade(look.accent, (n - 128) / 6) : d2 < 576 ? shade(c, -30) : c;
                    break;
                }
            }
            image.set(x, y, c);
        }
    }
    return image;
}

// ---- Effects and interface images the shader scripts name ----

// The marker under the selected creature: a ring with four ticks pointing in.
Image selectedTarget() {
    Image image(64, 64, 4);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            int32_t alpha = discAlpha(x, y, 64, 30 * 16) - discAlpha(x, y, 64, 27 * 16);
            const bool tick =
                (std::abs(x - 31) <= 1 || std::abs(x - 32) <= 1 || std::abs(y - 31) <= 1 || std::abs(y - 32) <= 1) &&
                discAlpha(x, y, 64, 27 * 16) > 0 && discAlpha(x, y, 64, 21 * 16) == 0;
            if (tick) alpha = 255;
            image.set(x, y, Rgb{255, 255, 255}, alpha);
        }
    }
    return image;
}

// A spark for additive drawing: white-hot in the middle, fading out.
Image spark() {
    Image image(32, 32, 4);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t dx = 2 * x - 31, dy = 2 * y - 31;
            const int32_t heat = std::max(0, 1024 - dx * dx - dy * dy) * 255 / 1024;
            image.set(x, y, Rgb{heat, heat * 220 / 255, heat * 160 / 255}, heat);
        }
    }
    return image;
}

// A grey puff of smoke with a ragged edge.
Image smoke() {
    Image image(64, 64, 4);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const int32_t n = fbm(x, y, 64, 41);
            const int32_t edge = discAlpha(x, y, 64, (22 + n / 24) * 16);
            image.set(x, y, shade(Rgb{150, 150, 150}, (n - 128) / 4), edge * 200 / 255);
        }
    }
    return image;
}

// One of four flame frames: a tongue whose tip sways with the frame.
Image flame(int32_t frame) {
    Image image(32, 64, 4);
    const int32_t sway[4] = {0, 2, 0, -2};
    for (int32_t y = 0; y < 64; ++y) {
        // Rows count from the bottom: wide at the root, narrow at the tip.
        const int32_t halfWidth = y < 16 ? 6 + y / 2 : std::max(0, 14 - (y - 16) * 14 / 44);
        const int32_t centre = 16 + sway[frame] * y / 48;
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t inside = halfWidth - std::abs(2 * x + 1 - 2 * centre) / 2;
            const int32_t n = noise(x, y + frame * 16, 32, 8, 51) / 8;
            const int32_t alpha = std::clamp(inside * 64 + n - 16, 0, 255);
            const int32_t heat = std::clamp(255 - y * 2, 0, 255);
            image.set(x, y, Rgb{255, 90 + heat * 140 / 255, heat / 3}, alpha);
        }
    }
    return image;
}

// A swipe's ribbon: white, bright along the blade's edge (the top rows) and
// thinning toward the hilt.
Image swipeRibbon() {
    Image image(64, 32, 4);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) image.set(x, y, Rgb{255, 255, 255}, y * y * 255 / (31 * 31));
    return image;
}

// A falling raindrop: a pale blue streak, faint at both ends.
Image rainStreak() {
    Image image(8, 32, 4);
    for (int32_t y = 0; y < 32; ++y) {
        const int32_t along = 255 - std::abs(2 * y - 31) * 255 / 31;
        for (int32_t x = 0; x < 8; ++x) {
            const int32_t across = std::max(0, 255 - std::abs(2 * x - 7) * 80);
            image.set(x, y, Rgb{190, 210, 255}, along * across / 255 * 3 / 4);
        }
    }
    return image;
}

// A tiled interface background: dark slate with a faint weave, a little
// transparent.
Image panelTile() {
    Image image(32, 32, 4);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            image.set(x, y, shade(Rgb{40, 44, 52}, (fbm(x, y, 32, 61) - 128) / 10 + ((x + y) % 8 == 0 ? 8 : 0)), 230);
    return image;
}

// A button: a rounded slab with a lighter border.
Image button() {
    Image image(64, 32, 4);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const int32_t dx = std::max(0, std::max(6 - x, x - 57)), dy = std::max(0, std::max(6 - y, y - 25));
            const int32_t corner = dx * dx + dy * dy;
            const bool border = corner > 16 || (corner == 0 && (x < 2 || x > 61 || y < 2 || y > 29));
            const Rgb c = border ? Rgb{180, 160, 110} : shade(Rgb{70, 60, 48}, (y - 16) * -2);
            image.set(x, y, c, corner > 36 ? 0 : 255);
        }
    }
    return image;
}

// The menus' full-screen background: a deep slate with a soft vignette and
// a faint weave, 256 x 256, stretched over the screen.
Image menuBackground() {
    Image image(256, 256, 3);
    for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            const int32_t dx = x - 128, dy = y - 128;
            const int32_t vignette = (dx * dx + dy * dy) / 700;
            const int32_t weave = ((x / 4 + y / 4) % 2 == 0) ? 3 : 0;
            image.set(x, y, shade(Rgb{36, 40, 58}, (fbm(x, y, 64, 83) - 128) / 12 + weave - vignette));
        }
    }
    return image;
}

// Scroll-bar parts, 16 pixels across: an arrow button pointing one way, the
// thumb and the trough, each in a vertical and a horizontal form.
Image scrollArrow(char direction) {
    Image image(16, 16, 4);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // Distance along the arrow's axis and across it.
            int32_t along = y, across = x;
            if (direction == 'd') along = 15 - y;
            if (direction == 'l') along = x, across = y;
            if (direction == 'r') along = 15 - x, across = y;
            const bool border = x == 0 || y == 0 || x == 15 || y == 15;
            const bool arrow = along >= 4 && along <= 11 && std::abs(2 * across - 15) <= along - 3;
            const Rgb c = border ? Rgb{150, 135, 100} : arrow ? Rgb{230, 215, 170} : Rgb{64, 58, 50};
            image.set(x, y, c, 255);
        }
    }
    return image;
}

Image scrollPart(bool thumb, bool horizontal) {
    Image image(16, 16, 4);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t across = horizontal ? y : x;
            const bool edge = across < 2 || across > 13;
            Rgb c =
                thumb ? (edge ? Rgb{150, 135, 100} : Rgb{120, 108, 84}) : (edge ? Rgb{30, 28, 26} : Rgb{44, 42, 40});
            image.set(x, y, c, thumb ? 255 : 200);
        }
    }
    return image;
}

// One of the three pieces (0 left, 1 middle, 2 right) of a push button in a
// look (0 normal, 1 highlighted, 2 down), 32 x 32. The pieces are light
// greys: the button's colour tints them. The ends are rounded; pressed, the
// bevel turns over.
Image buttonPiece(int32_t piece, int32_t look) {
    Image image(32, 32, 4);
    const int32_t lift = look == 1 ? 40 : look == 2 ? -30 : 0;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            // Distance into the rounded end, 0 away from it.
            const int32_t dx = piece == 0 ? std::max(0, 8 - x) : piece == 2 ? std::max(0, x - 23) : 0;
            const int32_t dy = std::max(0, std::max(8 - y, y - 23));
            const int32_t corner = dx * dx + dy * dy;
            const bool rim = corner > 36 || y < 2 || y > 29 || (piece == 0 && x < 2) || (piece == 2 && x > 29);
            const int32_t bevel = look == 2 ? (y - 16) * 3 : (16 - y) * 3;
            const int32_t v = rim ? 120 : 200 + lift + bevel;
            image.set(x, y, Rgb{v, v, v}, corner > 64 ? 0 : 255);
        }
    }
    return image;
}

// The check box: an empty framed box, or the check mark alone.
Image checkBoxImage(bool mark) {
    Image image(16, 16, 4);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            if (!mark) {
                const bool frame = x < 2 || y < 2 || x > 13 || y > 13;
                image.set(x, y, frame ? Rgb{200, 185, 140} : Rgb{40, 36, 32}, 255);
                continue;
            }
            // A tick: down from (3, 8) to (6, 4), then up to (12, 12); the
            // first row is the bottom one.
            const bool shortArm = x >= 3 && x <= 6 && std::abs(y - (8 - (x - 3))) <= 1;
            const bool longArm = x >= 6 && x <= 12 && std::abs(y - (4 + (x - 6) * 8 / 6)) <= 1;
            image.set(x, y, Rgb{240, 230, 120}, shortArm || longArm ? 255 : 0);
        }
    }
    return image;
}

// The slider's groove, 64 x 16 stretched along the slider, and its notch,
// 8 x 32.
Image sliderBar() {
    Image image(64, 16, 4);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const bool groove = y >= 6 && y <= 9;
            image.set(x, y, groove ? Rgb{30, 28, 26} : Rgb{120, 110, 90}, groove || y == 5 || y == 10 ? 255 : 0);
        }
    return image;
}

Image sliderNotch() {
    Image image(8, 32, 4);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool edge = x == 0 || x == 7 || y == 0 || y == 31;
            image.set(x, y, edge ? Rgb{110, 96, 70} : shade(Rgb{220, 205, 160}, (y - 16) * -2), 255);
        }
    return image;
}

// Behind a list: two bands of slightly different shade, repeating.
Image listRows() {
    Image image(32, 32, 4);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) image.set(x, y, y < 16 ? Rgb{40, 38, 36} : Rgb{50, 47, 44}, 160);
    return image;
}

// A diagonal gleam that repeats, for shine drawn over buttons.
Image shine() {
    Image image(32, 32, 3);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const int32_t band = (x + y) % 32;
            const int32_t v = band < 6 ? 160 - std::abs(band - 3) * 40 : 0;
            image.set(x, y, Rgb{v, v, v});
        }
    }
    return image;
}

// A 32 x 32 mouse cursor with alpha: an arrow from the top-left corner, a
// speech disc or an hourglass around the middle; filled with the colour and
// outlined in black.
Image cursorImage(char shape, Rgb colour) {
    constexpr int32_t kSide = 32;
    auto inside = [shape](int32_t x, int32_t y) {  // y counts down from the top
        if (x < 0 || y < 0 || x >= kSide || y >= kSide) return false;
        switch (shape) {
            case 'o':
                return (x - 16) * (x - 16) + (y - 15) * (y - 15) <= 144 ||
                       (x >= 8 && x <= 12 && y >= 24 && y <= 29 && x - 8 <= 29 - y);
            case 'h':
                return std::abs(y - 16) <= 13 && std::abs(x - 16) * 5 <= std::abs(y - 16) * 4 + 4;
            default:
                return (y <= 20 && x * 10 <= y * 7) || (x >= 5 && x <= 9 && y >= 14 && y <= 27);
        }
    };
    Image image(kSide, kSide, 4);
    for (int32_t row = 0; row < kSide; ++row) {
        const int32_t y = kSide - 1 - row;
        for (int32_t x = 0; x < kSide; ++x) {
            if (!inside(x, y)) continue;
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            image.set(x, row, edge ? Rgb{0, 0, 0} : colour, 255);
        }
    }
    return image;
}

// The loading picture: a dusk sky over dark hills, 512 x 512.
Image loadingScreen() {
    constexpr int32_t kSide = 512;
    Image image(kSide, kSide, 3);
    for (int32_t row = 0; row < kSide; ++row)
        for (int32_t x = 0; x < kSide; ++x) {
            const int32_t hill = 150 + (noise(x, 0, kSide, 8, 5) - 128) / 2 + (noise(x, 0, kSide, 32, 9) - 128) / 8;
            Rgb colour = row < hill ? shade(Rgb{24, 30, 22}, (fbm(x, row, kSide, 3) - 128) / 8)
                                    : mix(Rgb{200, 120, 70}, Rgb{40, 50, 110}, std::min(256, (row - hill) * 256 / 300));
            image.set(x, row, colour);
        }
    return image;
}

// Every file, by path under the asset folder.
// ---- The help pop-up's frame ----

// An edge of the help box's frame: white at the outer side fading to a
// light grey at the inner side; `outer` names that side (t, b, l, r).
Image helpBorderEdge(char outer) {
    Image image(8, 8, 4);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // Depth from the outer side, 0..7 (the first row is the bottom).
            const int32_t depth = outer == 't' ? 7 - y : outer == 'b' ? y : outer == 'l' ? x : 7 - x;
            const int32_t v = 255 - depth * 10;
            image.set(x, y, Rgb{v, v, v}, 255);
        }
    return image;
}

// A corner of the frame: white with a grey stud near the outer corner.
Image helpBorderCorner(bool top, bool left) {
    Image image(8, 8, 4);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const int32_t cx = left ? 3 : 4, cy = top ? 4 : 3;
            const bool stud = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 2;
            const int32_t v = stud ? 150 : 255;
            image.set(x, y, Rgb{v, v, v}, 255);
        }
    return image;
}

void addHelpBorders(std::map<std::string, std::string>& files) {
    files["Textures/helpBorderUpperLeft.tga"] = helpBorderCorner(true, true).tga();
    files["Textures/helpBorderTop.tga"] = helpBorderEdge('t').tga();
    files["Textures/helpBorderUpperRight.tga"] = helpBorderCorner(true, false).tga();
    files["Textures/helpBorderRight.tga"] = helpBorderEdge('r').tga();
    files["Textures/helpBorderLowerRight.tga"] = helpBorderCorner(false, false).tga();
    files["Textures/helpBorderBottom.tga"] = helpBorderEdge('b').tga();
    files["Textures/helpBorderLowerLeft.tga"] = helpBorderCorner(false, true).tga();
    files["Textures/helpBorderLeft.tga"] = helpBorderEdge('l').tga();
}

std::map<std::string, std::string> generate(const std::string& assets) {
    std::map<std::string, std::string> files;
    files["Textures/white.tga"] = solid(8, Rgb{255, 255, 255}).tga();
    files["Textures/uiBlack.tga"] = solid(8, Rgb{0, 0, 0}).tga();
    files["Textures/circle.tga"] = circle().tga();
    files["Textures/x.tga"] = symbol('x').tga();
    files["Textures/plus.tga"] = symbol('+').tga();
    files["Textures/minus.tga"] = symbol('-').tga();
    files["Textures/missingTile.tga"] = missingTile().tga();
    files["Textures/emptyTile.tga"] = emptyTile().tga();
    files["Textures/gradientWhite.tga"] = gradientWhite().tga();
    files["Textures/shadow.tga"] = shadow(32, 160).tga();
    files["Textures/projectedShadow.tga"] = shadow(64, 120).tga();
    const std::pair<const char*, Rgb> outlines[] = {{"Cyan", {0, 230, 230}},    {"Green", {40, 220, 40}},
                                                    {"White", {255, 255, 255}}, {"Orange", {255, 150, 20}},
                                                    {"Blue", {60, 120, 255}},   {"Red", {230, 30, 30}}};
    for (const auto& [name, colour] : outlines)
        files[std::string("Textures/outline") + name + ".tga"] = outline(colour).tga();
    const std::pair<const char*, Rgb> glows[] = {{"Set", {60, 220, 60}},
                                                 {"Unique", {230, 190, 40}},
                                                 {"Artifact", {240, 110, 20}},
                                                 {"Legendary", {180, 70, 255}}};
    for (const auto& [name, colour] : glows) files[std::string("Textures/glow") + name + ".tga"] = glow(colour).tga();
    uint32_t seed = 1;
    for (const TileLook& look : kTiles) files[look.path] = tile(look, seed++).tga();
    files["Textures/Effects/selectedTarget.tga"] = selectedTarget().tga();
    files["Textures/Effects/spark.tga"] = spark().tga();
    files["Textures/Effects/smoke.tga"] = smoke().tga();
    for (int32_t f = 0; f < 4; ++f) files["Textures/Effects/flame" + std::to_string(f + 1) + ".tga"] = flame(f).tga();
    files["Textures/Effects/swipe.tga"] = swipeRibbon().tga();
    files["Textures/Effects/rain.tga"] = rainStreak().tga();
    files["Textures/Effects/water.tga"] =
        tile(TileLook{"", Pattern::Ripples, {40, 90, 130}, {150, 200, 230}, 20}, 71).tga();
    files["Textures/Interface/panelTile.tga"] = panelTile().tga();
    files["Textures/Interface/button.tga"] = button().tga();
    files["Textures/Interface/shine.tga"] = shine().tga();
    files["Textures/Interface/loadingScreen.tga"] = loadingScreen().tga();
    files["Textures/Interface/menuBackground.tga"] = menuBackground().tga();
    files["Textures/Interface/scrollUp.tga"] = scrollArrow('u').tga();
    files["Textures/Interface/scrollDown.tga"] = scrollArrow('d').tga();
    files["Textures/Interface/scrollLeft.tga"] = scrollArrow('l').tga();
    files["Textures/Interface/scrollRight.tga"] = scrollArrow('r').tga();
    files["Textures/Interface/scrollBar.tga"] = scrollPart(true, false).tga();
    files["Textures/Interface/scrollBackground.tga"] = scrollPart(false, false).tga();
    files["Textures/Interface/scrollBarHoriz.tga"] = scrollPart(true, true).tga();
    files["Textures/Interface/scrollBackgroundHoriz.tga"] = scrollPart(false, true).tga();
    const char* const pieceNames[] = {"Left", "Middle", "Right"};
    const char* const lookNames[] = {"", "Highlighted", "Down"};
    for (int32_t piece = 0; piece < 3; ++piece)
        for (int32_t look = 0; look < 3; ++look)
            files[std::string("Textures/UI/button") + pieceNames[piece] + lookNames[look] + ".tga"] =
                buttonPiece(piece, look).tga();
    files["Textures/UI/checkbox_uncheck.tga"] = checkBoxImage(false).tga();
    files["Textures/UI/checkbox.tga"] = checkBoxImage(true).tga();
    files["Textures/UI/slider_bar.tga"] = sliderBar().tga();
    files["Textures/UI/slider_notch.tga"] = sliderNotch().tga();
    files["Textures/UI/scrollbar_downarrow.tga"] = scrollArrow('d').tga();
    files["Textures/UI/rows01.tga"] = listRows().tga();
    const std::pair<const char*, Rgb> arrows[] = {
        {"normal", {235, 225, 200}},  {"attack", {230, 50, 40}},   {"loot", {240, 200, 50}}, {"use", {90, 160, 255}},
        {"grabbed", {120, 220, 110}}, {"repair", {170, 170, 180}}, {"throw", {255, 150, 40}}};
    for (const auto& [name, colour] : arrows)
        files[std::string("Textures/cursors/") + name + "Cursor.tga"] = cursorImage('a', colour).tga();
    files["Textures/cursors/talkCursor.tga"] = cursorImage('o', Rgb{245, 245, 245}).tga();
    // Over an NPC's head: a quest to take, a quest to hand in.
    files["Textures/Icons/questAvailable.tga"] = cursorImage('o', Rgb{250, 210, 60}).tga();
    files["Textures/Icons/questCompleted.tga"] = cursorImage('o', Rgb{110, 220, 120}).tga();
    files["Textures/cursors/busyCursor.tga"] = cursorImage('h', Rgb{220, 190, 120}).tga();
    // The maps' markers and the mini-map's mask.
    files["Textures/UI/stairsUp.tga"] = stairs(true).tga();
    files["Textures/UI/stairsDown.tga"] = stairs(false).tga();
    files["Textures/UI/mapQuestAvailable.tga"] = cursorImage('o', Rgb{250, 210, 60}).tga();
    files["Textures/UI/mapQuestCompleted.tga"] = cursorImage('o', Rgb{110, 220, 120}).tga();
    files["Textures/UI/miniMapMask.tga"] = diamond(128).tga();
    // The iron helm's skin on the wearer, by gender.
    files["Textures/Models/ironHelmMale.tga"] = solid(16, Rgb{112, 118, 128}).tga();
    files["Textures/Models/ironHelmFemale.tga"] = solid(16, Rgb{128, 112, 124}).tga();
    // Slots: the empty picture, the outlines drawn over learned skills and
    // items, and the item slot's highlights and overlays.
    files["Textures/black.tga"] = solid(8, Rgb{0, 0, 0}).tga();
    files["Textures/outline.tga"] = frame(32, 2, Rgb{255, 255, 255}, 255).tga();
    files["Textures/outline2.tga"] = frame(32, 3, Rgb{255, 255, 255}, 255).tga();
    files["Textures/skillOutline.tga"] = frame(32, 2, Rgb{255, 220, 120}, 255).tga();
    files["Textures/itemOutline.tga"] = frame(32, 2, Rgb{255, 255, 255}, 255).tga();
    files["Textures/equipmentSlotHighlight.tga"] = wash(Rgb{60, 230, 60}, 70, false).tga();
    files["Textures/equipmentSlotHighlightBad.tga"] = wash(Rgb{230, 40, 40}, 70, false).tga();
    files["Textures/unidentifiedItem.tga"] = questionMark().tga();
    files["Textures/almostBrokenItem.tga"] = wash(Rgb{250, 180, 30}, 60, false).tga();
    files["Textures/brokenItem.tga"] = wash(Rgb{230, 30, 30}, 90, true).tga();
    for (const std::string& path : namedIcons(assets)) {
        const bool item = path.rfind("Textures/Icons/Items/", 0) == 0;
        const size_t slash = path.rfind('/');
        const std::string name = path.substr(slash + 1, path.size() - slash - 5);
        files[path] = path.rfind("Textures/Icons/Effects/", 0) == 0 ? effectIcon(name).tga() : icon(name, !item).tga();
    }
    addHelpBorders(files);
    return files;
}

std::map<std::string, std::string> generateScene() {
    return {
        {"Textures/white.tga", solid(8, Rgb{255, 255, 255}).tga()},
        {"Textures/Tiles/sceneGrass.tga", solid(32, Rgb{92, 128, 72}).tga()},
        {"Textures/Tiles/sceneEarth.tga", solid(32, Rgb{120, 96, 70}).tga()},
        {"Textures/Tiles/sceneStone.tga", solid(32, Rgb{118, 118, 112}).tga()},
        {"Textures/Tiles/sceneMarker.tga", solid(32, Rgb{255, 0, 255}).tga()},
        {"Textures/projectedShadow.tga", shadow(64, 120).tga()},
    };
}

// Every .tga under folder (relative to root), in name order.
void findTargaFiles(const std::string& root, const std::string& relative, std::vector<std::string>& out) {
    DIR* dir = opendir((root + "/" + relative).c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat st;
        if (stat((root + "/" + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            findTargaFiles(root, path, out);
        else if (matchesListExtension(name, "tga"))
            out.push_back(path);
    }
}

// Each Targa image under folder is readable and has power-of-two sides;
// otherwise every start would fail to make its compressed copy.
int checkEveryTarga(const std::string& folder) {
    std::vector<std::string> paths;
    findTargaFiles(folder, "", paths);
    int bad = 0;
    for (const std::string& path : paths) {
        std::string bytes;
        TargaHeader header;
        if (!readFileBytes(folder + "/" + path, bytes) ||
            checkTarga(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header) != 0) {
            std::fprintf(stderr, "unreadable Targa image: %s\n", path.c_str());
            ++bad;
        } else if (!isPowerOfTwo(header.width) || !isPowerOfTwo(header.height)) {
            std::fprintf(stderr, "sides not powers of two: %s (%d x %d)\n", path.c_str(), header.width, header.height);
            ++bad;
        }
    }
    return bad;
}

// ---- The branding splashes ----
//
// Written into the base folder (branding/splash1.jpg and splash2.jpg): the
// game's name in the sample pack's serif font (its committed glyph image)
// over a gradient. JPEG bytes may change with the encoder's version, so the
// check compares decoded pictures.

constexpr int32_t kSplashWidth = 640;
constexpr int32_t kSplashHeight = 480;
// The largest mean difference of a decoded splash from its drawing, per channel.
constexpr int32_t kSplashTolerance = 3;

struct SplashLook {
    Rgb top, bottom, ink;
    int32_t scale;
};

const SplashLook kSplashes[] = {
    {{90, 20, 24}, {220, 160, 60}, {250, 246, 230}, 2},
    {{16, 30, 80}, {40, 150, 150}, {236, 244, 250}, 1},
};

// The glyphs of the serif font: for each character 32..255 its cell in the
// glyph image (x, y from the top, width), and the image's alpha, top row first.
struct SerifFont {
    int32_t width = 0, height = 0, size = 0;
    std::vector<uint8_t> alpha;
    std::vector<std::array<int32_t, 3>> cells;
};

bool loadSerifFont(const std::string& assets, SerifFont& font) {
    std::string fnt, tga;
    if (!readFileBytes(assets + "/Fonts/valeSerif48.fnt", fnt) ||
        !readFileBytes(assets + "/Textures/Fonts/valeSerif48.tga", tga))
        return false;
    TargaHeader header;
    const auto* bytes = reinterpret_cast<const uint8_t*>(tga.data());
    if (checkTarga(bytes, tga.size(), header) != 0 || header.bitsPerPixel != 32) return false;
    font.width = header.width;
    font.height = header.height;
    font.alpha.resize(size_t(font.width) * size_t(font.height));
    const uint8_t* pixels = bytes + targaPixelOffset(header);
    for (int32_t row = 0; row < font.height; ++row)
        for (int32_t x = 0; x < font.width; ++x)
            font.alpha[size_t((font.height - 1 - row) * font.width + x)] =
                pixels[size_t((row * font.width + x) * 4 + 3)];
    const size_t data = fnt.find("charData");
    if (data == std::string::npos) return false;
    size_t at = fnt.find('\n', fnt.find('{', data));
    while (at != std::string::npos && at + 1 < fnt.size() && fnt[at + 1] != '}') {
        double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int32_t w = 0, h = 0;
        if (std::sscanf(fnt.c_str() + at + 1, "%lf %lf %lf %lf %d %d", &u0, &v0, &u1, &v1, &w, &h) != 6) return false;
        font.cells.push_back({int32_t(u0 * font.width + 0.5), int32_t(v0 * font.height + 0.5), w});
        if (h > 0) font.size = h;
        at = fnt.find('\n', at + 1);
    }
    return font.size > 0;
}

// The splash's RGB pixels, rows from the top.
std::vector<uint8_t> drawSplash(const SerifFont& font, const SplashLook& look, const std::string& text) {
    std::vector<uint8_t> rgb(size_t(kSplashWidth) * kSplashHeight * 3);
    for (int32_t y = 0; y < kSplashHeight; ++y)
        for (int32_t x = 0; x < kSplashWidth; ++x) {
            uint8_t* p = &rgb[size_t((y * kSplashWidth + x) * 3)];
            p[0] = uint8_t(look.top.r + (look.bottom.r - look.top.r) * y / (kSplashHeight - 1));
            p[1] = uint8_t(look.top.g + (look.bottom.g - look.top.g) * y / (kSplashHeight - 1));
            p[2] = uint8_t(look.top.b + (look.bottom.b - look.top.b) * y / (kSplashHeight - 1));
        }
    int32_t textWidth = 0;
    for (char c : text) textWidth += font.cells[size_t(uint8_t(c) - 32)][2] * look.scale;
    int32_t penX = (kSplashWidth - textWidth) / 2;
    const int32_t penY = (kSplashHeight - font.size * look.scale) / 2;
    for (char c : text) {
        const auto& cell = font.cells[size_t(uint8_t(c) - 32)];
        for (int32_t y = 0; y < font.size * look.scale; ++y)
            for (int32_t x = 0; x < cell[2] * look.scale; ++x) {
                const int32_t a =
                    font.alpha[size_t((cell[1] + y / look.scale) * font.width + cell[0] + x / look.scale)];
                uint8_t* p = &rgb[size_t(((penY + y) * kSplashWidth + penX + x) * 3)];
                p[0] = uint8_t((p[0] * (255 - a) + look.ink.r * a) / 255);
                p[1] = uint8_t((p[1] * (255 - a) + look.ink.g * a) / 255);
                p[2] = uint8_t((p[2] * (255 - a) + look.ink.b * a) / 255);
            }
        penX += cell[2] * look.scale;
    }
    return rgb;
}

int runSplashes(const std::string& base, bool check) {
    SerifFont font;
    if (!loadSerifFont(base + "/Assets", font)) {
        std::fprintf(stderr, "cannot read the serif font under %s/Assets\n", base.c_str());
        return 1;
    }
    int failures = 0;
    for (size_t i = 0; i < std::size(kSplashes); ++i) {
        const std::vector<uint8_t> rgb = drawSplash(font, kSplashes[i], "Thornvale");
        // The JPEG code reads and writes rows bottom first.
        std::vector<uint8_t> bottomFirst(rgb.size());
        const size_t row = size_t(kSplashWidth) * 3;
        for (int32_t y = 0; y < kSplashHeight; ++y)
            std::copy_n(&rgb[size_t(y) * row], row, &bottomFirst[size_t(kSplashHeight - 1 - y) * row]);
        const std::string path = base + "/branding/splash" + std::to_string(i + 1) + ".jpg";
        if (!check) {
            std::vector<char> jpeg;
            if (!encodeJpeg(kSplashWidth, bottomFirst.data(), kSplashHeight, 90, jpeg) ||
                !writeFileBytes(path, std::string(jpeg.begin(), jpeg.end()))) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            continue;
        }
        std::string bytes;
        int32_t width = 0, height = 0;
        std::vector<uint8_t> decoded;
        if (!readFileBytes(path, bytes) ||
            !decodeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), width, height, decoded) ||
            width != kSplashWidth || height != kSplashHeight) {
            std::fprintf(stderr, "%s: missing or not a %dx%d JPEG\n", path.c_str(), kSplashWidth, kSplashHeight);
            ++failures;
            continue;
        }
        int64_t difference = 0;
        for (size_t b = 0; b < decoded.size(); ++b) difference += std::abs(int32_t(decoded[b]) - bottomFirst[b]);
        if (difference / int64_t(decoded.size()) > kSplashTolerance) {
            std::fprintf(stderr, "%s: differs from its drawing; run mktex --splashes\n", path.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool check = !args.empty() && args.front() == "--check";
    if (check) args.erase(args.begin());
    const bool scene = !args.empty() && args.front() == "--scene";
    if (scene) args.erase(args.begin());
    const bool splashes = !scene && !args.empty() && args.front() == "--splashes";
    if (splashes) args.erase(args.begin());
    if (args.size() != 1) {
        std::fprintf(stderr,
                     "usage: mktex [--scene] OUT | mktex --check [--scene] DIR | mktex [--check] --splashes BASE\n");
        return 2;
    }
    if (splashes) return runSplashes(args.front(), check);
    const std::string folder = args.front();
    const std::map<std::string, std::string> files = scene ? generateScene() : generate(folder);
    if (check) {
        const int differences = countDifferingFiles(folder, files);
        if (differences)
            std::fprintf(stderr, "%d files are not what mktex writes; run mktex %s%s\n", differences,
                         scene ? "--scene " : "", folder.c_str());
        return differences + checkEveryTarga(folder) ? 1 : 0;
    }
    return writeFiles(folder, files) ? 0 : 1;
}
