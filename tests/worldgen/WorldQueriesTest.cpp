#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/core/GameClock.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// The sample world (Standard, seed 2): town 0, heath 1 and 2, barrows 3 and
// 4 below level 2, kiln 5, heath 6 and 7, barrows 8 and 9 below level 7,
// the cellar 10, the hoard 11.
class WorldQueries : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<WorldgenEnvironment>(contentBase());
        buildSampleWorld(*gWorld);
        ASSERT_EQ(gWorld->levelCount, 12);
    }
    void TearDown() override { env_.reset(); }

    World& world() { return *gWorld; }
    static float grid() { return gGameData->gridWidth; }
    // The middle of a grid cell of a level; not normalised.
    static WorldPosition cellAt(int32_t level, int32_t cx, int32_t cy) {
        return WorldPosition{level, float(cx) * gGameData->gridWidth + gGameData->gridOffsetX,
                             float(cy) * gGameData->gridHeight + gGameData->gridOffsetY, true};
    }

    std::unique_ptr<WorldgenEnvironment> env_;
};

void expectNoPosition(const WorldPosition& p) {
    EXPECT_EQ(p.level, -1);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_TRUE(p.valid);
}
}  // namespace

// Every query of a level index answers its outside value below 0 and past
// the last level.
TEST_F(WorldQueries, LevelsOutsideTheWorldGiveTheOutsideValues) {
    World& w = world();
    for (int32_t level : {-1, w.levelCount, w.levelCount + 40}) {
        SCOPED_TRACE(level);
        int32_t monsterLevel = -5, column = 9, row = 9, depth = 9;
        EXPECT_EQ(w.getLevel(level), nullptr);
        EXPECT_EQ(w.getLevelMonsterLevel(level), 1);
        EXPECT_EQ(w.getLevelName(level), "");
        EXPECT_FALSE(w.getLevelLocation(level, column, row, depth));
        EXPECT_EQ(column, 0);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(depth, 9);
        EXPECT_FALSE(w.isLevelLoaded(level));
        EXPECT_FALSE(w.isSubLevel(level));
        EXPECT_EQ(w.getRootLevel(level), nullptr);
        EXPECT_EQ(w.getLevelExitLevel(level), -1);
        expectNoPosition(w.getLevelSpawnGatePosition(level));
        expectNoPosition(w.getLevelStartPosition(level));
        expectNoPosition(w.getRandomPositionInSlot(level, 1, 1));
        EXPECT_EQ(w.getAreaStartPosition(level, "").x, 0.0f);
        EXPECT_EQ(w.pickLevelMonsterType(level, monsterLevel), nullptr);
        EXPECT_EQ(monsterLevel, -5);
        EXPECT_EQ(w.getLevelChestBlock(level), nullptr);
        EXPECT_EQ(w.rollBlockChestCount(level, 3, 1.0f), 0);
        EXPECT_EQ(w.rollBlockMonsterCount(level, 3, true, 1.0f), 0);
        EXPECT_EQ(w.rollLevelTrapsPerBlock(level, 1.0f), 0);
        EXPECT_EQ(w.rollLevelObjectsPerBlock(level, 1.0f), 0);
        EXPECT_FALSE(w.isSpecialRoomSlot(level, 3));
        EXPECT_FALSE(w.isPositionSheltered(WorldPosition{level, 100.0f, 100.0f, true}));
        EXPECT_FALSE(w.isSlotInUsedArea(level, 1, 1));
        EXPECT_TRUE(w.isSlotEmpty(level, 1, 1));
        EXPECT_FALSE(w.isSlotReached(level, 1, 1));
        MonsterTypeDefinition* type = gWorld->getLevel(1)->monsterTypes.front();
        w.addLevelExtraMonsterType(level, type, 2.0f, 77);
        EXPECT_FALSE(w.levelHasMonsterType(level, type));
        const Color sun = w.getLevelSunColor(level, 12.0f);
        EXPECT_EQ(sun.red + sun.green + sun.blue, 0.0f);
        EXPECT_EQ(w.getLevelColorTransitionTime(level), 0.0f);
        EXPECT_EQ(w.getLevelSoundFileName(level), "");
        EXPECT_EQ(w.getLevelMusicName(level), "Music/vale.ogg");
        EXPECT_EQ(w.getLevelMapShader(level).index, -1);
        EXPECT_EQ(w.getAreaValueForLevel(level), nullptr);
        EXPECT_FALSE(w.canLevelBePurged(level));
        EXPECT_FALSE(w.areTrapsAllowed(level));
        EXPECT_EQ(w.getNeighbourLevel(level, 1), -1);
        EXPECT_TRUE(w.isPositionBlocked(WorldPosition{level, 100.0f, 100.0f, true}));
        EXPECT_TRUE(w.isPositionSightBlocked(WorldPosition{level, 100.0f, 100.0f, true}));
        EXPECT_EQ(w.getMapTileShader(level, 3, 3).index, -1);
        EXPECT_EQ(w.getTileTexture(level, 3, 3).index, -1);
        ResourceHandle model;
        TileObjectInstance* instance = nullptr;
        EXPECT_EQ(w.resolveTileAt(level, 3, 3, model, instance), nullptr);
        EXPECT_EQ(model.index, -1);
        EXPECT_EQ(instance, nullptr);
    }
    EXPECT_EQ(w.getAreaStartPosition(0, "").x, 1536.0f);
    // A level without a type asked about it.
    EXPECT_FALSE(w.levelHasMonsterType(1, nullptr));
}

