// Two programs on 127.0.0.1: this process hosts a game on the sample content
// (startServer, start both 0 1) and a driver program joins it (start client
// 0 1), each on free ports.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/DumpedMirrors.h"
#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "driver/Joiner.h"
#include "engine/core/MathUtils.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "support/ProtocolPeer.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

size_t findInOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        at = text.find(line + "\n", at);
        if (at == std::string::npos) return at;
    }
    return at;
}

struct HostedRun {
    std::string hostLog;
    std::string joinerLog;
    int hostExit = -1;
    int joinerExit = -2;
    int mostConnections = 0;
    int connectionsAtEnd = -1;
};

// Hosts until the joiner has quit, or was ended once it played (or a time
// has passed).
HostedRun hostAndJoin(const std::vector<std::string>& badNetwork, int joinerFrames, bool endWhenPlaying) {
    TempFolder folder("thornvale-two-");
    const std::string serverPort = std::to_string(freeUdpPort());
    std::vector<std::string> ports = {"setUserVar PortServer " + serverPort, "setUserVar n_printMessageNames 1"};
    std::vector<std::string> joinerScript = ports;
    // Ten frames a second: the joiner's resends wait seconds, not frames.
    joinerScript.push_back("setUserVar maxFps 10");
    joinerScript.push_back("setUserVar PortClient " + std::to_string(freeUdpPort()));
    joinerScript.insert(joinerScript.end(), badNetwork.begin(), badNetwork.end());
    joinerScript.push_back("start client 0 1");
    // Its frames count from when it plays: a loaded machine makes the join
    // take longer, not the stay shorter.
    joinerScript.push_back("@wait ingame");
    const int32_t firstFrames = int32_t(joinerScript.size());
    while (int32_t(joinerScript.size()) < firstFrames + joinerFrames - 1) joinerScript.push_back("");
    joinerScript.push_back("quit");

    HostedRun run;
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = ports;
    options.script.push_back("setUserVar PortClient " + std::to_string(freeUdpPort()));
    options.script.insert(options.script.end(), badNetwork.begin(), badNetwork.end());
    options.script.push_back("startServer");
    options.script.push_back("start both 0 1");
    options.frames = 1000000;
    std::unique_ptr<Joiner> joiner;
    auto started = std::chrono::steady_clock::now();
    options.afterFrame = [&](int frame) {
        if (frame == int(options.script.size()) + 2) {
            joiner = std::make_unique<Joiner>(folder.path, joinerScript, int(joinerScript.size()) + 3000);
            started = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        run.mostConnections = std::max(run.mostConnections, gServerHost->getConnectionCount());
        int playing = 0;
        for (const auto& slot : gServerHost->slots)
            if (slot && slot->state == ServerConnectionState::Playing) ++playing;
        if (endWhenPlaying && playing == 2 && joiner) joiner->terminate();
        const bool joinerDone = joiner && !joiner->running();
        // The time allowed counts from the joiner's start: the host's own
        // start is slow on a loaded machine.
        const bool late = std::chrono::steady_clock::now() - started > std::chrono::seconds(joiner ? 300 : 600);
        // A joiner still waiting to play when the time is up waits no more.
        if (late && joiner) joiner->terminate();
        // A few frames more after the joiner went, for its last message.
        static int framesAfter = 0;
        if (joinerDone || late) ++framesAfter;
        if (framesAfter > 20) {
            run.connectionsAtEnd = gServerHost->getConnectionCount();
            gApp.running = false;
            framesAfter = 0;
        }
    };
    const DriverResult result = runDriver(options);
    run.hostExit = result.exitCode;
    run.hostLog = readWholeFile(result.writableUserFolder + "/log.txt");
    if (joiner) {
        EXPECT_TRUE(joiner->waitForEnd(300)) << "the second program ended within 300 s";
        run.joinerExit = joiner->exitCode;
        run.joinerLog = joiner->log();
    }
    return run;
}

}  // namespace

