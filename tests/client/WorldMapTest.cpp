// The explored map on a local game of the hero base: what a step explores,
// how the explored values read back, the map commands, and the map file with
// damaged and hostile copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/HeroWalkScene.h"
#include "client/MiniMap.h"
#include "client/WorldMap.h"
#include "driver/HeadlessSystems.h"
#include "engine/core/PlatformSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/files/SaveVersions.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/textures/TargaFile.h"
#include "graphics/textures/TextureFiles.h"
#include "graphics/textures/TextureResource.h"
#include "support/GlRecorder.h"
#include "ui/core/UISystem.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/Level.h"

namespace {

using herowalk::frame;
using herowalk::WalkInput;

// Base fixture. SetUp starts a local game of the hero base with the world map and mini-map rows
// added, joins the hero, and leaves an empty map already tied to the running world. The helpers
// read and write the fourth byte of a map pixel, which holds how far that tile has been explored,
// from 0 to 255. The derived fixtures add systems through moreSystems and extend SetUp.
class WorldMapGame : public ::testing::Test {
protected:
    void SetUp() override {
        SystemsSetup setup = localHeroSetup(fixturePath("client/hero"), "thornvale-worldmap-");
        for (const char* row : {"worldMap", "miniMap"}) {
            setup.rows.push_back(row);
            setup.steps.push_back(row);
        }
        // The hook has to run before the environment is built from the setup, so that the rows and
        // steps of a derived fixture take part in the start.
        moreSystems(setup);
        env = std::make_unique<SystemsEnvironment>(setup);
        Player* joined = nullptr;
        herowalk::joinHero(input, *env, joined);
        ASSERT_NE(joined, nullptr);
        ASSERT_NE(gWorldMap, nullptr);
        // Not owned: the pointer belongs to the running systems and is dead once TearDown resets
        // env.
        map = gWorldMap;
        n = map->mapSize();
        ASSERT_EQ(n, 16);
        // The first update ties the map to the running world. Until then it has no adventure and
        // identity of its own to hand to the reset below.
        map->update();
        ASSERT_NE(map->adventure(), -1) << "the world check took the running world";
        // Each test starts from an empty map of this world.
        map->reset(map->adventure(), map->identity());
    }
    // GoogleTest calls this even after a fatal failure in SetUp, so the platform system may be
    // null here. The expansion flag is put back while the systems still stand, before env takes
    // them down.
    void TearDown() override {
        if (gPlatformSystem) gPlatformSystem->expansionPresent = false;
        env.reset();
    }
    virtual void moreSystems(SystemsSetup&) {}

    // Moves the hero with the warp command, then runs four frames so that the new position reaches
    // the client before a test looks at it.
    void warp(float x, float y) {
        gCommandSystem->executeLine(formatString("warp 0 %.1f %.1f", double(x), double(y)), true);
        for (int i = 0; i < 4; ++i) frame(input);
    }
    // Explored value of a tile, or -1 when the level has no record. Passing false keeps the read
    // from creating one, so a test can tell an absent level from an unexplored one.
    int explored(int32_t level, int32_t x, int32_t y) {
        const uint8_t* p = map->getLevelPixels(level, false);
        return p ? p[(y * n + x) * 4 + 3] : -1;
    }
    // Writes an explored value directly, past the rules of explore. Passing true creates the
    // level's record when it is missing, so this works straight after a reset.
    void setAlpha(int32_t level, int32_t x, int32_t y, uint8_t value) {
        map->getLevelPixels(level, true)[(y * n + x) * 4 + 3] = value;
    }

    WalkInput input;
    std::unique_ptr<SystemsEnvironment> env;
    WorldMap* map = nullptr;
    // Side of a level's map in tiles, 16 in this world. Pixels lie row by row, four bytes each, so
    // tile (8, 8) has its explored value at byte (8 * 16 + 8) * 4 + 3 = 547.
    int32_t n = 0;
};

TEST_F(WorldMapGame, ExplorationFadesFrom200To300UnitsAndNeverFalls) {
    // The hero's tile is (8, 8), its middle (544, 544); the points visited
    // lie a tile apart from the middle - 300, so the row of tile 8 is visited
    // at y 564, the hero's own y: the distances are along x alone.
    const WorldPosition hero{0, 558.0f, 564.0f, true};
    map->explore(hero);
    struct Case {
        int32_t x, y, value;
        const char* why;
    };
    // The points visited along x start at 544 - 300 = 244 and step by 64, one to a tile: 244 lies
    // in tile 3, 308 in tile 4, 564 in tile 8, 756 in tile 11 and 820 in tile 12. From x 558 that
    // gives the distances 314, 250, 6, 198 and 262. Up to 200 a tile is full, from there the value
    // falls in a straight line to 0 at 300, and fractions are cut: 0.38 x 255 = 96.9 reads as 96.
    const Case cases[] = {
        {8, 8, 255, "the hero's own tile"},
        {11, 8, 255, "198 units: inside 200"},
        {12, 8, 96, "262 units: (1 - 62/100) x 255"},
        {4, 8, 127, "250 units: half way, truncated"},
        {3, 8, 0, "314 units: beyond 300"},
        {8, 3, 0, "beyond 300 units up"},
        {0, 0, 0, "never visited"},
    };
    for (const Case& c : cases) EXPECT_EQ(explored(0, c.x, c.y), c.value) << c.why;
    // From three tiles further right the left tiles lie beyond 300: they keep
    // what they had, and tile 12 comes closer and grows.
    map->explore(WorldPosition{0, 750.0f, 564.0f, true});
    // From x 750 the walk starts at 736 - 300 = 436, in tile 6, so tile 4 isn't visited at all.
    // Tile 12 is now 820 - 750 = 70 away and rises from 96 to 255.
    EXPECT_EQ(explored(0, 4, 8), 127);
    EXPECT_EQ(explored(0, 8, 8), 255);
    EXPECT_EQ(explored(0, 12, 8), 255);
}

TEST_F(WorldMapGame, StandingStillExploresNothingANewTileDoes) {
    // With tiles of 64 units, 560 / 64 = 8.75, so the hero stands on tile (8, 8).
    warp(560.0f, 560.0f);
    map->update();
    ASSERT_EQ(explored(0, 8, 8), 255);
    // Clearing the value by hand makes a new exploration visible: were the tile explored again, it
    // would go back to 255.
    setAlpha(0, 8, 8, 0);
    map->update();
    EXPECT_EQ(explored(0, 8, 8), 0) << "the same tile: no exploration";
    // 624 / 64 = 9.75 is tile 9. Its middle is 608, so the visited points start at 308 and the one
    // in tile 8 is 564, only 60 from the hero. That tile fills again.
    warp(624.0f, 560.0f);
    map->update();
    EXPECT_EQ(explored(0, 8, 8), 255) << "a step onto tile (9, 8) explores round it";
}

// The tile itself counts three times and the best of its four quadrants adds its three tiles, two
// sides and the corner between them, all divided by 6. A lone tile gives 3 / 6, and a tile with
// two sides of one quadrant (3 + 2) / 6.
TEST_F(WorldMapGame, VisibilityReadsTheTileAndItsBestQuadrant) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> full;  // offsets from (8, 8) at 255
        float expected;
        const char* why;
    };
    const Case cases[] = {
        {{{0, 0}}, 0.5f, "an explored tile with unexplored neighbours"},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0f, "a whole quadrant: (3 + 3) / 6"},
        {{{0, 0}, {1, 0}, {0, 1}}, 5.0f / 6.0f, "two of a quadrant's three"},
        {{{-1, 0}, {-1, -1}, {0, -1}}, 0.5f, "an unexplored tile in an explored quadrant"},
        {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}, 2.0f / 6.0f, "the four sides: two per quadrant at most"},
        {{}, 0.0f, "nothing explored"},
    };
    for (const Case& c : cases) {
        // Values from the case before would otherwise add to this one's quadrants.
        map->reset(map->adventure(), map->identity());
        for (auto [dx, dy] : c.full) setAlpha(0, 8 + dx, 8 + dy, 255);
        EXPECT_FLOAT_EQ(map->visibilityAt(8, 8, 0), c.expected) << c.why;
    }
    map->reset(map->adventure(), map->identity());
    // 254 in the tile and all its neighbours averages 254 / 255 = 0.996. That isn't 1 by itself,
    // so the exact comparison below passes only because values from 0.95 up are raised to 1.
    for (int32_t y = 7; y <= 9; ++y)
        for (int32_t x = 7; x <= 9; ++x) setAlpha(0, x, y, 254);
    EXPECT_EQ(map->visibilityAt(8, 8, 0), 1.0f) << "0.95 and above reads as 1";
}