// What the levels and their areas answer, the adventure's lists and the
// town's layout.
TEST_F(WorldQueries, LevelAreaAndAdventureAnswers) {
    World& w = world();
    const DatabaseEntry* kiln = gDatabase->findEntry("AreaKiln");
    ASSERT_NE(w.findLevelOfArea(kiln), nullptr);
    EXPECT_EQ(w.findLevelOfArea(kiln)->index, 5);
    EXPECT_EQ(w.findLevelOfArea(nullptr), nullptr);
    EXPECT_EQ(w.findLevelOfArea(gDatabase->findEntry("GameSystem")), nullptr);

    EXPECT_EQ(w.getLevelExitLevel(2), 3);
    EXPECT_EQ(w.getLevelExitLevel(1), -1);
    EXPECT_TRUE(w.isSubLevel(4));
    EXPECT_FALSE(w.isSubLevel(2));
    EXPECT_EQ(w.getRootLevel(4)->index, 2);
    EXPECT_EQ(w.getLevelMonsterLevel(5), w.getLevel(5)->monsterLevel);
    EXPECT_EQ(w.getLevelName(1), w.getLevel(1)->getName());
    int32_t monsterLevel = 0;
    EXPECT_NE(w.pickLevelMonsterType(1, monsterLevel), nullptr);
    EXPECT_EQ(monsterLevel, w.getLevel(1)->monsterLevel);

    // Music: the area's own, else the adventure's.
    EXPECT_EQ(w.getLevelMusicName(3), "Music/barrows.ogg");
    EXPECT_EQ(w.getLevelMusicName(10), "Music/vale.ogg");
    EXPECT_EQ(w.getLevelSoundFileName(3), "Sounds/barrows.lsb");
    EXPECT_EQ(w.getLevelColorTransitionTime(1), 4.0f);
    EXPECT_TRUE(w.canLevelBePurged(1));
    EXPECT_FALSE(w.canLevelBePurged(3));
    EXPECT_TRUE(w.areTrapsAllowed(3));
    EXPECT_TRUE(w.areUniqueMonstersAllowed(5));
    EXPECT_EQ(w.getGateObjectName(0, 1, false, 1), "ObjectGate");
    EXPECT_EQ(w.getGateObjectName(2, 3, true, 0), w.getLevel(2)->area->getGateName(3, true));
    {
        const ResourceHandle map = w.getLevelMapShader(5);
        EXPECT_EQ(map.index, w.getLevel(5)->area->defaultMapShader.index);
        EXPECT_NE(map.index, -1);
    }
    // Midday is the day colour, midnight the night colour.
    const Level& heath = *w.getLevel(1);
    EXPECT_EQ(w.getLevelSunColor(1, 12.0f).red, heath.daySunColor.red);
    EXPECT_EQ(w.getLevelSunColor(1, 0.0f).blue, heath.nightSunColor.blue);

    EXPECT_EQ(w.getWorldSizeName(), "Standard");
    EXPECT_EQ(w.getBeginningQuest(0), "QuestTutorialArm");
    EXPECT_EQ(w.getBeginningQuest(1), "");
    EXPECT_EQ(w.getBeginningQuest(-1), "");
    EXPECT_EQ(w.getPlayerStatusEffect(0), "");
    EXPECT_EQ(w.getTownGatePosition(1).x, 2976.0f);
    for (int32_t i : {-1, 2}) {
        EXPECT_EQ(w.getTownGatePosition(i).x, 1536.0f);
        EXPECT_EQ(w.getTownGatePosition(i).y, 1536.0f);
    }
    EXPECT_TRUE(w.hasNpcPosition(14));
    EXPECT_FALSE(w.hasNpcPosition(15));
    EXPECT_FALSE(w.hasNpcPosition(-1));
    EXPECT_EQ(w.getNpcPosition(0).x, 1216.0f);
    expectNoPosition(w.getNpcPosition(15));
    EXPECT_EQ(w.getNpcDirection(14), w.npcDirections[14]);
    EXPECT_EQ(w.getNpcDirection(15), 0);
}

