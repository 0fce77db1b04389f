// One road through the real start-up on the sample content, two programs on
// 127.0.0.1. This process makes a user and a hero through the front end's
// menus and hosts a new game from the Multiplayer menu. Set up through the
// server: the host's hero is warped into the kiln and beside its vault's
// closed door, a stone coffer is placed beside it, the monsters in view are
// taken away and one orc is placed on an open spot beside the hero, the hero
// is armed and kept whole; it then fights by the driver's press until the
// orc falls. Meanwhile a second program joins, leaves the network game and
// joins again within 10 s, and walks and chats as one who came afresh. The
// server then drops a sword beside the coffer and the host saves and exits
// through its game menu; a second run continues the hero through the
// Characters menu and finds the coffer and the sword where they were. Every
// program's log stays clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/SystemTable.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "driver/Driver.h"
#include "driver/DriverActions.h"
#include "driver/Joiner.h"
#include "engine/core/MathUtils.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/WorldSetup.h"
#include "server/objects/Chest.h"
#include "server/objects/Door.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryBase.h"
#include "support/ProtocolPeer.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr const char* kMonster = "MonsterOrc1";
constexpr const char* kDropped = "Sword1-Crude";
// Wall-clock bound of the first run; the road itself takes about a minute.
constexpr int kMostSeconds = 200;

using Clock = std::chrono::steady_clock;

void expectCleanLog(const std::string& log, const char* whose) {
    EXPECT_EQ(log.find("^c001"), std::string::npos) << whose << ": no error\n" << log;
    for (const char* bad : {"Dropped", "Unacceptable", "driver: "})
        EXPECT_EQ(log.find(bad), std::string::npos) << whose << ": " << bad << "\n" << log;
}

// The host's messages still on their way when the joiner left are refused by
// her client, and say so; those lines go, nothing else.
std::string withoutStragglers(const std::string& log) {
    const size_t left = log.find("CS - LeaveGame\n");
    const size_t back = left == std::string::npos ? left : log.find("CS - Join\n", left);
    if (back == std::string::npos) return log;
    std::string between = log.substr(left, back - left), kept;
    size_t from = 0;
    for (size_t end; (end = between.find('\n', from)) != std::string::npos; from = end + 1)
        if (between.compare(from, 28, "CR - Unacceptable message 3\n") != 0)
            kept += between.substr(from, end + 1 - from);
    return log.substr(0, left) + kept + log.substr(back);
}

Player* heroAt(int32_t slot) {
    NetConnection* c = gServerHost ? gServerHost->connectionAt(slot) : nullptr;
    return c ? c->hero.get() : nullptr;
}

float distance(const WorldPosition& a, const WorldPosition& b) {
    return a.level == b.level ? vec2Length(a.offsetTo(b)) : 1e9f;
}

// What the saved world must bring back: an entity of an entry at a place.
struct Kept {
    std::string entry;
    WorldPosition at;
};

template <class T>
const T* findKept(const Kept& kept) {
    for (const EntitySlot& slot : gGame->entityTable())
        if (const auto* e = dynamic_cast<const T*>(slot.entity);
            e && e->entryName() == kept.entry && distance(e->position(), kept.at) < 1.0f)
            return e;
    return nullptr;
}

std::string chestText(const Chest& chest) {
    return formatString("%s at %.0f %.0f closed %d broken %d health %d/%d", chest.entryName().c_str(),
                        double(chest.position().x), double(chest.position().y), int(chest.closed()),
                        int(chest.broken()), chest.health(), chest.maxHealth());
}

