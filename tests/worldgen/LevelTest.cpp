#include <gtest/gtest.h>

#include <set>

#include "engine/console/UserVarSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/LevelCallbacks.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// Levels of the fixture base: 4 x 4 slots of 4 x 4 tiles, 2 cells a tile.
class LevelTest : public ::testing::Test {
protected:
    WorldgenEnvironment env{worldgenFixtureBase()};

    std::unique_ptr<AreaDefinition> area(const char* name) { return env.area(name); }
    static int32_t countReached(Level& level) {
        int32_t reached = 0;
        for (int32_t row = 0; row < 4; ++row)
            for (int32_t column = 0; column < 4; ++column) reached += level.isSlotReached(column, row);
        return reached;
    }
    static std::string blockName(Level& level, int32_t slot) {
        const AreaBlock* block = level.areaFile()->getBlock(level.getBlockAt(slot));
        return block ? block->name : std::string();
    }
};

// The cells of slot 5 (column 1, row 1) that a test tile at (1, 1) of its
// block touches, as offsets from the slot's first cell.
using CellSet = std::set<std::pair<int32_t, int32_t>>;
void slotCells(Level& level, CellSet& blocked, CellSet& sight) {
    blocked.clear();
    sight.clear();
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            if (level.isCellBlocked(8 + x, 8 + y)) blocked.insert({x, y});
            if (level.isCellSightBlocked(8 + x, 8 + y)) sight.insert({x, y});
        }
    }
}
}  // namespace

TEST_F(LevelTest, SameSeedGivesTheSameSlotsAlsoAfterTheLayoutWasDropped) {
    std::unique_ptr<AreaDefinition> cave = area("AreaCave");
    std::set<std::string> maps;
    for (int32_t seed : {42, 43, 44, 45}) {
        std::unique_ptr<Level> level = makeLevel(cave.get(), seed);
        generateLevel(*level);
        const std::string first = slotMap(*level);
        level->releaseLayout(-1);
        EXPECT_EQ(level->layout, nullptr);
        generateLevel(*level);
        EXPECT_EQ(slotMap(*level), first) << seed;
        maps.insert(first);
    }
    EXPECT_GT(maps.size(), 1u);
}

// Filled layouts take every slot of the used area in order; what lies
// beyond the area's limits stays empty and solid.
TEST_F(LevelTest, RowFillingKeepsToTheUsedArea) {
    std::unique_ptr<AreaDefinition> narrow = area("AreaNarrow");
    std::unique_ptr<Level> level = makeLevel(narrow.get(), 7);
    generateLevel(*level);
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 4; ++column) {
            SCOPED_TRACE(testing::Message() << column << " " << row);
            const bool used = column < 2 && row < 3;
            EXPECT_EQ(level->isSlotEmpty(column, row), !used);
            EXPECT_EQ(level->isSlotInUsedArea(column, row), used);
            if (!used) {
                EXPECT_TRUE(level->isCellBlocked(column * 8 + 4, row * 8 + 4));
            }
        }
    }
    // The area's limit counts as the level's edge: the block in its corner
    // closes its top and right sides.
    const AreaResource& file = *level->areaFile();
    for (int32_t side : {0, 2}) {
        const int32_t edge = file.getBlockEdge(level->getBlockAt(1 + 2 * 4), side);
        EXPECT_TRUE(edge == file.levelEdgeClosedKind || edge == file.closedKind) << side;
    }
}

// A passage side asks for the bottleneck block at its position and closed
// edges elsewhere; every other state asks for closed edges all along.
TEST_F(LevelTest, SideStatesDecideTheLevelEdges) {
    std::unique_ptr<AreaDefinition> plains = area("AreaPlains");
    for (int32_t state : {EdgePassage, EdgeClosed, EdgeOpen, EdgePending}) {
        SCOPED_TRACE(state);
        std::unique_ptr<Level> level = makeLevel(plains.get(), 99);
        level->sideStates[1] = state;
        level->bottleneckPositions[1] = 2;
        generateLevel(*level);
        AreaResource& file = *level->areaFile();
        for (int32_t row = 0; row < 4; ++row) {
            const int32_t edge = file.getBlockEdge(level->getBlockAt(row * 4), 1);
            if (state == EdgePassage && row == 2) {
                EXPECT_EQ(edge, file.levelBottleneckKind);
            } else {
                EXPECT_TRUE(edge == file.levelEdgeClosedKind || edge == file.closedKind) << row;
            }
        }
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_NE(file.getBlockEdge(level->getBlockAt(column), 3), file.levelBottleneckKind);
    }
}