TEST_F(WorldMapGame, ShownLevelMovesOnlyWithTheExpansion) {
    // The shown level is the player's level plus the offset, so from level 0 the offset and the
    // shown level are the same number.
    ASSERT_EQ(gClientSystem->getPlayerPosition().level, 0);
    // A record for level 3 makes the list of records reach from 0 to 3, and this sets the lower
    // end the offset can move to.
    map->getLevelMap(3, true);
    gPlatformSystem->expansionPresent = false;
    gCommandSystem->executeLine("showMapBelow", true);
    EXPECT_EQ(map->shownLevelOffset, 0) << "without the expansion";
    gPlatformSystem->expansionPresent = true;
    gCommandSystem->executeLine("showMapAbove", true);
    EXPECT_EQ(map->shownLevelOffset, 0) << "nothing lies above level 0";
    // Five steps are more than the three levels there are below, so the last two have to be held
    // back.
    for (int i = 0; i < 5; ++i) gCommandSystem->executeLine("showMapBelow", true);
    EXPECT_EQ(map->shownLevelOffset, 3) << "held to the last level with a record";
    gCommandSystem->executeLine("showMapAbove", true);
    EXPECT_EQ(map->getShownLevel(), 2);
}

// The town's area definition is changed in place. Its own setting is kept first and put back at
// the end.
TEST_F(WorldMapGame, ANewWorldShowsTheTownOnlyWhenItsAreaAsksForIt) {
    AreaDefinition* town = gWorld->getLevel(0)->area;
    ASSERT_NE(town, nullptr);
    const bool autoMap = town->autoMap;
    for (const bool asks : {false, true}) {
        town->autoMap = asks;
        // The reset drops the record the pass before may have left, so a level map found after
        // clearForNewWorld was made by that call.
        map->reset(map->adventure(), map->identity());
        gGameClient->clearForNewWorld();
        // Without the setting the town has no record at all, not merely an unexplored one. With
        // it, every tile must read at least 254.
        EXPECT_EQ(map->getLevelMap(0, false) != nullptr, asks);
        if (asks) {
            for (int32_t y = 0; y < n; ++y)
                for (int32_t x = 0; x < n; ++x) ASSERT_GE(explored(0, x, y), 254) << x << "," << y;
        }
    }
    town->autoMap = autoMap;
}

