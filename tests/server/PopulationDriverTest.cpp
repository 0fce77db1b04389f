// The real start-up on the sample content: a new world, a hero warped to the
// kiln's first level, which fills around the hero with monsters, chests and
// lit torches; the hero opens the chests it can, gold lies on the ground, and
// the log stays clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/objects/Chest.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Torch.h"
#include "support/TestSupport.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {

// The vector is a snapshot of raw pointers: walking it is unaffected by later changes to the
// entity table, but it misses entities added afterwards, and an entry dangles once its entity is
// deleted.
std::vector<Entity*> entitiesOnLevel(int32_t level) {
    std::vector<Entity*> out;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity && slot.entity->position().level == level) out.push_back(slot.entity);
    return out;
}

TEST(PopulationDriver, TheKilnFillsAroundAHeroAndItsChestsSpillGold) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 3;
    // The counters live outside the callback, which fills them by reference. A failed ASSERT
    // inside it leaves only the callback, so the run goes on and the checks after runDriver still
    // see the starting values, such as kiln at -1.
    int32_t kiln = -1, monsters = 0, chests = 0, litTorches = 0, opened = 0, gold = 0;
    options.afterFrame = [&](int frame) {
        if (frame != 1) return;
        ASSERT_NE(gGame, nullptr);
        startDriverWorld({-1, -1, "World"});
        const Level* found = gWorld->findLevelOfArea(gDatabase->findEntry("AreaKiln"));
        ASSERT_NE(found, nullptr);
        kiln = found->index;
        gWorld->addObserver(7, kiln);
        gWorld->generatePendingLevels();
        ASSERT_TRUE(gWorld->isLevelLoaded(kiln));

        // The hero arrives where the level is entered.
        auto* hero = new Player();
        hero->setClass(gGameData->findCharacterClassIndex("Warrior"), true);
        hero->recalculateStats(true);
        const WorldPosition entry = gWorld->getLevelStartPosition(kiln);
        hero->storePosition(entry);
        ASSERT_GE(gGame->addEntity(hero, 0, false), 0);
        const int32_t cells = LevelRecord::cellCount();
        LevelRecord* record = gGame->levels().getLevelRecord(kiln);
        // Every cell is filled by hand, so the counts don't depend on where the hero walks. The
        // check is a second loop, so it sees each cell's state after the whole level is done.
        for (int32_t cell = 0; cell < cells; ++cell) gGame->spawner().populateCell(kiln, cell, 0);
        for (int32_t cell = 0; cell < cells; ++cell) EXPECT_TRUE(record->isPopulated(cell)) << cell;

        // Game updates run between one chest and the next, so a chest may be gone before its turn;
        // the safe pointers let the loops below test for that. Chests that need a key are counted
        // but not tried.
        std::vector<SafePointer<Chest>> closed;
        for (Entity* e : entitiesOnLevel(kiln)) {
            if (dynamic_cast<Actor*>(e)) ++monsters;
            if (auto* torch = dynamic_cast<Torch*>(e); torch && torch->on()) ++litTorches;
            if (auto* chest = dynamic_cast<Chest*>(e)) {
                ++chests;
                if (chest->closed() && chest->requiresKey().empty()) closed.emplace_back(chest);
            }
        }
        // The hero steps beside each chest it needs no key for and uses it.
        for (const SafePointer<Chest>& chest : closed) {
            if (!chest) continue;
            WorldPosition beside = chest->position();
            beside.x += 16.0f;
            hero->storePosition(beside);
            hero->requestUseEntity(chest->entityNumber());
            // At most 200 ticks of 0.05, 10 seconds of game time, are given to each chest. The
            // wait ends early once the chest opens or is gone, and a chest that is gone does not
            // count as opened.
            for (int32_t tick = 0; tick < 200 && chest && chest->closed(); ++tick) gGame->update(0.05f);
            opened += chest && !chest->closed() ? 1 : 0;
        }
        const DatabaseEntry* money = gDatabase->findEntry("Money");
        // The level is listed afresh because the earlier list was taken before the chests opened.
        // Stack counts are summed, not piles: stacks of 5 and 7 give 12.
        for (Entity* e : entitiesOnLevel(kiln))
            if (auto* ground = dynamic_cast<ItemGround*>(e);
                ground && ground->item() && ground->item()->getEntry() == money)
                gold += ground->item()->stackCount;
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GE(kiln, 1);
    EXPECT_GT(monsters, 0);
    EXPECT_GT(chests, 0);
    EXPECT_GT(litTorches, 0);
    EXPECT_GT(opened, 0);
    EXPECT_GT(gold, 0);
    // The log covers the whole run, start-up included, and the search is for case-sensitive
    // substrings, so a harmless line containing one of these words fails the test too.
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
