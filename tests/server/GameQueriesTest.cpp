/*
 * Checks the game's spatial queries against small scenes laid out around the middle of level 0.
 * The fixture brings up the systems and adds two level records, place() puts entities at offsets
 * from that middle, and the tests then ask for the entities within a radius, the nearest one, or
 * an open spot on a ring of cells. The entities live in the global game's table, so the fixture
 * empties it after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Vector.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "support/TestSupport.h"

namespace {

class Chest : public Entity {
public:
    int32_t getEntityType() const override { return EntityTypeCode::Chest; }
};

class GameQueriesTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s;
        s.base = fixturePath("worldgen/base");
        s.console = true;
        s.random = true;
        s.database = true;
        s.loadDatabase = true;
        s.rows = {"listeners", "events", "gameData", "world", "game"};
        return s;
    }
    GameQueriesTest() : env_(setup()) {
        for (int32_t i = 0; i < 2; ++i) gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
        center_ = WorldPosition{0, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
    }
    // Members are destroyed after the destructor body, so the game is emptied while env_ and its
    // systems still stand.
    ~GameQueriesTest() override { gGame->clear(); }

    // Offsets count from center_, and the position is stored before the entity enters the table.
    // The slot is checked with EXPECT because ASSERT returns void and would not compile in a
    // function with a result.
    Entity* place(Entity* entity, float dx, float dy, int32_t maxHealth = 0, int32_t health = 0) {
        entity->storePosition(WorldPosition{center_.level, center_.x + dx, center_.y + dy, center_.valid});
        entity->setMaxHealth(maxHealth);
        entity->setHealth(health);
        EXPECT_GE(gGame->addEntity(entity, 0, false), 0);
        return entity;
    }

    SystemsEnvironment env_;
    WorldPosition center_;
};

TEST_F(GameQueriesTest, RadiusFlags) {
    Entity* asker = place(new Entity(), 0.0f, 0.0f, 10, 10);
    Entity* living = place(new Entity(), 3.0f, 0.0f, 10, 5);
    Entity* dead = place(new Entity(), 0.0f, 4.0f, 10, 0);
    Entity* object = place(new Entity(), -5.0f, 0.0f);
    Entity* chest = place(new Chest(), 0.0f, -6.0f);
    place(new Entity(), 50.0f, 0.0f, 10, 10);  // out of range
    struct Case {
        uint32_t flags;
        bool withAsker;
        std::vector<Entity*> expected;
    };
    // Read off the rows: 0x10 drops the asker, 0x40 keeps what has health above zero, 0x20 alone
    // picks the entity with a maximum but no health, and 0x800 picks the chest. Limits narrow what
    // 0x01 admits: 0x51 is 0x01, 0x10 and 0x40 together, so of the five in range only the living
    // one is left.
    const std::vector<Case> cases = {
        {0x01, true, {asker, living, dead, object, chest}},
        {0x11, true, {living, dead, object, chest}},
        {0x41, true, {asker, living}},
        {0x51, true, {living}},
        {0x21, true, {asker, living, dead, object, chest}},
        {0x20, true, {dead}},
        {0x800, false, {chest}},
        {0x1001, false, {}},
        {0x04 | 0x10, true, {living, dead, object, chest}},
    };
    for (const Case& c : cases) {
        std::vector<Entity*> found;
        gGame->findEntitiesInRadius(c.withAsker ? asker : nullptr, 10.0f, c.flags, center_, false, found);
        // Both sides are sorted by address, so the test fixes which entities are found but not
        // their order.
        std::sort(found.begin(), found.end());
        std::vector<Entity*> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << std::hex << c.flags;
    }
    // 0x10 leaves out the asker at distance 0; of the others, the living entity at 3 is nearer
    // than those at 4, 5 and 6.
    EXPECT_EQ(gGame->findNearestEntity(asker, 10.0f, 0x11, center_), living);
}

TEST_F(GameQueriesTest, WideningCountsTheBodies) {
    // The centre at 10.5 lies outside a radius of 10, but a body radius of 1 brings its edge to
    // 9.5, so only the widened search finds it.
    Entity* far = place(new Entity(), 10.5f, 0.0f);
    far->setRadius(1.0f);
    std::vector<Entity*> found;
    gGame->findEntitiesInRadius(nullptr, 10.0f, 0x01, center_, false, found);
    EXPECT_TRUE(found.empty());
    gGame->findEntitiesInRadius(nullptr, 10.0f, 0x01, center_, true, found);
    EXPECT_EQ(found, (std::vector<Entity*>{far}));
    EXPECT_EQ(gGame->roster().distanceToNearestPlayer(center_), 1e10f);
}

TEST_F(GameQueriesTest, RingsGoFromTheHighestRowLeftToRight) {
    // The mover never enters the table, so the fixture's clear() does not reach it and the test
    // deletes it at the end.
    auto* mover = new Entity();
    mover->setCollisionMask(0x2);  // no tile test; blocked by solid type 1
    const float stepX = directionToGridStep(2).x;
    const float stepY = directionToGridStep(0).y;
    ASSERT_GT(stepX, 0.0f);
    WorldPosition spot;
    ASSERT_TRUE(gGame->findOpenSpotInRing(center_, 1, spot, mover, false, false, 0));
    EXPECT_FLOAT_EQ(spot.x, center_.x - stepX);
    EXPECT_FLOAT_EQ(spot.y, center_.y + stepY);
    // Block the first two cells of the top row, where the search snaps them.
    for (float dx : {-stepX, 0.0f}) {
        float x = center_.x + dx, y = center_.y + stepY;
        snapToGrid(x, y);
        // place() adds the centre back, so it is subtracted here to hit the snapped coordinates.
        Entity* blocker = place(new Entity(), x - center_.x, y - center_.y);
        blocker->setSolid(true);
        blocker->setSolidType(1);
    }
    ASSERT_TRUE(gGame->findOpenSpotInRing(center_, 1, spot, mover, false, false, 0));
    EXPECT_FLOAT_EQ(spot.x, center_.x + stepX);
    EXPECT_FLOAT_EQ(spot.y, center_.y + stepY);
    // An unloaded level with fall-back gives the start itself.
    WorldPosition start{1, 3.3f, 4.4f, true};
    ASSERT_TRUE(gGame->findOpenSpot(start, spot, 3, mover, false, false, true, 0));
    EXPECT_EQ(spot.x, 3.3f);
    EXPECT_FALSE(gGame->findOpenSpot(start, spot, 3, mover, false, false, false, 0));
    delete mover;
}

}  // namespace
