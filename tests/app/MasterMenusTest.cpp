// The internet menus as a player uses them, on the real start-up road with
// our master server polled in this process (127.0.0.1, free ports): the
// Multiplayer menu's Internet button waits for the master server and can be
// cancelled back to the Multiplayer menu, and a login shows the internet
// browser with the waiting menu gone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MasterServer.h"
#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/MasterServerClient.h"
#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "support/ProtocolPeer.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
const std::string kFixtures = std::string(THORNVALE_SOURCE_DIR) + "/tests/fixtures/master/";

std::string keyLine(const std::string& file) {
    const std::string text = readWholeFile(kFixtures + file);
    size_t at = 0;
    while (at < text.size() && text[at] == '#') at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

// A press and release of the left button on the widget, through the
// interface's own mouse road; false when the widget is not shown.
bool clickAt(UIWidget* w, int32_t dx = 2, int32_t dy = 2) {
    if (!w || !w->isVisible(true)) return false;
    const Vec2 p = w->getScreenPosition(false);
    const int32_t x = int32_t(p.x) + dx, y = int32_t(p.y) + dy;
    gUISystem->mouseButtonInput(0, true, x, y);
    gUISystem->mouseButtonInput(0, false, x, y);
    return true;
}
bool click(const char* menu, const char* widget) { return clickAt(gUISystem->findWidgetIn(menu, widget)); }

bool shown(const char* menu) { return gUISystem->isMenuShown(menu); }

// What the run saw at each step, checked after the program ended.
struct Seen {
    bool waitingShown = false, cancelled = false, multiplayerAfterCancel = false, stateAfterCancel = false;
    bool internetShown = false, waitingClosed = false, internetPath = false;
    std::string step;
};
}  // namespace

TEST(MasterMenus, InternetWaitsCancelsBackAndLogsInThroughTheMenus) {
    const int32_t masterPort = freeUdpPort();
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {"setUserVar PortMasterServer " + std::to_string(masterPort),
                      "setUserVar PortMSClient " + std::to_string(freeUdpPort()),
                      "setUserVar PortClient " + std::to_string(freeUdpPort()),
                      "setUserVar MasterServerHost 127.0.0.1",
                      "setUserVar n_lanBroadcast 0",
                      "setUserVar n_printMessageNames 1"};
    options.frames = 1000000;

    std::unique_ptr<MasterServer> master;
    Seen seen;
    int step = 0, stepFrame = 0;
    // The time allowed counts from the first frame: the program's start is
    // slow on a loaded machine.
    std::optional<std::chrono::steady_clock::time_point> started;
    options.afterFrame = [&](int frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (master) master->poll(0.02f);
        if (!started) started = std::chrono::steady_clock::now();
        const bool late = std::chrono::steady_clock::now() - *started > std::chrono::seconds(90);
        if (frame < int(options.script.size()) + 1) return;
        ClientSystem& c = *gClientSystem;
        MasterServerClient& mc = *c.master;
        auto next = [&] {
            ++step;
            stepFrame = frame;
        };
        const int inStep = frame - stepFrame;
        if (late) seen.step = "timed out at step " + std::to_string(step);
        switch (late ? -1 : step) {
            case 0: {
                MasterServerOptions o;
                o.privateKey = keyLine("master.key");
                readMasterZones(readWholeFile(kFixtures + "zones.txt"), o.zones);
                o.zones.version = 1;
                readMasterRows(readWholeFile(kFixtures + "rows.txt"), o.fixtureRows);
                o.protocol = protocolNumber(false);
                o.mute = true;
                master = std::make_unique<MasterServer>(o);
                if (!master->open(masterPort)) return void(seen.step = "no master port");
                gUISystem->pushMenuByName("Multiplayer");
                next();
                return;
            }
            case 1:  // Internet: the waiting menu while the muted master says nothing.
                if (!click("Multiplayer", "Internet")) return;
                seen.waitingShown = shown("WaitingForMasterServer") && mc.state == MasterState::LoggingIn;
                next();
                return;
            case 2:
                if (inStep < 5) return;
                seen.cancelled = click("WaitingForMasterServer", "Cancel");
                master->options.mute = false;
                next();
                return;
            case 3:  // The menu's commands run with the next frame.
                if (inStep < 2) return;
                seen.multiplayerAfterCancel = shown("Multiplayer") && !shown("WaitingForMasterServer");
                seen.stateAfterCancel = mc.state == MasterState::LoggedOut && mc.pending == MasterRequest::None;
                // Internet again, now answered.
                if (!click("Multiplayer", "Internet")) return;
                next();
                return;
            case 4:
                if (!shown("MultInternet")) return;
                seen.internetShown = mc.isLoggedIn();
                seen.waitingClosed = !shown("WaitingForMasterServer");
                // A game hosted from here on is listed with the master server.
                seen.internetPath = gUserVarSystem->boolByName("InternetUIPath");
                next();
                [[fallthrough]];
            default:
                // The master goes while the network it uses still lives.
                master.reset();
                gApp.running = false;
                return;
        }
    };
    const DriverResult result = runDriver(options);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(seen.step, "") << log;
    EXPECT_TRUE(seen.waitingShown) << "Internet shows WaitingForMasterServer and logs in";
    EXPECT_TRUE(seen.cancelled);
    EXPECT_TRUE(seen.multiplayerAfterCancel) << "Cancel goes back to Multiplayer";
    EXPECT_TRUE(seen.stateAfterCancel) << "Cancel drops the pending login";
    EXPECT_TRUE(seen.internetShown) << log;
    EXPECT_TRUE(seen.waitingClosed);
    EXPECT_TRUE(seen.internetPath) << "the internet menus' road is remembered";
}