// Two checks: revealing the town fills the whole level, and the clean-up of stray pixels works on
// any block of n x n pixels of four bytes, here one built by hand.
TEST_F(WorldMapGame, RevealedTownIsExploredAndStrayPixelsGo) {
    map->revealTown();
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) ASSERT_GE(explored(0, x, y), 254) << x << "," << y;

    // A block of its own: a lone red pixel among black and white goes, one
    // beside a grey pixel stays; the explored values never change.
    std::vector<uint8_t> block(size_t(n) * size_t(n) * 4, 0);
    // Gives the pixels set here an explored value of 200, so that a clean-up which touched the
    // fourth byte would show.
    auto put = [&](int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &block[(size_t(y) * size_t(n) + size_t(x)) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 200;
    };
    put(2, 2, 255, 0, 0);
    put(6, 6, 255, 255, 255);
    put(10, 10, 0, 255, 0);
    put(11, 10, 90, 90, 90);
    put(0, 15, 0, 0, 255);  // a corner: only its three neighbours count
    // A coloured pixel is turned black when each channel of its neighbours is 0 or 255. The green
    // pixel at (10, 10) has a neighbour of 90 and stays. The pixel at (0, 15) has just three
    // neighbours inside the block, and reading past the edge there would leave the buffer.
    map->removeStrayPixels(block.data());
    auto rgb = [&](int32_t x, int32_t y) {
        const uint8_t* p = &block[(size_t(y) * size_t(n) + size_t(x)) * 4];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(rgb(2, 2), 0) << "red among black and white";
    EXPECT_EQ(rgb(6, 6), 0) << "white is 255 too";
    EXPECT_EQ(rgb(10, 10), 0x00ff00) << "beside grey";
    EXPECT_EQ(rgb(0, 15), 0);
    // The red pixel lost its colour, but its explored value is still the 200 it was given.
    EXPECT_EQ(block[(2 * size_t(n) + 2) * 4 + 3], 200);
}

// ---- The view ----

class WorldMapView : public WorldMapGame {
protected:
    void SetUp() override {
        WorldMapGame::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the lines below would go on with systems that may not have started.
        if (HasFatalFailure()) return;
        gUserVarSystem->setTextByName("drawWorldMap", "1");
        hero = gClientSystem->hero.get();
    }
    // Where a marker lies on the screen, in the coordinates that hoverAt and mouseButton take.
    Vec2 screenOf(const WorldMapMarker& m) {
        return map->levelToWorld(m.position.level, Vec2{m.position.x, m.position.y}, false, true);
    }
    // Discovers the gates of four levels of the world.
    void discoverGates() {
        // A hero without an area list gets one first. setByLevel marks four levels for the current
        // difficulty, and the loop after it raises the flag on every entry of the list, including
        // those that were there before.
        if (!hero->areaLists[0]) hero->areaLists[0] = std::make_unique<AreaFlagList>();
        for (int32_t level = 1; level <= 4; ++level)
            hero->areaLists[0]->setByLevel(level, gWorld->getDifficulty(), true);
        for (auto& entry : hero->areaLists[0]->entries) entry->flag = true;
    }
    // The pointer leads into the map's own marker list, so it must not be used after the next
    // buildMarkers. Returns null when no marker has that kind and index.
    const WorldMapMarker* find(int32_t kind, int32_t index) {
        for (const WorldMapMarker& m : map->markers())
            if (m.kind == kind && m.index == index) return &m;
        return nullptr;
    }
    // The command lines waiting in the client's outgoing channel, copied so that they can be
    // compared after the channel changes.
    std::vector<std::string> sent() {
        std::vector<std::string> lines;
        for (const TextCommand& c : gClientSystem->channel.outgoing()) lines.push_back(c.line);
        return lines;
    }
    PlayerClient* hero = nullptr;
};

TEST_F(WorldMapView, AMarkerIsHoveredUnder10UnitsAndTheEarlierOfEqualsWins) {
    map->buildMarkers();
    ASSERT_FALSE(map->markers().empty());
    // A copy, not a reference: hovering changes the size in the list and buildMarkers fills the
    // list anew, while the checks below need the marker as it was.
    const WorldMapMarker first = map->markers()[0];
    ASSERT_EQ(first.kind, 5) << "the hero's own marker comes first";
    const Vec2 s = screenOf(first);
    map->hoverAt(s.x + 9.9f, s.y);
    ASSERT_EQ(map->hoveredMarker(), 0);
    EXPECT_EQ(map->markers()[0].size, 2.0f * first.size) << "a hovered marker is drawn twice as large";
    // Hovering enlarged the marker in the list. Building the list again gives each check a marker
    // of its plain size.
    map->buildMarkers();
    map->hoverAt(s.x + 10.0f, s.y);
    // The limit is exclusive: 9.9 units away hovers, exactly 10 does not. Another marker may still
    // be nearer to that point, so only index 0 is ruled out.
    EXPECT_NE(map->hoveredMarker(), 0) << "10 units away is too far";
    std::string text;
    Vec2 position, size;
    float alpha = 0.0f;
    map->buildMarkers();
    map->hoverAt(s.x, s.y);
    // Both markers are at distance 0. The first in the list is kept, as a later one would have to
    // be strictly nearer to replace it.
    EXPECT_EQ(map->hoveredMarker(), 0) << "the hero's entity marker stands on the same spot later in the list";
    EXPECT_TRUE(map->getToolTip(text, position, size, alpha));
    EXPECT_EQ(alpha, 1.0f);
}

TEST_F(WorldMapView, GateMarkersSendTheTeleportOnlyInGateMode) {
    discoverGates();
    ASSERT_GE(hero->areaLists[0]->count(), 4);
    struct Case {
        int32_t interaction;
        float size;
        bool sends;
    };
    // Interaction 14 is the gate mode. There the gate markers grow from 8 to 12 and a click on one
    // sends its command; with interaction 0 the same click sends nothing.
    for (const Case c : {Case{0, 8.0f, false}, Case{14, 12.0f, true}}) {
        hero->openInteraction(c.interaction);
        // Each case starts with the map open and an empty channel, so what is read after the click
        // comes from the click.
        gUserVarSystem->setTextByName("drawWorldMap", "1");
        gClientSystem->channel.clear();
        map->buildMarkers();
        const WorldMapMarker* gate = find(1, 3);
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->size, c.size);
        const Vec2 s = screenOf(*gate);
        map->hoverAt(s.x, s.y);
        ASSERT_GE(map->hoveredMarker(), 0);
        // Another marker could lie nearer to the same point. This makes sure that the click below
        // falls on gate 3.
        ASSERT_EQ(map->markers()[size_t(map->hoveredMarker())].index, 3);
        // The click is taken in both cases, even when it sends nothing.
        EXPECT_TRUE(map->mouseButton(1, true, int32_t(s.x), int32_t(s.y)));
        const std::vector<std::string> lines = sent();
        if (c.sends) {
            // Looks for the line among all that were sent, since the channel may carry other
            // commands too. The other case is stricter and wants the channel empty.
            EXPECT_NE(std::find(lines.begin(), lines.end(), "gate 3"), lines.end());
            EXPECT_EQ(gUserVarSystem->textByName("drawWorldMap"), "0") << "the map closes";
        } else {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(gUserVarSystem->textByName("drawWorldMap"), "1");
        }
    }
    hero->openInteraction(0);
}

