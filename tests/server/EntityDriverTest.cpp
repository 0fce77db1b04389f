// The real start-up on the sample content: a kindling crate added to the
// running Game and hit by fire burns away and leaves an ash pile, and the
// log stays clean.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"

namespace {

// Starts the whole program through runDriver() for six frames and does its work in the callback
// after a frame. Frame 1 spawns the crate in the middle of the level and burns it, frame 5 looks
// for the ash on exactly the same spot, and the log is read once the driver has returned. The
// locals caught by reference carry the crate, the place and the result between frames.
TEST(EntityDriver, KindlingHitByFireLeavesAshes) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 6;
    SafePointer<Entity> crate;
    bool ashesStand = false;
    WorldPosition where;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        ASSERT_NE(gSpawnSystem, nullptr);
        if (frame == 1) {
            where = WorldPosition{0, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
            crate = dynamic_cast<Entity*>(gSpawnSystem->spawnObject("ObjectCrateKindling", where, false));
            ASSERT_TRUE(crate);
            EXPECT_TRUE(Entity::isFlammable(crate));
            EXPECT_EQ(Entity::getHazardSourceStrengthOfType(crate, DamageType::Fire), 2);
            crate->onDamageTyped(nullptr, 10, DamageType::Fire);
            EXPECT_TRUE(crate->isBeingRemoved());
        }
        if (frame == 5) {
            const Entity* ash = gGame->findEntityByEntry(gDatabase->findEntry("ObjectAshPile"));
            ashesStand = ash && ash->position().x == where.x && ash->position().y == where.y;
            EXPECT_TRUE(crate) << "the crate fades over two seconds";
        }
        // Lets real time pass between frames: the four sleeps from frame 1 to frame 5 make about
        // 240 milliseconds, well inside the two-second fade.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // Stays false if frame 5 was never reached, so this also catches a run that ended early.
    EXPECT_TRUE(ashesStand);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