// The block with a limit of two is placed at most twice, whatever the
// generator; its weight makes it the favourite wherever it fits.
TEST_F(LevelTest, UseLimitHoldsInBothGenerators) {
    std::unique_ptr<AreaDefinition> cave = area("AreaCave");
    std::unique_ptr<AreaDefinition> plains = area("AreaPlains");
    for (AreaDefinition* definition : {cave.get(), plains.get()}) {
        int32_t most = 0;
        for (int32_t seed = 1; seed <= 40; ++seed) {
            std::unique_ptr<Level> level = makeLevel(definition, seed);
            generateLevel(*level);
            int32_t placed = 0;
            for (int32_t slot = 0; slot < 16; ++slot) placed += blockName(*level, slot) == "twice";
            EXPECT_LE(placed, 2);
            EXPECT_LE(level->layout->blockUses[14], 2);
            most = std::max(most, placed);
        }
        EXPECT_EQ(most, 2);
    }
}

// Grown layouts start in the bottom row, never in the first column, and
// every one reaches the area's MinBlocks from its start.
TEST_F(LevelTest, GrownLayoutsStartInRowZeroAndReachMinBlocks) {
    std::unique_ptr<AreaDefinition> cave = area("AreaCave");
    std::set<int32_t> starts;
    for (uint32_t i = 0; i < 200; ++i) {
        // Seeds as the world draws them: spread over all 32 bits.
        const int32_t seed = int32_t(i * 2654435761u);
        std::unique_ptr<Level> level = makeLevel(cave.get(), seed);
        generateLevel(*level);
        const int32_t start = level->layout->startSlot;
        EXPECT_GE(start, 1);
        EXPECT_LT(start, 4);
        starts.insert(start);
        EXPECT_TRUE(level->isSlotReached(start, 0));
        EXPECT_GE(countReached(*level), cave->minBlocks) << seed;
        // Reached slots hold blocks; the rest is solid.
        for (int32_t slot = 0; slot < 16; ++slot)
            if (!level->isSlotReached(slot % 4, slot / 4)) {
                EXPECT_TRUE(level->isCellBlocked((slot % 4) * 8 + 3, (slot / 4) * 8 + 3));
            }
    }
    EXPECT_EQ(starts, (std::set<int32_t>{1, 2, 3}));
}

// Blocks that never open cannot reach MinBlocks: generation gives up after
// twenty whole layouts and keeps the last.
TEST_F(LevelTest, HopelessAreaStopsAfterTwentyLayouts) {
    std::unique_ptr<AreaDefinition> sealed = area("AreaSealed");
    std::unique_ptr<Level> level = makeLevel(sealed.get(), 5);
    generateLevel(*level);
    EXPECT_TRUE(level->layout->generated);
    EXPECT_EQ(countReached(*level), 1);
    const std::string log = env.log();
    EXPECT_EQ(countOccurrences(log, "blocks reached of 6 after 20 layouts"), 1) << log;
}

// One rule per line: what a tile at (1, 1) of the block in slot 5 adds to
// the two grids (cells from the slot's first, two to a tile side).
TEST_F(LevelTest, CellRules) {
    std::unique_ptr<AreaDefinition> cells = area("AreaCells");
    std::unique_ptr<Level> level = makeLevel(cells.get(), 3);
    generateLevel(*level);
    ASSERT_EQ(level->areaFile()->blockCount(), 11);
    const CellSet tile = {{2, 2}, {3, 2}, {2, 3}, {3, 3}};
    struct Case {
        const char* what;
        int32_t block;
        CellSet blocked;
        CellSet sight;
    };
    const std::vector<Case> cases = {
        {"plain ground adds nothing", 0, {}, {}},
        {"BlocksCollision and BlocksSight ground blocks its D x D cells in both", 1, tile, tile},
        {"BlocksCollision ground blocks movement only", 2, tile, {}},
        {"BlocksSight ground blocks sight only", 3, {}, tile},
        {"a wall lays its 1 x 3 grid", 4, {{2, 2}, {2, 3}, {2, 4}}, {}},
        {"a wall turned by 2 lays it 3 x 1", 5, {{2, 2}, {3, 2}, {4, 2}}, {}},
        {"a model without collision data blocks cell (D-1, D-1)", 6, {{3, 3}}, {}},
        {"a model with BlocksSight blocks both", 7, {{2, 2}, {3, 2}}, {{2, 2}, {3, 2}}},
        {"an ObjectType tile adds nothing, not even its ground", 8, {}, {}},
    };
    CellSet blocked, sight;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level->layout->slotBlocks[5] = c.block;
        level->refreshBlockData();
        slotCells(*level, blocked, sight);
        EXPECT_EQ(blocked, c.blocked);
        EXPECT_EQ(sight, c.sight);
    }
    // An unreached slot is solid in both grids, whatever its block.
    level->layout->slotBlocks[5] = 0;
    level->layout->slotReached.reset(5);
    level->refreshBlockData();
    slotCells(*level, blocked, sight);
    EXPECT_EQ(blocked.size(), 64u);
    EXPECT_EQ(sight.size(), 64u);
    // Its map tiles show the area's map shader.
    EXPECT_EQ(level->getMapTileShader(5, 5).index, cells->defaultMapShader.index);
    EXPECT_EQ(level->getMapTileShader(9, 9).index, level->getTileTexture(9, 9).index);
}

