// The real start-up makes the Game and the shell ticks it: the active-actor
// diagnostic prints one line per tick while asked, and nothing else troubles
// the log.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/objects/Gate.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnHost.h"

namespace {

size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(GameDriver, ActiveActorLinesMatchTheTicksRun) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.script = {"setUserVar ai_numActive 1", "echo one",  "echo two", "echo three",
                      "setUserVar ai_numActive 0", "echo after"};
    options.frames = 7;
    std::vector<double> secondsAfter;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        EXPECT_EQ(gSpawnHost, static_cast<SpawnHost*>(&gGame->spawner()));
        // The server host runs the Game's ticks while it runs a game; this
        // one has no world, only the tick.
        if (frame == 0) gServerHost->running = true;
        secondsAfter.push_back(double(gGame->clock().totalSeconds()));
        // A frame of at least one tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(secondsAfter.size(), 7u);
    // The line setting 1 runs before frame 0's ticks, the one setting 0 before
    // frame 4's.
    const long ticks = std::lround(secondsAfter[3] / 0.05);
    EXPECT_GT(ticks, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(long(countOf(log, "Active actors = 0\n")), ticks) << log;
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace

namespace {

TEST(GameDriver, NewWorldStandsWithGatesStashesAndTownsfolk) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 100;
    int32_t gates = 0, stashes = 0, townsfolk = 0;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld();
            EXPECT_TRUE(gGame->isStarted());
        }
        if (frame != 99) return;
        for (int32_t i = 0; i < Game::kEntitySlots; ++i) {
            const Entity* entity = gGame->getEntity(i);
            if (!entity) continue;
            gates += dynamic_cast<const Gate*>(entity) ? 1 : 0;
            const std::string entry = entity->entryName();
            stashes += entry == "ObjectPlayerStash" || entry == "ObjectSharedStash" ? 1 : 0;
        }
        for (const SafePointer<Actor>& npc : gGame->town().townNpcs()) townsfolk += npc.get() ? 1 : 0;
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GT(gates, 0);
    EXPECT_EQ(stashes, 2);
    EXPECT_GT(townsfolk, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
