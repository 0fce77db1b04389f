// The checks of the start command on the sample content, through the real
// start-up: the chosen class and hybrid trees, the adventure, the world's
// difficulty, a hero file that cannot be read, and the master server's
// listing of a hosted game (our own master program on 127.0.0.1).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "MasterProgram.h"
#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/MasterServerClient.h"
#include "client/UserProfile.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "netplay/ServerHost.h"
#include "support/ProtocolPeer.h"
#include "worldgen/World.h"

namespace {
// Each test runs the whole game once per table row through runDriver, giving it console lines and
// then reading the game's global systems from the afterFrame callback. The callback copies what it
// sees into locals captured by reference, and the expectations compare those with the row after
// runDriver has returned. The first three tests sample in the last frame of a budget worked out
// from the number of lines. The listing test instead runs until a condition holds, because it
// waits for answers from a master program that serves all its rows.
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Both sides must be up: a start that brought up just the server or just the client counts as not
// started.
bool started() { return gServerHost->running && gClientSystem->gameStarted; }

// A pair with an empty value gives no line, so that variable keeps the value start-up gave it. The
// WarriorMale rows, with both trees empty, yield three lines: PlayerName, PlayerClass and
// WorldName.
std::vector<std::string> setVars(const std::vector<std::pair<std::string, std::string>>& vars) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : vars)
        if (!value.empty()) lines.push_back("setUserVar " + name + " " + value);
    return lines;
}
}  // namespace

TEST(StartChecksDriver, ANewHeroStartsOnlyWithAValidClassTreesAndAnAdventureTheUserMayStart) {
    struct Row {
        const char* playerClass;
        const char* tree1;
        const char* tree2;
        const char* worldName;
        bool starts;
        // Empty does not imply a start: the last two rows are refused and still expect no error
        // text, so both columns are needed.
        const char* lastError;
    };
    // TreeBulwark passes as a tree in the third row and is refused as a world name later, so a
    // name known as something else is not enough. The wORLD row shows that letter case does not
    // matter.
    const Row rows[] = {
        {"WarriorMale", "", "", "World", true, ""},
        {"NoSuchClass", "", "", "World", false, "$$ErrorInvalidClass$$"},
        {"PathfinderMale", "TreeBulwark", "TreeRending", "World", true, ""},
        {"PathfinderMale", "TreeBulwark", "SkillCleave", "World", false, "$$ErrorInvalidHybrid$$"},
        {"PathfinderMale", "NoSuchTree", "TreeRending", "World", false, "$$ErrorInvalidHybrid$$"},
        {"WarriorMale", "", "", "wORLD", true, ""},
        {"WarriorMale", "", "", "TreeBulwark", false, ""},
        {"WarriorMale", "", "", "NoSuchAdventure", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.playerClass) + " " + row.tree1 + " " + row.tree2 + " " + row.worldName);
        DriverOptions options;
        options.baseFolder = kContent;
        options.script = setVars({{"PlayerName", "Ann"},
                                  {"PlayerClass", row.playerClass},
                                  {"HybridTree1", row.tree1},
                                  {"HybridTree2", row.tree2},
                                  {"WorldName", row.worldName}});
        options.script.push_back("start both 0 0");
        // The first row has three variables and the start, so 4 lines and 7 frames; the result is
        // read in frame 6, counting from 0.
        options.frames = int(options.script.size()) + 3;
        bool began = false;
        // No row expects this text, so a run that never reaches the sampling frame fails even
        // where the expected error is empty.
        std::string lastError = "unread";
        options.afterFrame = [&](int frame) {
            if (frame != options.frames - 1) return;
            began = started();
            lastError = gUserVarSystem->textByName("LastError");
        };
        const DriverResult result = runDriver(options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(began, row.starts);
        EXPECT_EQ(lastError, row.lastError);
    }
}

