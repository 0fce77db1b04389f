// Two programs on 127.0.0.1: this process hosts a game on the sample content
// (startServer, start both 0 1) and a driver program joins it (start client
// 0 1), each on free ports.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "driver/Driver.h"
#include "driver/Joiner.h"
#include "netplay/ServerHost.h"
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
    while (int(joinerScript.size()) < joinerFrames - 1) joinerScript.push_back("");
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
    const auto started = std::chrono::steady_clock::now();
    options.afterFrame = [&](int frame) {
        if (frame == int(options.script.size()) + 2)
            joiner = std::make_unique<Joiner>(folder.path, joinerScript, joinerFrames + 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        run.mostConnections = std::max(run.mostConnections, gServerHost->getConnectionCount());
        int playing = 0;
        for (const auto& slot : gServerHost->slots)
            if (slot && slot->state == ServerConnectionState::Playing) ++playing;
        if (endWhenPlaying && playing == 2 && joiner) joiner->terminate();
        const bool joinerDone = joiner && !joiner->running();
        const bool late = std::chrono::steady_clock::now() - started > std::chrono::seconds(150);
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
        while (joiner->running()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