// The level's border: closed sides are walled in both grids, except at a
// passage's own slot; an open side is not walled at all.
TEST_F(LevelTest, LevelWallsFollowTheSideStates) {
    std::unique_ptr<AreaDefinition> cells = area("AreaCells");
    std::unique_ptr<Level> level = makeLevel(cells.get(), 3);
    level->sideStates[0] = EdgeOpen;
    level->sideStates[1] = EdgePassage;
    level->bottleneckPositions[1] = 2;
    generateLevel(*level);
    for (int32_t k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(level->isCellBlocked(0, k), k / 8 != 2);
        EXPECT_EQ(level->isCellSightBlocked(0, k), k / 8 != 2);
        EXPECT_TRUE(level->isCellBlocked(31, k));
        EXPECT_TRUE(level->isCellBlocked(k, 0));
        EXPECT_EQ(level->isCellBlocked(k, 31), k == 0 || k == 31);
    }
    EXPECT_TRUE(level->isCellBlocked(-1, 5));
    EXPECT_TRUE(level->isCellBlocked(5, 32));
    EXPECT_FALSE(level->isCellBlocked(1, 1));
}

// The ground-detail choice changes what a tile shows, and so what it
// blocks, for slots built after the change.
TEST_F(LevelTest, GroundDetailReachesTheCellsOfSlotsBuiltLater) {
    std::unique_ptr<AreaDefinition> cells = area("AreaCells");
    std::unique_ptr<Level> level = makeLevel(cells.get(), 3);
    generateLevel(*level);
    level->layout->slotBlocks[5] = 9;  // moss at (1, 1)
    level->refreshBlockData();
    EXPECT_TRUE(level->isCellSightBlocked(10, 10));  // high detail shows rock there
    gUserVarSystem->setTextByName("r_groundDetail", "3");
    level->areaFile()->applyGroundDetail();
    EXPECT_TRUE(level->isCellSightBlocked(10, 10));
    level->refreshBlockData();
    EXPECT_TRUE(level->isCellBlocked(10, 10));  // water now
    EXPECT_FALSE(level->isCellSightBlocked(10, 10));
}

