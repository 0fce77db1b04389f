// Players' covenants in the real program on the sample content: a local game
// keeps its player's town for 600 ticks, neither won nor lost; and with a
// second program joining over 127.0.0.1 (startServer, start both 0 1, then
// start client 0 1), the joiner's covenant raises a second town at a free
// site, and its quit empties the entry and takes the town away. Every log
// stays clean.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "driver/Driver.h"
#include "driver/Joiner.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "support/ProtocolPeer.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// A log with neither a warning nor an error line.
void expectCleanLog(const std::string& log, const char* whose) {
    EXPECT_EQ(log.find("^c005"), std::string::npos) << whose << ": no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << whose << ": no error\n" << log;
    // The two marks above do not cover a message or command that was turned away, so such lines
    // are looked for by their word.
    EXPECT_EQ(log.find("Dropped"), std::string::npos) << whose << "\n" << log;
}

// The coordinates are cut to whole numbers before they are compared, so 12.2 and 12.9 count as the
// same place while 12.9 and 13.0 do not.
bool sameSite(const WorldPosition& a, const WorldPosition& b) {
    return a.level == b.level && int32_t(a.x) == int32_t(b.x) && int32_t(a.y) == int32_t(b.y);
}

// Gives null both for a missing hero and for a hero whose covenant is not a PlayerCovenant, so
// callers need just one check.
PlayerCovenant* covenantOf(const Player* hero) {
    return hero ? dynamic_cast<PlayerCovenant*>(hero->covenant()) : nullptr;
}

// The entities of the table that belong to the covenant entry.
int32_t entitiesOfEntry(int32_t index) {
    int32_t count = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity && slot.entity->covenantIndex() == index) ++count;
    return count;
}

// Plain values copied out during a frame, so that they can be checked after runDriver has
// returned. An index of -1 means that no covenant was found.
struct TownSeen {
    int32_t index = -1;
    bool atStart = false;
    bool inList = false;
    int32_t townObjects = 0;
    int32_t lifestoneHealth = 0;
    WorldPosition site;
};

// Leaves all the defaults in place when the hero leads no covenant of its own. `inList` asks that
// the entry at the covenant's index be this very object, not merely that the entry is filled.
TownSeen look(const Player* hero) {
    TownSeen seen;
    PlayerCovenant* own = covenantOf(hero);
    if (!own) return seen;
    seen.index = own->index;
    seen.site = own->getSite();
    seen.atStart = sameSite(own->getSite(), gGameData->getStartPosition());
    seen.inList = gGame->diplomacy().getCovenant(own->index) == own;
    seen.townObjects = int32_t(own->townObjects().size());
    seen.lifestoneHealth = own->getLifestoneHealth();
    return seen;
}

}  // namespace

TEST(PlayersDriver, ALocalGamesTownStands600TicksNeitherWonNorLost) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"start both 0 0"};
    // An upper bound only: the hook below ends the run as soon as its ticks have passed.
    options.frames = 100000;
    constexpr int64_t kTicks = 600;
    int64_t firstTick = -1;
    TownSeen joined, after;
    // These start as true, the failing value, so a run that ends before the hook reaches its last
    // part cannot pass the checks below.
    bool won = true, lost = true, ended = true, awaiting = true;
    options.afterFrame = [&](int) {
        NetConnection* c = gServerHost ? gServerHost->connectionAt(0) : nullptr;
        Player* hero = c ? c->hero.get() : nullptr;
        // The hook runs from the first frames on, before there is a host, a connection or a hero,
        // and has to wait for each of them.
        if (!hero || !gGame->isStarted()) return;
        if (firstTick < 0) {
            firstTick = gGame->tickCount();
            joined = look(hero);
        }
        // Counted in game ticks from the first sight of the hero, not in frames: if that was tick
        // 12, the second look comes at tick 612 or soon after.
        if (gGame->tickCount() - firstTick < kTicks) return;
        after = look(hero);
        const Diplomacy& d = gGame->diplomacy();
        won = d.isWorldWon();
        lost = d.isWorldLost();
        ended = d.isWorldEnded();
        awaiting = d.isAwaitingWinConfirm();
        gApp.running = false;
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_GE(firstTick, 0) << "the local hero joined";
    EXPECT_GE(joined.index, 0) << "the local player leads a covenant";
    EXPECT_TRUE(joined.atStart) << "the first player's town stands at the start position";
    EXPECT_TRUE(joined.inList);
    EXPECT_GT(joined.townObjects, 0);
    EXPECT_EQ(after.index, joined.index);
    EXPECT_TRUE(after.inList);
    EXPECT_EQ(after.townObjects, joined.townObjects) << "the town stands";
    EXPECT_GT(after.lifestoneHealth, 0);
    EXPECT_FALSE(won);
    EXPECT_FALSE(lost);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(awaiting) << "the world's quests are not all solved";
    expectCleanLog(readWholeFile(result.writableUserFolder + "/log.txt"), "the local game");
}

