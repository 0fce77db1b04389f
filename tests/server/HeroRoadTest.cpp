// A new hero's road on the hero fixture, seed 1: a warrior joins with its
// starting goods, kills a rat that carries coin and picks the coin up,
// sells a potion and buys it back, buys bread, gambles at 100 % and 0 %,
// spends the points of its levels, throws a fire pot at two rats, dies to a
// brute and comes back in town. Then it takes the stairs' gate down to the
// first field, activates the field's level gate and goes home through it,
// comes back with the gate list's command and goes on down to the second
// field, whose first visit pays experience. Every warp waits for the
// client's confirmation; positions it reports before that are ignored.
// The hero's commands go through a table of the server commands' names and
// argument types; every text command the hero's client is sent and the
// hero's money, level, points and inventory after each step are logged
// against hero_road.log.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "server/HeroWorld.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/Town.h"
#include "server/Vendor.h"
#include "server/objects/Gate.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/SkillBase.h"
#include "support/HeroRecords.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/World.h"

namespace {

constexpr float kTick = 0.05f;
namespace Group = InventoryGroupIndex;

// The server commands the road uses, by name and argument types ("d" a
// number, "s" a word), as the client sends them.
struct RoadCommand {
    const char* name;
    const char* types;
    void (*run)(Player* hero, const std::vector<int32_t>& numbers, const std::vector<std::string>& words);
};

const RoadCommand kRoadCommands[] = {
    {"pickupEntity", "d",
     [](Player* hero, const std::vector<int32_t>& n, const std::vector<std::string>&) { hero->pickUpEntity(n[0]); }},
    {"ThrowObject", "ddddd",
     [](Player* hero, const std::vector<int32_t>& n, const std::vector<std::string>&) {
         hero->throwItem(n[0], n[1], WorldPosition{n[2], float(n[3]), float(n[4]), true});
     }},
    {"sellItem", "dd",
     [](Player* hero, const std::vector<int32_t>& n, const std::vector<std::string>&) { hero->sellItem(n[0], n[1]); }},
    {"buyItem", "dddd",
     [](Player* hero, const std::vector<int32_t>& n, const std::vector<std::string>&) {
         hero->buyItem(n[0], n[1], n[2], n[3]);
     }},
    {"IncAtrb", "s",
     [](Player* hero, const std::vector<int32_t>&, const std::vector<std::string>& w) {
         hero->increaseAttribute(w[0]);
     }},
    {"increaseSkill", "dd",
     [](Player* hero, const std::vector<int32_t>& n, const std::vector<std::string>&) {
         hero->increaseSkill(n[0], n[1]);
     }},
    {"shiftPowerupsDown", "",
     [](Player* hero, const std::vector<int32_t>&, const std::vector<std::string>&) { hero->shiftPowerupsDown(); }},
    {"resurrect", "",
     [](Player* hero, const std::vector<int32_t>&, const std::vector<std::string>&) { hero->requestResurrect(); }},
};

class HeroRoad {
public:
    HeroRoad() = default;
    HeroRoad(const HeroRoad&) = delete;
    HeroRoad& operator=(const HeroRoad&) = delete;

    std::string run();

private:
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void tick();
    void ticks(int32_t count) {
        for (int32_t i = 0; i < count; ++i) tick();
    }
    // Sends one command line through the table; false for a line it refuses.
    bool send(const std::string& text);
    // The hero's money, level, points and every item it carries.
    void state(const char* step);
    int32_t findGround(int32_t entryType) const;
    Vendor* addVendor(const char* type);
    // A line through the server's own command table, as the host runs it.
    void sendToServer(const std::string& text);
    // The client walked there and says so; false when the server ignored it.
    bool report(const WorldPosition& where);
    // The client confirms the warp it was sent, after one stale report.
    void confirmWarp();
    // The hero stands beside the gate and uses it.
    void useGate(Gate* gate);
    // The sounds heard since the last call.
    void logSounds();
    // The road through the gates, after the resurrection.
    void gateRoad();
    static Gate* findGate(int32_t level, int32_t kind, int32_t partnerLevel = -1);