TEST(TwoPrograms, JoinOverUdpAndQuit) {
    const HostedRun run = hostAndJoin({}, 60, false);
    EXPECT_EQ(run.hostExit, 0);
    EXPECT_EQ(run.joinerExit, 0);
    EXPECT_NE(findInOrder(run.hostLog,
                          {"SR - Join", "SS - JoinResponse", "SR - ReadyToConnect", "SS - ReadyToConnectResponse",
                           "SR - Connect", "SR - ReadyToPlay", "SR - Disconnect"}),
              std::string::npos)
        << run.hostLog;
    EXPECT_NE(findInOrder(run.joinerLog,
                          {"CS - Join", "CR - JoinResponse", "CS - ReadyToConnect", "CR - ReadyToConnectResponse",
                           "CS - Connect", "CR - ConnectResponse", "CS - ReadyToPlay", "CS - Disconnect"}),
              std::string::npos)
        << run.joinerLog;
    EXPECT_EQ(run.mostConnections, 2);
    EXPECT_EQ(run.connectionsAtEnd, 1) << "the host's own connection stays";
}

TEST(TwoPrograms, JoinCompletesThroughLossDuplicationAndReordering) {
    const std::vector<std::string> bad = {"setUserVar n_simulatePacketLoss 0.2",
                                          "setUserVar n_simulateDuplicateMessages 1",
                                          "setUserVar n_simulatePacketReorder 0.2", "setUserVar n_simulateSeed 77"};
    const HostedRun run = hostAndJoin(bad, 1200, true);
    EXPECT_EQ(run.hostExit, 0);
    EXPECT_NE(
        findInOrder(run.joinerLog, {"CS - Join", "CR - JoinResponse", "CR - ConnectResponse", "CS - ReadyToPlay"}),
        std::string::npos)
        << run.joinerLog;
    EXPECT_NE(run.hostLog.find("SR - ReadyToPlay"), std::string::npos) << run.hostLog;
    EXPECT_EQ(run.mostConnections, 2) << run.hostLog;
}

