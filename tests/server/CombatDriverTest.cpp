// The real start-up on the sample content: a Warrior and a Rogue swing at each
// other in the running Game until one of them dies, and the log stays clean.
#include <gtest/gtest.h>

#include <string>

#include "driver/Driver.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "support/TestSupport.h"

namespace {

// Runs the real driver on the sample content and stages a whole duel inside its afterFrame hook on
// frame 1. The hook makes two heroes 40 units apart, points each at the other and steps the Game
// itself until one is dead or 20000 ticks have passed. oneDied carries the outcome out of the
// hook, and the exit code and the log are checked after runDriver returns.
Player* makeHero(const char* className, float x) {
    return addClassedHero(className, WorldPosition{0, x, gGameData->levelHeight / 2.0f, true});
}

TEST(CombatDriver, WarriorAndRogueFightUntilOneDies) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 3;
    bool oneDied = false;
    options.afterFrame = [&](int frame) {
        // A failed ASSERT leaves only the lambda; oneDied then stays false and the check after the
        // run fails too.
        ASSERT_NE(gGame, nullptr);
        ASSERT_NE(gCombatSystem, nullptr);
        if (frame != 1) return;
        const float middle = gGameData->levelWidth / 2.0f;
        Player* heroes[2] = {makeHero("WarriorMale", middle), makeHero("RogueMale", middle + 40.0f)};
        ASSERT_NE(heroes[0]->characterClass(), nullptr);
        ASSERT_NE(heroes[1]->characterClass(), nullptr);
        // Each swings at the other; the blow lands at the swing's marker.
        for (int32_t i = 0; i < 2; ++i) {
            ASSERT_NE(heroes[i]->getAnimationByName("attack"), nullptr);
            heroes[i]->setSelectedTarget(heroes[1 - i]);
        }
        float now = 0.0f, next[2] = {0.0f, 0.0f};
        for (int32_t tick = 0; tick < 20000 && !heroes[0]->isDead() && !heroes[1]->isDead(); ++tick) {
            for (int32_t i = 0; i < 2; ++i) {
                if (now < next[i]) continue;
                // Counts on from the last due time and not from now, so the 0.05 second ticks do
                // not slow the attack rate.
                next[i] += float(heroes[i]->stats().get(CharacterStat::AttackSpeed)) / 1000.0f;
                heroes[i]->startAttack();
            }
            gGame->update(0.05f);
            now += 0.05f;
        }
        // True for one death only; two deaths or none count as failure.
        oneDied = heroes[0]->isDead() != heroes[1]->isDead();
        gGame->deleteEntity(heroes[0], true);
        gGame->deleteEntity(heroes[1], true);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(oneDied);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
