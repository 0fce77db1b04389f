// Two programs on one machine, as two players would run them: this process
// hosts a LAN game on 127.0.0.1 (Ann) and a driver program (Bea) finds it
// through the Multiplayer menu's LAN browser (the loop-back port list, no
// broadcast), joins with a hero of its own, and both see each other walk and
// chat; Ann hands Bea a sword through the trade commands typed at both
// consoles; then a monster comes between them and both fight it, each seeing
// the other's swings and the monster's health falling; Bea then quits and the
// host goes on. A joiner killed outright is dropped after the server's silence
// time-out, and the host's world goes on untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "app/Application.h"
#include "app/DumpedMirrors.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "driver/DriverActions.h"
#include "driver/Joiner.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/MathUtils.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerTrades.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"
#include "support/ProtocolPeer.h"
#include "worldgen/SpawnSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
// The host's frames the whelp is kept standing at most.
constexpr int kMostFightFrames = 2000;

using Place = road::DumpedMirror;

using road::dumpedMirrors;

bool near(const Place& p, const WorldPosition& w) {
    return p.level == w.level && std::fabs(p.x - w.x) < 0.25f && std::fabs(p.y - w.y) < 0.25f;
}

void expectCleanLog(const std::string& log, const char* whose) {
    EXPECT_EQ(log.find("^c005"), std::string::npos) << whose << ": no warning\n" << log;
    EXPECT_EQ(log.find("^c001"), std::string::npos) << whose << ": no error\n" << log;
    for (const char* bad : {"Dropped", "Unacceptable", "driver: "})
        EXPECT_EQ(log.find(bad), std::string::npos) << whose << "\n" << log;
}

// The joiner's road to the game: the Multiplayer menu, its LAN button, Find
// until the host answers, the first row and Join, then its own new hero.
std::vector<std::string> joinThroughBrowser(int32_t serverPort, const std::string& name) {
    std::vector<std::string> s = {"setUserVar PortClient " + std::to_string(freeUdpPort()),
                                  "setUserVar n_lanServerPorts " + std::to_string(serverPort),
                                  "setUserVar n_printMessageNames 1",
                                  "setUserVar maxFps 10",
                                  "setUserVar PlayerName " + name,
                                  "@menu Multiplayer",
                                  "@click Multiplayer Lan"};
    for (int i = 0; i < 3; ++i) {
        s.push_back("@click MultLAN Find");
        s.resize(s.size() + 9);
    }
    s.push_back("setUserVar ServerSelectedIndex 0");
    s.push_back("@click MultLAN Join");
    s.resize(s.size() + 20);
    s.push_back("start client 0 1");
    s.push_back("@wait ingame");
    return s;
}

Player* heroAt(int32_t slot) {
    NetConnection* c = gServerHost ? gServerHost->connectionAt(slot) : nullptr;
    return c ? c->hero.get() : nullptr;
}

struct Host {
    DriverOptions options;
    Host(int32_t serverPort) {
        options.baseFolder = kContent;
        options.script = {"setUserVar PortServer " + std::to_string(serverPort),
                          "setUserVar PortClient " + std::to_string(freeUdpPort()),
                          "setUserVar n_printMessageNames 1",
                          "setUserVar PlayerName Ann",
                          "startServer",
                          "start both 0 1"};
        options.frames = 1000000;
    }
};
}  // namespace