// A player who leaves the host's game and comes back a few seconds later
// plays as one who came for the first time: his walk moves his hero on the
// server, his chat reaches the host, and he sees the host's hero, which
// stood still all the while. His first stay is longer than his second, so
// that numbers kept from it would hold back everything he sends.
TEST(TwoPrograms, LeaveAndRejoinWithinSecondsPlaysAfresh) {
    TempFolder folder("thornvale-rejoin-");
    const std::string serverPort = std::to_string(freeUdpPort());
    std::vector<std::string> bea = {"setUserVar PortServer " + serverPort,
                                    "setUserVar PortClient " + std::to_string(freeUdpPort()),
                                    "setUserVar n_printMessageNames 1",
                                    "setUserVar logfile 2",
                                    "setUserVar maxFps 10",
                                    "setUserVar PlayerName Bea",
                                    "start client 0 1",
                                    "@wait ingame"};
    bea.resize(bea.size() + 150);
    bea.push_back("leaveGame");
    bea.resize(bea.size() + 30);
    bea.push_back("start client 0 1");
    bea.push_back("@wait ingame");
    bea.resize(bea.size() + 20);
    bea.push_back("@dump back");
    bea.push_back("chat \"Back again\"");
    // The houses of her town may stand in one way or two: she tries four.
    for (const char* line : {"@walk 3 0", "@walk -3 0", "@walk 0 3", "@walk 0 -3"}) {
        bea.push_back(line);
        bea.resize(bea.size() + 15);
    }
    bea.resize(bea.size() + 10);
    bea.push_back("quit");

    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"setUserVar PortServer " + serverPort,
                      "setUserVar PortClient " + std::to_string(freeUdpPort()),
                      "setUserVar n_printMessageNames 1",
                      "setUserVar PlayerName Ann",
                      "startServer",
                      "start both 0 1"};
    options.frames = 1000000;
    std::unique_ptr<Joiner> joiner;
    const auto started = std::chrono::steady_clock::now();
    int32_t annNumber = -1, firstHero = -1, secondHero = -1;
    WorldPosition annPlace, secondStart;
    std::chrono::steady_clock::time_point leftAt, backAt;
    float farthest = 0.0f, cell = 0.0f;
    int framesAfter = 0;
    options.afterFrame = [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(200)) gApp.running = false;
        const ClientSystem& c = *gClientSystem;
        NetConnection* host = gServerHost->connectionAt(0);
        const Player* ann = host ? host->hero.get() : nullptr;
        if (!joiner) {
            if (!c.inGame || !ann || ann->position().level < 0 || !c.hero || c.hero->position().level < 0) return;
            annNumber = ann->entityNumber();
            annPlace = ann->position();
            // Her stays are seconds apart: the scripts' frames, ten a second.
            joiner = std::make_unique<Joiner>(folder.path, bea, int(bea.size()) + 600);
            return;
        }
        if (ann) annPlace = ann->position();
        NetConnection* connection = gServerHost->connectionAt(1);
        const Player* hero = connection ? connection->hero.get() : nullptr;
        if (hero && hero->position().level >= 0) {
            if (firstHero < 0) firstHero = hero->entityNumber();
            if (secondHero < 0 && leftAt != std::chrono::steady_clock::time_point{}) {
                secondHero = hero->entityNumber();
                secondStart = hero->position();
                backAt = std::chrono::steady_clock::now();
            }
            if (secondHero >= 0) {
                cell = gGridSizeX;
                const Vec2 moved = secondStart.offsetTo(hero->position());
                farthest = std::max(farthest, std::hypot(moved.x, moved.y));
            }
        }
        if (connection && !hero && firstHero >= 0 && leftAt == std::chrono::steady_clock::time_point{})
            leftAt = std::chrono::steady_clock::now();
        if (!joiner->running() && ++framesAfter > 20) gApp.running = false;
    };
    const DriverResult result = runDriver(options);
    ASSERT_TRUE(joiner) << "the host came into its world";
    EXPECT_TRUE(joiner->waitForEnd(300)) << "the second program ended within 300 s";
    const std::string hostLog = readWholeFile(result.writableUserFolder + "/log.txt");
    const std::string beaLog = joiner->log();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(joiner->exitCode, 0) << beaLog;

    // She left (LeaveGame, her connection kept) and joined again.
    EXPECT_NE(findInOrder(beaLog, {"CR - ConnectResponse", "CS - LeaveGame", "CS - Join", "CR - JoinResponse",
                                   "CS - ReadyToConnect", "CR - ConnectResponse"}),
              std::string::npos)
        << beaLog;
    ASSERT_GE(secondHero, 0) << "her second hero came into the host's world\n" << hostLog << beaLog;
    const auto away = std::chrono::duration_cast<std::chrono::seconds>(backAt - leftAt).count();
    EXPECT_LT(away, int64_t(ServerHost::kSilenceSeconds)) << "back before her connection timed out";

    // Her input moves her hero, her command acts, and the host's hero, which
    // did not change while she was away, is sent to her whole.
    EXPECT_GT(cell, 0.0f);
    EXPECT_GT(farthest, cell) << "her walk reached the server\n" << beaLog;
    EXPECT_NE(hostLog.find("Bea: Back again"), std::string::npos) << hostLog;
    const std::map<int32_t, road::DumpedMirror> back = road::dumpedMirrors(beaLog, "back");
    ASSERT_TRUE(back.count(annNumber)) << "she sees the host's hero\n" << beaLog;
    const road::DumpedMirror& seen = back.at(annNumber);
    EXPECT_TRUE(seen.level == annPlace.level && std::fabs(seen.x - annPlace.x) < 0.25f &&
                std::fabs(seen.y - annPlace.y) < 0.25f)
        << "where the host's hero stands: " << seen.level << " " << seen.x << " " << seen.y;
    // The host's messages still on their way when she left are refused by
    // her client; nothing else is.
    EXPECT_EQ(hostLog.find("Unacceptable"), std::string::npos) << hostLog;
    for (const char* bad : {"Dropped", "driver: "}) {
        EXPECT_EQ(hostLog.find(bad), std::string::npos) << hostLog;
        EXPECT_EQ(beaLog.find(bad), std::string::npos) << beaLog;
    }
}
