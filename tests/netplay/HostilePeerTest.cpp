// A real server host on the hero fixture's town, played against over
// 127.0.0.1: Ann is a scripted hostile peer, Bob an honest client that stays
// in and keeps receiving state. Every row sends Ann's messages and then
// checks what the host holds (money, items of every group, positions, the
// vendor's goods, the slot count) and the one log line of its refusal; the
// rows of legal play check that the host takes what a client may do.
//
// The heroes' goods, the vendor and the heroes' places are set up through
// the server (the hero's inventory, stats and position set directly); every
// attack and every legal move is sent by the peers as messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/net/NetworkSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerTrades.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
namespace Group = InventoryGroupIndex;

constexpr float kTile = 64.0f;
constexpr int32_t kTown = 0;
constexpr int32_t kField = 1;

// The centre of a tile of the fixture's hall (column, row from its corner).
WorldPosition tileAt(int32_t column, int32_t row, int32_t level = kTown) {
    return WorldPosition{level, (float(column) + 0.5f) * kTile, (float(row) + 0.5f) * kTile, true};
}

SystemsSetup hostSetup() {
    SystemsSetup s =
        databaseSetup(fixturePath("server/hero"),
                      {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game", "combat",
                       "factions", "stats", "pathFinder", "spawnSystem", "fieldRecords", "network", "serverHost"});
    s.prefix = "thornvale-hostile-";
    s.seed = 1;
    s.steps = {"resources", "shaders", "world", "listeners", "network.register", "serverHost.register"};
    s.startMore = [] {
        gUserVarSystem->setTextByName("logfile", "2");
        gUserVarSystem->setTextByName("n_printMessageNames", "2");
    };
    return s;
}

Item* newItem(const char* entry, int32_t count = 1) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(entry));
    item->applyModifiers();
    item->finishSetup();
    if (count > 1) item->setStackCount(count);
    return item;
}

// Server-side set-up: the item takes the slot, whatever the hero started with.
void putInto(Player* hero, int32_t group, int32_t slot, ItemBase* item) {
    if (InventorySlotGroup* g = hero->inventory()->getGroup(group)) g->deleteItem(slot);
    hero->inventory()->putItem(group, slot, item);
}

int32_t countEntry(const Player* hero, const char* entry) {
    int32_t n = 0;
    for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
        const InventorySlotGroup* g = hero->inventory()->getGroup(group);
        for (int32_t slot = 0; g && !g->linked && slot < g->slotCount; ++slot)
            if (const ItemBase* item = g->itemAt(slot); item && item->entryName() == entry) n += item->stackCount;
    }
    return n;
}

