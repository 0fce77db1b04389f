// A monster's road past the doors and chests in its way, on the monster
// fixture's hall: a grunt south of the pillar row hates a hero north of it.
// A chest or a shut door in the gap straight between them is walked round
// through another gap, and the grunt bites the hero without asking for a
// path on most ticks; the thing in the way is what the search for something
// to break finds, not the hero standing beside it. The hero is set up
// through the server and the grunt given its hate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/SafeClass.h"
#include "engine/files/FileSystem.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "worldgen/SpawnSystem.h"

namespace {

constexpr float kTick = 0.05f;
constexpr int32_t kPillarRow = 7;
// The gap of the pillar row (at the odd columns) straight between them.
constexpr int32_t kStraightGap = 5;

Entity* placeObject(const char* entry, int32_t column) {
    const std::string model = gDatabase->findEntry(entry)->getString("ModelName");
    // On the gap's grid point, as a level places its objects.
    WorldPosition at = HallTiles::at(column, kPillarRow);
    snapToGrid(at.x, at.y);
    EntityBase* made =
        gSpawnSystem->createObject(FileSystem::prependFolder("Models", model), at, 0, entry, false, false);
    auto* object = dynamic_cast<Entity*>(made);
    EXPECT_NE(object, nullptr) << entry << " at " << column;
    return object;
}

TEST(ObstacleWalkTest, AMonsterGoesRoundWhatStandsInItsWay) {
    for (const char* inStraightGap : {"ChestFixtureHall", "DoorFixtureHall"}) {
        SCOPED_TRACE(inStraightGap);
        MonsterWorld world;
        ASSERT_TRUE(world.built());
        // Only what the case places stands in the hall.
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        Player* hero = addClassedHero("Warrior", HallTiles::at(kStraightGap, 10));
        hero->setOrigin(hero->position());
        SafePointer<Entity> straight(placeObject(inStraightGap, kStraightGap));
        // Not the hero, the nearest solid thing to itself.
        EXPECT_EQ(gGame->findNearestBreakable(hero->position(), 400.0f), straight.get());
        Actor* grunt = MonsterWorld::placeAwakeMonster("MonsterFixtureBreaker", HallTiles::at(kStraightGap, 4).x,
                                                       HallTiles::at(kStraightGap, 4).y);
        ASSERT_NE(grunt, nullptr);
        grunt->hate().addHate(10.0f, HateKind::Plain, hero);

        const int32_t heroHealth = hero->health();
        int32_t ticks = 0;
        int32_t searches = 0;
        for (; ticks < 600 && hero->health() == heroHealth; ++ticks) {
            gGame->update(kTick);
            searches += gGame->pathSearchesThisTick();
        }
        EXPECT_LT(hero->health(), heroHealth) << "the grunt never reached the hero in " << ticks << " ticks";
        EXPECT_TRUE(straight.get() && straight->solid()) << "broken, not walked round";
        // A walk stopped by what its plan did not see plans again on every tick.
        EXPECT_LT(searches * 4, ticks) << searches << " path searches in " << ticks << " ticks";
    }
}

}  // namespace