TEST_F(WorldMapView, StairsShowOnlyWhenConnectingGatesSpawnAndTheirSpotIsSeen) {
    int32_t level = -1;
    // Takes the first level after the town that has a connection. Level 0 is passed over, and the
    // ASSERT below stops the test if the world has none.
    for (int32_t i = 1; i < gWorld->getLevelCount() && level < 0; ++i)
        if (gWorld->getLevel(i)->getConnectionCount() > 0) level = i;
    ASSERT_GE(level, 0);
    const WorldPosition at = map->getConnectionPosition(level, 0);
    // The tile that holds the connection, for the explored value that decides whether its marker
    // is shown.
    const int32_t tx = int32_t(at.x / gGameData->tileSize), ty = int32_t(at.y / gGameData->tileSize);
    // Rebuilds the markers on each call, because the explored values and the setting change
    // between the checks, and counts those of kinds 6 and 7 on the connection's own level.
    auto stairs = [&] {
        map->buildMarkers();
        int32_t count = 0;
        for (const WorldMapMarker& m : map->markers())
            if ((m.kind == 6 || m.kind == 7) && m.position.level == at.level) ++count;
        return count;
    };
    // The game data is shared, so the setting is remembered here and put back at the end of the
    // test.
    const auto spawning = gGameData->spawnConnectingGates;
    gGameData->spawnConnectingGates = true;
    // The level now has a record but no explored tile, so the record alone must not bring up the
    // stairs.
    map->getLevelMap(level, true);
    EXPECT_EQ(stairs(), 0) << "not seen";
    // Alone, a tile reads half its explored value: 127 gives 0.249, 128 0.251.
    setAlpha(at.level, tx, ty, 127);
    EXPECT_EQ(stairs(), 0) << "0.25 or less";
    setAlpha(at.level, tx, ty, 128);
    EXPECT_EQ(stairs(), 1) << "above 0.25";
    gGameData->spawnConnectingGates = false;
    EXPECT_EQ(stairs(), 0) << "the world spawns no connecting gates";
    gGameData->spawnConnectingGates = spawning;
}

TEST_F(WorldMapGame, MiniMapZoomIsEightSixteenOrThirtyTwo) {
    ASSERT_NE(gMiniMap, nullptr);
    struct Case {
        const char* zoom;
        int32_t accepted, span, pixelsPerTile;
    };
    // Just 8, 16 and 32 are accepted; 12 and 0 fall back to 8. The span is four times the zoom and
    // the pixels per tile are 32 / zoom, so span times pixels is 128 in every row: 32 x 4, 64 x 2,
    // 128 x 1.
    const Case cases[] = {{"12", 8, 32, 4}, {"16", 16, 64, 2}, {"32", 32, 128, 1}, {"8", 8, 32, 4}, {"0", 8, 32, 4}};
    for (const Case& c : cases) {
        gUserVarSystem->setTextByName("miniMapZoom", c.zoom);
        // The zoom text is read when the cache is updated, so the three values are checked after
        // this call.
        gMiniMap->updateCache();
        EXPECT_EQ(gMiniMap->zoom(), c.accepted) << c.zoom;
        EXPECT_EQ(gMiniMap->span(), c.span) << c.zoom;
        EXPECT_EQ(gMiniMap->pixelsPerTile(), c.pixelsPerTile) << c.zoom;
    }
}

// ---- The mini-map, drawn ----

// With graphics and the interface: the level's grounds get flat textures of
// their own so that the mini-map's tiles have colours to shade.
class MiniMapScene : public WorldMapGame {
protected:
    void moreSystems(SystemsSetup& setup) override {
        // These add to the rows of the base fixture, which has already put in the two maps.
        for (const char* row : {"shaders", "graphics", "ui"}) setup.rows.push_back(row);
        setup.steps.push_back("shaders.register");
        setup.steps.push_back("graphics.register");
        setup.graphics = new HeadlessGraphicsSystem();
        setup.beforeSteps = [] {
            namespace fs = std::filesystem;
            const fs::path folder = fs::path(gFileSystem->getFolder(AssetUserWritable)) / "Textures";
            fs::create_directories(folder);
            int shade = 0;
            for (const char* name : {"floor", "moss", "rock", "water", "reeds", "map"}) {
                std::vector<uint8_t> pixels(16 * 16 * 4);
                for (size_t i = 0; i < pixels.size(); i += 4) {
                    // Each texture gets one flat colour of its own. The shade runs from 0 to 5, so
                    // red goes from 201 down to 101 and blue from 51 up to 201, and no channel
                    // leaves the range of a byte.
                    pixels[i] = uint8_t(201 - shade * 20);
                    pixels[i + 1] = uint8_t(99 + shade * 10);
                    pixels[i + 2] = uint8_t(51 + shade * 30);
                    pixels[i + 3] = 255;
                }
                ++shade;
                const std::vector<char> file = encodeTga(16, 16, 4, pixels.data());
                // The stream is a temporary that closes at the end of this statement, so the file
                // is complete on disk before the conversion below reads it.
                std::ofstream(folder / (std::string(name) + ".tga"), std::ios::binary)
                    .write(file.data(), std::streamsize(file.size()));
                // The chain file keeps the small levels the mini-map paints with.
                convertTgaToRtx(std::string("Textures/") + name, AssetUserWritable, AssetUserWritable);
            }
        };
    }
    void SetUp() override {
        WorldMapGame::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(gGraphicsSystem, nullptr);
        ASSERT_NE(gUISystem, nullptr);
        mini = gMiniMap;
        gUISystem->drawUI = gUserVarSystem->getVar("drawUI", "1");
        hero = gClientSystem->getPlayerPosition();
        gGraphicsSystem->lookAt = hero;
        gUserVarSystem->setTextByName("miniMapZoom", "8");
        // The textures must be loaded before the cache is painted, or the tiles would have no
        // colours to take.
        gResourceSystem->waitUntilLoaded();
        mini->updateCache();
    }
    // The 4 x 4 pixels of the followed tile in the cache at zoom 8.
    std::vector<uint8_t> heroTileBlock() {
        // At zoom 8 the span is 32 and a tile takes 4 pixels, so the hero's tile is column 32 / 2
        // + 1 = 17 and row 32 / 2 - 2 = 14, with its top-left pixel at (68, 56). Four rows of 16
        // bytes make a block of 64.
        const int32_t ppt = mini->pixelsPerTile(), column = mini->span() / 2 + 1, row = mini->span() / 2 - 2;
        std::vector<uint8_t> block;
        for (int32_t j = 0; j < ppt; ++j) {
            const uint8_t* p = &mini->pixels()[(size_t(row * ppt + j) * MiniMap::kSide + size_t(column * ppt)) * 4];
            block.insert(block.end(), p, p + ppt * 4);
        }
        return block;
    }
    // Rounds down, not towards zero, so a position just below 0 would fall in tile -1 and not in
    // tile 0.
    int32_t heroTile(float at) const { return int32_t(std::floor(at / gGameData->tileSize)); }
    // A marker at an offset from the hero, on the hero's level, with a fixed tool tip that the
    // hover test looks for.
    WorldMapMarker markerAt(float dx, float dy, int32_t kind, float size) const {
        WorldMapMarker m;
        m.position = WorldPosition{hero.level, hero.x + dx, hero.y + dy, true};
        m.kind = kind;
        m.size = size;
        m.toolTip = "marker";
        return m;
    }
    MiniMap* mini = nullptr;
    WorldPosition hero;
};

