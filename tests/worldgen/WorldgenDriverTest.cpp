#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WorldGrid.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/ShaderSystem.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldgenTestSupport.h"

// The real start-up on the sample content: the shader scripts are read, the
// area file kind is registered, and a level of every sample area generates
// with its textures, models and cells, leaving nothing amiss in the log.
TEST(WorldgenDriver, EverySampleAreaGeneratesALevel) {
    DriverOptions options;
    options.baseFolder = contentBase();
    options.frames = 2;
    int32_t areas = 0;
    options.afterFrame = [&](int frame) {
        if (frame != 0) return;
        ASSERT_NE(gShaderSystem, nullptr);
        EXPECT_GT(gShaderSystem->scriptCount(), 20);
        const ShaderScript* rock = gShaderSystem->findScript("Textures/Tiles/rock");
        ASSERT_NE(rock, nullptr);
        EXPECT_TRUE(rock->BlocksCollision && rock->BlocksSight);
        for (const char* entryName : {"AreaTown", "AreaBrackenreach", "AreaBarrows", "AreaKiln"}) {
            SCOPED_TRACE(entryName);
            AreaDefinition area;
            area.load(gDatabase->findEntry(entryName));
            ASSERT_FALSE(area.areaFileName.empty());
            EXPECT_TRUE(area.defaultShader.isSet());
            EXPECT_TRUE(area.defaultMapShader.isSet());
            for (int32_t seed : {1, 77, 4321}) {
                Level level;
                level.area = &area;
                level.seed = seed;
                level.index = 0;
                level.sideStates[1] = EdgePassage;
                level.bottleneckPositions[1] = 3;
                level.acquireLayout(-1);
                level.ensureGenerated();
                ASSERT_NE(level.areaFile(), nullptr);
                EXPECT_TRUE(level.areaFile()->acquired);
                const LevelGeometry& g = level.geometry();
                int32_t reached = 0, filled = 0;
                for (int32_t slot = 0; slot < g.slotCount(); ++slot) {
                    const int32_t column = slot % g.blocksPerRow, row = slot / g.blocksPerRow;
                    reached += level.isSlotReached(column, row);
                    filled += level.getBlockAt(slot) >= 0;
                    level.isCellBlocked(column * g.blockCellWidth + 5, row * g.blockCellHeight + 5);
                }
                if (area.levelGenerator == RandomGenerator::Normal) {
                    EXPECT_EQ(filled, g.slotCount());
                } else {
                    EXPECT_GE(reached, area.minBlocks);
                }
                // The passage's own block stands at its place on the left.
                const AreaResource& file = *level.areaFile();
                if (level.isSlotReached(0, 3) || area.levelGenerator == RandomGenerator::Normal) {
                    EXPECT_EQ(file.getBlockEdge(level.getBlockAt(3 * g.blocksPerRow), 1), file.levelBottleneckKind);
                }
                EXPECT_FALSE(level.getName().empty());
                EXPECT_TRUE(level.getMapTileShader(20, 20).isSet());
                level.releaseLayout(-1);
            }
            ++areas;
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(areas, 4);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Couldn't", "Unknown", "not saved", "the file does not list", "Added closed block",
                                "no open ground", "layouts", "Trying to reference", "inconsistent"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

// The real start-up makes the world and registers the area files; the sample
// adventure named by WorldName builds on it, every level of it generates, and
// the grid positions use is the world.
TEST(WorldgenDriver, SampleWorldBuildsOnTheRealWorld) {
    DriverOptions options;
    options.baseFolder = contentBase();
    options.frames = 2;
    int32_t levels = 0;
    options.afterFrame = [&](int frame) {
        if (frame != 0) return;
        ASSERT_NE(gWorld, nullptr);
        ASSERT_EQ(gWorldGrid, gWorld);
        const std::string adventure = gUserVarSystem->textByName("WorldName");
        EXPECT_EQ(adventure, "World");
        gWorld->seed = 0;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        ASSERT_TRUE(gWorld->build(adventure, 0, 0, "Standard", 1));
        EXPECT_NE(gWorld->seed, 0);
        EXPECT_TRUE(gWorld->applySecretSeed(int32_t(gRandomSystem->step(RandomGeneral))));
        levels = gWorldGrid->getLevelCount();
        ASSERT_GT(levels, 3);
        int32_t column = -1, row = -1, depth = -1;
        ASSERT_TRUE(gWorldGrid->getLevelLocation(0, column, row, depth));
        EXPECT_EQ(column, 1);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(depth, 0);
        EXPECT_FALSE(gWorldGrid->getLevelLocation(levels, column, row, depth));
        const Vec2 start = gWorldGrid->getAreaStartPosition(0, "");
        EXPECT_EQ(start.x, 1536.0f);
        EXPECT_EQ(gWorldGrid->getNeighbourLevel(0, 1), gWorld->getLevel(0)->neighbours[1]);
        EXPECT_EQ(gWorld->getLevel(gWorld->firstSecretLevel)->area->entry->name, "AreaLanternCellar");
        EXPECT_EQ(gWorld->npcPositions.size(), 15u);
        for (int32_t i = 0; i < levels; ++i) {
            Level& level = *gWorld->getLevel(i);
            level.acquireLayout(-1);
            level.ensureGenerated();
            EXPECT_GE(level.monsterLevel, 1);
            EXPECT_LE(level.monsterLevel, 10);
            if (level.area->entry->name != "AreaTown") {
                EXPECT_FALSE(level.monsterTypes.empty()) << i << " " << level.area->entry->name;
            }
            level.releaseLayout(-1);
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GT(levels, 3);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble :
         {"rror", "Couldn't", "Unknown", "Added closed block", "no open ground", "layouts", "not found", "Levels are"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

namespace {
// The levels that have a layout, in index order.
std::string heldLevels() {
    std::string text;
    for (int32_t i = 0; i < gWorld->levelCount; ++i)
        if (gWorld->getLevel(i)->layout) text += (text.empty() ? "" : " ") + std::to_string(i);
    return text;
}
}  // namespace

// The client's observer (key -1) walks on the sample world from the town
// through three levels while the town observer stays; the levels generate
// on the real loader thread in the frame loop. The log of the level
// callbacks is stored: a block is recentred only a full level width from
// the centre's middle, stair levels below the block are held, and the old
// block is let go only after the new one is held. Once the walker is
// removed, only the town's block stays.
TEST(WorldgenDriver, ObserverWalkAcrossThreeLevels) {
    // Steps of a quarter level along +y into the heath and the next heath
    // (turning back over an edge once), then along +x.
    struct Leg {
        int steps;
        float dx, dy;
    };
    const Leg legs[] = {{6, 0.0f, 512.0f}, {4, 0.0f, -512.0f}, {10, 0.0f, 512.0f}, {6, 512.0f, 0.0f}};
    std::vector<Vec2> moves;
    for (const Leg& leg : legs)
        for (int i = 0; i < leg.steps; ++i) moves.push_back(Vec2{leg.dx, leg.dy});

    DriverOptions options;
    options.baseFolder = contentBase();
    options.frames = int(moves.size()) + 3;
    std::string log;
    int currentFrame = 0;
    WorldPosition walker{0, 0.0f, 0.0f, true};
    int32_t centre = -1;
    bool newBlockHeld = true;
    options.afterFrame = [&](int frame) {
        // Releases log under this frame; the generation they ask for runs
        // at the start of the next one.
        currentFrame = frame;
        struct NextFrame {
            int& current;
            ~NextFrame() { ++current; }
        } next{currentFrame};
        World& world = *gWorld;
        if (frame == 0) {
            buildSampleWorld(world);
            ASSERT_EQ(world.levelCount, 12);
            auto logged = [&](const char* what) {
                return [&, what](int32_t level) {
                    log += formatString("  %d %s %d\n", currentFrame, what, level);
                    // The level the walker stands in is held before any of
                    // the old block is let go.
                    if (std::string(what) == "hidden" || std::string(what) == "unloaded") {
                        const Level* here = gWorld->getLevel(walker.level);
                        if (walker.level >= 0 && (!here || !here->layout)) newBlockHeld = false;
                    }
                };
            };
            world.callbacks.levelReadyCallbacks.push_back(logged("ready"));
            world.callbacks.levelShownCallbacks.push_back(logged("shown"));
            world.callbacks.levelHiddenCallbacks.push_back(logged("hidden"));
            world.callbacks.levelUnloadedCallbacks.push_back(logged("unloaded"));
            world.addTownObserver();
            world.addTownObserver();
            walker = WorldPosition{0, gLevelWidthUnits * 0.5f, gLevelHeightUnits * 0.5f, true};
            world.addObserver(-1, 0);
            world.addObserver(-1, 5);  // a key already there changes nothing
            EXPECT_EQ(world.observers.size(), 2u);
            log += formatString("%d start held %s\n", frame, heldLevels().c_str());
            return;
        }
        if (size_t(frame) <= moves.size()) {
            walker = offsetWorldPosition(walker, moves[size_t(frame) - 1]);
            const int32_t before = centre;
            world.updateObserver(-1, walker, &centre);
            log += formatString("%d at %d (%.0f, %.0f) centre %d", frame, walker.level, walker.x, walker.y, centre);
            if (centre != before) log += " held " + heldLevels();
            log += "\n";
            return;
        }
        if (size_t(frame) == moves.size() + 1) {
            world.removeObserver(-1);
            world.removeObserver(-1);
            log += formatString("%d removed held %s\n", frame, heldLevels().c_str());
        }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(newBlockHeld);
    if (std::getenv("THORNVALE_UPDATE_GOLDEN")) writeWholeFile(fixturePath("worldgen/observer-walk.txt"), log);
    EXPECT_EQ(log, readWholeFile(fixturePath("worldgen/observer-walk.txt")));
    const std::string text = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"rror", "Couldn't", "Unknown", "not found", "layouts"})
        EXPECT_EQ(text.find(trouble), std::string::npos) << trouble << "\n" << text;
}