TEST(LanRoad, AJoinerFoundInTheBrowserWalksAndChatsWithTheHostThenLeaves) {
    TempFolder folder("thornvale-lanroad-");
    const int32_t serverPort = freeUdpPort();
    std::vector<std::string> bea = joinThroughBrowser(serverPort, "Bea");
    // Each line reaches her log at once: the host reads it while she plays.
    bea.insert(bea.begin(), "setUserVar logfile 2");
    // Seen in its mirror first; then it speaks and walks east.
    bea.resize(bea.size() + 30);
    for (const char* line : {"@dump joined", "chat \"Hello from Bea\""}) bea.push_back(line);
    // Her town's houses may stand in one way or two: she tries four.
    for (const char* line : {"@walk 3 0", "@walk -3 0", "@walk 0 3", "@walk 0 -3"}) {
        bea.push_back(line);
        bea.resize(bea.size() + 15);
    }
    // Ann asks for a trade as Bea arrives: Bea starts it, and confirms the
    // offer's version (the start's 1, then Ann's offer).
    bea.resize(bea.size() + 40);
    bea.push_back("startTrade");
    bea.resize(bea.size() + 60);
    bea.push_back("finalizeTrade 2");
    bea.resize(bea.size() + 60);
    bea.push_back("@dump walked");
    // The host sends a monster once she has looked: she fights it too, and
    // looks again at its end.
    for (const char* line : {"@wait monster", "@dump monster", "@fight"}) bea.push_back(line);
    bea.resize(bea.size() + 100);
    bea.push_back("@dump fought");
    bea.resize(bea.size() + 10);
    bea.push_back("quit");

    Host host(serverPort);
    std::unique_ptr<Joiner> joiner;
    auto started = std::chrono::steady_clock::now();
    enum class Step { Lobby, Joining, Walking, Leaving, After, Done } step = Step::Lobby;
    WorldPosition beaStart, beaEnd, annStart, annEnd;
    bool annSawBeaStart = false, annSawBeaWalk = false, beaMirrorFollowed = false;
    int32_t beaNumber = -1, annNumber = -1, connectionsWithBea = 0, connectionsAfter = -1;
    int64_t tickAtLeave = 0, ticksAfter = 0;
    int waitFrames = 0;
    // The sword Ann gives, and how many heroes held it at once, each frame.
    ItemBase* sword = nullptr;
    const int32_t swordPlace = InventoryGroupIndex::Equipment | int32_t(uint32_t(EquipedLocation::HandPrimary) << 16);
    bool requested = false, offered = false, annConfirmed = false, swordWithBea = false;
    int fewestHolders = 2, mostHolders = 0;
    // The fight: the monster between them, what the host's mirrors showed of
    // it and of Bea's swings.
    enum class Fight { Waiting, Placed, Fighting, Over } fight = Fight::Waiting;
    int32_t monster = -1, monsterFullHealth = 0, lowestMirrorHealth = 0, beaSwingsSeen = 0, monsterDamageLines = 0;
    int fightFrames = 0, framesAfterFall = 0;
    auto holds = [&](Player* hero) { return hero && sword && hero->inventory()->findItem(sword).slot >= 0; };
    // Once Bea has looked at the walks: a whelp between the two heroes, a
    // sword in each empty hand, and Ann's press on it. The host keeps both
    // heroes whole, and the whelp too until each hero has swung at it twice
    // in the host's mirrors; then it falls.
    auto fightStep = [&](Player* ann, Player* b) {
        ClientSystem& c = *gClientSystem;
        switch (fight) {
            case Fight::Waiting: {
                // Until the whelp stands, no other monster may: Bea's "@wait
                // monster" and both presses are for it alone.
                if (gGame->tickCount() % 10 == 0) {
                    clearMonstersInView(*ann);
                    clearMonstersInView(*b);
                }
                if (gGame->tickCount() % 10 != 0 || joiner->log().find("dump walked end") == std::string::npos) return;
                WorldPosition between = ann->position();
                const Vec2 toBea = between.offsetTo(b->position());
                between.x += toBea.x / 2.0f;
                between.y += toBea.y / 2.0f;
                auto* whelp = dynamic_cast<Entity*>(
                    gSpawnSystem->spawnMonster(-1, gGameData->findMonsterType("MonsterOrc1"), between, 0, 0));
                ASSERT_NE(whelp, nullptr) << "a whelp stands between them";
                monster = whelp->entityNumber();
                monsterFullHealth = lowestMirrorHealth = whelp->maxHealth();
                runDriverAction("@arm Sword1-Crude");
                fight = Fight::Placed;
                return;
            }
            case Fight::Placed:
                if (!gGameClient->getEntity(monster) ||
                    !c.hero->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary))
                    return;
                runDriverAction("@fight");
                fight = Fight::Fighting;
                return;
            case Fight::Fighting: {
                runDriverAction("@heal");
                Entity* whelp = gGame->getEntity(monster);
                beaSwingsSeen = driverSeen(b->entityNumber()).attacks;
                monsterDamageLines = driverSeen(monster).damageLines;
                if (const EntityClient* mirror = gGameClient->getEntity(monster))
                    lowestMirrorHealth = std::min(lowestMirrorHealth, mirror->health());
                // Not for ever, should one of them never reach it.
                const bool bothSwung = (beaSwingsSeen >= 2 && driverSeen(ann->entityNumber()).attacks >= 2) ||
                                       ++fightFrames > kMostFightFrames;
                if (whelp && !whelp->isDead() && !bothSwung) whelp->setHealth(whelp->maxHealth());
                // Ann presses again while the whelp stands.
                if (whelp && !whelp->isDead() && !c.hero->buttonHeld) runDriverAction("@fight");
                if ((!whelp || whelp->isDead()) && ++framesAfterFall > 20) fight = Fight::Over;
                return;
            }
            case Fight::Over:
                return;
        }
    };
    host.options.afterFrame = [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The time allowed counts from when the host plays and Bea starts:
        // a start is slow on a loaded machine.
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(joiner ? 240 : 600)) gApp.running = false;
        ClientSystem& c = *gClientSystem;
        Player* ann = heroAt(0);
        Player* b = heroAt(1);
        switch (step) {
            case Step::Lobby:
                if (!c.inGame || !ann || ann->position().level < 0 || !c.hero || c.hero->position().level < 0) return;
                annNumber = ann->entityNumber();
                sword = new Item();
                static_cast<Item*>(sword)->setEntry(gDatabase->findEntry("Sword1-Crude"));
                static_cast<Item*>(sword)->finishSetup();
                ann->inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, sword);
                joiner = std::make_unique<Joiner>(folder.path, bea, 100000);
                started = std::chrono::steady_clock::now();
                step = Step::Joining;
                return;
            case Step::Joining: {
                if (!b || b->position().level < 0) return;
                const EntityClient* mirror = gGameClient->getEntity(b->entityNumber());
                if (!mirror || mirror->networkPosition.level < 0) return;
                beaNumber = b->entityNumber();
                beaStart = b->position();
                annSawBeaStart = mirror->networkPosition.level == beaStart.level;
                connectionsWithBea = gServerHost->getConnectionCount();
                // The host's player walks north and speaks.
                annStart = ann->position();
                WorldPosition to = c.hero->position();
                to.y += 3.0f * gGridSizeX;
                c.hero->moveTo(to);
                gDebugSystem->submitLine("chat \"Hello from Ann\"");
                // Bea becomes the target as a press of the target key makes
                // her; the request goes once the server has it.
                c.hero->setTarget(mirror, true);
                step = Step::Walking;
                return;
            }
            case Step::Walking: {
                if (!b) {
                    step = Step::Leaving;
                    return;
                }
                if (!requested && ann->getActionTarget() == b) {
                    gDebugSystem->submitLine("requestTrade");
                    requested = true;
                }
                // The offer is no typed command: it goes as the trade
                // screen sends it.
                if (gGame->trades().partnerOf(ann) == b && !offered) {
                    c.sendCommand("offer 0 -1 0 7 " + std::to_string(swordPlace));
                    offered = true;
                }
                if (offered && !annConfirmed && gGame->trades().confirmedVersionOf(b) >= 0 &&
                    gGame->trades().versionOf(ann) == gGame->trades().versionOf(b)) {
                    gDebugSystem->submitLine("finalizeTrade " + std::to_string(gGame->trades().versionOf(ann)));
                    annConfirmed = true;
                }
                const int holders = int(holds(ann)) + int(holds(b));
                fewestHolders = std::min(fewestHolders, holders);
                mostHolders = std::max(mostHolders, holders);
                swordWithBea = holds(b) && !holds(ann);
                const EntityClient* mirror = gGameClient->getEntity(beaNumber);
                const Vec2 moved = beaStart.offsetTo(b->position());
                if (mirror && std::hypot(moved.x, moved.y) > gGridSizeX) {
                    annSawBeaWalk = true;
                    const WorldPosition& m = mirror->networkPosition;
                    beaMirrorFollowed = beaMirrorFollowed ||
                                        (m.level == b->position().level && std::fabs(m.x - b->position().x) < 0.25f &&
                                         std::fabs(m.y - b->position().y) < 0.25f);
                }
                if (fight == Fight::Waiting) {
                    beaEnd = b->position();
                    annEnd = ann->position();
                }
                fightStep(ann, b);
                return;
            }
            case Step::Leaving:
                if (joiner && joiner->running()) return;
                tickAtLeave = gGame->tickCount();
                step = Step::After;
                return;
            case Step::After:
                // The host goes on alone for a few seconds.
                if (++waitFrames < 100) return;
                connectionsAfter = gServerHost->getConnectionCount();
                ticksAfter = gGame->tickCount() - tickAtLeave;
                step = Step::Done;
                gApp.running = false;
                return;
            case Step::Done:
                return;
        }
    };
    const DriverResult result = runDriver(host.options);
    ASSERT_TRUE(joiner) << "the host came into its world";
    // Bea, should she still wait for a step of a road that stopped short,
    // waits no more once the host has gone.
    if (step != Step::Done) joiner->terminate();
    EXPECT_TRUE(joiner->waitForEnd(300)) << "the second program ended within 300 s";
    const std::string hostLog = readWholeFile(result.writableUserFolder + "/log.txt");
    const std::string beaLog = joiner->log();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(joiner->exitCode, 0) << beaLog;
    ASSERT_EQ(step, Step::Done) << hostLog << beaLog;

    // Found through the browser, over the loop-back list only.
    EXPECT_NE(beaLog.find("CS - FindServer"), std::string::npos) << beaLog;
    EXPECT_EQ(beaLog.find("255.255.255.255"), std::string::npos) << "no broadcast";
    EXPECT_NE(hostLog.find("SR - FindServer"), std::string::npos) << hostLog;
    EXPECT_EQ(connectionsWithBea, 2);

    // Each program's mirror holds the other's hero, where the server has it.
    EXPECT_TRUE(annSawBeaStart);
    EXPECT_TRUE(annSawBeaWalk) << "Bea's walk reached the server\n" << beaLog;
    EXPECT_TRUE(beaMirrorFollowed) << "the host's mirror of Bea followed her";
    const std::map<int32_t, Place> joined = dumpedMirrors(beaLog, "joined");
    const std::map<int32_t, Place> walked = dumpedMirrors(beaLog, "walked");
    ASSERT_TRUE(joined.count(annNumber)) << beaLog;
    ASSERT_TRUE(walked.count(annNumber)) << beaLog;
    EXPECT_GT(walked.at(annNumber).health, 0);
    EXPECT_TRUE(near(walked.at(annNumber), annEnd)) << "Bea's mirror of Ann stands where Ann walked to";
    const Vec2 annMoved = annStart.offsetTo(annEnd);
    EXPECT_GT(std::hypot(annMoved.x, annMoved.y), gGridSizeX);
    ASSERT_TRUE(walked.count(beaNumber));
    EXPECT_TRUE(near(walked.at(beaNumber), beaEnd)) << "Bea's own mirror agrees with the server";

    // The chat went both ways.
    EXPECT_NE(hostLog.find("Bea: Hello from Bea"), std::string::npos) << hostLog;
    EXPECT_NE(beaLog.find("Ann: Hello from Ann"), std::string::npos) << beaLog;

    // The sword moved whole: from Ann's hand into Bea's bags, never in
    // both inventories and never in neither.
    EXPECT_TRUE(requested) << "Ann targeted Bea";
    EXPECT_TRUE(offered) << "the trade started";
    EXPECT_TRUE(annConfirmed) << "Bea confirmed the offer";
    EXPECT_TRUE(swordWithBea) << hostLog;
    EXPECT_EQ(fewestHolders, 1);
    EXPECT_EQ(mostHolders, 1);

    // Both fought the whelp to its end, and each program saw the other's
    // swings, the server's damage lines about it and its health falling.
    EXPECT_EQ(fight, Fight::Over) << hostLog << beaLog;
    EXPECT_GE(beaSwingsSeen, 2) << "the host's mirror of Bea swung";
    EXPECT_GT(monsterDamageLines, 0);
    EXPECT_LT(lowestMirrorHealth, monsterFullHealth) << "the host's mirror of the whelp was hurt";
    const std::map<int32_t, Place> beforeFight = dumpedMirrors(beaLog, "monster");
    const std::map<int32_t, Place> fought = dumpedMirrors(beaLog, "fought");
    const std::map<int32_t, DriverSeen> beaSaw = dumpedSeen(beaLog, "fought");
    ASSERT_TRUE(beforeFight.count(monster)) << beaLog;
    EXPECT_TRUE(!fought.count(monster) || fought.at(monster).health < monsterFullHealth)
        << "Bea's mirror of the whelp was hurt";
    ASSERT_TRUE(beaSaw.count(annNumber)) << beaLog;
    EXPECT_GT(beaSaw.at(annNumber).attacks, 0) << "Bea's mirror of Ann swung";
    ASSERT_TRUE(beaSaw.count(monster)) << beaLog;
    EXPECT_GT(beaSaw.at(monster).damageLines, 0) << "Bea heard the blows";
    ASSERT_TRUE(beaSaw.count(beaNumber)) << beaLog;
    EXPECT_GT(beaSaw.at(beaNumber).attacks, 0) << "Bea swung too";

    // Bea's quit: the host lets her go and keeps ticking with its own player.
    EXPECT_NE(hostLog.find("SR - Disconnect"), std::string::npos) << hostLog;
    EXPECT_EQ(connectionsAfter, 1);
    EXPECT_GT(ticksAfter, 10);
    expectCleanLog(hostLog, "the host");
    expectCleanLog(beaLog, "the joiner");
}