// The user's difficulty is given to the profile through the client: the
// menus have no road to it.
TEST(StartChecksDriver, TheUsersDifficultyChoosesTheNewWorldsWhenTheRulesSaySo) {
    struct Row {
        int32_t userDifficulty;  // -1: no user chosen
        const char* menuChoice;
        int32_t worldDifficulty;
        bool warned;
    };
    // A user's level wins over the menu: 3 with "Normal" gives 3. The menu counts when no user is
    // chosen, and a level out of range gives 0 even though the menu says "Champion".
    const Row rows[] = {
        {-1, "Elite", 2, false},
        {3, "Normal", 3, false},
        {1, "Legendary", 1, false},
        {9, "Champion", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.userDifficulty) + " " + row.menuChoice);
        // The front end's lines, one a frame, as its menus run them.
        std::vector<std::string> lines;
        // The name has to be set before newUser runs. For -1 both lines are left out, so the start
        // happens without a new user.
        if (row.userDifficulty >= 0) lines = {"setUserVar NewUserName Tester", "newUser"};
        for (const std::string& line : setVars({{"PlayerName", "Ann"}, {"WorldDifficultyLevel", row.menuChoice}}))
            lines.push_back(line);
        lines.push_back("start both 0 0");
        DriverOptions options;
        options.baseFolder = kContent;
        // With a user there are 5 lines and 8 frames: the start runs in frame 4 and the difficulty
        // is read in frame 7.
        options.frames = int(lines.size()) + 3;
        bool began = false;
        int32_t difficulty = -1;
        options.afterFrame = [&](int frame) {
            if (frame < int(lines.size())) {
                // The profile is there only once newUser has run in an earlier frame, so the
                // difficulty is written just before the start line. This is why the lines run from
                // here and not from options.script.
                if (lines[size_t(frame)] == "start both 0 0" && UserProfile::current())
                    UserProfile::current()->difficulty = row.userDifficulty;
                gCommandSystem->executeLine(lines[size_t(frame)], true);
            }
            if (frame != options.frames - 1) return;
            began = started();
            difficulty = gWorld->difficulty;
        };
        const DriverResult result = runDriver(options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(began);
        EXPECT_EQ(difficulty, row.worldDifficulty);
        const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
        // Compares presence with the flag, so the rows without a warning also prove that the log
        // lacks it.
        EXPECT_EQ(log.find("has difficulty 9, which names no level: the world starts Normal") != std::string::npos,
                  row.warned)
            << log;
    }
}

