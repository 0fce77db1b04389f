// Three programs on 127.0.0.1, each on free ports: two driver programs host
// ("Alpha" and "Beta"), and this process finds both with findLocalServers
// and joins Beta from its row.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "driver/Driver.h"
#include "driver/Joiner.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "support/ProtocolPeer.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
// Runs the LAN browser end to end: the finder plays in this process under runDriver, and its
// afterFrame callback takes it from launching the hosts to joining one. The callback reads the
// server list, then presses Find for the next look, until Alpha has been listed first in its lobby
// and later in a running world. Only then does it select Beta's row and press Join. Locals
// captured by reference carry what it saw to the expectations, which run after the finder has
// ended.
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

std::vector<std::string> hostScript(int32_t serverPort, const std::string& name, bool startWorld) {
    std::vector<std::string> script = {"setUserVar PortServer " + std::to_string(serverPort),
                                       "setUserVar PortClient " + std::to_string(freeUdpPort()),
                                       "setUserVar n_printMessageNames 1",
                                       "setUserVar maxFps 10",
                                       "setUserVar ServerName " + name,
                                       "startServer"};
    // Ten seconds of a lobby at least, then the world starts.
    if (startWorld) {
        // 100 empty entries at 10 frames a second make the ten seconds; without them the finder
        // could miss Alpha's lobby row altogether.
        script.resize(script.size() + 100);
        script.push_back("start both 0 1");
    }
    return script;
}

// A click on a widget of a shown menu, as the player would give it.
bool clickWidget(const char* menu, const char* widget) {
    UIWidget* w = gUISystem ? gUISystem->findWidgetIn(menu, widget) : nullptr;
    // A hidden widget counts as a failure, so a true result also shows that the menu was really
    // open.
    if (!w || !w->isVisible(true)) return false;
    w->click(0, true);
    w->click(0, false);
    return true;
}

bool cleanLog(const std::string& log) {
    for (const char* bad : {"Failed", "Unacceptable", "Dropped"})
        if (log.find(bad) != std::string::npos) return false;
    return true;
}
}  // namespace