// The adventure's great time is 5400 s (score x 1.5), the good time 10800 s
// (x 1.2); both tests are strict.
TEST_F(WorldQueries, TimeScores) {
    World& w = world();
    auto clock = [](float seconds) {
        GameClock made;
        made.seconds = seconds;
        made.normalize();
        return made;
    };
    struct Case {
        float seconds;
        bool great, good;
        float mult;
    };
    const Case cases[] = {{0.0f, true, true, 1.5f},       {5399.5f, true, true, 1.5f},
                          {5400.0f, false, true, 1.2f},   {10799.0f, false, true, 1.2f},
                          {10800.0f, false, false, 1.0f}, {90000.0f, false, false, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(w.isGreatTime(clock(c.seconds)), c.great);
        EXPECT_EQ(w.isGoodTime(clock(c.seconds)), c.good);
        EXPECT_EQ(w.getTimeScoreMult(clock(c.seconds)), c.mult);
    }
    std::string text = "left over";
    w.appendTimeScoreText(clock(7200.0f), text);
    EXPECT_EQ(text,
              "$$CurrentTime~< 2:00:00@@>~$$\n\n^c001$$GreatTime~< 1:30:00@@>~$$^c145\n"
              "^c002$$GoodTime~< 3:00:00@@>~$$^c145");
}

// Levels, tiles and cells resolve across level edges to the neighbour in
// the direction of the move; -1 where none lies.
TEST_F(WorldQueries, TilesAndCellsResolveAcrossEdges) {
    World& w = world();
    // Level 1 (column 1, row 1): neighbours 6 7 5 2 -1 0 -1 -1.
    const int32_t tiles = gGameData->levelTileWidth, cells = gGameData->levelGridWidth;
    struct Case {
        int32_t column, row;
        int32_t level, column2, row2;
    };
    const Case tileCases[] = {
        {5, 6, 1, 5, 6},           {-1, tiles, 6, tiles - 1, 0},
        {3, tiles, 7, 3, 0},       {tiles, tiles + 2, 5, 0, 2},
        {tiles + 1, 4, 2, 1, 4},   {tiles, -1, -1, 0, tiles - 1},
        {7, -2, 0, 7, tiles - 2},  {-1, -1, -1, tiles - 1, tiles - 1},
        {-3, 9, -1, tiles - 3, 9},
    };
    for (const Case& c : tileCases) {
        int32_t column = c.column, row = c.row;
        EXPECT_EQ(w.resolveNeighbourTile(1, column, row), c.level) << c.column << " " << c.row;
        EXPECT_EQ(column, c.column2);
        EXPECT_EQ(row, c.row2);
        int32_t cx = c.column == c.column2 ? c.column : c.column < 0 ? c.column : c.column - tiles + cells;
        int32_t cy = c.row == c.row2 ? c.row : c.row < 0 ? c.row : c.row - tiles + cells;
        const int32_t expectX = cx < 0 ? cx + cells : cx >= cells ? cx - cells : cx;
        const int32_t expectY = cy < 0 ? cy + cells : cy >= cells ? cy - cells : cy;
        EXPECT_EQ(w.resolveNeighbourGridCell(1, cx, cy), c.level);
        EXPECT_EQ(cx, expectX);
        EXPECT_EQ(cy, expectY);
    }

    int32_t column = 0, row = 0, level = 0, slot = 0;
    w.positionToTile(WorldPosition{3, 130.0f, 63.9f, true}, column, row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 0);
    w.positionToBlock(WorldPosition{3, 600.0f, 1100.0f, true}, level, slot);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(slot, 2 * 6 + 1);  // blocks of 512 units, 6 to a row
    w.positionToTile(WorldPosition{3, -1.0f, -64.5f, true}, column, row);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -2);

    // Across the world's border a tile shows the area's default ground; a
    // level index outside the world shows nothing.
    holdAllLevels(w);
    const ResourceHandle border = w.getTileTexture(0, -1, 5);
    EXPECT_EQ(border.index, w.getLevel(0)->area->defaultShader.index);
    const ResourceHandle across = w.getTileTexture(1, 4, -1);
    EXPECT_EQ(across.index, w.getLevel(0)->getTileTexture(4, tiles - 1).index);
    EXPECT_EQ(w.getMapTileShader(-1, 3, 3).index, -1);
    EXPECT_EQ(w.getMapTileShader(1, 3, 3).index, w.getLevel(1)->getMapTileShader(3, 3).index);
    ResourceHandle model;
    TileObjectInstance* instance = nullptr;
    TileBlend* blend = w.resolveTileAt(1, 4, -1, model, instance);
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend, w.getLevel(0)->getTileBlend(4, tiles - 1));
    releaseAllLevels(w);
}