TEST_F(LevelTest, CallbacksTellTheWorldWhatBecameOfTheLevel) {
    std::unique_ptr<AreaDefinition> cave = area("AreaCave");
    std::unique_ptr<Level> level = makeLevel(cave.get(), 11);
    level->index = 7;
    LevelCallbackLists lists;
    std::vector<std::string> heard;
    auto note = [&](const char* what) {
        return [&heard, what](int32_t index) { heard.push_back(what + std::to_string(index)); };
    };
    lists.levelReadyCallbacks.push_back(note("ready"));
    lists.levelShownCallbacks.push_back(note("shown"));
    lists.levelHiddenCallbacks.push_back(note("hidden"));
    lists.levelUnloadedCallbacks.push_back(note("unloaded"));
    level->callbacks = &lists;
    level->acquireLayout(-1);
    level->acquireLayout(0);
    EXPECT_TRUE(level->needsPreparation());
    level->ensureGenerated();
    EXPECT_TRUE(level->isLayoutReady());
    EXPECT_FALSE(level->needsPreparation());
    EXPECT_TRUE(level->layout->texturesAcquired);
    EXPECT_EQ(level->areaFile()->acquireCount, 1);
    level->releaseLayout(-1);
    EXPECT_FALSE(level->layout->texturesAcquired);
    EXPECT_EQ(level->areaFile()->acquireCount, 0);
    level->releaseLayout(0);
    EXPECT_EQ(level->layout, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"ready7", "shown7", "hidden7", "unloaded7"}));
    // Nothing is heard from a world being torn down.
    lists.callbacksEnabled = false;
    generateLevel(*level);
    level.reset();
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(LevelTest, PositionsNamesAndLinks) {
    std::unique_ptr<AreaDefinition> cave = area("AreaCave");
    std::unique_ptr<Level> level = makeLevel(cave.get(), 21);
    generateLevel(*level);
    for (int32_t i = 0; i < 20; ++i) {
        const WorldPosition down = level->getDownPosition();  // "0 0": anywhere open
        ASSERT_TRUE(down.valid);
        EXPECT_EQ(down.level, 0);
        int32_t slot, column, row;
        level->positionToSlot(down.x, down.y, slot, column, row);
        EXPECT_TRUE(level->isSlotReached(column, row));
    }
    const WorldPosition up = level->getUpPosition();
    EXPECT_FLOAT_EQ(up.x, 320.0f);
    EXPECT_FLOAT_EQ(up.y, 448.0f);
    level->chooseSpawnGatePosition();
    EXPECT_TRUE(level->hasSpawnGate);
    EXPECT_TRUE(level->spawnGatePosition.valid);

    // With one slot reached the draws may miss it; the bound then takes its
    // middle. With none reached, the level's middle and a warning.
    level->layout->slotReached.clearAll();
    level->layout->slotReached.set(15);
    WorldPosition only = level->getRandomOpenPosition();
    EXPECT_GE(only.x, 768.0f);
    EXPECT_GE(only.y, 768.0f);
    level->layout->slotReached.clearAll();
    only = level->getRandomOpenPosition();
    EXPECT_FLOAT_EQ(only.x, 528.0f);  // the middle, on the grid
    EXPECT_NE(env.log().find("Level 0 has no open ground"), std::string::npos);

    EXPECT_EQ(level->getName(), "Cave");
    std::unique_ptr<Level> deep = makeLevel(cave.get(), 22);
    deep->depth = 2;
    EXPECT_EQ(deep->getName(), "$$DungeonLevelName~<Cave@@2@@>~$$");
    std::unique_ptr<AreaDefinition> unnamed = area("AreaNarrow");
    std::unique_ptr<Level> nameless = makeLevel(unnamed.get(), 23);
    nameless->depth = 3;
    EXPECT_EQ(nameless->getName(), "");
    EXPECT_EQ(nameless->cachedName, "");

    Level root, middle;
    middle.parent = &root;
    level->parent = &middle;
    EXPECT_EQ(level->getRootLevel(), &root);
    LevelConnection stairs;
    stairs.targetLevel = 4;
    stairs.targetConnection = 1;
    level->connections = {LevelConnection(), stairs};
    EXPECT_EQ(level->getExitLevel(), -1);
    level->connections[1].leadsDown = true;
    EXPECT_EQ(level->getExitLevel(), 4);
    WorldPosition at;
    int32_t target = 0, back = 0;
    EXPECT_EQ(level->getConnection(1, at, target, back), 1);
    EXPECT_EQ(target, 4);
}

// An object's turn and size are drawn once per layout.
TEST_F(LevelTest, ObjectInstancesKeepTheirLookWhileTheLayoutLives) {
    std::unique_ptr<AreaDefinition> cells = area("AreaCells");
    std::unique_ptr<Level> level = makeLevel(cells.get(), 3);
    generateLevel(*level);
    level->layout->slotBlocks[5] = 10;  // the spinner at tile (5, 5)
    ResourceHandle model;
    TileObjectInstance* instance = nullptr;
    level->getTileObjectInstance(4, 4, model, instance);
    EXPECT_EQ(instance, nullptr);
    level->getTileObjectInstance(5, 5, model, instance);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->initialised);
    EXPECT_GE(instance->direction, 0);
    EXPECT_LE(instance->direction, 7);
    EXPECT_GE(instance->scale, 0.5f);
    EXPECT_LE(instance->scale, 1.5f);
    const TileObjectInstance first = *instance;
    TileObjectInstance* again = nullptr;
    level->getTileObjectInstance(5, 5, model, again);
    EXPECT_EQ(again, instance);
    EXPECT_EQ(again->direction, first.direction);
    EXPECT_EQ(again->scale, first.scale);
}