    HeroWorld world_;
    std::string log_;
    int32_t tick_ = 0;
    Player* hero_ = nullptr;
    size_t soundsLogged_ = 0;
};

void HeroRoad::line(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%5d ", tick_);
    log_ += stamp;
    log_ += text;
    log_ += '\n';
}

void HeroRoad::tick() {
    gGame->update(kTick);
    ++tick_;
    std::vector<std::string>& texts = world_.server().findConnection(hero_)->texts();
    // Damage prints over others are the fight's; the road logs the hero's own.
    for (const std::string& text : texts)
        if (text.rfind("dmg ", 0) != 0) line("text %s", text.c_str());
    texts.clear();
}

bool HeroRoad::send(const std::string& text) {
    std::istringstream in(text);
    std::string name;
    in >> name;
    for (const RoadCommand& command : kRoadCommands) {
        if (name != command.name) continue;
        std::vector<int32_t> numbers;
        std::vector<std::string> words;
        for (const char* type = command.types; *type; ++type) {
            std::string arg;
            if (!(in >> arg)) return false;
            if (*type == 'd')
                numbers.push_back(std::atoi(arg.c_str()));
            else
                words.push_back(arg);
        }
        line("send %s", text.c_str());
        command.run(hero_, numbers, words);
        return true;
    }
    return false;
}

void HeroRoad::state(const char* step) {
    const StatArray& s = hero_->stats();
    line("%s: money %d gold found %d level %d xp %d debt %d attribute points %d skill points %d", step,
         s.get(CharacterStat::Money), hero_->funStats().get(CharacterFunStat::GoldFound), s.get(CharacterStat::Level),
         s.get(CharacterStat::Xp), s.get(CharacterStat::XpDebt), s.get(CharacterStat::AttributePointsLeft),
         s.get(CharacterStat::SkillPointsLeft));
    for (int32_t group :
         {int32_t(Group::Main), int32_t(Group::Equipment), int32_t(Group::Bag1), int32_t(Group::Bag2)}) {
        const InventorySlotGroup* g = hero_->inventory()->getGroup(group);
        std::string items;
        for (int32_t slot = 0; g && slot < g->slotCount; ++slot)
            if (const ItemBase* item = g->itemAt(slot))
                items +=
                    " " + std::to_string(slot) + ":" + item->getEntry()->name + "x" + std::to_string(item->stackCount);
        line("  group %d of %d:%s", group, g ? g->slotCount : 0, items.c_str());
    }
}

Vendor* HeroRoad::addVendor(const char* type) {
    auto* vendor = new Vendor();
    const WorldPosition where = HeroTiles::at(6, 4);
    vendor->storePosition(where);
    vendor->setOrigin(where);
    vendor->setupFromMonsterEntry(gGameData->findMonsterType(type), 1, false);
    gGame->addEntity(vendor, 0, false);
    return vendor;
}

int32_t HeroRoad::findGround(int32_t entryType) const {
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* ground = dynamic_cast<ItemGround*>(slot.entity))
            if (ground->getEntry() && ground->getEntry()->getType() == entryType && ground->item())
                return ground->entityNumber();
    return -1;
}

void HeroRoad::sendToServer(const std::string& text) {
    line("send %s", text.c_str());
    ServerConnection* connection = world_.server().findConnection(hero_);
    connection->commandBudget().saved = Game::kMaxSavedCommandLines;
    EXPECT_TRUE(gGame->runClientCommand(text, connection, hero_)) << text;
}

bool HeroRoad::report(const WorldPosition& where) {
    const bool taken = hero_->takeReportedPosition(where, where);
    line("report %d %.1f %.1f: %s", where.level, where.x, where.y, taken ? "taken" : "ignored");
    return taken;
}

