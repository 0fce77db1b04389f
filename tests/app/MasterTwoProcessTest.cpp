// Our master server program and two driver programs on 127.0.0.1 at free
// ports: a host started with ServerInternet 1 gets listed, and this process
// logs in, gets the internet list and joins the host from its row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MasterProgram.h"
#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/MasterServerClient.h"
#include "driver/Driver.h"
#include "driver/Joiner.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "support/ProtocolPeer.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Each call picks new free ports for the program's own two sockets, while the master's port is the
// shared one. The host and this process therefore each need a call of their own; one list used for
// both would give them the same ports.
std::vector<std::string> masterVars(int32_t masterPort) {
    return {"setUserVar PortMasterServer " + std::to_string(masterPort),
            "setUserVar PortMSClient " + std::to_string(freeUdpPort()),
            "setUserVar PortClient " + std::to_string(freeUdpPort()), "setUserVar MasterServerHost 127.0.0.1",
            "setUserVar n_printMessageNames 1"};
}
}  // namespace

TEST(MasterTwoProcess, ClientJoinsTheHostItFoundThroughTheMaster) {
    TempFolder folder("thornvale-master-two-");
    const int32_t masterPort = freeUdpPort(), serverPort = freeUdpPort();
    // Declared after the folder, so it is destroyed first and the program has ended before the
    // folder that holds its output goes.
    MasterProgram master(masterPort, folder.path + "/master.out");

    std::vector<std::string> hostScript = masterVars(masterPort);
    for (const char* line : {"setUserVar ServerInternet 1", "setUserVar ServerName Listed", "setUserVar maxFps 10"})
        hostScript.push_back(line);
    // Has to stand before startServer, which would otherwise run without this port set.
    hostScript.push_back("setUserVar PortServer " + std::to_string(serverPort));
    hostScript.push_back("startServer");

    DriverOptions options;
    options.baseFolder = kContent;
    options.script = masterVars(masterPort);
    // Large enough that the clock ends the run and not the frame count: at 20 ms or more a frame
    // this is over five hours.
    options.frames = 1000000;
    std::unique_ptr<Joiner> host;
    bool loggedIn = false, joinSent = false;
    int32_t rowId = -1;
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> hostUp;
    options.afterFrame = [&](int frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ClientSystem& c = *gClientSystem;
        // Lets the script's lines go first, as the login needs the master's address and port from
        // them. With five lines this is frame 6, and the equality makes it happen once.
        if (frame == int(options.script.size()) + 1) {
            host = std::make_unique<Joiner>(folder.path, hostScript, 100000);
            gCommandSystem->executeLine("MasterServerLogin", false);
            return;
        }
        // The time allowed counts from when the host serves: its start is
        // slow on a loaded machine.
        const auto now = std::chrono::steady_clock::now();
        // The host's log is looked at only every tenth frame, and no more once the time is set.
        if (!hostUp && host && frame % 10 == 0 && host->logged("startServer")) hostUp = now;
        const bool late =
            hostUp ? now - *hostUp > std::chrono::seconds(120) : now - started > std::chrono::seconds(600);
        if (late || (joinSent && c.state == ClientState::Joined)) {
            gApp.running = false;
            return;
        }
        if (!host || joinSent) return;
        // Stays true once seen, whatever becomes of the login while joining.
        loggedIn = loggedIn || c.master->isLoggedIn();
        // The list is looked through every twentieth frame, which leaves the request below at
        // least 400 ms to be answered before it is sent again.
        if (!loggedIn || frame % 20 != 0) return;
        for (size_t i = 0; i < c.serverList.size(); ++i)
            if (c.serverList[i].text.rfind("Listed - ", 0) == 0) {
                rowId = c.serverList[i].serverId;
                // The join goes by the row's place in the list, not by the server's identifier, so
                // both are taken from the same row.
                gUserVarSystem->setTextByName("ServerSelectedIndex", std::to_string(i));
                gCommandSystem->executeLine("joinServer", false);
                joinSent = true;
                return;
            }
        // Reached while no row begins with the host's name, as when the host is not listed yet.
        gCommandSystem->executeLine("getInternetServers", false);
    };
    const DriverResult result = runDriver(options);
    const std::string clientLog = readWholeFile(result.writableUserFolder + "/log.txt");
    std::string hostLog;
    if (host) {
        // The host is ended while the master still runs, so that its logout can arrive there. Its
        // log is read after the wait, when nothing more is added. There is no host if the run
        // ended before it was started.
        host->terminate();
        EXPECT_TRUE(host->waitForEnd(300)) << "the second program ended within 300 s";
        EXPECT_EQ(host->exitCode, 0);
        hostLog = host->log();
    }
    // Stopped only after both programs have ended, and before its output is read. Zero means it
    // left by itself on SIGTERM; being killed by the signal would give -1.
    EXPECT_EQ(master.stop(), 0);
    const std::string masterOut = readWholeFile(folder.path + "/master.out");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(loggedIn) << clientLog << masterOut;
    EXPECT_TRUE(joinSent) << clientLog << hostLog << masterOut;
    // Still -1 if no row was ever chosen.
    EXPECT_GT(rowId, 0) << "the row of a listed server carries its identifier";
    EXPECT_NE(hostLog.find("SR - Join\n"), std::string::npos) << hostLog;
    EXPECT_NE(clientLog.find("CR - JoinResponse"), std::string::npos) << clientLog;
    EXPECT_NE(masterOut.find("MR - ServerStatus"), std::string::npos) << masterOut;
    EXPECT_NE(masterOut.find("MR - Logout"), std::string::npos) << "both programs log out as they end";
    for (const std::string& log : {clientLog, hostLog})
        for (const char* bad : {"Failed", "Unacceptable", "Dropped"})
            EXPECT_EQ(log.find(bad), std::string::npos) << log;
}
