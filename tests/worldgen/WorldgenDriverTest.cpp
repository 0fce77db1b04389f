#include <gtest/gtest.h>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/WorldGrid.h"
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
