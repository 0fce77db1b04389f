// The real start-up on the sample content: a WarriorMale joins through its
// join record, stands beside a mireling of the first level and attacks it
// with the attack action for 600 ticks; the log stays clean.
#include <gtest/gtest.h>

#include <string>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

// Hands the driver a per-frame callback that sets the scene once, on frame 0, and then advances
// the game itself by 0.05 s a frame, so 600 frames make 30 s of game time. The hero and the
// mireling must both be in the game before the attack is ordered, because the action names its
// target by entity number. Locals captured by reference carry the results out to the checks that
// follow runDriver.
TEST(HeroDriver, AJoinedWarriorAutoAttacksAMonsterOfTheFirstLevelWithACleanLog) {
    constexpr int32_t kFirstLevel = 1;
    constexpr int kFrames = 600;
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.script = {"setUserVar ai_numActive 1"};
    options.frames = kFrames;
    SafePointer<Player> hero;
    SafePointer<Actor> mireling;
    int32_t fullHealth = 0, lowestMonsterHealth = 0;
    bool joined = false;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld();
            ASSERT_TRUE(gGame->isStarted());
            // The sample rules leave the attack to the client; the server
            // attacks for the hero here.
            gGameData->autoAttack = true;
            Player* player = joinDriverHero("WarriorMale", "Wren");
            // Stored before the assertion because a fatal assertion in the lambda leaves only the
            // lambda; the check after the run reads this flag.
            joined = player != nullptr;
            ASSERT_NE(player, nullptr);
            hero = player;
            const WorldPosition den{kFirstLevel, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
            MonsterTypeDefinition* type = gGameData->findMonsterType("MonsterMireling2");
            ASSERT_NE(type, nullptr);
            auto* actor = dynamic_cast<Actor*>(gSpawnSystem->createMonster(type, 0, 2, false, false, true));
            ASSERT_NE(actor, nullptr);
            actor->setPosition(gGame->nearestOpenSpot(den, 12, actor, actor->collisionMask()));
            actor->setHomePosition(actor->position());
            ASSERT_GE(gGame->addEntity(actor, 0, false), 0);
            mireling = actor;
            WorldPosition near = actor->position();
            near.x -= 40.0f;
            player->warpTo(gGame->nearestOpenSpot(near, 12, player, player->collisionMask()));
            player->setAction(PlayerActionCode::Attack, actor->entityNumber());
            // Both start equal, so the final comparison passes only if the monster's health was
            // seen to drop.
            fullHealth = lowestMonsterHealth = actor->health();
        }
        // The minimum is kept rather than the last value, so a blow still counts if health rises
        // later or the pointer goes null.
        if (mireling.get()) lowestMonsterHealth = std::min(lowestMonsterHealth, mireling->health());
        gGame->update(0.05f);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(joined);
    EXPECT_GT(fullHealth, 0);
    EXPECT_LT(lowestMonsterHealth, fullHealth);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log.substr(0, 4000);
}

}  // namespace