int32_t countOf(const std::string& text, const std::string& part) {
    int32_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One peer's side of the exchange: its own sequence and its hero's record.
struct Client {
    // Made once the host's network is up.
    std::unique_ptr<ProtocolPeer> peer;
    int32_t sequence = 0;
    ClientUpdate update;
    Player* hero = nullptr;
};

class HostRig {
    SystemsEnvironment env_;

public:
    HostRig() : env_(hostSetup()) {
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        built_ = gWorld->build("World", 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->setStarted(0);
        gWorld->addObserver(0, kTown);
        gWorld->addObserver(1, kField);
        gWorld->generatePendingLevels();
        gUserVarSystem->setTextByName("PortServer", std::to_string(freeUdpPort()));
        gUserVarSystem->setTextByName("ServerMaxPlayers", "8");
        gServerHost->setupSocket(true);
        gServerHost->running = true;
        for (Client* c : {&ann, &bob}) {
            c->peer = std::make_unique<ProtocolPeer>();
            c->peer->aimAt(gNetworkSystem->portOf(NetVarPortServer));
        }
        join(ann, "Ann");
        join(bob, "Bob");
        // The fixture's warriors do not walk by themselves: a run speed.
        for (Client* c : {&ann, &bob}) {
            c->hero->setBaseMovement(200);
            c->hero->recalculateStats(false);
        }
        // Both stand in the open middle of the town, a tile apart.
        place(ann, tileAt(5, 5));
        place(bob, tileAt(6, 5));
        newLog();
    }

    void pump() { gServerHost->update(0, false); }
    // Time passes on the host: its ticks, timers and messages.
    void pass(float seconds) {
        for (float left = seconds; left > 1e-4f; left -= 0.05f) {
            gServerHost->update(50, false);
            gServerHost->runTicks(0.05f);
        }
    }
    void join(Client& c, const std::string& name) {
        c.peer->sendJoin(name);
        pump();
        c.peer->receive();
        ASSERT_TRUE(c.peer->takeClientId()) << name;
        c.peer->sendShort(NetMessage::ReadyToConnect);
        pump();
        c.peer->sendConnect(name, "FixtureWarrior");
        pump();
        c.peer->sendShort(NetMessage::ReadyToPlay);
        pump();
        c.peer->receive();
        NetConnection* connection = gServerHost->findConnectionByName(name);
        ASSERT_NE(connection, nullptr) << name;
        c.hero = connection->hero.get();
        ASSERT_NE(c.hero, nullptr) << name;
    }
    // Server-side set-up: the hero stands there and its client says so,
    // once it confirmed the warp that placed it on joining.
    void place(Client& c, const WorldPosition& where) {
        if (c.hero->awaitingWarpConfirm()) confirmWarp(c, c.hero->warpPosition());
        c.hero->storePosition(where);
        c.hero->storeOrigin(where);
        c.update.level = where.level;
        c.update.x = where.x;
        c.update.y = where.y;
        c.update.originLevel = where.level;
        c.update.originX = where.x;
        c.update.originY = where.y;
        send(c, {});
    }
    // One ClientData with the client's record and these command lines.
    void send(Client& c, const std::vector<std::string>& lines) {
        std::vector<TextCommand> commands;
        for (const std::string& line : lines) commands.push_back(TextCommand{c.sequence, line});
        c.peer->sendClientData(-1, c.sequence++, commands, c.update);
        // A tick after each: the command gate lets a tick's lines through.
        pass(0.05f);
    }
    // The client confirms the warp the server sent, from where its hero
    // stands by then: the confirmation rides with its report.
    void confirmWarp(Client& c, const WorldPosition& standing) {
        const WorldPosition& to = c.hero->warpPosition();
        char line[96];
        std::snprintf(line, sizeof line, "WarpConfirm %d %.1f %.1f", to.level, to.x, to.y);
        c.update.level = c.update.originLevel = standing.level;
        c.update.x = c.update.originX = standing.x;
        c.update.y = c.update.originY = standing.y;
        send(c, {line});
    }
    // The client reports its hero at the position.
    void report(Client& c, const WorldPosition& where) {
        c.update.level = where.level;
        c.update.x = where.x;
        c.update.y = where.y;
        c.update.originLevel = where.level;
        c.update.originX = where.x;
        c.update.originY = where.y;
        send(c, {});
    }
    Vendor* addVendor(const WorldPosition& where) {
        auto* vendor = new Vendor();
        vendor->storePosition(where);
        vendor->setOrigin(where);
        vendor->setupFromMonsterEntry(gGameData->findMonsterType("VendorBasic"), 1, false);
        gGame->addEntity(vendor, 0, false);
        return vendor;
    }
    std::string newLog() {
        const std::string all = env_.log();
        std::string fresh = all.substr(std::min(seen_, all.size()));
        seen_ = all.size();
        return fresh;
    }
    // Bob still plays: his connection is there and new state reaches him.
    void expectHonestClientPlays(const std::string& row) {
        bob.peer->replies.clear();
        pass(0.6f);
        bob.peer->receive();
        auto* c = static_cast<NetConnection*>(gServerHost->findConnection(bob.hero));
        ASSERT_NE(c, nullptr) << row;
        EXPECT_EQ(c->state, ServerConnectionState::Playing) << row;
        EXPECT_FALSE(bob.peer->repliesOf(NetMessage::ServerData).empty()) << row;
    }

    Client ann;
    Client bob;
    bool built_ = false;

private:
    size_t seen_ = 0;
};

// Everything of the host's state a row may change.
struct HostState {
    struct Hero {
        int32_t money = 0;
        WorldPosition position;
        std::vector<std::pair<const ItemBase*, int32_t>> items;  // every slot of every own group
    };
    std::vector<Hero> heroes;
    std::vector<const ItemBase*> vendorGoods;
    int32_t connections = 0;
    int32_t entities = 0;

    static HostState of(std::initializer_list<const Player*> players, const Vendor* vendor) {
        HostState s;
        for (const Player* p : players) {
            Hero h;
            h.money = p->stats().get(CharacterStat::Money);
            h.position = p->position();
            for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
                const InventorySlotGroup* g = p->inventory()->getGroup(group);
                if (!g || g->linked) continue;
                for (int32_t slot = 0; slot < g->slotCount; ++slot) {
                    const ItemBase* item = g->itemAt(slot);
                    h.items.emplace_back(item, item ? item->stackCount : 0);
                }
            }
            s.heroes.push_back(h);
        }
        if (vendor)
            if (const InventorySlotGroup* g = vendor->inventory()->getGroup(Group::Loot))
                s.vendorGoods.assign(g->items.begin(), g->items.end());
        s.connections = gServerHost->getConnectionCount();
        for (const EntitySlot& slot : gGame->entityTable()) s.entities += slot.entity != nullptr;
        return s;
    }
    void expectSame(const HostState& after, const std::string& row) const {
        ASSERT_EQ(heroes.size(), after.heroes.size()) << row;
        for (size_t i = 0; i < heroes.size(); ++i) {
            EXPECT_EQ(heroes[i].money, after.heroes[i].money) << row << " hero " << i;
            EXPECT_TRUE(heroes[i].position.withinDistance(after.heroes[i].position, 0.01f)) << row << " hero " << i;
            EXPECT_EQ(heroes[i].items, after.heroes[i].items) << row << " hero " << i;
        }
        EXPECT_EQ(vendorGoods, after.vendorGoods) << row;
        EXPECT_EQ(connections, after.connections) << row;
        EXPECT_EQ(entities, after.entities) << row << ": nothing dropped, spawned or removed";
    }
};

// Each row: the set-up through the server, Ann's messages, and the log text
// of its refusal (empty: the row is refused without a line of its own).
struct HostileRow {
    const char* name;
    std::function<void(HostRig&, Vendor*)> attack;
    const char* refusal;
    bool withVendor = false;
    std::function<void(HostRig&)> prepare = nullptr;
};

TEST(HostilePeer, EveryAttackLeavesTheHostAsItWasAndTheHonestClientPlaying) {
    const std::vector<HostileRow> rows = {
        // ---- The faults of the review ----
        {"a coordinate of 1e30",
         [](HostRig& r, Vendor*) {
             r.ann.update.x = 1e30f;
             r.send(r.ann, {});
             r.pass(0.1f);
         },
         "Kept the server's position of Ann"},
        {"a level past the world's and a negative one",
         [](HostRig& r, Vendor*) {
             r.report(r.ann, WorldPosition{999, 100.0f, 100.0f, true});
             r.report(r.ann, WorldPosition{-5, 100.0f, 100.0f, true});
         },
         "Dropped ClientData from Ann: a level outside the world"},
        {"standing inside the rock round the town", [](HostRig& r, Vendor*) { r.report(r.ann, tileAt(0, 0)); },
         "Kept the server's position of Ann"},
        {"on the field below without travelling", [](HostRig& r, Vendor*) { r.report(r.ann, tileAt(5, 5, kField)); },
         "Kept the server's position of Ann"},
        {"across the town in one message", [](HostRig& r, Vendor*) { r.report(r.ann, tileAt(14, 14)); },
         "Kept the server's position of Ann"},
        {"the vendor's goods used, thrown, filled and dropped",
         [](HostRig& r, Vendor* v) {
             const std::string me = std::to_string(r.ann.hero->entityNumber());
             r.send(r.ann, {"forceUse " + me + " 15 0", "ThrowObject 15 0 0 300 300",
                            "FillObject 15 0 " + std::to_string(v->entityNumber()), "dropItem 15 0", "useItem 15 0",
                            "sellItem 15 0", "repairItem 15 0", "dropItem 16 0"});
         },
         "another's goods", true},
        {"a move to a slot that does not exist",
         [](HostRig& r, Vendor*) {
             r.send(r.ann, {"moveItem 2 0 3 5", "moveItem 2 0 2 99", "moveItem 2 0 40 0", "moveItem 2 0 -1 0",
                            "moveItem 2 -3 2 1", "splitItem 2 99", "useItem 99 0"});
         },
         "no such slot"},
        {"a recruit of a vendor, of a monster, of itself",
         [](HostRig& r, Vendor* v) {
             r.send(r.ann, {"recruit " + std::to_string(v->entityNumber()) + " 1",
                            "recruit " + std::to_string(r.bob.hero->entityNumber()) + " 0", "recruit 1499 1"});
         },
         "Refused recruit from Ann", true},
        {"twenty thousand refused datagrams",
         [](HostRig& r, Vendor*) {
             BitStream junk;
             junk.setBitPacked(true);
             junk.writeUInt(8, NetMessage::Connect);
             for (int32_t i = 0; i < 20000; ++i) r.ann.peer->sendRaw(junk);
             for (int32_t i = 0; i < 40; ++i) r.pump();
         },
         "SR - Unacceptable message 8"},
        // ---- What held in the review ----
        {"a replayed message runs its commands once",
         [](HostRig& r, Vendor*) {
             r.send(r.ann, {"moveItem 2 0 2 1"});
             r.send(r.ann, {"moveItem 2 1 2 0"});
             // The first message again, sequence and all.
             r.ann.sequence -= 2;
             r.send(r.ann, {"moveItem 2 0 2 1"});
             r.send(r.ann, {"moveItem 2 1 2 0"});
         },
         ""},
        {"the host's own commands",
         [](HostRig& r, Vendor*) {
             r.send(r.ann, {"kick Bob", "newWorld 1 Average Normal 3 1", "entityInfo 0"});
         },
         ""},
        {"another hero's goods and place",
         [](HostRig& r, Vendor*) {
             r.ann.update.cursor = PlayerActionCode::Loot;
             r.ann.update.target = r.bob.hero->entityNumber();
             r.send(r.ann, {"moveItem 15 0 2 3", "buyItem 15 0 2 3", "switchPlaces"});
         },
         ""},
        {"buying with no gold",
         [](HostRig& r, Vendor*) {
             r.send(r.ann, {"buyItem 15 0 2 3", "buyItem 15 1 -1 -1"});
         },
         "", true, [](HostRig& r) { r.ann.hero->stats().set(CharacterStat::Money, 0); }},
        {"picking up what lies out of reach",
         [](HostRig& r, Vendor*) {
             ItemGround* ground = nullptr;
             for (const EntitySlot& slot : gGame->entityTable())
                 if (auto* g = dynamic_cast<ItemGround*>(slot.entity)) ground = g;
             ASSERT_NE(ground, nullptr);
             r.send(r.ann, {"pickupEntity " + std::to_string(ground->entityNumber())});
         },
         ""},
    };

    for (const HostileRow& row : rows) {
        HostRig r;
        ASSERT_TRUE(r.built_);
        // Ann's goods: a stack of potions at the top of her bag, a sword and
        // money; a ground item far off on the field.
        putInto(r.ann.hero, Group::Bag1, 0, newItem("MarketPotionHealth", 3));
        putInto(r.ann.hero, Group::Bag1, 2, newItem("Sword1-Crude"));
        r.ann.hero->stats().set(CharacterStat::Money, 500);
        r.bob.hero->stats().set(CharacterStat::Money, 500);
        ItemGround::spawnDropped(tileAt(12, 12, kField), false, newItem("Gem"), false, true, false);
        Vendor* vendor = r.addVendor(tileAt(5, 6));
        if (row.withVendor) {
            r.ann.update.cursor = PlayerActionCode::Trade;
            r.ann.update.target = vendor->entityNumber();
        }
        if (row.prepare) row.prepare(r);
        r.send(r.ann, {});
        if (row.withVendor) {
            ASSERT_NE(vendor->inventory()->getItem(Group::Loot, 0), nullptr) << row.name;
        }
        const HostState before = HostState::of({r.ann.hero, r.bob.hero}, vendor);
        r.newLog();

        row.attack(r, vendor);

        HostState::of({r.ann.hero, r.bob.hero}, vendor).expectSame(before, row.name);
        const std::string log = r.newLog();
        if (*row.refusal) {
            EXPECT_GE(countOf(log, row.refusal), 1) << row.name << "\n" << log;
            EXPECT_LE(countOf(log, row.refusal), 2) << row.name << ": refusals are summed up\n" << log;
        }
        r.expectHonestClientPlays(row.name);
    }
}

// Trades: Ann hostile, Bob honest; both always see the terms of the other
// through "updateTrade". A trade runs only on goods both confirmed.
struct TradeRow {
    const char* name;
    // After the trade opened with Ann's potions (Bag1 slot 0) against Bob's
    // 100: what the two clients send.
    std::function<void(HostRig&)> play;
    bool executes;
    const char* refusal;
};

std::string confirmLine(const Client& c, int32_t ahead = 0) {
    return "finalizeTrade " + std::to_string(gGame->trades().versionOf(c.hero) + ahead);
}

TEST(HostilePeer, ATradeHandsOverWhatBothConfirmedOrNothing) {
    const std::vector<TradeRow> rows = {
        {"both confirm what they saw",
         [](HostRig& r) {
             r.send(r.bob, {confirmLine(r.bob)});
             r.send(r.ann, {confirmLine(r.ann)});
         },
         true, ""},
        {"junk swapped into the offered slot after Bob confirmed",
         [](HostRig& r) {
             r.send(r.bob, {confirmLine(r.bob)});
             r.send(r.ann, {"moveItem 2 2 2 0", confirmLine(r.ann, 0)});
         },
         false, "the goods offered changed"},
        {"junk swapped in, a tick passes, Ann confirms the new version",
         [](HostRig& r) {
             r.send(r.bob, {confirmLine(r.bob)});
             r.send(r.ann, {"moveItem 2 2 2 0"});
             r.pass(0.1f);
             r.send(r.ann, {confirmLine(r.ann)});
         },
         false, ""},
        {"Bob's confirmation of a version to come",
         [](HostRig& r) {
             r.send(r.bob, {confirmLine(r.bob, 1)});
             r.send(r.ann, {"offer 0 -1 0 7 " + std::to_string(2 | (2 << 16))});
             r.send(r.ann, {confirmLine(r.ann)});
         },
         false, ""},
        {"the same item offered twice",
         [](HostRig& r) {
             r.send(r.ann, {"offer 0 -1 0 7 2 0 7 2"});
             r.send(r.bob, {confirmLine(r.bob)});
             r.send(r.ann, {confirmLine(r.ann)});
         },
         false, ""},
    };
    for (const TradeRow& row : rows) {
        HostRig r;
        ItemBase* potions = newItem("MarketPotionHealth", 3);
        ItemBase* junk = newItem("Sword1-Crude");
        putInto(r.ann.hero, Group::Bag1, 0, potions);
        putInto(r.ann.hero, Group::Bag1, 2, junk);
        const int32_t bobsPotions = countEntry(r.bob.hero, "MarketPotionHealth");
        const int32_t bobsJunk = countEntry(r.bob.hero, "Sword1-Crude");
        r.ann.hero->stats().set(CharacterStat::Money, 500);
        r.bob.hero->stats().set(CharacterStat::Money, 500);
        r.ann.update.cursor = PlayerActionCode::Trade;
        r.ann.update.target = r.bob.hero->entityNumber();
        r.send(r.ann, {"requestTrade"});
        r.send(r.bob, {"startTrade"});
        ASSERT_EQ(gGame->trades().partnerOf(r.ann.hero), r.bob.hero) << row.name;
        r.send(r.ann, {"offer 0 -1 0 7 2"});
        r.send(r.bob, {"offer 0 -1 0 6 100"});
        const HostState before = HostState::of({r.ann.hero, r.bob.hero}, nullptr);
        r.newLog();

        row.play(r);

        if (row.executes) {
            EXPECT_EQ(countEntry(r.bob.hero, "MarketPotionHealth"), bobsPotions + 3) << row.name;
            EXPECT_EQ(r.ann.hero->stats().get(CharacterStat::Money), 600) << row.name;
            EXPECT_EQ(r.bob.hero->stats().get(CharacterStat::Money), 400) << row.name;
        } else {
            EXPECT_EQ(countEntry(r.bob.hero, "MarketPotionHealth"), bobsPotions) << row.name;
            EXPECT_EQ(countEntry(r.bob.hero, "Sword1-Crude"), bobsJunk)
                << row.name << ": Bob never gets what he did not confirm";
            const HostState after = HostState::of({r.ann.hero, r.bob.hero}, nullptr);
            EXPECT_EQ(before.heroes[0].money, after.heroes[0].money) << row.name;
            EXPECT_EQ(before.heroes[1].money, after.heroes[1].money) << row.name;
            EXPECT_EQ(before.heroes[1].items, after.heroes[1].items) << row.name;
            EXPECT_GE(r.ann.hero->inventory()->findItem(potions).slot, 0) << row.name;
            EXPECT_GE(r.ann.hero->inventory()->findItem(junk).slot, 0) << row.name;
        }
        if (*row.refusal) {
            EXPECT_EQ(countOf(r.newLog(), row.refusal), 1) << row.name;
        }
        r.expectHonestClientPlays(row.name);
    }
}

// Equipment that changed hands stops working for its giver at once.
TEST(HostilePeer, TradedEquipmentLeavesTheGiversStats) {
    HostRig r;
    const int32_t bare = r.ann.hero->stats().get(CharacterStat::Armor);
    const int32_t bobBare = r.bob.hero->stats().get(CharacterStat::Armor);
    putInto(r.ann.hero, Group::Equipment, EquipedLocation::HandSecondary, newItem("ShieldFixture"));
    r.ann.hero->refreshAfterEquipmentChange();
    ASSERT_GT(r.ann.hero->stats().get(CharacterStat::Armor), bare);
    r.bob.hero->stats().set(CharacterStat::Money, 500);
    r.ann.update.cursor = PlayerActionCode::Trade;
    r.ann.update.target = r.bob.hero->entityNumber();
    r.send(r.ann, {"requestTrade"});
    r.send(r.bob, {"startTrade"});
    r.send(r.ann, {"offer 0 -1 0 7 " + std::to_string(Group::Equipment | (EquipedLocation::HandSecondary << 16))});
    r.send(r.bob, {"offer 0 -1 0 6 100"});
    r.send(r.bob, {confirmLine(r.bob)});
    r.send(r.ann, {confirmLine(r.ann)});
    ASSERT_EQ(r.ann.hero->getItem(Group::Equipment, EquipedLocation::HandSecondary), nullptr);
    EXPECT_EQ(r.ann.hero->stats().get(CharacterStat::Armor), bare);
    EXPECT_EQ(r.bob.hero->stats().get(CharacterStat::Armor), bobBare) << "a shield in the bag guards nobody";
    r.expectHonestClientPlays("traded shield");
}

// Joins never followed by ReadyToConnect hold no player slot, keep no real
// player out and are gone within the pending-join time.
TEST(HostilePeer, HalfOpenJoinsTakeNoSlotAndAgeOut) {
    HostRig r;
    gUserVarSystem->setTextByName("ServerMaxPlayers", "3");
    std::vector<std::unique_ptr<ProtocolPeer>> halfOpen;
    for (int32_t i = 0; i < 100; ++i) {
        halfOpen.push_back(std::make_unique<ProtocolPeer>());
        halfOpen.back()->aimAt(gNetworkSystem->portOf(NetVarPortServer));
        halfOpen.back()->sendJoin("Mallory" + std::to_string(i));
        // Every datagram of a half-open join after it is refused.
        halfOpen.back()->sendShort(NetMessage::Connect, 0);
        if (i % 10 == 9) r.pump();
    }
    r.pump();
    EXPECT_EQ(gServerHost->getConnectionCount(), 2);
    EXPECT_LE(size_t(gServerHost->getPendingJoinCount()), ServerHost::kPendingJoinsPerAddress)
        << "one address holds a few";

    // A real player within a second or so: he joins and plays.
    r.pass(1.0f);
    Client cy;
    cy.peer = std::make_unique<ProtocolPeer>();
    cy.peer->aimAt(gNetworkSystem->portOf(NetVarPortServer));
    r.join(cy, "Cy");
    EXPECT_EQ(gServerHost->getConnectionCount(), 3);
    cy.peer->replies.clear();
    r.pass(0.6f);
    cy.peer->receive();
    EXPECT_FALSE(cy.peer->repliesOf(NetMessage::ServerData).empty());

    // The half-open ones are gone within their own time; nothing else is.
    r.pass(ServerHost::kPendingJoinSeconds + 1.0f);
    EXPECT_EQ(gServerHost->getPendingJoinCount(), 0);
    EXPECT_EQ(gServerHost->getConnectionCount(), 3);
    r.expectHonestClientPlays("half-open joins");
}

// What a client may do with its hero's place is taken: a run across the
// town at the hero's speed, a knock-back, a warp and a gate trip.
TEST(HostilePeer, LegalMovesAreTaken) {
    struct LegalRow {
        const char* name;
        std::function<void(HostRig&)> play;
        WorldPosition end;  // none: the warp's place, this far east of it
        float pastWarp = 0.0f;
    };
    const std::vector<LegalRow> rows = {
        {"a run across the town",
         [](HostRig& r) {
             const float speed = r.ann.hero->getMovementSpeed();
             ASSERT_GT(speed, 0.0f);
             WorldPosition at = tileAt(1, 10);
             r.report(r.ann, at);
             while (at.x < tileAt(14, 10).x) {
                 r.pass(0.1f);
                 at.x = std::min(at.x + speed * 0.1f, tileAt(14, 10).x);
                 r.report(r.ann, at);
                 ASSERT_TRUE(r.ann.hero->position().withinDistance(at, 0.01f)) << at.x;
             }
         },
         tileAt(14, 10)},
        {"a knock-back of three tiles", [](HostRig& r) { r.report(r.ann, tileAt(8, 5)); }, tileAt(8, 5)},
        {"a warp and its confirmation",
         [](HostRig& r) {
             r.ann.hero->warpTo(tileAt(12, 12));
             const WorldPosition to = r.ann.hero->warpPosition();
             // The client's report of its old place while the warp is on its way.
             r.report(r.ann, tileAt(5, 5));
             r.confirmWarp(r.ann, to);
             r.report(r.ann, to);
         },
         WorldPosition{}},
        // The message that confirms the warp is the last: where it says the
        // hero went since counts at once.
        {"a warp confirmed a step beyond it",
         [](HostRig& r) {
             r.ann.hero->warpTo(tileAt(12, 12));
             WorldPosition beyond = r.ann.hero->warpPosition();
             beyond.x += kTile;
             r.confirmWarp(r.ann, beyond);
         },
         WorldPosition{}, kTile},
        {"a gate trip to the town's gate",
         [](HostRig& r) {
             r.send(r.ann, {"gateTown 0"});
             const WorldPosition to = r.ann.hero->warpPosition();
             r.confirmWarp(r.ann, to);
             r.report(r.ann, to);
         },
         WorldPosition{}},
    };
    for (const LegalRow& row : rows) {
        HostRig r;
        row.play(r);
        WorldPosition end = row.end;
        if (!end.valid) {
            end = r.ann.hero->warpPosition();
            end.x += row.pastWarp;
        }
        EXPECT_TRUE(r.ann.hero->position().withinDistance(end, 1.0f))
            << row.name << ": at " << r.ann.hero->position().x << " " << r.ann.hero->position().y;
        EXPECT_FALSE(r.ann.hero->awaitingWarpConfirm()) << row.name;
        EXPECT_EQ(countOf(r.newLog(), "Kept the server's position"), 0) << row.name;
        r.expectHonestClientPlays(row.name);
    }
}

// Ann leaves the game (LeaveGame) and joins again from the same address a
// moment later, her client counting its messages from the start as a client
// does after a Join. Her hero is placed through the server; her moves and
// her command go as messages.
TEST(HostilePeer, ALeaverWhoJoinsAgainPlaysAfresh) {
    HostRig r;
    int32_t runs = 0;
    gCommandSystem->registerServerCommand([&](const CommandArgs&, int32_t, CommandSender* p) { runs += p ? 1 : 100; },
                                          "", "countOnServer", "", "");
    // A first stay longer than the second, so that numbers kept from it
    // would hold back all she sends after.
    r.place(r.ann, tileAt(5, 5));
    for (int i = 0; i < 30; ++i) r.report(r.ann, tileAt(5, 5));
    NetConnection* connection = gServerHost->findConnectionByName("Ann");
    ASSERT_NE(connection, nullptr);
    r.ann.peer->sendShort(NetMessage::LeaveGame);
    r.pump();
    ASSERT_EQ(connection->hero.get(), nullptr) << "her hero left";
    r.ann.sequence = 0;
    r.ann.update = ClientUpdate{};
    r.join(r.ann, "Ann");
    EXPECT_EQ(gServerHost->findConnectionByName("Ann"), connection) << "the connection she kept";
    r.place(r.ann, tileAt(5, 5));
    r.report(r.ann, tileAt(8, 5));
    EXPECT_TRUE(r.ann.hero->position().withinDistance(tileAt(8, 5), 1.0f))
        << "her move is taken: " << r.ann.hero->position().x << " " << r.ann.hero->position().y;
    r.send(r.ann, {"countOnServer"});
    EXPECT_EQ(runs, 1) << "her command ran";
    EXPECT_EQ(connection->lastReceived, r.ann.sequence - 1) << "what the server acknowledges to her";
    EXPECT_EQ(countOf(r.newLog(), "Kept the server's position"), 0);
    r.expectHonestClientPlays("after Ann's return");
}

}  // namespace
