// The real start-up on the sample content with "ai_numActive 1": mirelings
// on the heath sleep while the hero stands far off, wake as it walks in,
// come and strike it, and fall asleep again once it has walked away; the
// log stays clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(ActorAiDriver, MonstersWakeComeAndStrikeWhenAHeroComesAndSleepWhenItGoes) {
    constexpr int32_t kHeath = 1;
    constexpr int kFrames = 900;
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.script = {"setUserVar ai_numActive 1"};
    options.frames = kFrames;
    std::vector<SafePointer<Actor>> pack;
    SafePointer<Player> hero;
    WorldPosition den, far, beside;
    std::vector<int32_t> awakeByFrame;
    int32_t lowestHealth = 0, fullHealth = 0;
    // The hero sets out at frame 60 and turns back 210 frames later.
    int setOut = -1, turnedBack = -1;
    int32_t fewestAwakeBeforeSettingOut = 3, awakeWhenTurning = -1;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld();
            ASSERT_TRUE(gGame->isStarted());
            den = WorldPosition{kHeath, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
            far = den;
            far.x = std::max(0.0f, den.x - 1500.0f);
            hero = addClassedHero("WarriorMale", far);
            fullHealth = lowestHealth = hero->health();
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
            // An open spot 60 to the west of the den, where the hero stops.
            WorldPosition near = den;
            near.x -= 60.0f;
            beside = gGame->nearestOpenSpot(near, 12, hero.get(), hero->collisionMask());
        }
        if (!hero.get()) return;
        int32_t awake = 0;
        for (const SafePointer<Actor>& actor : pack) awake += actor.get() && actor->isAiActive() ? 1 : 0;
        awakeByFrame.push_back(awake);
        // The hero's walk: waits, walks in beside the den, stays 8 s, walks
        // off.
        if (setOut < 0) fewestAwakeBeforeSettingOut = std::min(fewestAwakeBeforeSettingOut, awake);
        // It sets out once the pack has fallen asleep: an idling pack may
        // wander its den for a while first. At most 500 frames.
        if (setOut < 0 && frame >= 60 && (awake == 0 || frame >= 500)) setOut = frame;
        if (setOut >= 0 && turnedBack < 0 && frame >= setOut + 210) {
            turnedBack = frame;
            awakeWhenTurning = awake;
        }
        const WorldPosition& goal = turnedBack >= 0 ? far : beside;
        const Vec2 way = hero->position().offsetTo(goal);
        const float length = vec2Length(way), step = turnedBack >= 0 ? 60.0f : 30.0f;
        if (setOut >= 0 && length > 0.0f)
            hero->setPosition(length <= step ? goal : offsetWorldPosition(hero->position(), way * (step / length)));
        lowestHealth = std::min(lowestHealth, hero->health());
        // Each frame holds a tick at least.
        gGame->update(0.05f);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(awakeByFrame.size(), size_t(kFrames));
    // Asleep while the hero is far, awake while it stands by, asleep again
    // once it has gone.
    EXPECT_EQ(fewestAwakeBeforeSettingOut, 0);
    EXPECT_EQ(awakeWhenTurning, 3);
    ASSERT_GE(turnedBack, 0);
    ASSERT_LT(turnedBack + 150, kFrames);
    EXPECT_EQ(awakeByFrame[kFrames - 1], 0);
    // They came and struck.
    EXPECT_GT(fullHealth, 0);
    EXPECT_LT(lowestHealth, fullHealth);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_GT(countOf(log, "Active actors = "), 0u);
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log.substr(0, 4000);
}

}  // namespace
