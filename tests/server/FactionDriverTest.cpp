// The real start-up on the sample content: in a new world a warrior kills
// three mirelings, and each kill lowers the mirefolk's reputation toward the
// heroes' faction by the content's ChangePerKill; the log stays clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/creatures/CombatSystem.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"

namespace {

// Runs the real driver for three frames and does its work in the afterFrame callback. Frame 0
// starts the world, frame 1 passes untouched, and frame 2 adds a hero, kills three mirelings and
// records the reputation before the first kill and after each. The results are judged once the
// driver has returned, together with its exit code and log.
TEST(FactionDriver, AWarriorKillingMirelingsTurnsTheMirefolkAgainstTheWayfarers) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 3;
    std::vector<float> reputations;
    int32_t killed = 0;
    // A failed ASSERT in here leaves the callback, not the test. The checks on killed and on the
    // number of readings below catch a callback that stopped early.
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        ASSERT_NE(gFactionSystem, nullptr);
        if (frame == 0) {
            startDriverWorld();
            ASSERT_TRUE(gGame->isStarted());
        }
        if (frame != 2) return;
        const int32_t mirefolk = gFactionSystem->findFaction("FactionMirefolk");
        const int32_t wayfarers = gFactionSystem->findFaction("FactionWayfarers");
        ASSERT_GE(mirefolk, 0);
        ASSERT_EQ(gFactionSystem->playerFaction(), wayfarers);
        MonsterTypeDefinition* type = gGameData->findMonsterType("MonsterMireling2");
        ASSERT_NE(type, nullptr);
        const WorldPosition centre{0, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
        Player* hero = addClassedHero("WarriorMale", gGame->nearestOpenSpot(centre, 12, nullptr, 0));
        // The baseline, read before any kill, makes four readings in all.
        reputations.push_back(gFactionSystem->getReputation(mirefolk, wayfarers));
        for (int32_t i = 0; i < 3; ++i) {
            auto* mireling =
                dynamic_cast<Actor*>(gSpawnSystem->createMonster(type, 0, type->minLevel, false, false, true));
            ASSERT_NE(mireling, nullptr);
            mireling->setPosition(gGame->nearestOpenSpot(hero->position(), 12, mireling, mireling->collisionMask()));
            ASSERT_GE(gGame->addEntity(mireling, 0, false), 0);
            ASSERT_EQ(mireling->factionIndex(), mirefolk);
            // Tells whether the mireling still exists: it may be gone after a blow, so the pointer
            // is tested before each use.
            SafePointer<Actor> target(mireling);
            // A blow of its health each time: a rolled enhancement may absorb one.
            for (int32_t blow = 0; blow < 8 && target && !target->isDead(); ++blow)
                gCombatSystem->applyFixedDamage(target->health(), hero, target.get(), 0, false, false);
            if (target && target->isDead()) ++killed;
            reputations.push_back(gFactionSystem->getReputation(mirefolk, wayfarers));
        }
        gGame->deleteEntity(hero, true);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(killed, 3);
    ASSERT_EQ(reputations.size(), 4u);
    // Each reading is held against the baseline, not its neighbour: from 50, say, they must be 40,
    // 30 and 20.
    for (size_t i = 1; i < reputations.size(); ++i)
        EXPECT_FLOAT_EQ(reputations[i], reputations[0] - 10.0f * float(i)) << "after kill " << i;
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // The search is case-sensitive, hence the two spellings of some words. On a hit the whole log
    // is printed.
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't", "Unknown"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
