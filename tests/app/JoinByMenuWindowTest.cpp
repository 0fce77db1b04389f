// Two programs in two windows on one X server, both with the default client
// port: this process hosts a LAN game (Ann, started by its console lines),
// and a driver program (Bea) joins it by X input alone: Multiplayer, LAN,
// the host's row and Join, then a new user and a new hero, which the join
// leads on to. Each sees the other's hero on its screen, each speaks a chat
// line through its console, and a blow of Ann's on a monster is seen by both.
// The host sets the fight up through the server: it places the monster,
// arms the heroes and keeps them whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/RoadSession.h"
#include "driver/DriverActions.h"
#include "driver/Joiner.h"
#include "engine/core/MathUtils.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "support/ProtocolPeer.h"
#include "worldgen/SpawnSystem.h"

using namespace road;

namespace {
// The lines of a log that begin with head, each without it.
std::vector<std::string> linesAfter(const std::string& log, const std::string& head) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(head, 0) == 0) out.push_back(line.substr(head.size()));
    return out;
}

// What the joiner's "@dump TAG" wrote of its mirrors: number to drawn.
std::map<int32_t, bool> drawnMirrors(const std::string& log, const std::string& tag) {
    std::map<int32_t, bool> out;
    for (const std::string& line : linesAfter(log, "dump " + tag + " mirror ")) {
        std::istringstream fields(line);
        int32_t n = -1, level = 0, health = 0, drawn = 0;
        float x = 0.0f, y = 0.0f;
        if (fields >> n >> level >> x >> y >> health >> drawn) out[n] = drawn != 0;
    }
    return out;
}

bool heard(const std::string& text) {
    if (gGameClient)
        for (const ClientMessage& m : gGameClient->messages)
            if (m.text.find(text) != std::string::npos) return true;
    return false;
}

// The joiner's window and what it shows, as its log tells.
struct JoinerWindow {
    unsigned long window = 0;
    std::unique_ptr<Joiner> program;
    std::string log;

    void read() { log = program ? program->log() : std::string(); }
    bool logged(const std::string& text) const { return log.find(text) != std::string::npos; }
    // Its console is open, as its log last said.
    bool consoleOpen() const {
        const std::vector<std::string> all = linesAfter(log, "console ");
        return !all.empty() && all.back() == "open";
    }
    // The menu among those it showed last.
    bool shows(const std::string& menu) const {
        const std::vector<std::string> all = linesAfter(log, "menus");
        if (all.empty()) return false;
        return (all.back() + " ").find(" " + menu + " ") != std::string::npos;
    }
    // Its menus are this program's: a widget stands where this program's
    // own stands, in a window of the same size.
    void click(float x, float y) {
        const float sx = float(gGraphicsSystem->getWindowWidth()) / 640.0f;
        const float sy = float(gGraphicsSystem->getWindowHeight()) / 480.0f;
        gPending.push_back("mousemove --window " + std::to_string(window) + " " + std::to_string(int(x * sx)) + " " +
                           std::to_string(int(y * sy)));
        gPending.push_back("click 1");
    }
    void clickWidget(const std::string& name, float rowOffset = -1.0f) {
        UIWidget* w = gUISystem->findWidget(name);
        if (!w) {
            ADD_FAILURE() << "no widget " << name;
            return;
        }
        const Vec2 p = w->getScreenPosition(false);
        const Vec2 s = w->getScreenSize();
        click(p.x + s.x / 2.0f, rowOffset >= 0.0f ? p.y + rowOffset : p.y + s.y / 2.0f);
    }
    void type(const std::string& text) {
        gPending.push_back("windowfocus " + std::to_string(window));
        typeText(text);
    }
};

// A console line typed into a window: the console key, the line, Return and
// the console key again.
void say(unsigned long window, const std::string& line) {
    gPending.push_back("windowfocus " + std::to_string(window));
    gPending.push_back("key grave");
    typeText(line);
    gPending.push_back("key Return");
    gPending.push_back("key grave");
}
}  // namespace

