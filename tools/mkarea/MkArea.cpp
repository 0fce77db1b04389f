// mkarea: writes the area layout files of the sample content (Levels/*.ara)
// through the game's own writer, from the block pictures below.
//
//   mkarea OUT          writes the files under OUT
//   mkarea --check DIR  compares what it would write with the files in DIR
//
// With --scene (before the folder) it writes the graphics tests' scene
// instead: one small level of plain grounds, a marker tile and two props
// (tests/fixtures/graphics/scene/Assets). With --monsters it writes the
// monster tests' hall (tests/fixtures/server/monsters/Assets); with --objects
// the world-object tests' kiln (tests/fixtures/server/objects/Assets); with
// --crypt the scripted session's crypt (tests/fixtures/e2e/Assets).
//
// A picture is eight rows of eight tiles, top row first; each character
// stands for a ground texture, or for an object on a ground (its area's
// legend). A side's openness follows its edge: doors, bottlenecks and level
// edges let paths pass, walls and closed edges do not.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/files/FilePaths.h"
#include "worldgen/AreaResource.h"

namespace {

constexpr int32_t kSide = 8;

struct Legend {
    char symbol;
    const char* texture;  // "Textures/Tiles/<name>.tga"
    const char* object;   // "Models/Props/<name>.mdl", or null
    int32_t direction;
};

// Edges by side (top, left, right, bottom): L level edge, B bottleneck,
// C closed, D door, W wall, A arch (a door whose neighbour must open onto
// it: only a door or a wall fits against it).
struct BlockArt {
    std::string name;
    std::string edges;
    float weight;
    int32_t maxUses;
    bool monster, chest, specialRoom, sheltered;
    std::vector<std::string> rows;
};

const char* edgeName(char code) {
    switch (code) {
        case 'L':
            return "levelEdgeClosed";
        case 'B':
            return "levelBottleneck";
        case 'C':
            return "closed";
        case 'D':
            return "door";
        case 'A':
            return "arch";
        default:
            return "wall";
    }
}

bool passable(char code) { return code == 'L' || code == 'B' || code == 'D' || code == 'A'; }

int32_t indexOf(std::vector<std::string>& names, const std::string& name) {
    auto found = std::find(names.begin(), names.end(), name);
    if (found != names.end()) return int32_t(found - names.begin());
    names.push_back(name);
    return int32_t(names.size()) - 1;
}

// Builds the area and formats it with the writer.
std::string writeArea(const std::vector<Legend>& legend, const std::vector<BlockArt>& blocks) {
    AreaResource area(kSide, kSide);
    std::vector<std::string> textures, objects;
    for (char code : std::string("LBCDWA")) {
        bool used = false;
        for (const BlockArt& art : blocks) used = used || art.edges.find(code) != std::string::npos;
        if (used) area.edgeKinds.push_back(edgeName(code));
    }
    area.resolveEdgeKeywords();
    for (const BlockArt& art : blocks) {
        AreaBlock& block = *area.addBlock();
        block.name = art.name;
        block.weight = art.weight;
        block.maxUses = art.maxUses;
        block.monsterBlock = art.monster;
        block.chestBlock = art.chest;
        block.specialRoomBlock = art.specialRoom;
        block.shelteredBlock = art.sheltered;
        block.openSides = 0;
        for (int32_t side = 0; side < 4; ++side) {
            block.edges[side] = indexOf(area.edgeKinds, edgeName(art.edges[side]));
            if (passable(art.edges[side])) block.openSides |= 1 << side;
        }
        if (art.rows.size() != size_t(kSide)) {
            std::fprintf(stderr, "block %s: %d rows\n", art.name.c_str(), int(art.rows.size()));
            std::exit(1);
        }
        for (int32_t row = 0; row < kSide; ++row) {
            for (int32_t column = 0; column < kSide; ++column) {
                const char symbol =
                    art.rows[size_t(row)].size() == size_t(kSide) ? art.rows[size_t(row)][size_t(column)] : '?';
                const Legend* entry = nullptr;
                for (const Legend& candidate : legend)
                    if (candidate.symbol == symbol) entry = &candidate;
                if (!entry) {
                    std::fprintf(stderr, "block %s: no legend for '%c'\n", art.name.c_str(), symbol);
                    std::exit(1);
                }
                const size_t tile = size_t(row * kSide + column);
                block.tiles[tile] = indexOf(textures, std::string("Textures/Tiles/") + entry->texture + ".tga");
                if (entry->object)
                    block.tileObjects[tile] = TileObject{
                        indexOf(objects, std::string("Models/Props/") + entry->object + ".mdl"), entry->direction};
            }
        }
    }
    area.textures.resize(textures.size());
    for (size_t i = 0; i < textures.size(); ++i) area.textures[i].name = textures[i];
    area.objects.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) area.objects[i].name = objects[i];
    std::string text;
    if (!area.formatText(text)) {
        std::fprintf(stderr, "a name of the area cannot be written\n");
        std::exit(1);
    }
    return text;
}