// isPositionBlocked agrees with the cell bits of the level that holds the
// cell, on both sides of every edge of every level, and is true beyond an
// edge without a neighbour (and for a level that is not generated).
TEST_F(WorldQueries, BlockedPositionsFollowTheCellsAcrossEveryEdge) {
    World& w = world();
    EXPECT_TRUE(w.isPositionBlocked(cellAt(1, 10, 10)));  // not generated: blocked
    holdAllLevels(w);
    const int32_t cells = gGameData->levelGridWidth;
    int32_t compared = 0, beyond = 0;
    for (int32_t i = 0; i < w.levelCount; ++i) {
        Level& level = *w.getLevel(i);
        for (int32_t k = -1; k <= cells; ++k) {
            const std::pair<int32_t, int32_t> edgeCells[] = {{k, -1}, {k, 0}, {k, cells - 1}, {k, cells},
                                                             {-1, k}, {0, k}, {cells - 1, k}, {cells, k}};
            for (auto [cx, cy] : edgeCells) {
                const WorldPosition p = cellAt(i, cx, cy);
                int32_t hx = cx, hy = cy;
                const int32_t holder = w.resolveNeighbourGridCell(i, hx, hy);
                if (holder < 0) {
                    EXPECT_TRUE(w.isPositionBlocked(p)) << i << " " << cx << " " << cy;
                    EXPECT_TRUE(w.isPositionSightBlocked(p));
                    ++beyond;
                    continue;
                }
                Level& other = *w.getLevel(holder);
                EXPECT_EQ(w.isPositionBlocked(p), other.isCellBlocked(hx, hy)) << i << " " << cx << " " << cy;
                EXPECT_EQ(w.isPositionSightBlocked(p), other.isCellSightBlocked(hx, hy));
                WorldPosition normalised = p;
                normalised.normalize();
                EXPECT_EQ(w.isPositionBlocked(normalised), other.isCellBlocked(hx, hy));
                ++compared;
            }
        }
        (void)level;
    }
    EXPECT_GT(compared, 3000);
    EXPECT_GT(beyond, 1000);
    releaseAllLevels(w);
}

// isAreaBlocked: a radius below one cell tests the position's own cell; a
// ring's corners count once the radius reaches them; and it answers as
// testing every cell of every ring again would.
TEST_F(WorldQueries, AreaBlockedRings) {
    World& w = world();
    holdAllLevels(w);
    const float g = grid();
    // A free cell of the heath whose only blocked neighbour lies diagonally.
    Level& heath = *w.getLevel(1);
    WorldPosition spot{-1, 0.0f, 0.0f, true};
    for (int32_t cy = 2; cy < 90 && spot.level < 0; ++cy)
        for (int32_t cx = 2; cx < 90 && spot.level < 0; ++cx) {
            auto free = [&](int32_t dx, int32_t dy) { return !heath.isCellBlocked(cx + dx, cy + dy); };
            if (free(0, 0) && free(1, 0) && free(-1, 0) && free(0, 1) && free(0, -1) && !free(1, 1) && free(-1, 1) &&
                free(-1, -1) && free(1, -1))
                spot = cellAt(1, cx, cy);
        }
    ASSERT_NE(spot.level, -1);
    EXPECT_FALSE(w.isAreaBlocked(spot, g - 0.5f));
    EXPECT_FALSE(w.isAreaBlocked(spot, g));  // the corners lie farther out
    EXPECT_TRUE(w.isAreaBlocked(spot, std::sqrt(2.0f) * g));
    EXPECT_FALSE(w.isAreaBlocked(spot, -1.0f));

    // Every ring tested again, as the rule is written.
    auto literal = [&](const WorldPosition& p, float radius) {
        const int32_t n = int32_t(std::floor(radius / g));
        const bool corners = std::sqrt(2.0f) * float(n) * g <= radius;
        for (int32_t j = 0; j <= n; ++j)
            for (int32_t dx = -j; dx <= j; ++dx)
                for (int32_t dy = -j; dy <= j; ++dy) {
                    if (std::abs(dx) == std::abs(dy) && j == n && !corners) continue;
                    if (w.isPositionBlocked(offsetWorldPosition(p, Vec2{float(dx) * g, float(dy) * g}))) return true;
                }
        return false;
    };
    std::mt19937 random(7);
    int32_t blocked = 0;
    for (int32_t query = 0; query < 400; ++query) {
        const WorldPosition p{int32_t(random() % 11), float(random() % 3072), float(random() % 3072), true};
        const float radius = float(random() % 140);
        const bool answer = w.isAreaBlocked(p, radius);
        EXPECT_EQ(answer, literal(p, radius)) << p.level << " " << p.x << " " << p.y << " " << radius;
        blocked += answer;
    }
    EXPECT_GT(blocked, 40);
    EXPECT_LT(blocked, 360);
    releaseAllLevels(w);
}

