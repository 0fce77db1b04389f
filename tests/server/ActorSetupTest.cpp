// Actors set up from a monster type on the monster fixture: the hall they
// stand in, the base stats by level and world difficulty, the person rule,
// hiding in groups and the spending of skill points.
#include <gtest/gtest.h>

#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/MonsterWorld.h"

namespace {

TEST(ActorSetupTest, TheHallHasItsWallsPillarsAndSealedCell) {
    MonsterWorld world;
    ASSERT_TRUE(world.built());
    ASSERT_TRUE(gWorld->isLevelLoaded(0));
    struct Tile {
        int32_t column, row;
        bool blocked;
    };
    const Tile tiles[] = {
        {0, 0, true},   {15, 5, true},  {7, 15, true},  {5, 0, true},    // the outer walls
        {2, 7, true},   {4, 7, true},   {12, 7, true},                   // pillars
        {3, 7, false},  {13, 7, false}, {14, 7, false},                  // the gaps between them
        {10, 2, true},  {13, 5, true},  {11, 2, true},  {12, 5, true},   // the cell's walls
        {11, 3, false}, {12, 4, false},                                  // its inside
        {1, 1, false},  {7, 8, false},  {8, 8, false},  {14, 14, false}  // open floor
    };
    for (const Tile& t : tiles)
        EXPECT_EQ(gWorld->isPositionBlocked(HallTiles::at(t.column, t.row)), t.blocked) << t.column << "," << t.row;
}

TEST(ActorSetupTest, TheFixtureTypesAreLoadedWithTheirArchetypes) {
    MonsterWorld world;
    for (const char* name :
         {"MonsterFixtureBrute", "MonsterFixtureVillager", "MonsterFixtureKiller", "MonsterFixtureLurker"}) {
        const MonsterTypeDefinition* type = MonsterWorld::type(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_NE(type->archetype, nullptr) << name;
    }
    EXPECT_FLOAT_EQ(MonsterWorld::type("MonsterFixtureKiller")->archetype->victimRaiseDeadTime, 6.0f);
    EXPECT_TRUE(MonsterWorld::type("MonsterFixtureVillager")->archetype->npc);
}

}  // namespace