// ---------------------------------------------------------------------------
// The heath and the barrows share their shapes: open ground with ridges of
// rock on closed sides, ponds, reeds and stones.

std::vector<BlockArt> moorShapes(const std::string& prefix) {
    auto n = [&](const char* name) { return prefix + name; };
    return {
        {n("Open"),
         "DDDD",
         3.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "..,,....", ".,,,,..*", "...,,...", "....*...", "..*.....", "......,.", "........"}},
        {n("Pond"),
         "DDDD",
         1.0f,
         0,
         true,
         false,
         false,
         false,
         {"........", "...~~...", "..~~~~..", "..~~~~|.", "...~~||.", ".....|..", "........", "........"}},
        {n("Copse"),
         "DDDD",
         1.0f,
         2,
         false,
         false,
         false,
         true,
         {"........", ".#......", ".#.RR...", ".#......", "......P.", "..====..", "........", "........"}},
        {n("Track"),
         "DDDD",
         2.0f,
         0,
         false,
         false,
         false,
         false,
         {"...=....", "...=....", "...==...", "....=...", "....====", "....=...", "...==...", "...=...."}},
        {n("Stones"),
         "DDDD",
         1.0f,
         0,
         false,
         true,
         false,
         false,
         {"........", "..P...P.", "........", "...C....", "........", "..P...P.", "........", "........"}},
        {n("Reeds"),
         "DDDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", ".||||...", ".||||...", "..||....", "......~.", ".....~~.", "..*.....", "........"}},
        {n("Top"),
         "LDDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {",,......", "........", "...*....", "........", "..##....", "..#.....", "........", "........"}},
        {n("Left"),
         "DLDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", ",.......", ",...##..", ".....#..", "..*.....", "........", ",.......", "........"}},
        {n("Right"),
         "DDLD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", ".......,", "..##...,", "..#.....", "......*.", "........", ".......,", "........"}},
        {n("Bottom"),
         "DDDL",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "....#...", "...##...", "........", "..*.....", "........", ".,,....."}},
        {n("TopLeft"),
         "LLDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {",,,.....", ",.......", "..wW....", "........", "....*...", "........", "........", "........"}},
        {n("TopRight"),
         "LDLD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {".....,,,", ".......,", "........", "...P....", "........", "........", "........", "........"}},
        {n("BottomLeft"),
         "DLDL",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", "...*....", "........", ",...W...", ",.......", ",,,....."}},
        {n("BottomRight"),
         "DDLL",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "....~~..", "....~~..", "........", ".......,", ".......,", ".....,,,"}},
        {n("PassTop"),
         "BDDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"...==...", "...==...", "...=....", "...=....", "...=....", "........", "........", "........"}},
        {n("PassLeft"),
         "DBDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", "====....", "====....", "........", "........", "........"}},
        {n("PassRight"),
         "DDBD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", "....====", "....====", "........", "........", "........"}},
        {n("PassBottom"),
         "DDDB",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", "....=...", "....=...", "...==...", "...==...", "...==..."}},
        {n("Ridge"),
         "CDDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"########", "#.,.....", "........", "..*.....", "........", "........", "........", "........"}},
        {n("Scarp"),
         "DDDC",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", ".....*..", "........", "........", "......,#", "########"}},
        {n("Gully"),
         "CDDC",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"########", "........", "..,.....", "........", "....*...", "........", "........", "########"}},
        {n("Nook"),
         "CCDC",
         0.5f,
         0,
         false,
         false,
         false,
         false,
         {"########", "#.......", "#..,....", "#.......", "#...P...", "#.......", "#.......", "########"}},
        {n("Crag"),
         "CCCC",
         0.2f,
         0,
         false,
         false,
         false,
         false,
         {"########", "########", "########", "########", "########", "########", "########", "########"}},
    };
}

const std::vector<Legend> kHeathLegend = {
    {'.', "heathGrass", nullptr, 0},   {',', "heathMoss", nullptr, 0},
    {'*', "heathFlowers", nullptr, 0}, {'=', "heathPath", nullptr, 0},
    {'#', "rock", nullptr, 0},         {'~', "water", nullptr, 0},
    {'|', "reeds", nullptr, 0},        {'R', "heathGrass", "reedScreen", 0},
    {'P', "heathGrass", "pillar", 0},  {'C', "heathGrass", "chest", 4},
    {'W', "heathGrass", "wall", 0},    {'w', "heathGrass", "wall", 2},
};

// The heath also has a long ridge of rock with open ground on both sides.
std::vector<BlockArt> heathBlocks() {
    std::vector<BlockArt> blocks = moorShapes("heath");
    blocks.push_back(
        {"heathLongRidge",
         "DDDD",
         1.5f,
         1,
         false,
         false,
         false,
         false,
         {"........", "..,..*..", "........", "########", "........", "....,...", "........", "........"}});
    return blocks;
}

const std::vector<Legend> kBarrowsLegend = {
    {'.', "barrowFloor", nullptr, 0}, {',', "barrowEarth", nullptr, 0}, {'*', "bones", nullptr, 0},
    {'=', "barrowFlags", nullptr, 0}, {'#', "barrowWall", nullptr, 0},  {'~', "barrowPit", nullptr, 0},
    {'|', "cobwebs", nullptr, 0},     {'R', "barrowFloor", "wall", 6},  {'P', "barrowFloor", "pillar", 0},
    {'C', "barrowFloor", "chest", 4}, {'W', "barrowFloor", "wall", 0},  {'w', "barrowFloor", "wall", 2},
    {'T', "barrowFlags", "torch", 0},
};

std::vector<BlockArt> barrowsBlocks() {
    std::vector<BlockArt> blocks = moorShapes("barrows");
    // The vault the spawn system fills with a special room.
    blocks.push_back(
        {"barrowsVault",
         "DDDD",
         1.0f,
         1,
         false,
         false,
         true,
         true,
         {"........", ".######.", ".#T..T#.", ".#=CC=#.", ".#====#.", ".##==##.", "........", "........"}});
    return blocks;
}

// ---------------------------------------------------------------------------
// The town: every slot filled, houses, market, fountain and gates.

const std::vector<Legend> kTownLegend = {
    {'.', "townGrass", nullptr, 0}, {'=', "cobbles", nullptr, 0},    {'#', "townWall", nullptr, 0},
    {'~', "fountain", nullptr, 0},  {'D', "cobbles", "door", 4},     {'T', "cobbles", "torch", 0},
    {'G', "cobbles", "gate", 0},    {'P', "townGrass", "pillar", 0}, {'C', "cobbles", "chest", 4},
    {'W', "townGrass", "wall", 2},  {'A', "cobbles", "gateArch", 0},
};

std::vector<BlockArt> townBlocks() {
    return {
        {"townSquare",
         "DDDD",
         2.0f,
         0,
         false,
         false,
         false,
         false,
         {"========", "========", "==.~~.==", "==~~~~==", "==~~~~==", "==.~~.==", "========", "========"}},
        {"townHouse",
         "DDDD",
         3.0f,
         0,
         false,
         false,
         false,
         true,
         {"........", ".#####..", ".#===#..", ".#===#..", ".##D##..", "..===...", "...=....", "...=...."}},
        {"townMarket",
         "DDDD",
         1.0f,
         2,
         false,
         true,
         false,
         true,
         {"========", "=P==P===", "=C==C===", "========", "===T====", "=P==P===", "=C==C===", "========"}},
        {"townGarden",
         "DDDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", ".P..P...", "........", "...P..P.", "........", ".P...P..", "....WW..", "........"}},
        {"townNorth",
         "LDDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"...T....", "........", "..####..", "..#==#..", "..#D##..", "........", "========", "........"}},
        {"townWest",
         "DLDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "T.......", "........", "..=A==..", "..====..", "........", "T.......", "........"}},
        {"townEast",
         "DDLD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", ".......T", "........", "..====..", "..====..", "........", ".......T", "........"}},
        {"townSouth",
         "DDDL",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "..====..", "..====..", "........", "........", "........", "..T..T.."}},
        {"townNorthWest",
         "LLDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"T.......", "........", "..P.....", "........", "........", "........", "........", "........"}},
        {"townNorthEast",
         "LDLD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {".......T", "........", ".....P..", "........", "........", "........", "........", "........"}},
        {"townSouthWest",
         "DLDL",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", "........", "........", "..P.....", "........", "T......."}},
        {"townSouthEast",
         "DDLL",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", "........", "........", ".....P..", "........", ".......T"}},
        // A rampart across the way in: whoever comes through the gate walks
        // round one of its ends.
        {"townGateNorth",
         "BDDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"...G....", "...==...", "...==...", "...==...", "...==...", "########", "........", "........"}},
        {"townGateWest",
         "DBDD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", "G=====..", "======..", "........", "........", "........"}},
        {"townGateEast",
         "DDBD",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", "..=====G", "..======", "........", "........", "........"}},
        {"townGateSouth",
         "DDDB",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", "........", "........", "...==...", "...==...", "...==...", "...==...", "...G...."}},
    };
}

// ---------------------------------------------------------------------------
// The kiln: rooms whose walls follow their edges. A door leaves the middle
// two tiles of its side open, a wall or closed edge is solid, a level edge
// or bottleneck leaves its side open to the level's border.

const std::vector<Legend> kKilnLegend = {
    {'.', "kilnFloor", nullptr, 0},  {',', "ash", nullptr, 0},       {'#', "kilnWall", nullptr, 0},
    {'~', "embers", nullptr, 0},     {'T', "kilnFloor", "torch", 0}, {'C', "kilnFloor", "chest", 4},
    {'P', "kilnFloor", "pillar", 0}, {'W', "kilnFloor", "wall", 0},  {'V', "kilnFloor", "doorVault", 4},
    {'L', "kilnFloor", "lever", 4},
};

BlockArt kilnRoom(const char* name, const char* edges, float weight, int32_t maxUses, bool monster, bool chest,
                  const std::vector<std::string>& inside) {
    std::vector<std::string> rows(kSide, std::string(kSide, '.'));
    for (int32_t r = 0; r < 6; ++r)
        for (int32_t c = 0; c < 6; ++c) rows[size_t(r + 1)][size_t(c + 1)] = inside[size_t(r)][size_t(c)];
    auto solid = [](char code) { return code == 'W' || code == 'C' || code == 'D' || code == 'A'; };
    auto border = [&](char code, int32_t k) {
        if (code == 'W' || code == 'C') return '#';
        if (code == 'D' || code == 'A') return k == 3 || k == 4 ? '.' : '#';
        return '.';
    };
    for (int32_t k = 1; k < kSide - 1; ++k) {
        rows[0][size_t(k)] = border(edges[0], k);
        rows[size_t(k)][0] = border(edges[1], k);
        rows[size_t(k)][kSide - 1] = border(edges[2], k);
        rows[kSide - 1][size_t(k)] = border(edges[3], k);
    }
    rows[0][0] = solid(edges[0]) || solid(edges[1]) ? '#' : '.';
    rows[0][kSide - 1] = solid(edges[0]) || solid(edges[2]) ? '#' : '.';
    rows[kSide - 1][0] = solid(edges[3]) || solid(edges[1]) ? '#' : '.';
    rows[kSide - 1][kSide - 1] = solid(edges[3]) || solid(edges[2]) ? '#' : '.';
    return {name, edges, weight, maxUses, monster, chest, false, false, rows};
}

std::vector<BlockArt> kilnBlocks() {
    const std::vector<std::string> open = {"......", "......", "......", "......", "......", "......"};
    const std::vector<std::string> lit = {"......", ".T....", "......", "......", "....T.", "......"};
    const std::vector<std::string> hall = {"......", ".P..P.", "......", "......", ".P..P.", "......"};
    const std::vector<std::string> ashen = {",,....", ",,,...", "..,,..", "...,,.", "....,,", ".....,"};
    return {
        kilnRoom("kilnHall", "DDDD", 3.0f, 0, false, false, hall),
        kilnRoom("kilnAshes", "DDDD", 2.0f, 0, false, false, ashen),
        kilnRoom("kilnCorridorEastWest", "WDDW", 2.0f, 0, false, false,
                 {"######", "######", "......", "......", "######", "######"}),
        kilnRoom("kilnCorridorNorthSouth", "DWWD", 2.0f, 0, false, false,
                 {"##..##", "##..##", "##..##", "##..##", "##..##", "##..##"}),
        kilnRoom("kilnTeeNorth", "DDDW", 1.0f, 0, false, false, lit),
        kilnRoom("kilnTeeSouth", "WDDD", 1.0f, 0, false, false, lit),
        kilnRoom("kilnTeeWest", "DDWD", 1.0f, 0, false, false, lit),
        kilnRoom("kilnTeeEast", "DWDD", 1.0f, 0, false, false, lit),
        kilnRoom("kilnBossHall", "DDDD", 0.5f, 1, true, true,
                 {"~....~", "..C...", ".P..P.", ".P..P.", "......", "~....~"}),
        kilnRoom("kilnStore", "DDDW", 0.5f, 0, false, true,
                 {"......", ".C..C.", "......", "..WW..", "......", "......"}),
        kilnRoom("kilnTop", "LDDD", 1.0f, 0, false, false, lit),
        kilnRoom("kilnLeft", "DLDD", 1.0f, 0, false, false, lit),
        kilnRoom("kilnRight", "DDLD", 1.0f, 0, false, false, lit),
        kilnRoom("kilnBottom", "DDDL", 1.0f, 0, false, false, lit),
        kilnRoom("kilnTopLeft", "LLDD", 1.0f, 0, false, false, open),
        kilnRoom("kilnTopRight", "LDLD", 1.0f, 0, false, false, open),
        kilnRoom("kilnBottomLeft", "DLDL", 1.0f, 0, false, false, open),
        kilnRoom("kilnBottomRight", "DDLL", 1.0f, 0, false, false, open),
        kilnRoom("kilnPassTop", "BDDD", 1.0f, 0, false, false, open),
        kilnRoom("kilnPassLeft", "DBDD", 1.0f, 0, false, false, open),
        kilnRoom("kilnPassRight", "DDBD", 1.0f, 0, false, false, open),
        kilnRoom("kilnPassBottom", "DDDB", 1.0f, 0, false, false, open),
        kilnRoom("kilnSolid", "CCCC", 0.2f, 0, false, false,
                 {"######", "######", "######", "######", "######", "######"}),
        // The vault the spawn system fills with a special room: shut by a
        // door that only the lever outside it opens. It outweighs the other
        // rooms, so that the kiln's one vault is laid in the first few slots
        // that fit it, however few the kiln's rooms.
        {"kilnVault",
         "DDDD",
         12.0f,
         1,
         false,
         false,
         true,
         false,
         {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".###V##.", ".....L.."}},
    };
}

// ---------------------------------------------------------------------------
// The Lantern Cellar, the secret level: eight kinds of room in the barrows'
// stone, grown from steps in the bottom row. Closed edges fit the level's
// border, so every slot finds a block. One room holds the old lantern
// between two red torches, and no other light: the way to the hoard.

const std::vector<Legend> kCellarLegend = {
    {'.', "barrowFloor", nullptr, 0},    {',', "barrowEarth", nullptr, 0}, {'#', "barrowWall", nullptr, 0},
    {'T', "barrowFlags", "torch", 0},    {'C', "barrowFloor", "chest", 4}, {'L', "barrowFlags", "lantern", 4},
    {'t', "barrowFlags", "redTorch", 0},
};

// The lantern's room stands only on the level's bottom edge, closed to the
// right so that it fits the start slot in any column, and outweighs every
// other room there: the cellar grows from it. Its arches above and to the
// left make the rooms there open onto it, so the first layout always
// reaches enough rooms and none is tried again (a layout given up would
// still count the room's one use).
BlockArt cellarLanternRoom() {
    BlockArt room = kilnRoom("cellarLantern", "AACC", 1000.0f, 1, false, false,
                             {"......", "..,,..", ".tLt..", "..,...", "..,...", "......"});
    room.edges = "AACL";
    return room;
}

std::vector<BlockArt> cellarBlocks() {
    const std::vector<std::string> lit = {"......", ".T....", "..,...", "...,..", "....T.", "......"};
    return {
        kilnRoom("cellarHall", "DDDD", 3.0f, 4, true, false, lit),
        kilnRoom("cellarStore", "DDDD", 1.0f, 1, false, true,
                 {"......", ".C..C.", "......", "......", ".T..T.", "......"}),
        // Closed below: where the cellar starts, and anywhere else.
        kilnRoom("cellarSteps", "DDDC", 2.0f, 0, false, false,
                 {"......", "......", "..T...", "......", ",,,,,,", ",,,,,,"}),
        kilnRoom("cellarNookNorth", "CCCD", 1.0f, 0, false, false,
                 {"......", "..T...", "......", ",,....", ",,,...", "......"}),
        kilnRoom("cellarNookEast", "CDCC", 1.0f, 0, false, false,
                 {"......", "...,,,", "....,,", "......", "...T..", "......"}),
        // The lantern room's western neighbour in the first column.
        kilnRoom("cellarNookWest", "CCDC", 1.0f, 0, false, false,
                 {"......", ",,,...", ",,....", "......", "..T...", "......"}),
        kilnRoom("cellarSolid", "CCCC", 0.5f, 0, false, false,
                 {"######", "######", "######", "######", "######", "######"}),
        cellarLanternRoom(),
    };
}

// ---------------------------------------------------------------------------
// The Lamplighter's Hoard, the special secret level: a single row of vaults
// in the barrows' stone, each with its chests, closed at both ends.

const std::vector<Legend> kHoardLegend = {
    {'.', "barrowFloor", nullptr, 0}, {',', "barrowEarth", nullptr, 0}, {'#', "barrowWall", nullptr, 0},
    {'=', "barrowFlags", nullptr, 0}, {'C', "barrowFloor", "chest", 4}, {'T', "barrowFlags", "torch", 0},
};

std::vector<BlockArt> hoardBlocks() {
    return {
        kilnRoom("hoardVault", "CDDC", 2.0f, 0, false, true,
                 {"......", ".C..C.", "......", "======", ".T....", "...C.."}),
        kilnRoom("hoardWestEnd", "CCDC", 1.0f, 0, false, true,
                 {"......", ".C....", "..,...", "...===", "..T...", "......"}),
        kilnRoom("hoardEastEnd", "CDCC", 1.0f, 0, false, true,
                 {"......", "....C.", "...,..", "===...", "...T..", "......"}),
        kilnRoom("hoardSolid", "CCCC", 0.5f, 0, false, false,
                 {"######", "######", "######", "######", "######", "######"}),
    };
}

// Every file, by path under the asset folder.
std::map<std::string, std::string> generate() {
    std::map<std::string, std::string> files;
    files["Levels/town.ara"] = writeArea(kTownLegend, townBlocks());
    files["Levels/heath.ara"] = writeArea(kHeathLegend, heathBlocks());
    files["Levels/barrows.ara"] = writeArea(kBarrowsLegend, barrowsBlocks());
    files["Levels/kiln.ara"] = writeArea(kKilnLegend, kilnBlocks());
    files["Levels/cellar.ara"] = writeArea(kCellarLegend, cellarBlocks());
    files["Levels/hoard.ara"] = writeArea(kHoardLegend, hoardBlocks());
    return files;
}

// ---------------------------------------------------------------------------
// The graphics tests' scene: blocks of flat grass, earth and stone, closed
// all round so that any block fits any slot. One block, used once, holds
// the marker tile, whose colour no other ground has, so that a picture of
// the frame can find it; a wall and a pillar stand in the fields.

const std::vector<Legend> kSceneLegend = {
    {'.', "sceneGrass", nullptr, 0},  {',', "sceneEarth", nullptr, 0},  {'=', "sceneStone", nullptr, 0},
    {'M', "sceneMarker", nullptr, 0}, {'P', "sceneGrass", "pillar", 0}, {'W', "sceneGrass", "wall", 0},
};

std::vector<BlockArt> sceneBlocks() {
    return {
        {"sceneMarked",
         "CCCC",
         100.0f,
         1,
         false,
         false,
         false,
         false,
         {"........", "..,,,...", ".,,,,,..", "..,,....", "....===.", "...==M=.", "....===.", "........"}},
        {"sceneField",
         "CCCC",
         1.0f,
         0,
         false,
         false,
         false,
         false,
         {"........", ".P......", "....,,..", "...,,,,.", "........", "..===...", "..===.W.", "........"}},
    };
}

std::map<std::string, std::string> generateScene() {
    return {{"Levels/scene.ara", writeArea(kSceneLegend, sceneBlocks())}};
}

// ---------------------------------------------------------------------------
// The monster tests' hall: a level of two by two blocks that only fit their
// own corner, so every build lays the same floor. Rock walls it all round; a
// row of pillars crosses it, and a sealed cell holds a spot nothing can walk
// to. The pictures' top row lies at the level's far y edge.

const std::vector<Legend> kHallLegend = {
    {'.', "floor", nullptr, 0},
    {'#', "rock", nullptr, 0},
};

std::vector<BlockArt> hallBlocks() {
    return {
        {"hallNorthWest",
         "LLDD",
         1.0f,
         1,
         false,
         false,
         false,
         false,
         {"########", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#......."}},
        {"hallNorthEast",
         "LDLD",
         1.0f,
         1,
         false,
         false,
         false,
         false,
         {"########", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#", ".......#"}},
        {"hallSouthWest",
         "DLDL",
         1.0f,
         1,
         false,
         false,
         false,
         false,
         {"#.#.#.#.", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "########"}},
        {"hallSouthEast",
         "DDLL",
         1.0f,
         1,
         false,
         false,
         false,
         false,
         {"#.#.#..#", ".......#", "..####.#", "..#..#.#", "..#..#.#", "..####.#", ".......#", "########"}},
    };
}

std::map<std::string, std::string> generateHall() {
    return {{"Levels/hall.ara", writeArea(kHallLegend, hallBlocks())}};
}

// ---------------------------------------------------------------------------
// The world-object tests' kiln: a level of three by three blocks that only
// fit their own slot, walled in at the level's border and open between the
// blocks. The middle block is a special room; the others carry the tile
// objects the tests look for: a collecting chest beside an item, one chest
// of each single-kind loot, a breakable brazier, torches and ashes that are
// not made again when a block is filled anew.

const std::vector<Legend> kObjectsLegend = {
    {'.', "kilnFloor", nullptr, 0},      {',', "ash", nullptr, 0},
    {'#', "kilnWall", nullptr, 0},       {'T', "kilnFloor", "torch", 0},
    {'C', "kilnFloor", "chest", 4},      {'i', "kilnFloor", "relic", 0},
    {'G', "kilnFloor", "goldChest", 4},  {'W', "kilnFloor", "weaponChest", 4},
    {'A', "kilnFloor", "armorChest", 4}, {'F', "kilnFloor", "foodChest", 4},
    {'B', "kilnFloor", "brazier", 0},    {'a', "ash", "ashPile", 0},
};

BlockArt objectsBlock(const char* name, const char* edges, bool specialRoom, std::vector<std::string> rows) {
    for (int32_t k = 0; k < kSide; ++k) {
        if (edges[0] == 'L') rows[0][size_t(k)] = '#';
        if (edges[1] == 'L') rows[size_t(k)][0] = '#';
        if (edges[2] == 'L') rows[size_t(k)][kSide - 1] = '#';
        if (edges[3] == 'L') rows[kSide - 1][size_t(k)] = '#';
    }
    return {name, edges, 1.0f, 1, false, false, specialRoom, false, rows};
}

std::vector<BlockArt> objectsBlocks() {
    return {
        objectsBlock("objectsNorthWest", "LLDD", false,
                     {"........", "........", "..T.....", "........", "....,,..", "........", "........", "........"}),
        objectsBlock("objectsNorth", "LDDD", false,
                     {"........", "........", "..Ci....", "........", "........", "......T.", "........", "........"}),
        objectsBlock("objectsNorthEast", "LDLD", false,
                     {"........", "........", "..G.....", "........", "..W.....", "........", "........", "........"}),
        objectsBlock("objectsWest", "DLDD", false,
                     {"........", "........", "..A.....", "........", "..F.....", "........", "........", "........"}),
        objectsBlock("objectsVault", "DDDD", true,
                     {"........", ".T....T.", "........", "...a....", "........", "........", ".T....T.", "........"}),
        objectsBlock("objectsEast", "DDLD", false,
                     {"........", "........", "...B....", "........", "........", "....T...", "........", "........"}),
        objectsBlock("objectsSouthWest", "DLDL", false,
                     {"........", "........", "...a....", "........", "........", "........", "........", "........"}),
        objectsBlock("objectsSouth", "DDDL", false,
                     {"........", "........", "........", "....,,..", "........", "........", "........", "........"}),
        objectsBlock("objectsSouthEast", "DDLL", false,
                     {"........", "........", "....T...", "........", "........", "........", "........", "........"}),
    };
}

std::map<std::string, std::string> generateObjects() {
    return {{"Levels/kiln.ara", writeArea(kObjectsLegend, objectsBlocks())}};
}

// ---------------------------------------------------------------------------
// The scripted session's crypt: three rooms in a column. The stair is the
// one room for the level's near edge, where a level's blocks begin; a door
// leads up into the hall, which the spawn system fills as a special room
// (its weight puts it first above the stair), and the hall opens wide onto
// the vault, shut by a door that only the lever just outside it opens (a
// tile away, within the lever's reach); a tripwire lies just inside it, out
// of the hall's fights. Closed sides keep the rest of the level empty.

const std::vector<Legend> kCryptLegend = [] {
    std::vector<Legend> legend = kKilnLegend;
    legend.push_back({'X', "kilnFloor", "tripwire", 0});
    return legend;
}();

std::vector<BlockArt> cryptBlocks() {
    return {
        {"cryptStair",
         "DCCL",
         1.0f,
         1,
         false,
         false,
         false,
         false,
         {"###..###", "#......#", "#.T..C.#", "#......#", "#......#", "#.T..T.#", "#......#", "########"}},
        {"cryptHall",
         "ACCA",
         1000.0f,
         1,
         false,
         false,
         true,
         false,
         {"#......#", "#......#", "#.T..T.#", "#......#", "#......#", "#.T..T.#", "#......#", "###..###"}},
        {"cryptVault",
         "CCCD",
         1.0f,
         1,
         false,
         false,
         false,
         false,
         {"########", "#.T..T.#", "#......#", "#..X...#", "###V####", "#..L...#", "#......#", "#......#"}},
    };
}

std::map<std::string, std::string> generateCrypt() {
    return {{"Levels/crypt.ara", writeArea(kCryptLegend, cryptBlocks())}};
}

}  // namespace

int main(int argc, char** argv) {
    const bool scene = argc >= 3 && std::strcmp(argv[argc - 2], "--scene") == 0;
    const bool hall = argc >= 3 && std::strcmp(argv[argc - 2], "--monsters") == 0;
    const bool objects = argc >= 3 && std::strcmp(argv[argc - 2], "--objects") == 0;
    const bool crypt = argc >= 3 && std::strcmp(argv[argc - 2], "--crypt") == 0;
    if (scene || hall || objects || crypt) {
        argv[argc - 2] = argv[argc - 1];
        --argc;
    }
    const std::map<std::string, std::string> files = scene     ? generateScene()
                                                     : hall    ? generateHall()
                                                     : objects ? generateObjects()
                                                     : crypt   ? generateCrypt()
                                                               : generate();
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        int differences = 0;
        for (const auto& [path, bytes] : files) {
            std::vector<char> onDisk;
            if (!readFileBytes(std::string(argv[2]) + "/" + path, onDisk)) {
                std::fprintf(stderr, "missing: %s\n", path.c_str());
                ++differences;
            } else if (!std::equal(onDisk.begin(), onDisk.end(), bytes.begin(), bytes.end())) {
                std::fprintf(stderr, "differs: %s\n", path.c_str());
                ++differences;
            }
        }
        if (differences)
            std::fprintf(stderr, "%d files are not what mkarea writes; run mkarea %s\n", differences, argv[2]);
        return differences ? 1 : 0;
    }
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: mkarea [--scene|--monsters|--objects|--crypt] OUT | mkarea --check "
                     "[--scene|--monsters|--objects|--crypt] DIR\n");
        return 2;
    }
    for (const auto& [path, bytes] : files) {
        const std::string full = std::string(argv[1]) + "/" + path;
        createFolders(parentFolder(full));
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", full.c_str());
            return 1;
        }
    }
    return 0;
}
