// The real start-up on the sample content with "ai_numActive 1": mirelings
// on the heath sleep while the hero stands far off, wake as it walks in,
// and fall asleep again once it has walked away; the log stays clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

int32_t userInt(const char* name) { return gUserVarSystem ? gUserVarSystem->intByName(name) : 0; }

size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(ActorAiDriver, MonstersWakeWhenAHeroComesAndSleepWhenItGoes) {
    constexpr int32_t kHeath = 1;
    constexpr int kFrames = 260;
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.script = {"setUserVar ai_numActive 1"};
    options.frames = kFrames;
    std::vector<SafePointer<Actor>> pack;
    SafePointer<Player> hero;
    WorldPosition den, far;
    std::vector<int32_t> awakeByFrame;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            std::string adventure = gUserVarSystem ? gUserVarSystem->textByName("WorldName") : std::string();
            if (adventure.empty()) adventure = "World";
            gGame->startGame(false, userInt("CovenantStartingLevel"), userInt("CovenantDifficultyLevel"),
                             userInt("WorldDifficultyLevel"), userInt("NumCovenants"), adventure, "hero",
                             userInt("MonsterStartingLevel"));
            ASSERT_TRUE(gGame->isStarted());
            den = WorldPosition{kHeath, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
            far = den;
            far.x = std::max(0.0f, den.x - 1500.0f);
            hero = new Player();
            hero->storePosition(far);
            hero->recalculateStats(true);
            ASSERT_GE(gGame->addEntity(hero, 0, false), 0);
            MonsterTypeDefinition* mireling = gGameData->findMonsterType("MonsterMireling2");
            ASSERT_NE(mireling, nullptr);
            for (int32_t i = 0; i < 3; ++i) {
                auto* actor = dynamic_cast<Actor*>(gSpawnSystem->createMonster(mireling, 0, 2, false, false, true));
                ASSERT_NE(actor, nullptr);
                actor->setPosition(gGame->nearestOpenSpot(den, 12, actor, actor->collisionMask()));
                actor->setHomePosition(actor->position());
                ASSERT_GE(gGame->addEntity(actor, 0, false), 0);
                pack.emplace_back(actor);
            }
        }
        if (!hero.get()) return;
        // The hero's walk: waits, walks in beside the den, stays, walks off.
        WorldPosition at = hero->position();
        if (frame >= 40 && frame < 100 && at.x < den.x - 60.0f) at.x = std::min(den.x - 60.0f, at.x + 30.0f);
        if (frame >= 160 && at.x > far.x) at.x = std::max(far.x, at.x - 60.0f);
        if (at.x != hero->position().x) hero->setPosition(at);
        int32_t awake = 0;
        for (const SafePointer<Actor>& actor : pack) awake += actor.get() && actor->isAiActive() ? 1 : 0;
        awakeByFrame.push_back(awake);
        // Each frame holds a tick at least.
        gGame->update(0.05f);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(awakeByFrame.size(), size_t(kFrames));
    // Asleep while the hero is far, awake while it stands by, asleep again
    // once it has gone.
    EXPECT_EQ(awakeByFrame[35], 0);
    EXPECT_EQ(awakeByFrame[150], 3);
    EXPECT_EQ(awakeByFrame[kFrames - 1], 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_GT(countOf(log, "Active actors = "), 0u);
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log.substr(0, 4000);
}

}  // namespace