void HeroRoad::confirmWarp() {
    EXPECT_TRUE(hero_->awaitingWarpConfirm());
    const WorldPosition warp = hero_->warpPosition();
    WorldPosition stale = warp;
    stale.x += 64.0f;
    EXPECT_FALSE(report(stale)) << "a report before the confirmation";
    EXPECT_TRUE(hero_->position().withinDistance(warp, 0.5f));
    char text[96];
    std::snprintf(text, sizeof text, "WarpConfirm %d %.1f %.1f", warp.level, warp.x, warp.y);
    sendToServer(text);
    EXPECT_FALSE(hero_->awaitingWarpConfirm());
}

void HeroRoad::useGate(Gate* gate) {
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(report(Gate::spotBeside(gate->position(), hero_)));
    line("use gate %d of kind %d on level %d", gate->entityNumber(), gate->gateKind(), gate->position().level);
    hero_->setAction(PlayerActionCode::StartUse, gate->entityNumber());
    hero_->setAction(PlayerActionCode::None, -1);
    tick();
    logSounds();
}

void HeroRoad::logSounds() {
    const std::vector<CapturingServer::Sound>& sounds = world_.server().sounds;
    for (size_t i = soundsLogged_; i < sounds.size(); ++i)
        if (sounds[i].source == hero_->entityNumber())
            line("sound %s range %.0f", sounds[i].name.c_str(), sounds[i].range);
    soundsLogged_ = sounds.size();
}

Gate* HeroRoad::findGate(int32_t level, int32_t kind, int32_t partnerLevel) {
    for (const EntitySlot& slot : gGame->entityTable()) {
        auto* gate = dynamic_cast<Gate*>(slot.entity);
        if (!gate || gate->position().level != level || gate->gateKind() != kind) continue;
        if (partnerLevel < 0 || (gate->partner() && gate->partner()->position().level == partnerLevel)) return gate;
    }
    return nullptr;
}

void HeroRoad::gateRoad() {
    constexpr int32_t kFieldTwo = 2;
    confirmWarp();
    soundsLogged_ = world_.server().sounds.size();

    // Down the stairs' gate to the first field: its first visit pays nothing.
    const int32_t xpInTown = hero_->stats().get(CharacterStat::Xp);
    useGate(findGate(HeroTiles::kTown, GateKind::Pair, HeroTiles::kField));
    EXPECT_EQ(hero_->position().level, HeroTiles::kField);
    confirmWarp();
    ticks(2);
    EXPECT_TRUE(hero_->visitedLevels()[HeroTiles::kField]);
    EXPECT_EQ(hero_->stats().get(CharacterStat::Xp), xpInTown);
    state("first field");

    // The field's level gate: activated on the first use, home on the second.
    Gate* levelGate = findGate(HeroTiles::kField, GateKind::Level);
    const std::string notice =
        buildMessageLine(2, gWorld->getLevelName(HeroTiles::kField) + " $$GateActivated$$", true);
    const size_t logged = log_.size();
    useGate(levelGate);
    EXPECT_NE(log_.find("text " + notice, logged), std::string::npos);
    EXPECT_NE(log_.find("sound Sounds/Player/discoveredGate.snd", logged), std::string::npos);
    EXPECT_EQ(hero_->position().level, HeroTiles::kField) << "the first use only activates";
    EXPECT_FALSE(hero_->awaitingWarpConfirm());
    const int32_t difficulty = gWorld->getDifficulty();
    const AreaFlagEntry* entry = hero_->activatedGates().findByLevel(HeroTiles::kField, difficulty);
    ASSERT_TRUE(entry && entry->flag);
    useGate(levelGate);
    EXPECT_EQ(hero_->position().level, HeroTiles::kTown);
    confirmWarp();
    ticks(2);
    state("home through the level gate");

    // Back with the gate list's command, at that level's entry.
    int32_t gateNumber = -1;
    for (size_t i = 0; i < hero_->activatedGates().entries.size(); ++i)
        if (hero_->activatedGates().entries[i].get() == entry) gateNumber = int32_t(i);
    sendToServer("gate " + std::to_string(gateNumber));
    tick();
    EXPECT_EQ(hero_->position().level, HeroTiles::kField);
    EXPECT_TRUE(hero_->position().withinDistance(levelGate->position(), 4.0f * HeroTiles::kTile));
    confirmWarp();
    ticks(2);
    state("back through the gate list");

    // On down to the second field: its first visit pays a fifth.
    const int32_t levelBefore = hero_->stats().get(CharacterStat::Level);
    const int32_t xpBefore = hero_->stats().get(CharacterStat::Xp);
    useGate(findGate(HeroTiles::kField, GateKind::Pair, kFieldTwo));
    EXPECT_EQ(hero_->position().level, kFieldTwo);
    confirmWarp();
    ticks(2);
    EXPECT_TRUE(hero_->visitedLevels()[kFieldTwo]);
    // Experience counts within a level: the pay raised the level or the count.
    const int32_t levelAfter = hero_->stats().get(CharacterStat::Level);
    EXPECT_TRUE(levelAfter > levelBefore || hero_->stats().get(CharacterStat::Xp) > xpBefore);
    state("second field");
}

