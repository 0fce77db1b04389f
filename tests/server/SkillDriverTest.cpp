// The real start-up on the sample content: a Priest mends its wounded
// follower with its tree's Mend, used by tree and index as a player would,
// pays the power and leaves the log clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "driver/Driver.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/Skill.h"
#include "support/TestSupport.h"

namespace {

Player* makeHero(const char* className, float x) {
    return addClassedHero(className, WorldPosition{0, x, gGameData->levelHeight / 2.0f, true});
}

TEST(SkillDriver, PriestMendsItsWoundedFollower) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 3;
    bool checked = false;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame != 1) return;
        const float middle = gGameData->levelWidth / 2.0f;
        Player* priest = makeHero("PriestFemale", middle);
        Player* follower = makeHero("WarriorMale", middle + 60.0f);
        Sentient::attachFollower(-1, follower, priest);
        // The skill list fills from the class on the first tick.
        gGame->update(0.05f);
        Skill* mend = priest->findSkill(0, 1);
        ASSERT_NE(mend, nullptr);
        ASSERT_NE(mend->definition, nullptr);
        EXPECT_EQ(mend->definition->name, "$$SkillMend$$");
        priest->stats().set(CharacterStat::Power, 40);
        follower->setHealth(follower->maxHealth() / 2);
        const int32_t before = follower->health();
        const int32_t cost = Skill::getPowerCost(mend, priest);
        const int32_t heal = mend->definition->getHeal(mend->getEffectiveLevel(false), nullptr) +
                             int32_t(std::floor(mend->definition->healPercent * float(follower->maxHealth())));
        ASSERT_GT(cost, 0);
        ASSERT_GT(heal, 0);
        ASSERT_TRUE(priest->useSkillByIndex(0, 1, follower));
        const int32_t gained = follower->health() - before;
        // A critical heal doubles it; health stops at its maximum.
        const int32_t room = follower->maxHealth() - before;
        EXPECT_TRUE(gained == std::min(heal, room) || gained == std::min(2 * heal, room))
            << gained << " of " << heal << ", room " << room;
        EXPECT_EQ(priest->stats().get(CharacterStat::Power), 40 - cost);
        EXPECT_FALSE(mend->isReady());
        checked = true;
        follower->detachFromLeader();
        gGame->deleteEntity(follower, true);
        gGame->deleteEntity(priest, true);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(checked);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