TEST(JoinByMenuWindow, AJoinerOnThisMachineFindsTheHostByItsMenusAndPlaysBesideIt) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    // Room for both windows side by side.
    PrivateDisplay display("1664x768x24");
    ASSERT_TRUE(display.ok());
    TempFolder folder("thornvale-joinmenu-");
    const std::string serverPort = std::to_string(freeUdpPort());
    // Both programs ask for one client port, not the default one that tests
    // beside this one may use: the second to start finds it taken.
    const int32_t sharedClientPort = freeUdpPort();

    // The joiner's own lines only set it up and look: every step of the
    // road is X input from this test.
    const std::vector<std::string> bea = {"setUserVar logfile 2",
                                          "setUserVar n_printMessageNames 1",
                                          "setUserVar pauseWhenInactive 0",
                                          "setUserVar n_lanServerPorts " + serverPort,
                                          "setUserVar PortClient " + std::to_string(sharedClientPort),
                                          "setUserVar n_lanBroadcast 0",
                                          "@menus",
                                          "@wait ingame",
                                          "@wait players 2",
                                          "@dump together",
                                          "@wait message Hello from Ann",
                                          "@dump heard",
                                          "@wait monster",
                                          "@dump monster",
                                          "@wait hit",
                                          "@dump struck"};
    JoinerWindow joiner;
    int32_t clientPort = -1, annNumber = -1, beaNumber = -1, monster = -1, monsterFullHealth = 0;
    bool beaDrawnAtHost = false, hostSawBlow = false, pressing = false;
    auto act = [](int call, int every) { return call % every == 0; };

    Session session;
    session.steps = {
        {"the host plays",
         [&](int call) {
             if (!heroPlaced()) return false;
             annNumber = serverHero()->entityNumber();
             clientPort = gClientSystem->socket.address.hostPort();
             if (call == 0) return false;
             joiner.program = std::make_unique<Joiner>(folder.path, bea, 1000000, true);
             return true;
         }},
        {"the joiner's window opens beside the host's",
         [&](int) {
             const std::vector<unsigned long> others = otherWindows(window());
             if (others.empty()) return false;
             joiner.window = others.front();
             gPending.push_back("windowmove " + std::to_string(joiner.window) + " 820 0");
             gPending.push_back("windowfocus " + std::to_string(joiner.window));
             return true;
         }},
        {"Multiplayer on the joiner's main menu",
         [&](int call) {
             joiner.read();
             if (joiner.shows("Multiplayer")) return true;
             if (joiner.shows("Main") && act(call, 100)) joiner.clickWidget("Main::Multiplayer");
             return false;
         }},
        {"its LAN list",
         [&](int call) {
             joiner.read();
             if (joiner.shows("MultLAN")) return true;
             if (act(call, 100)) joiner.clickWidget("Multiplayer::Lan");
             return false;
         }},
        {"the host's row and Join",
         [&](int call) {
             joiner.read();
             if (joiner.logged("CR - JoinResponse")) return true;
             // Between tries the list is asked again, should the first
             // answer or a click have gone astray.
             if (call % 150 == 75) joiner.clickWidget("MultLAN::Find");
             if (call % 150 == 0 && joiner.logged("CR - FindServerResponse")) {
                 joiner.clickWidget("MultLAN::ServerList", 7.0f);
                 joiner.clickWidget("MultLAN::Join");
             }
             return false;
         }},
        {"the join leads on to the users",
         [&](int call) {
             joiner.read();
             if (joiner.shows("NewUser")) return true;
             if (!joiner.shows("Users") || !act(call, 100)) return false;
             if (joiner.shows("MultUserMessage")) joiner.clickWidget("MultUserMessage::OK");
             joiner.clickWidget("Users::NewUser");
             return false;
         }},
        {"a new user",
         [&](int call) {
             joiner.read();
             if (joiner.shows("Characters")) return true;
             if (!joiner.shows("NewUser") || !act(call, 150)) return false;
             joiner.clickWidget("NewUser::Name");
             joiner.type("Bea");
             joiner.clickWidget("NewUser::Accept");
             return false;
         }},
        {"a new hero",
         [&](int call) {
             joiner.read();
             if (joiner.shows("NewCharacter")) return true;
             if (joiner.shows("Characters") && act(call, 100)) joiner.clickWidget("Characters::New");
             return false;
         }},
        {"the hero goes into the host's world",
         [&](int call) {
             joiner.read();
             if (joiner.logged("CS - ReadyToConnect")) return true;
             if (!joiner.shows("NewCharacter") || !act(call, 150)) return false;
             joiner.clickWidget("NewCharacter::Covenant");
             joiner.type("Brambles");
             joiner.clickWidget("NewCharacter::AcceptJoined");
             return false;
         }},
        {"each hero on both screens",
         [&](int) {
             joiner.read();
             NetConnection* second = gServerHost->connectionAt(1);
             if (!second || !second->hero) return false;
             beaNumber = second->hero->entityNumber();
             float x = 0.0f, y = 0.0f;
             beaDrawnAtHost = beaDrawnAtHost || entityPoint(beaNumber, x, y);
             return beaDrawnAtHost && joiner.logged("dump together end");
         }},
        {"Ann speaks",
         [&](int call) {
             if (call == 0) say(window(), "chat \"Hello from Ann\"");
             return heard("Hello from Ann");
         }},
        // The joiner is a program of its own, slower than this one under
        // load: its console opens on its frame after the key, so the line is
        // typed only once its log says the console is open.
        {"Bea hears and opens her console",
         [&](int call) {
             joiner.read();
             if (!joiner.logged("dump heard end")) return false;
             if (joiner.consoleOpen()) return true;
             if (act(call, 400)) {
                 gPending.push_back("windowfocus " + std::to_string(joiner.window));
                 gPending.push_back("key grave");
             }
             return false;
         }},
        {"Bea answers",
         [&](int call) {
             if (call == 0) {
                 typeText("chat \"Hello from Bea\"");
                 gPending.push_back("key Return");
                 gPending.push_back("key grave");
             }
             return heard("Hello from Bea");
         }},
        {"a monster between them",
         [&](int call) {
             runDriverAction("@heal");
             Player* ann = serverHero();
             Entity* b = gGame->getEntity(beaNumber);
             if (!ann || !b) return false;
             if (call == 0) {
                 runDriverAction("@arm Sword1-Crude");
                 WorldPosition at = ann->position();
                 const Vec2 toBea = at.offsetTo(b->position());
                 const float length = std::max(std::hypot(toBea.x, toBea.y), 1.0f);
                 at.x += toBea.x / length * 1.5f * gGridSizeX;
                 at.y += toBea.y / length * 1.5f * gGridSizeX;
                 auto* placed = dynamic_cast<Entity*>(
                     gSpawnSystem->spawnMonster(-1, gGameData->findMonsterType("MonsterOrc1"), at, 0, 0));
                 EXPECT_NE(placed, nullptr);
                 if (!placed) return false;
                 monster = placed->entityNumber();
                 monsterFullHealth = placed->maxHealth();
                 return false;
             }
             joiner.read();
             float x = 0.0f, y = 0.0f;
             return entityPoint(monster, x, y) && joiner.logged("dump monster end");
         }},
        {"Ann strikes it",
         [&](int call) {
             runDriverAction("@heal");
             hostSawBlow = driverSeen(monster).damageLines > 0;
             if (hostSawBlow) {
                 if (pressing) gPending.push_back("mouseup 1");
                 pressing = false;
                 return true;
             }
             if (call == 0) gPending.push_back("windowfocus " + std::to_string(window()));
             float x = 0.0f, y = 0.0f;
             if (act(call, 20) && entityPoint(monster, x, y)) pressAgainAt(x, y, pressing);
             return false;
         }},
        {"Bea saw the blow",
         [&](int) {
             runDriverAction("@heal");
             joiner.read();
             return joiner.logged("dump struck end");
         }},
    };

    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.skipIntro = true;
    options.script = {"setUserVar PortServer " + serverPort,
                      "setUserVar PortClient " + std::to_string(sharedClientPort),
                      "setUserVar n_printMessageNames 1",
                      "setUserVar pauseWhenInactive 0",
                      "setUserVar PlayerName Ann",
                      "startServer",
                      "start both 0 1"};
    options.frames = 100000000;
    options.afterFrame = [&](int) { session.frame(); };
    const DriverResult result = runDriver(options);
    if (pressing) xdotool("mouseup 1");
    gPending.clear();
    const std::string hostLog = readWholeFile(result.writableUserFolder + "/log.txt");
    ASSERT_TRUE(joiner.program) << hostLog;
    joiner.program->terminate();
    EXPECT_TRUE(joiner.program->waitForEnd(300)) << "the second program ended within 300 s";
    joiner.read();
    const std::string& beaLog = joiner.log;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(joiner.program->exitCode, 0) << beaLog;
    ASSERT_EQ(session.failed, "") << hostLog << beaLog;
    for (const std::string* log : {&hostLog, &beaLog})
        for (const char* bad : {"^c005", "^c001", "Dropped", "Unacceptable", "driver: "})
            EXPECT_EQ(log->find(bad), std::string::npos) << bad << "\n" << *log;

    // Both asked for one client port: the host has it, and the joiner,
    // second, took the next free one and said so.
    EXPECT_EQ(clientPort >= sharedClientPort && clientPort < sharedClientPort + ClientSystem::kClientPortTries, true)
        << clientPort;
    EXPECT_NE(beaLog.find("Client port " + std::to_string(sharedClientPort) + " is taken: the client uses port "),
              std::string::npos)
        << beaLog;
    // Found in the list over the loop-back, never by a broadcast.
    EXPECT_NE(hostLog.find("SR - FindServer"), std::string::npos) << hostLog;
    EXPECT_EQ(beaLog.find("255.255.255.255"), std::string::npos);

    // Each screen drew the other's hero.
    EXPECT_TRUE(beaDrawnAtHost);
    const std::map<int32_t, bool> together = drawnMirrors(beaLog, "together");
    ASSERT_TRUE(together.count(annNumber)) << beaLog;
    EXPECT_TRUE(together.at(annNumber)) << "Ann on Bea's screen\n" << beaLog;
    ASSERT_TRUE(together.count(beaNumber)) << beaLog;
    EXPECT_TRUE(together.at(beaNumber)) << "Bea on her own screen\n" << beaLog;

    // The blow: the host's mirror heard it, and so did Bea's, whose mirror
    // of the monster lost health (or lies gone).
    EXPECT_TRUE(hostSawBlow);
    const std::map<int32_t, DriverSeen> seen = dumpedSeen(beaLog, "struck");
    ASSERT_TRUE(seen.count(monster)) << beaLog;
    EXPECT_GT(seen.at(monster).damageLines, 0) << beaLog;
    bool hurt = true;
    for (const std::string& line : linesAfter(beaLog, "dump struck mirror " + std::to_string(monster) + " ")) {
        std::istringstream fields(line);
        int32_t level = 0, health = 0;
        float x = 0.0f, y = 0.0f;
        hurt = (fields >> level >> x >> y >> health) && health < monsterFullHealth;
    }
    EXPECT_TRUE(hurt) << beaLog;
}