TEST(StartChecksDriver, AHeroFileThatCannotBeReadIsRefusedAsAnInvalidAction) {
    struct Row {
        std::vector<std::string> lines;
        bool resumeCleared;
    };
    // Two roads to the same damaged file: resumeGame empties resumeGameChar when it is refused,
    // while a plain start leaves it at "Ann".
    const Row rows[] = {
        {{"setUserVar resumeGameChar Ann", "resumeGame"}, true},
        {{"setUserVar PlayerName Ann", "setUserVar resumeGameChar Ann", "start client 1 1"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines.back());
        const TempFolder home("thornvale-start-checks-");
        // The file is named after the hero in both rows and must be in place before the game
        // starts.
        ASSERT_TRUE(writeWholeFile(home.path + "/Thornvale/User/chars/Ann.chr", "not a hero"));
        DriverOptions options;
        options.baseFolder = kContent;
        options.dataHome = home.path;
        options.script = row.lines;
        options.frames = int(row.lines.size()) + 3;
        // Both begin at the failing value, so the row cannot pass without the callback's last
        // frame.
        bool began = true, refused = false;
        std::string resumeChar;
        options.afterFrame = [&](int frame) {
            if (frame != options.frames - 1) return;
            // Stricter than started(): any one of the three flags already counts as a game that
            // began.
            began = gClientSystem->gameStarted || gClientSystem->inGame || gServerHost->running;
            // The refusal is recognised by a centred message whose text is empty.
            for (const ClientMessage& m : gGameClient->messages)
                refused = refused || (m.place == MessagePlace::Centre && m.text.empty());
            resumeChar = gUserVarSystem->textByName("resumeGameChar");
        };
        const DriverResult result = runDriver(options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_FALSE(began);
        EXPECT_TRUE(refused);
        EXPECT_EQ(resumeChar, row.resumeCleared ? "" : "Ann");
    }
}

TEST(StartChecksDriver, AGameHostedAfterTheInternetMenusIsListedAndItsListingFollowsTheStart) {
    TempFolder folder("thornvale-start-listing-");
    // The master keeps one port for the whole test, while each row takes new client and server
    // ports.
    const int32_t masterPort = freeUdpPort();
    MasterProgram master(masterPort, folder.path + "/master.out");
    struct Row {
        const char* what;
        const char* internetPath;
        const char* host;         // the hosting command before the start
        bool waitForListing;      // the start waits until the host is listed and its status sent
        bool listedByStart;       // listed right after the start
        bool statusFollowsStart;  // the status sent carries the started game's level at once
    };
    const Row rows[] = {
        {"a game hosted from the network menus", "0", "startServer", false, false, false},
        {"a game hosted after the internet menus", "1", "startServer", false, true, false},
        {"a listed host starts its game", "0", "startInternetServer", true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DriverOptions options;
        options.baseFolder = kContent;
        options.script = {"setUserVar PortMasterServer " + std::to_string(masterPort),
                          "setUserVar PortMSClient " + std::to_string(freeUdpPort()),
                          "setUserVar PortClient " + std::to_string(freeUdpPort()),
                          "setUserVar PortServer " + std::to_string(freeUdpPort()),
                          "setUserVar MasterServerHost 127.0.0.1",
                          "setUserVar ServerName Listed",
                          "setUserVar PlayerName Ann",
                          std::string("setUserVar InternetUIPath ") + row.internetPath,
                          row.host};
        // Far more than needed: the run ends when the callback clears gApp.running.
        options.frames = 1000000;
        // Nine script lines make this frame 10; earlier frames only sleep and check the time
        // limit.
        const int startFrame = int(options.script.size()) + 1;
        bool startRun = false, listedAfterStart = false, loggedInAfterStart = true, statusFollowed = false;
        bool statusSent = false;
        const auto began = std::chrono::steady_clock::now();
        options.afterFrame = [&](int frame) {
            // Gives the master real time to answer between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            MasterServerClient& listing = *gMasterServerClient;
            // Ends a run whose listing never comes; the expectations below then report it.
            if (std::chrono::steady_clock::now() - began > std::chrono::seconds(60)) gApp.running = false;
            if (frame < startFrame) return;
            if (!startRun) {
                // The host's own listing first, when it has one: its status
                // went out before the game's level exists.
                if (row.waitForListing && !(listing.isLoggedIn() && listing.lastLevelSent == -1)) return;
                gCommandSystem->executeLine("start both 0 1", true);
                startRun = true;
                // These three are read in the same callback as the start, before another frame can
                // change the listing.
                listedAfterStart = listing.listed;
                // A login still under way counts here, unlike isLoggedIn() below.
                loggedInAfterStart = listing.state != MasterState::LoggedOut;
                // -1 is the level sent before a game exists, so it must not pass as a match.
                statusFollowed = listing.lastLevelSent != -1 && listing.lastLevelSent == gServerHost->levelValue();
                return;
            }
            statusSent = listing.isLoggedIn() && listing.lastLevelSent == gServerHost->levelValue();
            // An unlisted row stops one frame after its start; a listed one goes on until the
            // master has been sent the game's level.
            if (!row.listedByStart || statusSent) gApp.running = false;
        };
        const DriverResult result = runDriver(options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(startRun);
        EXPECT_EQ(listedAfterStart, row.listedByStart);
        EXPECT_EQ(loggedInAfterStart, row.listedByStart) << "a login only for a listed game";
        EXPECT_EQ(statusFollowed, row.statusFollowsStart);
        EXPECT_EQ(statusSent, row.listedByStart);
    }
    // The program is stopped before its output is read. That output covers all three rows
    // together.
    EXPECT_EQ(master.stop(), 0);
    const std::string masterOut = readWholeFile(folder.path + "/master.out");
    EXPECT_NE(masterOut.find("MR - ServerStatus"), std::string::npos) << masterOut;
}
