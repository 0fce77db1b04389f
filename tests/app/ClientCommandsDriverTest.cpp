// The game client's console commands typed on the sample content while a
// game of both halves runs: the skill level is printed, the unlock and file
// checks run, a typed line cannot reach what only the game may run, and the
// log stays clean.
#include <gtest/gtest.h>

#include <string>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
}  // namespace

TEST(ClientCommandsOnContent, TypedCommandsRunInAGameWithACleanLog) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0", "calculateSkillLevel 2 10", "calculateSkillLevel 5 4",
                      "checkUnlocks",   "test_checkFiles",          "warp 0 1 1",
                      "kill 3"};
    options.frames = 40;
    bool inGame = false;
    int kills = -1;
    options.afterFrame = [&](int frame) {
        if (frame != 39 || !gClientSystem) return;
        inGame = gClientSystem->inGame;
        kills = gClientSystem->hero ? int(gClientSystem->hero->killTally.size()) : -1;
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(inGame);
    // Typed lines never reach the server's events.
    EXPECT_EQ(kills, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Skill level = 3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Skill level = 0\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error\n" << log;
}