// A level for a monster level: exact monster levels first, else those whose
// area's offsets reach it; fraction 0 the first, 1 the last; levels without
// monsters, and sub-levels when asked, are left out.
TEST_F(WorldQueries, LevelForMonsterLevel) {
    World& w = world();
    // Monster levels and offsets set for the case: levels 1..9 have
    // monsters; the town, the cellar and the hoard none.
    const int32_t levels[12] = {1, 3, 5, 5, 6, 9, 5, 7, 8, 9, 1, 1};
    for (int32_t i = 0; i < 12; ++i) w.getLevel(i)->monsterLevel = levels[i];
    w.getLevel(10)->area->monsterChancePerBlock = 0.0f;
    w.getLevel(11)->area->monsterChancePerBlock = 0.0f;
    ASSERT_EQ(w.getLevel(0)->area->monsterChancePerBlock, 0.0f);
    // Heath offsets -1..+1 for the case, barrows and kiln 0..0
    // (MinLevelForHigherLevelMonsters is 1: no level keeps its own upper
    // bound).
    AreaDefinition* heath = w.getLevel(1)->area;
    ASSERT_EQ(heath->name, "$$AreaBrackenreach$$");
    const int32_t heathLow = heath->minMonsterLevelOffset, heathHigh = heath->maxMonsterLevelOffset;
    heath->minMonsterLevelOffset = -1;
    heath->maxMonsterLevelOffset = 1;
    auto index = [&](int32_t monsterLevel, float fraction, bool skip) {
        const Level* found = w.findLevelForMonsterLevel(monsterLevel, fraction, skip);
        return found ? found->index : -1;
    };
    EXPECT_EQ(index(5, 0.0f, false), 2);  // exact: 2, 3, 6
    EXPECT_EQ(index(5, 0.5f, false), 3);
    EXPECT_EQ(index(5, 1.0f, false), 6);
    EXPECT_EQ(index(5, 7.0f, false), 6);
    EXPECT_EQ(index(5, -1.0f, false), 2);
    EXPECT_EQ(index(5, 0.5f, true), 6);   // 3 is below level 2
    EXPECT_EQ(index(4, 0.0f, false), 1);  // range: heath 1 (3 +- 1), heath 2 and 6 (5 +- 1)
    EXPECT_EQ(index(4, 0.5f, false), 2);
    EXPECT_EQ(index(4, 0.99f, false), 6);
    // Below MinLevelForHigherLevelMonsters a level takes no monsters above
    // its own: heath 1 no longer reaches 4.
    const int32_t threshold = gGameData->minLevelForHigherLevelMonsters;
    gGameData->minLevelForHigherLevelMonsters = 4;
    EXPECT_EQ(index(4, 0.0f, false), 2);
    gGameData->minLevelForHigherLevelMonsters = threshold;
    EXPECT_EQ(index(1, 0.0f, false), -1);  // the town, the cellar and the hoard have no monsters
    EXPECT_EQ(index(30, 0.5f, false), -1);
    heath->minMonsterLevelOffset = heathLow;
    heath->maxMonsterLevelOffset = heathHigh;
}
