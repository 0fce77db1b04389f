// The Game's levels: the spatial index following entities, the answers for
// levels out of range, level activity, and relocation of what stands in walls.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/LevelIndex.h"
#include "server/WorldSetup.h"
#include "server/objects/Gate.h"
#include "support/TestSupport.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {

class LevelIndexTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s =
            databaseSetup(fixturePath("worldgen/base"), {"listeners", "events", "gameData", "world", "game"});
        return s;
    }
    LevelIndexTest() : env_(setup()) {}
    SystemsEnvironment env_;
};

TEST_F(LevelIndexTest, IndexFollowsEntitiesAcrossLevels) {
    gGame->levels().levelRecords().clear();
    for (int32_t i = 0; i < 3; ++i) gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
    auto* entity = new Entity();
    entity->storePosition(WorldPosition{1, 10.0f, 10.0f, true});
    const int32_t number = gGame->addEntity(entity, 0, false);
    std::vector<int32_t> ids;
    gGame->levels().collectLevelEntities(1, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{number}));
    entity->setPosition(WorldPosition{2, 30.0f, 30.0f, true});
    ids.clear();
    gGame->levels().collectLevelEntities(1, ids);
    EXPECT_TRUE(ids.empty());
    gGame->levels().collectLevelEntities(2, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{number}));
    gGame->deleteEntity(entity, true);
    ids.clear();
    gGame->levels().collectLevelEntities(2, ids);
    EXPECT_TRUE(ids.empty());
    gGame->clear();
}

TEST_F(LevelIndexTest, LevelsOutOfRangeAnswerNothing) {
    LevelIndex& levels = gGame->levels();
    levels.levelRecords().clear();
    for (int32_t i = 0; i < 2; ++i) levels.levelRecords().push_back(std::make_unique<LevelRecord>());
    for (int32_t level : {-1, 2, 100}) {
        EXPECT_EQ(levels.getLevelRecord(level), nullptr) << level;
        EXPECT_FALSE(levels.isLevelClearedAnnounced(level)) << level;
        levels.markLevelClearedAnnounced(level);
        EXPECT_FALSE(levels.isLevelClearedAnnounced(level)) << level;
        EXPECT_FALSE(levels.isLevelCleared(level)) << level;
        std::vector<int32_t> ids{7};
        levels.queryLevelEntities(WorldPosition{level, 10.0f, 10.0f, true}, 50.0f, true, ids);
        EXPECT_TRUE(ids.empty()) << level;
        levels.keepLevelCell(level, 0);
    }
    EXPECT_NE(levels.getLevelRecord(1), nullptr);
    EXPECT_FALSE(levels.isLevelClearedAnnounced(1));
    levels.markLevelClearedAnnounced(1);
    EXPECT_TRUE(levels.isLevelClearedAnnounced(1));
    EXPECT_FALSE(levels.isLevelClearedAnnounced(0));
    // Level 0, the town, is never cleared.
    EXPECT_FALSE(levels.isLevelCleared(0));
    gGame->clear();
    EXPECT_TRUE(levels.levelRecords().empty());
}

TEST_F(LevelIndexTest, ActivityNeedsAStartedWorldAndLeavesOnce) {
    LevelIndex& levels = gGame->levels();
    levels.onLevelActivated(2);
    EXPECT_FALSE(levels.isLevelActive(2));
    levels.activeLevels() = {1, 2, 3};
    levels.onLevelDeactivated(2);
    EXPECT_EQ(levels.activeLevels(), (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(levels.isLevelActive(2));
    EXPECT_TRUE(levels.isLevelActive(3));
    gGame->clear();
    EXPECT_TRUE(levels.activeLevels().empty());
}

SystemsSetup worldSetup() {
    SystemsSetup setup = smallWorldSetup();
    return setup;
}

TEST(LevelIndexWorldTest, RelocationMovesTheStuckButNotWhatHoldsItsPlace) {
    SystemsSetup setup = worldSetup();
    setup.rows = {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game"};
    setup.steps = {"resources", "world", "listeners"};
    SystemsEnvironment env(setup);
    gWorld->seed = 7;
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    ASSERT_TRUE(gWorld->build("World", 0, 0, "Standard", 1));
    gWorld->getLevel(1)->acquireLayout(-1);
    gWorld->getLevel(1)->ensureGenerated();
    ASSERT_TRUE(gWorld->isLevelLoaded(1));
    gGame->levels().createLevelRecords();
    const WorldPosition middle{1, gGameData->levelWidth / 2 + gGameData->gridOffsetX,
                               gGameData->levelHeight / 2 + gGameData->gridOffsetY, true};
    auto place = [&](const char* entry, float radius) {
        auto* entity = new Entity();
        if (entry) entity->setEntry(gDatabase->findEntry(entry));
        entity->setRadius(radius);
        entity->setSolid(true);
        entity->setPosition(middle);
        gGame->addEntity(entity, 0, false);
        return entity;
    };
    place("ObjectGate", 40.0f);
    Entity* holder = place("ObjectPlayerStash", 16.0f);
    Entity* stuck = place(nullptr, 16.0f);
    // A pair of gates between levels, laid out before the level was: the one
    // standing in the way moves though its kind holds its place, origin and
    // all, so that a traveller arrives on open ground.
    Gate* gates[2] = {new Gate(), new Gate()};
    const WorldPosition ends[2] = {middle, WorldPosition{0, 100.0f, 100.0f, true}};
    for (int32_t e = 0; e < 2; ++e) {
        gates[e]->setEntry(gDatabase->findEntry("ObjectGate"));
        gates[e]->setRadius(16.0f);
        gates[e]->setSolid(true);
        gates[e]->setPosition(ends[e]);
        gates[e]->setOrigin(ends[e]);
        gates[e]->setPartner(gates[1 - e]);
        gGame->addEntity(gates[e], 0, false);
    }
    gGame->levels().relocateBlockedEntities(1);
    EXPECT_EQ(holder->position().x, middle.x);
    EXPECT_EQ(holder->position().y, middle.y);
    for (Entity* moved : {stuck, static_cast<Entity*>(gates[0])}) {
        EXPECT_TRUE(moved->position().x != middle.x || moved->position().y != middle.y);
        EXPECT_EQ(moved->position().level, 1);
        EXPECT_TRUE(gGame->isSpotFree(moved->position(), moved, CollisionMask::Teleport, false));
    }
    EXPECT_EQ(gates[0]->origin().x, gates[0]->position().x);
    EXPECT_EQ(gates[0]->origin().y, gates[0]->position().y);
    EXPECT_EQ(gates[1]->position().x, 100.0f) << "the other level's gate is not this level's business";
    gGame->clear();
}

}  // namespace
