// The application's game commands on the sample content, through the real
// start-up: a new game joins its own server over the loop-back, and every
// way out of a game leaves the main menu, no connection, no entity and an
// empty world behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// The lines in this order in the text; npos when one is missing.
size_t findInOrder(const std::string& text, const std::vector<std::string>& lines) {
    // Each search starts at the previous match, so a line that stands only before it counts as
    // missing. An empty list gives 0, not npos.
    size_t at = 0;
    for (const std::string& line : lines) {
        // The line break ties the match to the end of a log line: "CS - Join" is not found inside
        // a longer name that starts the same. The start is left open, so text before the name does
        // no harm.
        at = text.find(line + "\n", at);
        if (at == std::string::npos) return at;
    }
    return at;
}

// One log holds both ends of the connection, since the test's client and server run in the same
// process; that is what lets a single ordered search check the whole exchange.
const std::vector<std::string> kHandshake = {"CS - Join",         "SR - Join",           "SS - JoinResponse",
                                             "CR - JoinResponse", "CS - ReadyToConnect", "SR - ReadyToConnect",
                                             "CS - Connect",      "SR - Connect",        "CR - ConnectResponse",
                                             "CS - ReadyToPlay",  "SR - ReadyToPlay"};

bool shown(const char* name) {
    // A missing interface or an unknown menu name counts as not shown, so a wrong name fails the
    // checks that expect a menu.
    const UIMenu* menu = gUISystem ? gUISystem->findMenu(name) : nullptr;
    return menu && menu->isShown();
}

// The state every way out of a game must leave.
struct LeftState {
    // Each default is a value the test rejects, so a run that never reaches the frame where the
    // state is taken fails instead of passing unseen.
    bool mainAndHelp = false;
    int connections = -1;
    int entities = -1;
    bool worldBuilt = true;
    bool clientIdle = false;
};

LeftState leftState() {
    // Call this from afterFrame, while the driver's systems are up: the globals below are used
    // without a null check.
    LeftState s;
    s.mainAndHelp = shown("Main") && shown("Help");
    s.connections = gServerHost->getConnectionCount();
    s.entities = gGame->countLiveEntities();
    s.worldBuilt = gWorld->isBuilt();
    s.clientIdle = gClientSystem->state == ClientState::Idle && !gClientSystem->inGame;
    return s;
}
}  // namespace

TEST(GameCommands, NewGameJoinsItsOwnServerInOrderWithACleanLog) {
    DriverOptions options;
    options.baseFolder = kContent;
    // Set by the script well before the start command of frame 7, so it is in force for the whole
    // handshake.
    options.script = {"setUserVar n_printMessageNames 2"};
    options.frames = 40;
    bool inGame = false, usersFirst = false;
    options.afterFrame = [&](int frame) {
        // The click on New (220,170 200x28), as the input delivers it: with
        // no user chosen yet it shows the users first.
        if (frame == 1) gCommandSystem->executeLine("buttonPress 0 1 320 184", true);
        // The point is the button's centre: 220 + 200 / 2 = 320 and 170 + 28 / 2 = 184. The press
        // (1) and the release (0) come in separate frames at the same point, and the result is
        // read one frame later.
        if (frame == 2) gCommandSystem->executeLine("buttonPress 0 0 320 184", true);
        if (frame == 3) usersFirst = shown("Users") && !shown("Characters");
        // Each name is set one frame before the command that follows it, NewUserName before
        // newUser and PlayerName before start.
        if (frame == 4) gCommandSystem->executeLine("setUserVar NewUserName Tester", true);
        if (frame == 5) gCommandSystem->executeLine("newUser", true);
        if (frame == 6) gCommandSystem->executeLine("setUserVar PlayerName Ann", true);
        if (frame == 7) gCommandSystem->executeLine("start both 0 0", true);
        // Latched, because the join takes several messages and the test does not fix the frame in
        // which it completes; reaching the state in any of the 40 frames is enough.
        if (gClientSystem->state == ClientState::InGame) inGame = true;
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(usersFirst);
    EXPECT_TRUE(inGame);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(findInOrder(log, kHandshake), std::string::npos) << log;
    EXPECT_EQ(log.find("^c005"), std::string::npos) << "no warning";
    EXPECT_EQ(log.find("^c001"), std::string::npos) << "no error";
    EXPECT_EQ(log.find("Unknown command"), std::string::npos);
}

TEST(GameCommands, ResumeGameContinuesTheSameCharacter) {
    DriverOptions options;
    options.baseFolder = kContent;
    // The empty lines leave frames for the join to finish before the next command. PlayerName
    // becomes Bo between leaving and resuming, so a hero called Ann can only come from the
    // remembered character, not from the current name.
    options.script = {"setUserVar PlayerName Ann", "start both 0 0", "", "", "exitWithoutSave",
                      "setUserVar PlayerName Bo",  "resumeGame",     "", "", ""};
    options.frames = 14;
    std::string resumeChar, heroName;
    bool inGame = false;
    options.afterFrame = [&](int frame) {
        // Read while the first game still runs, which shows that the name is remembered before the
        // exit.
        if (frame == 3) resumeChar = gUserVarSystem->textByName("resumeGameChar");
        if (frame == 13) {
            // Copied out here because the hero belongs to the running game. Without a hero the
            // name stays empty and the comparison with Ann fails cleanly instead of dereferencing
            // null.
            heroName = gClientSystem->hero ? gClientSystem->hero->name() : "";
            inGame = gClientSystem->inGame;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(resumeChar, "Ann");
    EXPECT_EQ(heroName, "Ann");
    EXPECT_TRUE(inGame);
}

TEST(GameCommands, StartWithAnUnknownKeywordDoesNothingMore) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start Client 0 1", "", ""};
    options.frames = 4;
    bool untouched = false;
    options.afterFrame = [&](int frame) {
        // Starts as false and is set only here, so the test also fails if this frame is never
        // reached. Neither the client's socket nor the server may have been started, and the main
        // menu must still be up.
        if (frame == 3)
            untouched = !gClientSystem->socketSetUp && gClientSystem->state == ClientState::Idle &&
                        !gServerHost->running && gServerHost->getConnectionCount() == 0 && shown("Main");
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(untouched);
}

TEST(GameCommands, EveryWayOutLeavesTheMainMenuAndNothingElse) {
    // Each way out gets a complete driver run of its own, and the way is added to every message to
    // tell which one failed.
    for (const char* way : {"exitWithoutSave", "saveAndExit", "disconnect", "leaveGame"}) {
        DriverOptions options;
        options.baseFolder = kContent;
        options.script = {"start both 0 0", "", "", "", way, ""};
        options.frames = 7;
        LeftState left;
        bool wasInGame = false;
        options.afterFrame = [&](int frame) {
            // Proves that there was a game to leave: without it, a start that failed would also
            // show no connections and no entities at the end.
            if (frame == 3) wasInGame = gClientSystem->inGame && gGame->countLiveEntities() > 0;
            if (frame == 6) left = leftState();
        };
        const DriverResult result = runDriver(options);
        EXPECT_EQ(result.exitCode, 0) << way;
        EXPECT_TRUE(wasInGame) << way;
        EXPECT_TRUE(left.mainAndHelp) << way;
        EXPECT_EQ(left.connections, 0) << way;
        EXPECT_EQ(left.entities, 0) << way;
        EXPECT_FALSE(left.worldBuilt) << way;
        EXPECT_TRUE(left.clientIdle) << way;
    }
}