TEST_F(MiniMapScene, HalfVisibleTilesShowHalfTheirColoursAndUnseenOnesBlack) {
    const int32_t tx = heroTile(hero.x), ty = heroTile(hero.y);
    // A post on the hero's tile whose map look is a ground of the written
    // textures: the tile takes its colour.
    ResourceHandle look;
    loadShader("Textures/floor", look, ShaderLoadKind::Tile);
    gResourceSystem->waitUntilLoaded();
    ASSERT_NE(gGraphicsSystem->getShaderTexture(look), nullptr);
    EntityClient* post = gGameClient->makeEntity(1400);
    post->keys.alwaysUseMapShader = true;
    post->mapShader = look.index;
    // The spot the map asks about for a tile.
    post->storePosition(WorldPosition{0, float(tx) * gGameData->tileSize + gGameData->gridWidth,
                                      float(ty) * gGameData->tileSize + gGameData->gridHeight, true});
    // The post was placed straight on the client, so the sequence number is moved on by hand as
    // well.
    ++gGameClient->appliedSequence;
    map->reset(map->adventure(), map->identity());
    // The tile and its eight neighbours at 254 read as fully visible, which gives the unshaded
    // colours to compare with.
    for (int32_t y = ty - 1; y <= ty + 1; ++y)
        for (int32_t x = tx - 1; x <= tx + 1; ++x) setAlpha(0, x, y, 254);
    ASSERT_EQ(map->visibilityAt(tx, ty, 0), 1.0f);
    mini->updateCache();
    const std::vector<uint8_t> full = heroTileBlock();
    ASSERT_EQ(full.size(), 64u);
    // Were the full block black, half of it would be black as well and the comparison below would
    // prove nothing.
    ASSERT_GT(full[0] + full[1] + full[2], 0) << "the post's look gave the tile a colour";

    map->reset(map->adventure(), map->identity());
    // With no explored neighbour the tile reads 3 / 6, exactly half.
    setAlpha(0, tx, ty, 255);
    ASSERT_FLOAT_EQ(map->visibilityAt(tx, ty, 0), 0.5f);
    mini->updateCache();
    const std::vector<uint8_t> half = heroTileBlock();
    for (size_t i = 0; i < full.size(); i += 4) {
        // Halves round away from zero: a channel of 201 gives 100.5 and must read 101.
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(half[i + k], std::lround(full[i + k] * 0.5)) << i << " " << k;
        EXPECT_EQ(half[i + 3], full[i + 3]) << "the alpha stays";
        EXPECT_EQ(half[i + 3], 255);
    }

    // With nothing explored the tile is still painted, as opaque black: only the colours go to 0,
    // the alpha stays 255.
    map->reset(map->adventure(), map->identity());
    mini->updateCache();
    const std::vector<uint8_t> unseen = heroTileBlock();
    for (size_t i = 0; i < unseen.size(); i += 4)
        EXPECT_EQ((std::vector<uint8_t>{unseen[i], unseen[i + 1], unseen[i + 2], unseen[i + 3]}),
                  (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST_F(MiniMapScene, MarkersReach75ZoomStepsInEachAxis) {
    struct Case {
        const char* zoom;
        float dx, dy;
        bool added;
    };
    // The reach is 75 x zoom: 600 at 8, 1200 at 16 and 2400 at 32, with the limit itself included.
    // Each axis is tested alone, so (600, 600) is added although it is about 849 units away in a
    // straight line.
    const Case cases[] = {
        {"8", 600.0f, 600.0f, true},     {"8", 601.0f, 600.0f, false},   {"8", 600.0f, -601.0f, false},
        {"8", -600.0f, -600.0f, true},   {"16", 1200.0f, 1200.0f, true}, {"16", 1201.0f, 0.0f, false},
        {"32", -2400.0f, 2400.0f, true}, {"32", 0.0f, -2401.0f, false},
    };
    for (const Case& c : cases) {
        gUserVarSystem->setTextByName("miniMapZoom", c.zoom);
        mini->updateCache();
        mini->buildMarkers();
        // buildMarkers puts in markers of its own, so the test counts the difference and not the
        // total.
        const size_t before = mini->markers().size();
        mini->addMarkerIfNear(markerAt(c.dx, c.dy, 0, 4.0f));
        EXPECT_EQ(mini->markers().size() - before, c.added ? 1u : 0u) << c.zoom << " " << c.dx << " " << c.dy;
    }
}

TEST_F(MiniMapScene, AHoveredMarkerGrowsFourTimesUpTo32) {
    struct Case {
        int32_t kind;
        float size, hovered;
    };
    // Four times 12 is 48, which is held to 32. Four times 4 is 16, under the limit.
    for (const Case c : {Case{8, 12.0f, 32.0f}, Case{9, 12.0f, 32.0f}, Case{0, 4.0f, 16.0f}}) {
        mini->buildMarkers();
        mini->addMarkerIfNear(markerAt(200.0f, -150.0f, c.kind, c.size));
        // The new marker is the last of the list. The index is kept, as the marker is needed
        // before and after the hover.
        const size_t added = mini->markers().size() - 1;
        const Vec2 s = mini->markerScreenPosition(mini->markers()[added]);
        mini->hoverAt(s.x + 3.0f, s.y);
        EXPECT_EQ(mini->markers()[added].size, c.hovered) << c.kind;
        std::string text;
        Vec2 position, size;
        float alpha = 0.0f;
        ASSERT_TRUE(mini->getToolTip(text, position, size, alpha));
        EXPECT_EQ(text, "marker");
        EXPECT_EQ(size.x, 8.0f);
        // The tool tip's box is 8 wide and starts 4 left of the marker, so it is centred on the
        // marker and not on the mouse, which is 3 to the right.
        EXPECT_FLOAT_EQ(position.x, s.x - 4.0f);
    }
}

TEST_F(MiniMapScene, HiddenInterfaceOrMiniMapDrawsAndRepaintsNothing) {
    ASSERT_NE(gClientSystem->localPlayerNumber(), -1);
    struct Case {
        const char* drawUI;
        const char* on;
        bool drawn;
    };
    // The last case repeats the first, to show that drawing comes back after it was switched off.
    for (const Case c : {Case{"1", "1", true}, Case{"0", "1", false}, Case{"1", "0", false}, Case{"1", "1", true}}) {
        gUserVarSystem->setTextByName("drawUI", c.drawUI);
        gUserVarSystem->setTextByName("miniMapOn", c.on);
        // Makes a repaint due each time, so a count that doesn't move comes from the hidden map
        // and not from a cache that was still good.
        mini->invalidate();
        const int32_t repaints = mini->repaints();
        // A new recorder for each case, so that it holds just the calls of the one draw below.
        GlRecorder recorder;
        mini->draw();
        EXPECT_EQ(mini->repaints() - repaints, c.drawn ? 1 : 0) << c.drawUI << c.on;
        EXPECT_EQ(recorder.calls.empty(), !c.drawn) << c.drawUI << c.on;
    }
}

// With a font of plain 10 x 16 glyphs for the zone names.
class WorldMapNames : public MiniMapScene {
protected:
    void moreSystems(SystemsSetup& setup) override {
        MiniMapScene::moreSystems(setup);
        // The function set by the base class is copied out before the field is overwritten, and
        // captured by value, so the new one can run it first and the level textures are still
        // written.
        const std::function<void()> textures = setup.beforeSteps;
        setup.beforeSteps = [textures] {
            textures();
            namespace fs = std::filesystem;
            const fs::path folder(gFileSystem->getFolder(AssetUserWritable));
            fs::create_directories(folder / "Fonts");
            fs::create_directories(folder / "Textures/Fonts");
            // The font is a text file: 256 indexes, each character code pointing to the entry of
            // the same number, then 256 equal glyph entries.
            std::string font = "size 16\ncharIndexes\n{\n";
            for (int32_t c = 0; c < 256; ++c) font += std::to_string(c) + " ";
            font += "\n}\ncharData\n{\n";
            for (int32_t c = 0; c < 256; ++c) font += "0 0 1 1 10 16\n";
            std::ofstream(folder / "Fonts/plain.fnt") << font << "}\n";
            const std::vector<uint8_t> pixels(8 * 8 * 4, 255);
            const std::vector<char> image = encodeTga(8, 8, 4, pixels.data());
            std::ofstream(folder / "Textures/Fonts/plain.tga", std::ios::binary)
                .write(image.data(), std::streamsize(image.size()));
            convertTgaToRtx("Textures/Fonts/plain", AssetUserWritable, AssetUserWritable);
        };
    }
    void SetUp() override {
        MiniMapScene::SetUp();
        if (HasFatalFailure()) return;
        // The standard font of the names is the second of the list.
        gGameData->fontNames.resize(std::max<size_t>(gGameData->fontNames.size(), 2));
        gGameData->fontNames[1] = "Fonts/plain.fnt";
        // The standard resources are loaded again now that the font list names the font written
        // above. The cast holds because moreSystems put a HeadlessGraphicsSystem in the setup.
        static_cast<HeadlessGraphicsSystem*>(gGraphicsSystem)->loadStandardResources();
        gResourceSystem->waitUntilLoaded();
        gUserVarSystem->setTextByName("drawWorldMap", "1");
        gUserVarSystem->setTextByName("wm_showZoneNames", "1");
    }
};

TEST_F(WorldMapNames, AnOffGridLevelIsDrawnAloneWithItsName70Higher) {
    const ResourceHandle& font = gGraphicsSystem->standardHandle(3);
    // An unloaded font would measure nothing, and the places worked out from the text size below
    // would be wrong.
    ASSERT_GT(gGraphicsSystem->measureText("Town", font).width, 0.0f) << "the names' font is loaded";
    // A neighbour at the town's depth with a record of its own.
    int32_t neighbour = -1;
    for (int32_t i = 1; i < gWorld->getLevelCount() && neighbour < 0; ++i) {
        const Level* level = gWorld->getLevel(i);
        // The name has to differ from the town's, or a string drawn for one level could be taken
        // for the other's.
        if (level->depth == gWorld->getLevel(0)->depth && level->gridColumn >= 0 && level->gridRow >= 0 &&
            gWorld->getLevelName(i) != gWorld->getLevelName(0))
            neighbour = i;
    }
    ASSERT_GE(neighbour, 0);
    map->getLevelMap(0, true);
    map->getLevelMap(neighbour, true);
    ASSERT_EQ(gClientSystem->getPlayerPosition().level, 0);

    // Each string is one batch: the top-left corner of its glyphs, in clip
    // space, is the point it was drawn at.
    std::vector<GlDrawnBounds> drawn;
    // The recorder lives only as long as the draw. Its bounds are copied out for the checks that
    // follow.
    auto drawMap = [&] {
        GlRecorder recorder;
        map->draw();
        drawn = recorder.drawnBounds;
    };
    // Works out where the name must start: the level's point on the screen less half the text's
    // size and less the lift, cut to whole pixels, then turned into clip space and searched for
    // among the drawn batches.
    auto nameDrawnAt = [&](int32_t level, float lift) {
        const TextSize size = gGraphicsSystem->measureText(gWorld->getLevelName(level), font);
        const Vec2 s = map->levelToWorld(level, Vec2{}, true, true);
        const float x = gGraphicsSystem->toClipX(float(int32_t(s.x - size.width / 2.0f)));
        const float y = gGraphicsSystem->toClipY(float(int32_t(s.y - size.height / 2.0f - lift)));
        // The top of the text may be the smaller or the larger y in clip space, so either edge may
        // match. The tolerance is far below one pixel: on a screen 800 wide a pixel is 2 / 800 =
        // 0.0025.
        for (const GlDrawnBounds& b : drawn)
            if (std::fabs(b.minX - x) < 1e-4f && (std::fabs(b.minY - y) < 1e-4f || std::fabs(b.maxY - y) < 1e-4f))
                return true;
        return false;
    };

    drawMap();
    EXPECT_TRUE(nameDrawnAt(0, 0.0f)) << "the town's name centred on its level";
    EXPECT_FALSE(nameDrawnAt(0, 70.0f));
    EXPECT_TRUE(nameDrawnAt(neighbour, 0.0f)) << "the neighbour is on the same grid";

    const int32_t column = gWorld->getLevel(0)->gridColumn;
    // A column of -1 takes the town off the grid. The old column is put back at the end.
    gWorld->getLevel(0)->gridColumn = -1;
    drawMap();
    EXPECT_TRUE(nameDrawnAt(0, 70.0f)) << "off the grid: 70 higher";
    EXPECT_FALSE(nameDrawnAt(0, 0.0f));
    // The neighbour is looked for at both heights, so neither a raised nor a plain name of it goes
    // unnoticed.
    EXPECT_FALSE(nameDrawnAt(neighbour, 70.0f)) << "drawn alone";
    EXPECT_FALSE(nameDrawnAt(neighbour, 0.0f));
    gWorld->getLevel(0)->gridColumn = column;
}

// ---- The file ----

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Writes the bits of the float unchanged. The copy through memcpy avoids reading a float through a
// pointer to another type.
void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(out, v);
}

// A map file written byte by byte: per record the level, its pixels (the
// tile's index in red, the level in green, 255 explored) and, from version
// 35, a gate and the given connections.
struct FileRecord {
    int32_t level;
    std::vector<WorldPosition> connections;
};
// The file starts with version, adventure and seed. A 1 stands before each record, and a 0 in its
// place ends the file.
std::vector<uint8_t> mapFile(int32_t version, int32_t adventure, uint32_t seed, int32_t n,
                             const std::vector<FileRecord>& records) {
    std::vector<uint8_t> out;
    put32(out, uint32_t(version));
    put32(out, uint32_t(adventure));
    put32(out, seed);
    for (const FileRecord& r : records) {
        put32(out, 1);
        put32(out, uint32_t(r.level));
        // The shifts bind before the ors, and the lowest byte is written first, so the bytes come
        // out as red, green, blue, alpha. Tile 5 of level 3 gives 5, 3, 0, 255. With n at 16 the
        // index ends at 255 and just fits in the red byte.
        for (int32_t i = 0; i < n * n; ++i) put32(out, uint32_t(i & 0xff) | uint32_t(r.level & 0xff) << 8 | 255u << 24);
        // Before version 35 a record ends after its pixels.
        if (version < 35) continue;
        put32(out, uint32_t(r.level));
        putFloat(out, 100.0f);
        putFloat(out, 200.0f);
        put32(out, uint32_t(r.connections.size()));
        for (const WorldPosition& at : r.connections) {
            put32(out, uint32_t(at.level));
            putFloat(out, at.x);
            putFloat(out, at.y);
        }
    }
    put32(out, 0);
    return out;
}

// Feeds map files to the reader from memory and takes back what the map writes, so a test can
// compare or damage single bytes.
class WorldMapFile : public WorldMapGame {
protected:
    // A damaged file read here is kept from saves for the rest of the run.
    ~WorldMapFile() override { clearRefusedUserFiles(); }
    // The bytes are appended first, so the stream has to be rewound for the reader to start at the
    // version. The name given is the one that turns up in the log messages.
    bool readBytes(const std::vector<uint8_t>& bytes) {
        BitStream in;
        in.appendBytes(bytes.data(), bytes.size());
        in.rewind();
        return map->read(in, "chars/Test.map");
    }
    std::vector<uint8_t> written() {
        BitStream out;
        map->write(out);
        return std::vector<uint8_t>(out.data(), out.data() + out.size());
    }
};

TEST_F(WorldMapFile, RoundTripRestoresPixelsGatesAndConnections) {
    ASSERT_GT(gWorld->getLevelCount(), 5);
    map->explore(WorldPosition{0, 558.0f, 544.0f, true});
    // The first connection has level -1, an unset place in the list. It has to be written too, or
    // the second would come back as index 0.
    map->getLevelMap(5, true)->connections = {WorldPosition{-1, 0, 0, true}, WorldPosition{5, 32.0f, 64.0f, true}};
    map->getLevelMap(5, true)->gate = WorldPosition{5, 300.0f, 400.0f, true};
    // Byte 7 is the explored value of the second pixel, 1 * 4 + 3.
    map->getLevelPixels(5, false)[7] = 99;
    // Copied because the reset below drops the records these pointers lead into.
    const std::vector<uint8_t> level0(map->getLevelPixels(0, false), map->getLevelPixels(0, false) + n * n * 4);
    const std::vector<uint8_t> bytes = written();
    // Two records, for 0 then 5: 12 bytes of head, per record 1 + level +
    // pixels + gate + count (+ 12 a connection), and the closing 0.
    const size_t record = 4 + 4 + size_t(n * n * 4) + 12 + 4;
    // With n at 16 a record without connections is 4 + 4 + 1024 + 12 + 4 = 1048 bytes, so the file
    // is 12 + 2 * 1048 + 24 + 4 = 2136.
    ASSERT_EQ(bytes.size(), 12 + record + record + 2 * 12 + 4);
    // Byte 16 follows the head of 12 and the record's 1, so it is the low byte of the first level.
    // The next line finds the second level 1048 bytes later.
    EXPECT_EQ(bytes[16], 0);
    EXPECT_EQ(bytes[12 + record + 4], 5);

    // This goes through a real file, so the path made from the hero's name and the load from disk
    // are tested along with the format.
    gFileSystem->saveFileSafely(WorldMap::filePath("Mr. Reed"), bytes.data(), bytes.size());
    map->reset(map->adventure(), map->identity());
    map->load("Mr. Reed");
    // The count is the highest level with a record plus one. Levels 1 to 4 have a place in it but
    // no record.
    ASSERT_EQ(map->levelMapCount(), 6);
    for (int32_t level = 1; level <= 4; ++level) EXPECT_EQ(map->getLevelMap(level, false), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(map->getLevelPixels(0, false), map->getLevelPixels(0, false) + n * n * 4), level0);
    EXPECT_EQ(map->getLevelPixels(5, false)[7], 99);
    EXPECT_EQ(map->getGatePosition(5).x, 300.0f);
    EXPECT_EQ(map->getConnectionPosition(5, 1).y, 64.0f);
    // Writing the loaded map again must give the same bytes, which also covers the fields not
    // compared above.
    EXPECT_EQ(written(), bytes);
}

TEST_F(WorldMapFile, OldAndCurrentVersionsLoad) {
    const int32_t adventure = map->adventure();
    const uint32_t seed = map->identity();
    ASSERT_TRUE(readBytes(mapFile(34, adventure, seed, n, {{1, {}}, {2, {}}})));
    // Byte 1 of a pixel is green, where mapFile put the level.
    EXPECT_EQ(map->getLevelPixels(2, false)[1 * 4 + 1], 2);
    EXPECT_EQ(map->getLevelMap(1, false)->gate.level, -1) << "a version-34 file has every gate unseen";
    EXPECT_TRUE(map->getLevelMap(1, false)->connections.empty());

    ASSERT_TRUE(readBytes(mapFile(103, adventure, seed, n, {{3, {WorldPosition{3, 10.0f, 20.0f, true}}}})));
    EXPECT_EQ(map->getLevelMap(1, false), nullptr) << "a load drops what was there";
    EXPECT_EQ(map->getLevelMap(3, false)->gate.x, 100.0f);
    EXPECT_EQ(map->getConnectionPosition(3, 0).y, 20.0f);
    EXPECT_EQ(map->getLevelPixels(3, false)[5 * 4], 5);
}

TEST_F(WorldMapFile, ANewerVersionIsReportedAndReadOn) {
    // The body has the current layout and only the version number is higher. The reader puts a
    // message in the log and still takes the records.
    ASSERT_TRUE(readBytes(mapFile(kSaveFileVersion + 1, map->adventure(), map->identity(), n, {{1, {}}})));
    EXPECT_NE(map->getLevelMap(1, false), nullptr);
    EXPECT_NE(env->log().find("Save game is either corrupt or from a newer version than the game: chars/Test.map"),
              std::string::npos);
}

TEST_F(WorldMapFile, AMapOfAnotherWorldIsDroppedAtTheNextUpdate) {
    // The seed is one off. The read itself succeeds, as the world is compared in the next update
    // and not while reading.
    ASSERT_TRUE(readBytes(mapFile(103, map->adventure(), map->identity() + 1, n, {{1, {}}})));
    ASSERT_NE(map->getLevelMap(1, false), nullptr);
    map->update();
    EXPECT_EQ(map->getLevelMap(1, false), nullptr) << "the other world's level is gone";
    EXPECT_EQ(map->identity(), uint32_t(gWorld->seed));
}

TEST_F(WorldMapFile, DamagedFilesLeaveAnEmptyMap) {
    const int32_t adventure = map->adventure();
    const uint32_t seed = map->identity();
    const std::vector<uint8_t> good = mapFile(103, adventure, seed, n, {{1, {}}, {2, {WorldPosition{2, 1, 1, true}}}});
    // The first level follows the head of 12 and the record's 1. The first count follows that
    // level, 1024 bytes of pixels and the 12 of the gate, at byte 1056.
    const size_t firstLevel = 16, firstCount = 20 + size_t(n * n * 4) + 12;
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
        return bytes;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + long(size)); };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The level count itself is the first level past the world. A count of 65 needs 780 bytes and
    // 1064 follow it, so the end of the data alone would not stop that list. Cutting 8 bytes takes
    // the closing 0 and the last connection's y; cutting 4 takes just the closing 0.
    const Case cases[] = {
        {"level -1", with(firstLevel, uint32_t(-1))},
        {"level 10^9", with(firstLevel, 1000000000u)},
        {"level past the world", with(firstLevel, uint32_t(gWorld->getLevelCount()))},
        {"count 10^9", with(firstCount, 1000000000u)},
        {"count -1", with(firstCount, uint32_t(-1))},
        {"count 65", with(firstCount, 65u)},
        {"cut mid-record", cut(firstLevel + 4 + 100)},
        {"cut in the connections", cut(good.size() - 8)},
        {"no closing 0", cut(good.size() - 4)},
        {"only a version", cut(4)},
    };
    for (const Case& c : cases) {
        // A good map is loaded before each case, so an empty map afterwards shows that the damaged
        // read cleared it, including any records it had read before the damage.
        ASSERT_TRUE(readBytes(good)) << c.name;
        ASSERT_GT(map->levelMapCount(), 0);
        // The search in the log starts here, so the message of an earlier case can't stand in for
        // this one.
        const size_t before = env->log().size();
        EXPECT_FALSE(readBytes(c.bytes)) << c.name;
        EXPECT_EQ(map->levelMapCount(), 0) << c.name;
        EXPECT_NE(env->log().find("World map file chars/Test.map is damaged; the map starts empty", before),
                  std::string::npos)
            << c.name;
    }
}

}  // namespace