std::string HeroRoad::run() {
    EXPECT_TRUE(world_.built());
    // The world's gates, as the game places them when it starts; the second
    // field is laid out for the stairs' gate that leads to it.
    gWorld->addObserver(2, 2);
    gWorld->generatePendingLevels();
    gGame->town().createGates();
    // A new warrior joins, as the host makes one for a connection.
    JoinRecord fresh;
    fresh.name = "Brin";
    fresh.classIndex = gGameData->findCharacterClassIndex("FixtureWarrior");
    BitStream stream;
    writeJoinRecord(stream, fresh);
    stream.rewind();
    hero_ = new Player();
    EXPECT_GE(gGame->addEntity(hero_, 0, true), 0);
    hero_->storePosition(gGameData->getStartPosition());
    hero_->storeOrigin(hero_->position());
    world_.server().connect(hero_);
    EXPECT_TRUE(hero_->readCharacter(stream));
    state("joined");
    EXPECT_EQ(hero_->getItem(Group::Main, 0)->getEntry()->name, "Bag1");
    // Exactly StartingMoney: the linked gash, at the cleave's level through
    // its link, has no point of its own for the join to pay back.
    EXPECT_EQ(hero_->stats().get(CharacterStat::Money), hero_->characterClass()->getEntry()->getInt("StartingMoney"));
    EXPECT_EQ(hero_->stats().get(CharacterStat::SkillPointsLeft), 0);
    const SkillBase* gash = hero_->skills()->findSkill(1, 1);
    EXPECT_TRUE(gash && gash->linkedSkill && gash->getEffectiveLevel(false) == 1);
    EXPECT_EQ(hero_->inventory()->countItems(Group::Main), 1);
    EXPECT_EQ(hero_->inventory()->countItems(Group::Bag1), 3);

    // The sword from the bag into the hand; a rat with coin 40 away.
    hero_->inventory()->swapItems(Group::Bag1, 2, Group::Equipment, EquipedLocation::HandPrimary);
    hero_->refreshAfterEquipmentChange();
    hero_->warpTo(HeroTiles::at(4, 4));
    WorldPosition beside = hero_->position();
    beside.x += 40.0f;
    Actor* rat = HeroWorld::addMonster("FixtureGoldRat", beside);
    const int32_t carried = rat->stats().get(CharacterStat::Money);
    line("rat carries %d", carried);
    hero_->setAction(PlayerActionCode::Attack, rat->entityNumber());
    for (int32_t i = 0; i < 2400 && !rat->isDead(); ++i) tick();
    EXPECT_TRUE(rat->isDead());
    hero_->setAction(PlayerActionCode::None, -1);
    ticks(20);
    state("rat dead");

    // Its coin, picked up where it fell.
    const int32_t pile = findGround(EntryTypeMoney);
    EXPECT_GE(pile, 0);
    const int32_t amount = pile >= 0 ? static_cast<ItemGround*>(gGame->getEntity(pile))->item()->stackCount : 0;
    const int32_t moneyBefore = hero_->stats().get(CharacterStat::Money);
    send("pickupEntity " + std::to_string(pile));
    EXPECT_EQ(hero_->stats().get(CharacterStat::Money), moneyBefore + amount);
    EXPECT_EQ(hero_->funStats().get(CharacterFunStat::GoldFound), amount);
    ticks(5);
    state("coin picked up");

    // At the provisioner: a potion sold and bought back, bread bought.
    Vendor* seller = addVendor("VendorBasic");
    hero_->setAction(PlayerActionCode::Loot, seller->entityNumber());
    ticks(2);
    const int32_t beforeSale = hero_->stats().get(CharacterStat::Money);
    const int32_t salePrice = hero_->getItem(Group::Bag1, 0) ? hero_->getItem(Group::Bag1, 0)->getSellPrice() : 0;
    send("sellItem 2 0");
    EXPECT_EQ(hero_->stats().get(CharacterStat::Money), beforeSale + salePrice);
    EXPECT_NE(seller->stockItem(23), nullptr);
    state("potion sold");
    send("buyItem 15 23 99 -1");
    EXPECT_EQ(hero_->stats().get(CharacterStat::Money), beforeSale);
    state("bought back");
    const ItemBase* breadOffer = seller->stockItem(1);
    send("buyItem 15 1 99 -1");
    EXPECT_EQ(seller->stockItem(1) != nullptr, breadOffer != nullptr);
    state("bread bought");

    // At the gambler: a sure win, then a sure loss.
    Vendor* gambler = addVendor("VendorMarketGambler");
    hero_->setAction(PlayerActionCode::Loot, gambler->entityNumber());
    for (const int32_t chance : {100, 0}) {
        if (ItemBase* offer = gambler->stockItem(0)) offer->setStackCount(chance);
        hero_->stats().set(CharacterStat::Money, 100000);
        send("buyItem 15 0 99 -1");
        state(chance ? "gambled at 100" : "gambled at 0");
        gambler->restockAll();
    }
    hero_->setAction(PlayerActionCode::None, -1);

    // The points of the levels the rat brought, spent.
    send("IncAtrb Strength");
    send("increaseSkill 0 1");
    state("points spent");

    // A fire pot at two rats 200 ahead: its burst reaches both.
    hero_->inventory()->addItem(newFixtureItem("FirePot"), Group::Bag1, 0, 0);
    WorldPosition target = hero_->position();
    target.y += 200.0f;
    WorldPosition left = target, right = target;
    left.x -= 30.0f;
    right.x += 30.0f;
    Actor* first = HeroWorld::addMonster("FixtureRat", left);
    Actor* second = HeroWorld::addMonster("FixtureRat", right);
    const int32_t firstBefore = first->health(), secondBefore = second->health();
    const InventoryLocation potAt = hero_->inventory()->findItemByEntry(gDatabase->findEntry("FirePot"));
    send("ThrowObject " + std::to_string(potAt.group) + " " + std::to_string(potAt.slot) + " " +
         std::to_string(target.level) + " " + std::to_string(int32_t(target.x)) + " " +
         std::to_string(int32_t(target.y)));
    ticks(60);
    line("rats after the pot: %d of %d, %d of %d", first->health(), firstBefore, second->health(), secondBefore);
    EXPECT_LT(first->health(), firstBefore);
    EXPECT_LT(second->health(), secondBefore);
    state("pot thrown");

    // A brute kills the hero; it comes back in town.
    WorldPosition near = hero_->position();
    near.x += 120.0f;
    HeroWorld::addMonster("FixtureBrute", near, 3);
    for (int32_t i = 0; i < 6000 && !hero_->isDead(); ++i) tick();
    EXPECT_TRUE(hero_->isDead());
    state("hero dead");
    ticks(40);
    send("resurrect");
    EXPECT_EQ(hero_->position().level, HeroTiles::kTown);
    ticks(20);
    state("resurrected");
    gateRoad();
    return log_;
}

TEST(HeroRoadTest, ANewWarriorTakesTheRoadFromStartingGoodsToResurrection) {
    HeroRoad road;
    const std::string first = road.run();
    expectMatchesGolden("server/hero/hero_road.log", first);
}

}  // namespace