TEST(LanDiscovery, FindsBothServersOfThisMachineAndJoinsOne) {
    TempFolder folderA("thornvale-lan-a-"), folderB("thornvale-lan-b-");
    // The server ports are picked here, before any host exists, because the finder's
    // n_lanServerPorts and each host's PortServer must name the same ones.
    const int32_t portA = freeUdpPort(), portB = freeUdpPort();
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"setUserVar PortClient " + std::to_string(freeUdpPort()),
                      "setUserVar n_lanServerPorts " + std::to_string(portA) + "," + std::to_string(portB),
                      "setUserVar n_printMessageNames 1", "setUserVar ParsedCharacterLevel 3"};
    options.frames = 1000000;

    std::unique_ptr<Joiner> alpha, beta;
    // The host's own player counts; the world's first level (monster level 1)
    // against the finder's level 3.
    const std::regex lobby(R"(Alpha - 1 / 4 \(\?\) \$\$NoPasswordRequiredShort\$\$)");
    // The bracket holds the level difference, 1 - 3 = -2; a lobby row has "?" there instead.
    const std::regex running(R"(Alpha - 1 / 4 \(-2\) \$\$NoPasswordRequiredShort\$\$)");
    const std::regex betaRow(R"(Beta - 1 / 4 \(\?\) \$\$NoPasswordRequiredShort\$\$)");
    bool sawLobby = false, sawRunning = false, joinSent = false, menuWorked = false;
    size_t mostRows = 0;
    std::string lobbyRow, runningRow;
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> hostsUp;
    options.afterFrame = [&](int frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The finder's script has four entries, so the hosts start at frame 5, once its settings
        // are in, and the Lan button is clicked at frame 6, when the pushed menu has had a frame
        // to show.
        if (frame == int(options.script.size()) + 1) {
            alpha = std::make_unique<Joiner>(folderA.path, hostScript(portA, "Alpha", true), 100000);
            beta = std::make_unique<Joiner>(folderB.path, hostScript(portB, "Beta", false), 100000);
            // The player's road: Multiplayer, then the LAN browser.
            gUISystem->pushMenuByName("Multiplayer");
            return;
        }
        if (frame == int(options.script.size()) + 2) {
            menuWorked = clickWidget("Multiplayer", "Lan");
            return;
        }
        ClientSystem& c = *gClientSystem;
        // The time allowed counts from when both hosts serve: their start
        // is slow on a loaded machine.
        const auto now = std::chrono::steady_clock::now();
        if (!hostsUp && alpha && beta && frame % 10 == 0 && alpha->logged("startServer") && beta->logged("startServer"))
            hostsUp = now;
        // Two limits: 150 s once both hosts serve, or 600 s from the start while they do not.
        const bool late =
            hostsUp ? now - *hostsUp > std::chrono::seconds(150) : now - started > std::chrono::seconds(600);
        if (late || (joinSent && c.state == ClientState::Joined)) {
            gApp.running = false;
            return;
        }
        // Looks fall on frames 9, 19, 29 and so on; with the 20 ms sleep, each Find has at least
        // 200 ms to gather answers.
        if (!alpha || !menuWorked || joinSent || frame % 10 != 9) return;
        // What the last FindServer found, then a new one.
        mostRows = std::max(mostRows, c.serverList.size());
        int32_t betaIndex = -1;
        for (size_t i = 0; i < c.serverList.size(); ++i) {
            const std::string& text = c.serverList[i].text;
            // A lobby row counts only before a running one, so the two flags together prove the
            // change in that order.
            if (std::regex_match(text, lobby) && !sawRunning) sawLobby = true, lobbyRow = text;
            if (std::regex_match(text, running)) sawRunning = true, runningRow = text;
            if (std::regex_match(text, betaRow)) betaIndex = int32_t(i);
        }
        // The index is a position in the current list, so it is used at once, with no new Find in
        // between.
        if (sawLobby && sawRunning && betaIndex >= 0 && c.serverList.size() == 2) {
            gUserVarSystem->setTextByName("ServerSelectedIndex", std::to_string(betaIndex));
            joinSent = clickWidget("MultLAN", "Join");
            return;
        }
        // The click comes first in the expression so that it is always made. One failed Find
        // leaves menuWorked false for good, which stops the looks until the time limit ends the
        // run.
        menuWorked = clickWidget("MultLAN", "Find") && menuWorked;
    };
    const DriverResult result = runDriver(options);
    const std::string finderLog = readWholeFile(result.writableUserFolder + "/log.txt");
    std::string alphaLog, betaLog;
    for (std::unique_ptr<Joiner>* host : {&alpha, &beta}) {
        // A host is null if the run ended before frame 5.
        if (!*host) continue;
        (*host)->terminate();
        EXPECT_TRUE((*host)->waitForEnd(300)) << "the program ended within 300 s";
        EXPECT_EQ((*host)->exitCode, 0);
        (host == &alpha ? alphaLog : betaLog) = (*host)->log();
    }
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(sawLobby) << finderLog << alphaLog;
    EXPECT_TRUE(sawRunning) << finderLog << alphaLog;
    EXPECT_EQ(mostRows, 2u) << "one row per server, however often it answered";
    EXPECT_TRUE(menuWorked) << "the Multiplayer menu's LAN button and the browser's Find";
    EXPECT_TRUE(joinSent);
    // Beta's own log must show the request arriving, so a join that went to Alpha would fail here.
    EXPECT_NE(betaLog.find("SR - FindServer\n"), std::string::npos) << betaLog;
    EXPECT_NE(betaLog.find("SR - Join\n"), std::string::npos) << betaLog;
    EXPECT_NE(finderLog.find("CR - JoinResponse"), std::string::npos) << finderLog;
    EXPECT_TRUE(cleanLog(finderLog)) << finderLog;
    EXPECT_TRUE(cleanLog(alphaLog)) << alphaLog;
    EXPECT_TRUE(cleanLog(betaLog)) << betaLog;
    RecordProperty("lobbyRow", lobbyRow);
    RecordProperty("runningRow", runningRow);
}