TEST(PlayersDriver, AJoinersCovenantRaisesASecondTownAtAFreeSiteAndItsQuitTakesItAway) {
    TempFolder folder("thornvale-players-");
    // Both scripts get this same server port, while each program draws a client port of its own,
    // so the two can run on one machine.
    const std::string serverPort = std::to_string(freeUdpPort());
    const std::vector<std::string> ports = {"setUserVar PortServer " + serverPort};
    std::vector<std::string> joinerScript = ports;
    // Ten frames a second: the joiner's resends wait seconds, not frames.
    joinerScript.push_back("setUserVar maxFps 10");
    joinerScript.push_back("setUserVar PortClient " + std::to_string(freeUdpPort()));
    joinerScript.push_back("setUserVar PlayerName Bea");
    joinerScript.push_back("start client 0 1");
    // Its stay counts from when it plays: a loaded machine makes the join
    // take longer, not the stay shorter.
    joinerScript.push_back("@wait ingame");
    // Appends sixty empty lines, which keep the joiner in the game between the wait above and the
    // quit below.
    joinerScript.resize(joinerScript.size() + 60);
    joinerScript.push_back("quit");

    DriverOptions options;
    options.baseFolder = kContent;
    options.script = ports;
    options.script.push_back("setUserVar PortClient " + std::to_string(freeUdpPort()));
    options.script.push_back("setUserVar PlayerName Ann");
    options.script.push_back("startServer");
    options.script.push_back("start both 0 1");
    options.frames = 1000000;
    std::unique_ptr<Joiner> joiner;
    TownSeen hostTown, joinerTown;
    int32_t entriesWithJoiner = 0;
    int32_t entityCountAtJoin = 0;
    bool entryEmptied = false;
    // -1 means not measured, so the check for 0 at the end cannot pass unless the entities were
    // really counted.
    int32_t entitiesLeft = -1;
    int32_t entriesAfter = 0;
    int framesAfter = 0;
    auto started = std::chrono::steady_clock::now();
    options.afterFrame = [&](int frame) {
        // The host's script has five lines, so this is frame 7. Testing for equality starts the
        // second program once only.
        if (frame == int(options.script.size()) + 2) {
            joiner = std::make_unique<Joiner>(folder.path, joinerScript, int(joinerScript.size()) + 3000);
            started = std::chrono::steady_clock::now();
        }
        // With at least 5 ms a frame, the 1,000,000 frames last more than 80 minutes, so the time
        // limits below end a stuck run long before the frame count does.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        NetConnection* b = gServerHost->connectionAt(1);
        // Both towns are looked at in the same frame. While the joiner's hero has no covenant yet
        // its index stays -1 and the look is repeated in the next frame; once it is found, the
        // values are kept.
        if (b && b->hero.get() && joinerTown.index < 0) {
            hostTown = look(gServerHost->connectionAt(0)->hero.get());
            joinerTown = look(b->hero.get());
            entriesWithJoiner = gGame->diplomacy().getCovenantCount();
            if (joinerTown.index >= 0) entityCountAtJoin = entitiesOfEntry(joinerTown.index);
        }
        const bool joinerDone = joiner && !joiner->running();
        // The time allowed counts from the joiner's start: the host's own
        // start is slow on a loaded machine.
        const bool late = std::chrono::steady_clock::now() - started > std::chrono::seconds(joiner ? 300 : 600);
        // Ending the joiner does not end the test by itself: `late` stays true, so the frames
        // below are still counted and the host closes in the usual way.
        if (late && joiner) joiner->terminate();
        // A few frames more once the host has let the joiner's connection go.
        if ((joinerDone && gServerHost->getConnectionCount() < 2) || late) ++framesAfter;
        if (framesAfter > 20) {
            // Without this guard a joiner that never led a covenant would have entry -1 looked up.
            if (joinerTown.index >= 0) {
                entryEmptied = gGame->diplomacy().getCovenant(joinerTown.index) == nullptr;
                entitiesLeft = entitiesOfEntry(joinerTown.index);
            }
            entriesAfter = gGame->diplomacy().getCovenantCount();
            gApp.running = false;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    // Stops here if the second program was never started, since the lines below use the pointer.
    // The exit code is read after waitForEnd, once the program has ended.
    ASSERT_TRUE(joiner);
    EXPECT_TRUE(joiner->waitForEnd(300)) << "the second program ended within 300 s";
    EXPECT_EQ(joiner->exitCode, 0);

    EXPECT_TRUE(hostTown.atStart) << "the host's player came first";
    ASSERT_GE(joinerTown.index, 0) << "the joiner leads a covenant";
    EXPECT_NE(joinerTown.index, hostTown.index);
    EXPECT_TRUE(joinerTown.inList);
    EXPECT_GE(joinerTown.site.level, 0) << "a free covenant site was found";
    EXPECT_FALSE(joinerTown.atStart);
    EXPECT_FALSE(sameSite(joinerTown.site, hostTown.site));
    EXPECT_GT(joinerTown.townObjects, 0) << "a second town stands";
    EXPECT_GT(entityCountAtJoin, 0);
    EXPECT_TRUE(entryEmptied) << "the quit empties the joiner's entry";
    EXPECT_EQ(entitiesLeft, 0) << "its town and members are gone";
    // Not asked to be smaller: the joiner's entry has become null, but the place it held in the
    // list may still be counted.
    EXPECT_LE(entriesAfter, entriesWithJoiner);
    const std::string hostLog = readWholeFile(result.writableUserFolder + "/log.txt");
    expectCleanLog(hostLog, "the host");
    expectCleanLog(joiner->log(), "the joiner");
}
