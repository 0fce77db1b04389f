// A user and a hero made through the front end's commands on the sample
// content play, save and quit; a second run on the same user folder resumes
// the hero as she was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "shared/InventoryBase.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

struct HeroState {
    std::vector<int32_t> stats;
    int32_t items = 0;
    WorldPosition position;
    int32_t facing = -1;
    std::string user;
};

HeroState heroState() {
    HeroState s;
    const PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    if (!hero) return s;
    for (int32_t i = 0; i < 135; ++i) s.stats.push_back(hero->stats.get(i));
    for (int32_t g = 0; g < 36; ++g) s.items += hero->inventory->countItems(g);
    s.position = hero->position();
    s.facing = hero->facing();
    s.user = gGameClient ? gGameClient->getUserName() : std::string();
    return s;
}

std::string logOf(const DriverResult& result) { return readWholeFile(result.writableUserFolder + "/log.txt"); }
}  // namespace

TEST(CharactersDriver, AHeroMadeInTheFrontEndIsSavedAndResumedWhole) {
    DriverOptions first;
    first.baseFolder = kContent;
    first.keepDataHome = true;
    first.frames = 310;
    HeroState saved;
    // The menus' lines are internal: they run as the menus run them.
    const std::vector<std::string> frontEnd = {"setUserVar NewUserName Tester",   "newUser",
                                               "setUserVar PlayerName Ann",       "setUserVar CovenantName Thorns",
                                               "updateNewCharacterClass Warrior", "start both 0 0"};
    first.afterFrame = [&](int frame) {
        if (frame < int(frontEnd.size())) gCommandSystem->executeLine(frontEnd[size_t(frame)], true);
        if (frame != 300) return;
        saved = heroState();
        gCommandSystem->executeLine("saveAndExit", true);
    };
    const DriverResult one = runDriver(first);
    ASSERT_EQ(one.exitCode, 0);
    ASSERT_FALSE(saved.stats.empty());
    EXPECT_EQ(saved.user, "Tester");
    const std::string chars = one.writableUserFolder + "/chars/";
    for (const char* file : {"Ann.chr", "Ann.his", "Tester.usr", "global.sav", "covenant.sav"})
        EXPECT_FALSE(readWholeFile(chars + file).empty()) << file;
    const std::string firstLog = logOf(one);
    EXPECT_EQ(firstLog.find("^c005"), std::string::npos) << firstLog;
    EXPECT_EQ(firstLog.find("^c001"), std::string::npos) << firstLog;

    DriverOptions second;
    second.baseFolder = kContent;
    second.dataHome = one.dataHome;
    second.frames = 40;
    HeroState resumed;
    const std::vector<std::string> play = {"setUserVar PlayerName Ann", "parseCharacter", "start both 1 0"};
    second.afterFrame = [&](int frame) {
        if (frame < int(play.size())) gCommandSystem->executeLine(play[size_t(frame)], true);
        if (frame == 30) resumed = heroState();
    };
    const DriverResult two = runDriver(second);
    ASSERT_EQ(two.exitCode, 0);
    EXPECT_EQ(resumed.user, "Tester");
    EXPECT_EQ(resumed.stats, saved.stats);
    EXPECT_EQ(resumed.items, saved.items);
    EXPECT_EQ(resumed.position.level, saved.position.level);
    EXPECT_FLOAT_EQ(resumed.position.x, saved.position.x);
    EXPECT_FLOAT_EQ(resumed.position.y, saved.position.y);
    EXPECT_EQ(resumed.facing, saved.facing);
    const std::string secondLog = logOf(two);
    EXPECT_EQ(secondLog.find("^c005"), std::string::npos) << secondLog;
    EXPECT_EQ(secondLog.find("^c001"), std::string::npos) << secondLog;
}