TEST(LanRoad, AKilledJoinerIsDroppedAfterTheTimeOutAndTheHostGoesOn) {
    TempFolder folder("thornvale-lankill-");
    const int32_t serverPort = freeUdpPort();
    std::vector<std::string> bea = joinThroughBrowser(serverPort, "Bea");
    // It plays on until killed.
    bea.resize(bea.size() + 100000);

    Host host(serverPort);
    std::unique_ptr<Joiner> joiner;
    auto started = std::chrono::steady_clock::now();
    enum class Step { Lobby, Joining, Killed, After, Done } step = Step::Lobby;
    int32_t annNumber = -1, connectionsAfter = -1;
    int64_t tickAtDrop = 0, ticksAfter = 0;
    bool beaGone = false, annIntact = false;
    std::chrono::steady_clock::time_point killedAt, droppedAt;
    int waitFrames = 0;
    // Entities by kind.
    auto kinds = [] {
        std::map<std::string, int32_t> out;
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity) ++out[typeid(*slot.entity).name()];
        return out;
    };
    std::map<std::string, int32_t> kindsBefore, kindsAfter;
    host.options.afterFrame = [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(300)) gApp.running = false;
        ClientSystem& c = *gClientSystem;
        Player* ann = heroAt(0);
        switch (step) {
            case Step::Lobby:
                if (!c.inGame || !ann || ann->position().level < 0) return;
                annNumber = ann->entityNumber();
                // The world without the joiner, once the town has filled (its
                // objects come over a number of frames): her hero and what
                // came with it leave with her, nothing else.
                if (const auto now = kinds(); now != kindsBefore) {
                    kindsBefore = now;
                    waitFrames = 0;
                    return;
                }
                if (++waitFrames < 100) return;
                waitFrames = 0;
                joiner = std::make_unique<Joiner>(folder.path, bea, 1000000);
                step = Step::Joining;
                return;
            case Step::Joining: {
                Player* b = heroAt(1);
                if (!b || b->position().level < 0 || !gGameClient->getEntity(b->entityNumber())) return;
                joiner->killNow();
                killedAt = std::chrono::steady_clock::now();
                step = Step::Killed;
                return;
            }
            case Step::Killed:
                if (gServerHost->getConnectionCount() > 1) return;
                droppedAt = std::chrono::steady_clock::now();
                beaGone = heroAt(1) == nullptr;
                tickAtDrop = gGame->tickCount();
                step = Step::After;
                return;
            case Step::After:
                if (++waitFrames < 100) return;
                kindsAfter = kinds();
                ticksAfter = gGame->tickCount() - tickAtDrop;
                connectionsAfter = gServerHost->getConnectionCount();
                annIntact = ann && ann->entityNumber() == annNumber && !ann->isDead() &&
                            gGame->getEntity(annNumber) == ann && c.inGame && c.getPlayerEntity();
                step = Step::Done;
                gApp.running = false;
                return;
            case Step::Done:
                return;
        }
    };
    const DriverResult result = runDriver(host.options);
    ASSERT_TRUE(joiner);
    EXPECT_TRUE(joiner->waitForEnd(300)) << "the second program ended within 300 s";
    const std::string hostLog = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(step, Step::Done) << hostLog << joiner->log();
    const auto silent = std::chrono::duration_cast<std::chrono::seconds>(droppedAt - killedAt).count();
    EXPECT_GE(silent, int64_t(ServerHost::kSilenceSeconds) - 1) << "dropped only after its time-out";
    EXPECT_NE(hostLog.find("SS - Lost connection to Bea"), std::string::npos) << hostLog;
    EXPECT_TRUE(beaGone) << "the killed player's hero left the world";
    EXPECT_EQ(connectionsAfter, 1);
    EXPECT_TRUE(annIntact) << "the host's hero and its mirror stand";
    EXPECT_GT(ticksAfter, 10) << "the world goes on ticking";
    // Her hero and what came with it (her gate, her stash) are gone; the
    // host's world lost nothing, though its own life (a ground trap laid
    // as a block fills) may have added to it meanwhile.
    for (const auto& [kind, before] : kindsBefore) {
        const int32_t after = kindsAfter.count(kind) ? kindsAfter.at(kind) : 0;
        EXPECT_GE(after, before) << kind << ": the world as it was before she came";
    }
    for (const auto& [kind, after] : kindsAfter) {
        const int32_t before = kindsBefore.count(kind) ? kindsBefore.at(kind) : 0;
        for (const char* hers : {"Player", "Gate", "Stash"})
            if (kind.find(hers) != std::string::npos) {
                EXPECT_EQ(after, before) << kind << ": hers left with her";
            }
    }
    expectCleanLog(hostLog, "the host");
}