// The joiner's stays: in the world, ten seconds' frames, away three, back.
std::vector<std::string> joinerScript(const std::string& serverPort) {
    std::vector<std::string> bea = {"setUserVar PortServer " + serverPort,
                                    "setUserVar PortClient " + std::to_string(freeUdpPort()),
                                    "setUserVar n_printMessageNames 1",
                                    "setUserVar logfile 2",
                                    "setUserVar maxFps 10",
                                    "setUserVar PlayerName Bea",
                                    "start client 0 1",
                                    "@wait ingame"};
    bea.resize(bea.size() + 100);
    bea.push_back("leaveGame");
    bea.resize(bea.size() + 30);
    bea.push_back("start client 0 1");
    bea.push_back("@wait ingame");
    bea.resize(bea.size() + 20);
    bea.push_back("chat \"Back again\"");
    // The houses of her town may stand in one way or two: she tries four.
    for (const char* line : {"@walk 3 0", "@walk -3 0", "@walk 0 3", "@walk 0 -3"}) {
        bea.push_back(line);
        bea.resize(bea.size() + 15);
    }
    bea.push_back("quit");
    return bea;
}
}  // namespace

TEST(MendedRoadDriver, HostFightsInTheDungeonAJoinerRejoinsAndTheSavedWorldContinues) {
    const TempFolder home("thornvale-data-");
    TempFolder joinerFolder("thornvale-mended-");
    const std::string serverPort = std::to_string(freeUdpPort());

    DriverOptions first;
    first.baseFolder = kContent;
    first.dataHome = home.path;
    first.frames = 1000000;
    // The front end by its buttons: a user, a hero, then the Multiplayer
    // menu's Host. Typing a name sets the field's variable.
    first.script = {"setUserVar PortServer " + serverPort,
                    "setUserVar PortClient " + std::to_string(freeUdpPort()),
                    "setUserVar n_printMessageNames 1",
                    "@click Main New",
                    "@click Users NewUser",
                    "setUserVar NewUserName Tester",
                    "@click NewUser Accept",
                    "@click Characters New",
                    "setUserVar PlayerName Ann",
                    "setUserVar CovenantName Thorns",
                    "@click NewCharacter Back",
                    "@click Characters Back",
                    "@click Main Multiplayer",
                    "@click Multiplayer Host",
                    "@wait ingame"};

    enum class Step { Menus, Kiln, Beside, Placing, Fighting, Fallen, Saving, Done } step = Step::Menus;
    bool hosted = false;
    int32_t kiln = -1, doorNumber = -1, chestNumber = -1, monster = -1, waitFrames = 0, fights = 0;
    bool doorShut = false, chestShut = false, doorShutAfter = false, chestShutAfter = false, fell = false;
    float cell = 0.0f, droppedToChest = 1e9f, collectDist = 0.0f;
    std::vector<int32_t> cleared;
    // The fallen orc's and the hero's farther distance to the door and the
    // coffer, in cells.
    std::vector<float> fightToDoorAndChest;
    Kept chestKept, itemKept;
    std::string last, chestAtSave;

    std::unique_ptr<Joiner> joiner;
    const std::vector<std::string> bea = joinerScript(serverPort);
    int32_t firstBea = -1, secondBea = -1;
    Clock::time_point leftAt{}, backAt{};
    WorldPosition beaStart;
    float beaFarthest = 0.0f;
    const auto started = Clock::now();

    first.afterFrame = [&](int frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (Clock::now() - started > std::chrono::seconds(kMostSeconds)) gApp.running = false;
        Player* ann = heroAt(0);
        ClientSystem* c = gClientSystem;
        if (ann && c && c->hero)
            last = formatString("frame %d step %d client %d %.0f %.0f server %d %.0f %.0f health %d", frame, int(step),
                                c->hero->position().level, double(c->hero->position().x), double(c->hero->position().y),
                                ann->position().level, double(ann->position().x), double(ann->position().y),
                                ann->health());

        // The joiner, watched on the server while the host plays.
        if (joiner) {
            NetConnection* connection = gServerHost->connectionAt(1);
            const Player* hero = heroAt(1);
            if (hero && hero->position().level >= 0) {
                if (firstBea < 0) firstBea = hero->entityNumber();
                if (secondBea < 0 && leftAt != Clock::time_point{}) {
                    secondBea = hero->entityNumber();
                    beaStart = hero->position();
                    backAt = Clock::now();
                }
                if (secondBea >= 0) beaFarthest = std::max(beaFarthest, distance(beaStart, hero->position()));
            }
            if (connection && !hero && firstBea >= 0 && leftAt == Clock::time_point{}) leftAt = Clock::now();
        }

        // Saved and exited: a few frames more, then the program ends.
        if (step == Step::Saving) {
            if (++waitFrames > 10) gApp.running = false;
            return;
        }
        if (step == Step::Done || !c || !c->inGame || !c->hero || !c->getPlayerEntity() || !ann ||
            c->hero->position().level < 0 || ann->awaitingWarpConfirm())
            return;
        runDriverAction("@heal");
        switch (step) {
            case Step::Menus: {
                hosted = gServerHost->networkMode && ann->name() == "Ann";
                joiner = std::make_unique<Joiner>(joinerFolder.path, bea, int(bea.size()) + 600);
                const Level* level = gWorld->findLevelOfArea(gDatabase->findEntry("AreaKiln"));
                ASSERT_NE(level, nullptr) << "the world holds a kiln";
                kiln = level->index;
                ann->warpTo(WorldPosition{kiln, 1536.0f, 1536.0f, true});
                step = Step::Kiln;
                return;
            }
            case Step::Kiln: {
                if (ann->position().level != kiln || c->hero->position().level != kiln) return;
                // The level fills its blocks as a hero nears them; the
                // vault's block is filled at once rather than walked to.
                for (int32_t cell = 0; cell < LevelRecord::cellCount(); ++cell)
                    gGame->spawner().populateCell(kiln, cell, 0);
                const Entity* lever = findOnLevel<Entity>(kiln, "TriggerKilnVaultLever");
                const Door* door = findOnLevel<Door>(kiln, "ObjectDoorKilnVault");
                ASSERT_NE(lever, nullptr) << "the kiln holds the vault's lever";
                ASSERT_NE(door, nullptr) << "the kiln holds the vault's door";
                doorNumber = door->entityNumber();
                WorldPosition beside = lever->position();
                beside.x += 24.0f;
                ann->warpTo(beside);
                step = Step::Beside;
                return;
            }
            case Step::Beside: {
                const auto* door = dynamic_cast<const Door*>(gGame->getEntity(doorNumber));
                ASSERT_NE(door, nullptr);
                if (distance(ann->position(), door->position()) > 3.0f * gGridSizeX) return;
                cleared = clearMonstersInView(*ann);
                WorldPosition open;
                ASSERT_TRUE(gGame->findOpenSpot(ann->position(), open, 4, nullptr, true, false, false, 0));
                auto* chest = dynamic_cast<Chest*>(gSpawnSystem->spawnObject("ChestStoneCoffer", open, false));
                ASSERT_NE(chest, nullptr);
                chestNumber = chest->entityNumber();
                collectDist = chest->collectDist();
                doorShut = door->state() == DoorState::Closed && door->solid();
                chestShut = chest->closed();
                runDriverAction(std::string("@arm ") + kDropped);
                step = Step::Placing;
                return;
            }
            case Step::Placing: {
                // Until the mirrors of the removed monsters go.
                if (std::any_of(cleared.begin(), cleared.end(), [](int32_t n) { return gGameClient->getEntity(n); }) &&
                    ++waitFrames < 200)
                    return;
                // The orc stands on an open spot a cell or two from the hero.
                if (monster < 0) {
                    WorldPosition spot;
                    bool found = false;
                    for (int32_t ring = 1; ring <= 3 && !found; ++ring)
                        found = gGame->findOpenSpotInRing(ann->position(), ring, spot, nullptr, true, false, 0);
                    Entity* orc = found ? dynamic_cast<Entity*>(gSpawnSystem->spawnMonster(
                                              -1, gGameData->findMonsterType(kMonster), spot, 0, 0))
                                        : nullptr;
                    if (!orc) {
                        ADD_FAILURE() << "an orc stands beside the hero; last: " << last;
                        step = Step::Done;
                        gApp.running = false;
                        return;
                    }
                    monster = orc->entityNumber();
                }
                // Its mirror, and the sword in the client's hand too.
                if (!gGameClient->getEntity(monster) ||
                    !c->hero->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary))
                    return;
                runDriverAction("@fight");
                ++fights;
                step = Step::Fighting;
                return;
            }
            case Step::Fighting: {
                const Entity* body = gGame->getEntity(monster);
                if (body && !body->isDead()) {
                    // A press the driver let go of is pressed again.
                    if (!c->hero->buttonHeld) {
                        runDriverAction("@fight");
                        ++fights;
                    }
                    return;
                }
                // Let go at once: a press held on past the fall repeats at
                // what lies under the pointer, and the coffer is beside.
                runDriverAction("@letgo");
                fell = body != nullptr;
                const auto* door = dynamic_cast<const Door*>(gGame->getEntity(doorNumber));
                const auto* chest = dynamic_cast<const Chest*>(gGame->getEntity(chestNumber));
                // Where the fight ended, in cells from the door and the coffer.
                cell = gGridSizeX;
                if (body && door && chest)
                    for (const Entity* e : {static_cast<const Entity*>(body), static_cast<const Entity*>(ann)})
                        fightToDoorAndChest.push_back(std::max(distance(e->position(), door->position()),
                                                               distance(e->position(), chest->position())) /
                                                      cell);
                doorShutAfter = door && door->state() == DoorState::Closed && door->solid();
                chestShutAfter = chest && chest->closed();
                step = Step::Fallen;
                return;
            }
            case Step::Fallen: {
                if (joiner->running()) return;
                // The sword lies beside the coffer, within its reach.
                const auto* chest = dynamic_cast<const Chest*>(gGame->getEntity(chestNumber));
                ASSERT_NE(chest, nullptr);
                for (const Vec2 side : {Vec2{32.0f, 0.0f}, Vec2{-32.0f, 0.0f}, Vec2{0.0f, 32.0f}, Vec2{0.0f, -32.0f}}) {
                    WorldPosition at = chest->position();
                    at.x += side.x;
                    at.y += side.y;
                    at.normalize();
                    auto* sword = new Item();
                    sword->setEntry(gDatabase->findEntry(kDropped));
                    sword->finishSetup();
                    ItemGround* ground = ItemGround::spawnDropped(at, false, sword, true, false, false);
                    if (!ground) {
                        delete sword;
                        continue;
                    }
                    if (distance(ground->position(), chest->position()) <= chest->collectDist()) {
                        droppedToChest = distance(ground->position(), chest->position());
                        itemKept = {ground->entryName(), ground->position()};
                        break;
                    }
                    gGame->deleteEntity(ground, true);
                }
                chestKept = {chest->entryName(), chest->position()};
                chestAtSave = chestText(*chest);
                ASSERT_FALSE(itemKept.entry.empty()) << "a sword lies within the coffer's reach";
                runDriverAction("@menu GameMenu");
                runDriverAction("@click GameMenu SaveAndExit");
                waitFrames = 0;
                step = Step::Saving;
                return;
            }
            default:
                return;
        }
    };
    // One world, the same on every run: the kiln's vault is one of its rooms.
    gSystems.options.randomSeed = 3;
    const DriverResult one = runDriver(first);
    gSystems.options.randomSeed = 0;
    ASSERT_TRUE(joiner) << "the host came into its world; last: " << last;
    EXPECT_TRUE(joiner->waitForEnd(300)) << "the second program ended within 300 s";
    const std::string hostLog = readWholeFile(one.writableUserFolder + "/log.txt");
    const std::string beaLog = joiner->log();
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(joiner->exitCode, 0) << beaLog;
    EXPECT_TRUE(hosted) << "the menus' Host started a network game of the new hero";

    // The fight beside the chest and the closed door.
    EXPECT_TRUE(doorShut && chestShut) << "the door and the coffer stood shut before the fight";
    EXPECT_TRUE(fell) << "the orc fell; presses " << fights << "; last: " << last;
    ASSERT_EQ(fightToDoorAndChest.size(), 2u);
    // The orc stands up to three rings from the hero, who stands a cell or
    // two from each, and may step about while it fights.
    for (float cells : fightToDoorAndChest) EXPECT_LT(cells, 6.0f) << "the fight stood beside the door and the coffer";
    EXPECT_TRUE(doorShutAfter && chestShutAfter) << "the door and the coffer stand shut after it";

    // The joiner left and came back within 10 s, and plays afresh.
    ASSERT_GE(secondBea, 0) << "her second hero came into the host's world\n" << beaLog;
    const auto away = std::chrono::duration_cast<std::chrono::milliseconds>(backAt - leftAt).count();
    EXPECT_LT(away, 10000) << "back within 10 s";
    EXPECT_GT(beaFarthest, cell) << "her walk reached the server\n" << beaLog;
    EXPECT_NE(hostLog.find("Bea: Back again"), std::string::npos) << hostLog;

    // The save.
    EXPECT_EQ(step, Step::Saving) << "the host saved and exited; last: " << last;
    EXPECT_LE(droppedToChest, collectDist);
    EXPECT_FALSE(readWholeFile(one.writableUserFolder + "/chars/Ann.wld").empty());
    expectCleanLog(hostLog, "host");
    expectCleanLog(withoutStragglers(beaLog), "joiner");

    // Continue: the Characters menu plays the saved hero in its world.
    DriverOptions second;
    second.baseFolder = kContent;
    second.dataHome = one.dataHome;
    second.frames = 200;
    second.script = {"@click Main NewForUser", "setUserVar PlayerName Ann", "@click Characters Play"};
    bool chestBack = false, itemBack = false, inKiln = false, looked = false;
    std::string chestsNear;
    int32_t continuedLevel = -1;
    second.afterFrame = [&](int) {
        const ClientSystem* c = gClientSystem;
        if (looked || !gGame || !gGame->isStarted() || !c || !c->inGame || !c->hero || c->hero->position().level < 0)
            return;
        looked = true;
        const Chest* chest = findKept<Chest>(chestKept);
        chestBack = chest && chest->closed();
        for (const EntitySlot& slot : gGame->entityTable())
            if (const auto* e = dynamic_cast<const Chest*>(slot.entity);
                e && e->position().level == chestKept.at.level && distance(e->position(), chestKept.at) < 256.0f)
                chestsNear += " " + chestText(*e);
        const ItemGround* ground = findKept<ItemGround>(itemKept);
        itemBack = ground && ground->item() && ground->item()->entryName() == kDropped;
        const Player* hero = heroAt(0);
        continuedLevel = hero ? hero->position().level : -2;
        inKiln = continuedLevel == kiln;
        gApp.running = false;
    };
    const DriverResult two = runDriver(second);
    EXPECT_EQ(two.exitCode, 0);
    EXPECT_TRUE(looked) << "the continued hero came into the world";
    const std::string continued = readWholeFile(two.writableUserFolder + "/log.txt");
    EXPECT_TRUE(inKiln) << "the hero continues in the kiln, not on " << continuedLevel << "\n" << continued;
    EXPECT_TRUE(chestBack) << "the coffer is back, shut; saved " << chestAtSave << ", near it now:" << chestsNear;
    EXPECT_TRUE(itemBack) << "the sword lies beside it again";
    expectCleanLog(continued, "continued");
}
