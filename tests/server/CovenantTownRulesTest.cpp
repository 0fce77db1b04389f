// The covenant's town rules on the covenant fixture, one table per concern:
// the lifestone from members and relics, a member's death, the guard slots
// and the resurrection delays; the crystals' upkeep, trade routes and
// influence; the diplomacy of the Game (announcements, a war's allies,
// raids); and the town a new covenant raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/ActorCovenant.h"
#include "server/ClassedHero.h"
#include "server/CovenantWorld.h"
#include "server/Diplomacy.h"
#include "server/Player.h"
#include "server/TestCovenant.h"
#include "server/creatures/Recruit.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryBase.h"

namespace {
using Treaty = CovenantTreaty::Value;
// The town's items share one inventory group: slots 0 to 3 hold guards, slots 4 to 7 relics.
constexpr int32_t kTown = Covenant::kTownItemGroup;

// A covenant of a fixture definition that keeps its town items itself and
// counts what it was told.
class RulesCovenant : public TestCovenant {
public:
    // The definition supplies the multipliers and times the tests calculate with. Four empty
    // member slots and eight town slots are made at once, since the tests write to fixed slots.
    explicit RulesCovenant(const char* definitionName = "CovenantIronVow") {
        setDefinitionByName(definitionName);
        members.assign(4, nullptr);
        inventory->setGroupSize(kTown, 8);
    }
    // The member records made by memberWithHealth belong to this covenant; the actors they are
    // bound to are not deleted here.
    ~RulesCovenant() override {
        for (Recruit* member : members) delete member;
    }
    ItemBase* getItem(int32_t group, int32_t slot) const override { return inventory->getItem(group, slot); }
    // A player's covenant keeps its guard items where they are.
    void clearItem(int32_t group, int32_t slot) override {
        // With keepItems a sold guard stays in its slot, so the seller cannot rely on the slot
        // being empty afterwards. Otherwise the item is fetched before its slot is cleared,
        // because the slot holds the pointer needed to delete it.
        if (keepItems) return;
        ItemBase* item = inventory->getItem(group, slot);
        inventory->clearSlot(slot, group);
        delete item;
    }
    void onTreatyCancelled(Covenant*, Covenant*, int32_t) override { ++treatiesCancelled; }
    // Keeps the attackers in the order in which they were reported, so a test can see both how
    // many wars were told and by whom.
    void onWarStarted(int32_t attacker, int32_t) override { warsStartedBy.push_back(attacker); }

    bool keepItems = false;
    int32_t treatiesCancelled = 0;
    std::vector<int32_t> warsStartedBy;
};

// A member of the fixture's warrior type whose maximum health is fixed.
Actor* memberWithHealth(Covenant& covenant, int32_t slot, int32_t maxHealth, int32_t column) {
    // Spawns the actor in row 10, writes its record straight into the given slot and then fixes
    // the health. The index copied into the record is valid once the covenant is in the Game's
    // list.
    Actor* actor = CovenantWorld::spawn("MonsterCovenantWarrior", 3, column, 10);
    auto* record = new Recruit();
    record->covenantIndex = covenant.index;
    record->bind(actor, false);
    covenant.setMemberRecord(slot, record);
    // The maximum goes into the stats as well as onto the actor, so either way of reading it gives
    // the same number.
    actor->stats().set(CharacterStat::MaxHealth, maxHealth);
    actor->setMaxHealth(maxHealth);
    actor->setHealth(maxHealth);
    return actor;
}

// The stone is bound before its health is set. Passing -1 for both values leaves a lifestone whose
// health was never set, which the recalculation treats differently from one at 0 or above.
Entity* lifestoneOf(Covenant& covenant, int32_t maxHealth, int32_t health) {
    auto* stone = new Entity();
    stone->storePosition(HallTiles::at(4, 12));
    gGame->addEntity(stone, 0, false);
    covenant.setLifestone(stone);
    stone->setMaxHealth(maxHealth);
    stone->setHealth(health);
    return stone;
}

// An item of the entry with its worth (and a guard's upkeep) fixed.
Item* itemOf(const char* entry, int32_t worth, int32_t upkeep = -1) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(entry));
    item->finishSetup();
    // Set after finishSetup, so the worth the test asks for stands, whatever the entry brought.
    item->worth = worth;
    // A linked monster makes the item a guard, and its bonus is the upkeep. The default of -1
    // leaves both alone, as for relics, while an upkeep of 0 would still make a guard.
    if (upkeep >= 0) {
        item->linkedMonster = CovenantWorld::type("MonsterCovenantWarrior")->entry;
        item->linkedMonsterBonus = upkeep;
    }
    return item;
}

Item* relicOf(float lifestoneMult, int32_t worth = 100) {
    Item* relic = itemOf("Relic1", worth);
    // All multipliers are first set to 1, the neutral factor, so that the relic acts on the
    // lifestone and on nothing else.
    for (float& mult : relic->covenantMults) mult = 1.0f;
    relic->covenantMults[CovenantMultiplier::LifeStone] = lifestoneMult;
    return relic;
}
}  // namespace

// ---- Members, guards and relics ----

TEST(CovenantTownRules, TheLifestoneFollowsMembersAndRelics) {
    // Each row gives the members' maximum health and the relics, and expects the lifestone's
    // maximum and regeneration.
    struct Case {
        const char* name;
        std::vector<int32_t> healths;
        std::vector<float> relics;  // LifeStone multipliers
        int32_t maximum, regen;
    };
    // LifestoneHealthMult 2, LifestoneRegenMult 0.1.
    const Case cases[] = {
        {"three members", {100, 150, 200}, {}, 900, 20},
        {"two relics triple it", {100, 150, 200}, {1.5f, 2.0f}, 2700, 20},
        {"no members", {}, {}, 0, 0},
        {"one relic", {50}, {1.5f}, 150, 5},
    };
    // Members of 100, 150 and 200 add up to 450, doubled to 900; relics of 1.5 and 2 then multiply
    // that by 3 to 2700. Regeneration is 20 in both rows: 0.1 of 200 and not of the sum, and
    // untouched by the relics.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CovenantWorld world;
        RulesCovenant& covenant = *new RulesCovenant();
        gGame->diplomacy().addCovenant(&covenant);
        for (size_t i = 0; i < c.healths.size(); ++i)
            memberWithHealth(covenant, int32_t(i), c.healths[i], 3 + int32_t(i));
        Entity* stone = lifestoneOf(covenant, -1, -1);
        // Relics start behind the guard slots; in a guard's place they would not count as relics.
        for (size_t i = 0; i < c.relics.size(); ++i)
            covenant.inventory->putItem(kTown, Covenant::kGuardSlots + int32_t(i), relicOf(c.relics[i]));
        EXPECT_EQ(covenant.recalculateTownStats(), c.maximum);
        EXPECT_EQ(stone->maxHealth(), c.maximum);
        // A lifestone never set takes its new maximum as its health.
        EXPECT_EQ(stone->health(), c.maximum);
        EXPECT_EQ(covenant.getLifestoneRegen(), c.regen);
        // Several relics multiply and do not add: 1.5 and 2 make 3. Without relics the product
        // stays at 1.
        float product = 1.0f;
        for (float m : c.relics) product *= m;
        EXPECT_FLOAT_EQ(covenant.getStatMultiplier(CovenantMultiplier::LifeStone), product);
        // The relics carry 1 for taxes, so a factor for the lifestone must not leak into another
        // multiplier.
        EXPECT_FLOAT_EQ(covenant.getStatMultiplier(CovenantMultiplier::Taxes), 1.0f);
        // A lifestone above its new maximum comes down to it.
        stone->setHealth(c.maximum + 50);
        covenant.recalculateTownStats();
        EXPECT_EQ(stone->health(), c.maximum);
    }
}

TEST(CovenantTownRules, AMemberDyingCostsTheLifestoneDownToAQuarter) {
    struct Case {
        int32_t health, memberMax, after;
    };
    // The loss is the dead member's maximum health, but it stops at 25, a quarter of 100. So 30
    // less 10 ends at 25 and not 20, while a stone already at 20 stays there: the floor stops a
    // loss and does not heal.
    const Case cases[] = {{30, 10, 25}, {20, 10, 20}, {100, 10, 90}, {26, 1, 25}, {25, 10, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        CovenantWorld world;
        RulesCovenant& covenant = *new RulesCovenant();
        gGame->diplomacy().addCovenant(&covenant);
        Actor* member = memberWithHealth(covenant, 0, c.memberMax, 3);
        Entity* stone = lifestoneOf(covenant, 100, c.health);
        covenant.onMemberDied(member);
        EXPECT_EQ(stone->health(), c.after);
        // A guard's death costs nothing.
        member->setCovenantGuard(true);
        // The same starting health as before, so a cost charged by mistake would show, for example
        // as 90 in the row that starts at 100.
        stone->setHealth(c.health);
        covenant.onMemberDied(member);
        EXPECT_EQ(stone->health(), c.health);
    }
}

// A free slot is taken before a guard is replaced, and a full town offers its cheapest guard.
TEST(CovenantTownRules, GuardSlotsAreChosenByFreedomThenWorth) {
    struct Case {
        const char* name;
        std::vector<int32_t> worths;  // per slot; 0: empty
        int32_t choose, cheapest;
    };
    // In the second row slots 2 and 3 are free, so 2 is chosen, while the cheapest guard is still
    // the 30 in slot 1. With no guards at all the choice is slot 0, but there is no cheapest one
    // and the answer is -1.
    const Case cases[] = {
        {"four live guards", {50, 30, 40, 60}, 1, 1},
        {"slot 2 free", {50, 30, 0, 0}, 2, 1},
        {"ties take the first", {40, 40, 40, 40}, 0, 0},
        {"none", {0, 0, 0, 0}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CovenantWorld world;
        // This covenant stays out of the Game's list, since both questions are answered from its
        // own inventory. It can therefore live on the stack.
        RulesCovenant covenant;
        for (int32_t slot = 0; slot < 4; ++slot)
            if (c.worths[size_t(slot)] > 0)
                covenant.inventory->putItem(kTown, slot, itemOf("GuardFixture", c.worths[size_t(slot)], 1));
        EXPECT_EQ(covenant.chooseGuardSlot(), c.choose);
        EXPECT_EQ(covenant.cheapestGuardSlot(), c.cheapest);
    }
}

TEST(CovenantTownRules, MembersComeBackAfterTheirDelay) {
    CovenantWorld world;
    RulesCovenant& covenant = *new RulesCovenant();
    gGame->diplomacy().addCovenant(&covenant);
    Actor* leader = memberWithHealth(covenant, 0, 100, 3);
    Actor* other = memberWithHealth(covenant, 1, 100, 4);
    Entity* stone = lifestoneOf(covenant, 100, 100);
    // The hero's multiplier goes by this pointer, so it must be set before the times are asked
    // for.
    covenant.leader = leader;
    // MinRezTime 10, MaxRezTime 60, HeroRezTimeMult 2.
    struct Case {
        int32_t health;
        float leaderTime, otherTime;
    };
    // An ordinary member's delay runs from 10 at a full stone to 60 at an empty one: at half
    // health 10 + 0.5 x 50 = 35. The leader waits 2 x 10 = 20 whatever the stone's health.
    for (const Case& c : {Case{100, 20.0f, 10.0f}, Case{0, 20.0f, 60.0f}, Case{50, 20.0f, 35.0f}}) {
        stone->setHealth(c.health);
        EXPECT_FLOAT_EQ(covenant.getResurrectTime(leader), c.leaderTime) << c.health;
        EXPECT_FLOAT_EQ(covenant.getResurrectTime(other), c.otherTime) << c.health;
    }
    // A guard, like a null actor, has a delay of 0. A destroyed covenant answers -1 even for its
    // leader, so callers have to tell the negative answer from a delay of nothing.
    other->setCovenantGuard(true);
    EXPECT_EQ(covenant.getResurrectTime(other), 0.0f);
    EXPECT_EQ(covenant.getResurrectTime(nullptr), 0.0f);
    covenant.destroyed = true;
    EXPECT_EQ(covenant.getResurrectTime(leader), -1.0f);
}

// The relic's display follows the pedestal's point, shows the item without
// owning it, and goes with the pedestal.
TEST(CovenantTownRules, RelicsStandOnTheirPedestals) {
    CovenantWorld world;
    RulesCovenant& covenant = *new RulesCovenant();
    gGame->diplomacy().addCovenant(&covenant);
    // There is no lifestone in this test, so the centre around which the pedestals are placed is
    // set by hand.
    covenant.townPosition = HallTiles::at(4, 12);
    covenant.createPedestals();
    for (Entity* pedestal : covenant.getPedestals()) ASSERT_NE(pedestal, nullptr);
    EXPECT_FLOAT_EQ(covenant.getPedestals()[0]->position().x, covenant.townPosition.x - 96.0f);
    EXPECT_FLOAT_EQ(covenant.getPedestals()[3]->position().y, covenant.townPosition.y + 96.0f);
    Item* relic = relicOf(1.5f);
    // Slot 5 is the second relic slot, so the relic belongs to pedestal 1: the pedestal's number
    // is the slot less the four guard slots.
    covenant.inventory->putItem(kTown, 5, relic);
    covenant.placeRelic(relic, 5);
    ASSERT_EQ(covenant.getRelicDisplays().size(), 4u);
    ItemGround* display = covenant.getRelicDisplays()[1].get();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->item(), relic);
    // The inventory keeps the relic and the display just points at it. If the display owned it
    // too, the same item would be deleted twice.
    EXPECT_TRUE(display->itemNotOwned());
    EXPECT_EQ(display->parentEntity(), covenant.getPedestals()[1]->entityNumber());
    EXPECT_EQ(display->parentPoint(), covenant.getPedestals()[1]->findModelPoint("tag_relic"));
    // A model without the named point would give a negative index, and the comparison above would
    // then hold for two failures alike.
    EXPECT_GE(display->parentPoint(), 0);
    // No pedestal, no display.
    covenant.placeRelic(relic, 8);
    // Slot 8 is past the last relic slot and slot 3 is a guard's, so neither may reach a pedestal.
    // A plain subtraction would turn them into pedestals 4 and -1.
    covenant.placeRelic(relic, 3);
    EXPECT_EQ(covenant.getRelicDisplays()[0].get(), nullptr);
    // The pedestal takes its display along; the relic stays in the store.
    gGame->deleteEntity(covenant.getPedestals()[1], true);
    EXPECT_EQ(covenant.getRelicDisplays()[1].get(), nullptr);
    EXPECT_EQ(covenant.getItem(kTown, 5), relic);
}

// ---- Crystals, upkeep and influence ----

TEST(CovenantTownRules, UpkeepPaysTheDeficitAndSellsWhenItMust) {
    // Each row gives the money and the guards before one upkeep payment, and expects the money,
    // the messages and the guards left after it.
    struct Case {
        const char* name;
        bool player;
        int32_t crystals;
        std::vector<std::pair<int32_t, int32_t>> guards;  // worth, upkeep
        int32_t after;
        int32_t warnings, sales;
        int32_t guardsLeft;
    };
    // With an upkeep of 10, a stock of 25 brings the warning and 31 does not. In the sale 5
    // crystals cannot pay 8 + 2: selling the 40 brings 20, and 5 + 20 - 2 leaves 23. The last row
    // shows that money may go below 0, 3 - 10 = -7.
    const Case cases[] = {
        {"low with a player", true, 25, {{0, 10}}, 15, 1, 0, 1},
        {"enough with a player", true, 31, {{0, 10}}, 21, 0, 0, 1},
        {"low without a player", false, 25, {{0, 10}}, 15, 0, 0, 1},
        // 40 and 60 at 8 and 2: the 40 sells for 20 and the upkeep falls to 2.
        {"the cheaper guard sells", true, 5, {{40, 8}, {60, 2}}, 23, 0, 1, 1},
        // Nothing to sell: the deficit is still charged.
        {"nothing to sell", false, 3, {}, -7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CovenantWorld world;
        Player* hero = addClassedHero("WarriorMale", HallTiles::at(3, 3));
        ServerConnection& connection = world.server().connect(hero);
        RulesCovenant& covenant = *new RulesCovenant();
        gGame->diplomacy().addCovenant(&covenant);
        covenant.leader = hero;
        // The hero leads in all rows but belongs to the covenant only in those with a player. That
        // is why the same 25 crystals warn in the first row and stay silent in the third.
        if (c.player) hero->setCovenantIndex(covenant.index);
        for (size_t i = 0; i < c.guards.size(); ++i)
            covenant.inventory->putItem(kTown, int32_t(i),
                                        itemOf("GuardFixture", c.guards[i].first, c.guards[i].second));
        // Adds up the upkeep of the guards in their slots; payUpkeep charges this stored figure,
        // so it has to be current.
        covenant.updateGuardCosts();
        // Without guards the sum is 0 and there would be no deficit, so the costs are set by hand.
        if (c.guards.empty()) covenant.stats.set(CovenantStat::GuardCosts, 10);
        covenant.stats.set(CovenantStat::Money, c.crystals);
        covenant.payUpkeep();
        EXPECT_EQ(covenant.stats.get(CovenantStat::Money), c.after);
        int32_t warnings = 0, sales = 0;
        // Each comparison adds 1 or 0, so a message sent twice would be noticed.
        for (const std::string& line : connection.texts()) {
            warnings += line.find("RunningLowOnCrystals") != std::string::npos;
            sales += line.find("RanOutOfCrystalsHadToSellXGuard") != std::string::npos;
        }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(sales, c.sales);
        int32_t left = 0;
        for (int32_t slot = 0; slot < 4; ++slot) left += Covenant::isLiveGuardItem(covenant.getItem(kTown, slot));
        EXPECT_EQ(left, c.guardsLeft);
    }
}

// A player's covenant keeps the sold guard's item in the player's pack: it is
// sold once, marked, and the crystals come from that one sale.
TEST(CovenantTownRules, APlayersGuardIsSoldOnceOnADeficit) {
    // A worth of 40 sells for 20, a worth of 1 for floor(0.5) = 0. The second must also be sold
    // just once, although the sale brings in no crystals.
    for (const int32_t worth : {40, 1}) {
        SCOPED_TRACE(worth);
        CovenantWorld world;
        Player* hero = addClassedHero("WarriorMale", HallTiles::at(3, 3));
        ServerConnection& connection = world.server().connect(hero);
        RulesCovenant& covenant = *new RulesCovenant();
        gGame->diplomacy().addCovenant(&covenant);
        covenant.leader = hero;
        // From here on a sale leaves the item in slot 0, so its broken mark has to keep it from
        // being sold or charged again.
        covenant.keepItems = true;
        hero->setCovenantIndex(covenant.index);
        Item* guard = itemOf("GuardFixture", worth, 10);
        covenant.inventory->putItem(kTown, 0, guard);
        covenant.updateGuardCosts();
        covenant.stats.set(CovenantStat::Money, 5);
        covenant.payUpkeep();
        int32_t sales = 0;
        for (const std::string& line : connection.texts())
            sales += line.find("RanOutOfCrystalsHadToSellXGuard") != std::string::npos;
        EXPECT_EQ(sales, 1);
        EXPECT_EQ(covenant.getItem(kTown, 0), guard);
        EXPECT_TRUE(guard->broken);
        // A broken guard costs nothing, so the upkeep of 10 is gone before the payment.
        EXPECT_EQ(covenant.stats.get(CovenantStat::GuardCosts), 0);
        // 5 + floor(0.5 x worth), then an income of 0.
        EXPECT_EQ(covenant.stats.get(CovenantStat::Money), 5 + worth / 2);
    }
}

TEST(CovenantTownRules, TradeRoutesGrowWithAgeUpToAShareOfTheSmallerTaxes) {
    CovenantWorld world;
    RulesCovenant& a = *new RulesCovenant();
    RulesCovenant& b = *new RulesCovenant();
    gGame->diplomacy().addCovenant(&a);
    gGame->diplomacy().addCovenant(&b);
    // Influence 1000 on both sides: taxes of the level that influence reaches.
    a.setInfluenceBuckets({1000, 0, 0, 0});
    b.setInfluenceBuckets({1000, 0, 0, 0});
    const int32_t taxes = a.getTaxes();
    // With taxes of 0 the cap would be 0 too, and the last row could not tell a capped income from
    // an absent one.
    ASSERT_GT(taxes, 0);
    // Tiny: start -20, 4 more per hour, at most 0.5 of the taxes.
    struct Case {
        int32_t hours;
        int32_t income;
    };
    // Half of the taxes, rounded to the nearest whole number by adding 0.5 before the floor. Both
    // sides have the same influence, so it does not matter here whose taxes are smaller.
    const int32_t cap = int32_t(std::floor(0.5f * float(taxes) + 0.5f));
    // After two hours the income is -20 + 2 x 4 = -12. After 1000 hours growth alone would give
    // 3980, so the cap decides.
    for (const Case& c : {Case{0, -20}, Case{1, -16}, Case{2, -12}, Case{1000, cap}}) {
        // The age comes from the start time: a start of minus so many hours, normalized into a
        // proper clock, makes the route that old.
        GameClock start;
        start.hours = -c.hours;
        start.normalize();
        EXPECT_EQ(a.getTradeRouteIncome(taxes, b.index, TradeRoute::Tiny, start), c.income) << c.hours;
    }
    // A vanished partner brings nothing.
    EXPECT_EQ(a.getTradeRouteIncome(taxes, 7, TradeRoute::Tiny, GameClock()), 0);
    // Without a route there is no partner to name, and the answer is -1.
    EXPECT_EQ(a.mostProfitableTradeRoute(), -1);
    a.setTradeRoute(b.index, TradeRoute::Tiny);
    EXPECT_EQ(a.mostProfitableTradeRoute(), b.index);
}

TEST(CovenantTownRules, InfluenceNeverPassesItsCap) {
    CovenantWorld world;  // MaxInfluence 1000
    struct Case {
        std::array<int32_t, 4> buckets;
        int32_t bucket, amount;
        std::array<int32_t, 4> after;
    };
    // The cap holds for the sum of the four buckets. With 990 in all, adding 50 leaves room for
    // 10, so 490 becomes 500. INT32_MAX has to end at 1000 without the addition overflowing, a
    // negative amount is taken off, and bucket 4 does not exist and changes nothing.
    const Case cases[] = {
        {{490, 500, 0, 0}, 0, 50, {500, 500, 0, 0}},   {{500, 500, 0, 0}, 2, 50, {500, 500, 0, 0}},
        {{0, 0, 0, 0}, 3, INT32_MAX, {0, 0, 0, 1000}}, {{100, 0, 0, 0}, 0, -30, {70, 0, 0, 0}},
        {{0, 0, 0, 0}, 4, 10, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // addInfluence changes the array in place, so it works on a copy of the row.
        std::array<int32_t, 4> buckets = c.buckets;
        Covenant::addInfluence(buckets, c.bucket, c.amount);
        EXPECT_EQ(buckets, c.after) << c.amount;
    }
    RulesCovenant destroyed;
    destroyed.setInfluenceBuckets({100, 50, 30, 200});
    std::array<int32_t, 4> destroyer{};
    // Half of the first three buckets, (100 + 50 + 30) x 0.5 = 90, goes into the destroyer's
    // bucket 1. The 200 in the last bucket are left out; with them it would be 190.
    EXPECT_EQ(Covenant::addCompetitionInfluence(&destroyed, destroyer, 0.5f), 90);
    EXPECT_EQ(destroyer, (std::array<int32_t, 4>{0, 90, 0, 0}));
}

// ---- Diplomacy ----

namespace {
// Six covenants of the fixture, the first player's covenant the first.
struct DiplomacyScene {
    // The hero enters first and is therefore the first player, whose connection hears the news.
    // The covenants are added in the order of the array, so an array position is also the
    // covenant's index in the Game.
    DiplomacyScene() {
        hero = addClassedHero("WarriorMale", HallTiles::at(3, 3));
        connection = &world.server().connect(hero);
        for (auto& c : covenants) {
            c = new RulesCovenant();
            gGame->diplomacy().addCovenant(c);
        }
        // Covenant 0 is the hero's own, so treaties between 1 to 5 are news about others.
        hero->setCovenantIndex(0);
    }
    Covenant& at(int32_t i) { return *covenants[size_t(i)]; }
    // The keys of the lines the player heard since the last call.
    std::vector<std::string> heard() {
        std::vector<std::string> keys;
        // The key stands behind the first double dollar sign and ends at the next ~ or $, so a
        // line with $$XIsRaidingY~ gives XIsRaidingY. Lines without a key are skipped, and the
        // texts are emptied so that the next call starts fresh.
        for (const std::string& line : connection->texts()) {
            const size_t start = line.find("$$");
            const size_t end = line.find_first_of("~$", start + 2);
            if (start != std::string::npos) keys.push_back(line.substr(start + 2, end - start - 2));
        }
        connection->texts().clear();
        return keys;
    }
    int32_t treaty(int32_t a, int32_t b) { return at(a).getTreaty(b); }

    CovenantWorld world;
    Player* hero = nullptr;
    ServerConnection* connection = nullptr;
    std::array<RulesCovenant*, 6> covenants{};
};
}  // namespace

// Each block builds its own scene, so no treaty, stamp or heard line passes from one to the next.
// The last argument of setTreaty is true where the change is to stay silent.
TEST(CovenantTownRules, TreatiesAreSetAnnouncedAndFollowed) {
    {
        SCOPED_TRACE("war with allies and protectors");
        DiplomacyScene s;
        // V = 1 allied with C = 2 and protected by D = 3; A = 4 allied with E = 5.
        gGame->diplomacy().setTreaty(1, 2, Treaty::Alliance, true);
        gGame->diplomacy().setTreaty(1, 3, Treaty::MutualProtectionPact, true);
        gGame->diplomacy().setTreaty(4, 5, Treaty::Alliance, true);
        // Drops whatever the preparations may have said, so the first key below belongs to the
        // war.
        s.heard();
        // Covenant 4 attacks 1. Its ally 2 and its protector 3 turn on 4, and 5 follows 4 against
        // 1, while 0, bound to nobody, stays at peace.
        gGame->diplomacy().setTreaty(4, 1, Treaty::War, false);
        EXPECT_EQ(s.treaty(2, 4), Treaty::War);
        EXPECT_EQ(s.treaty(3, 4), Treaty::War);
        EXPECT_EQ(s.treaty(5, 1), Treaty::War);
        EXPECT_EQ(s.treaty(0, 4), Treaty::Peace);
        // Each war that follows drags in the bound covenants of its own sides.
        const std::vector<std::string> keys = s.heard();
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), "XDeclaresWarOnY");
        // At least three and not exactly three, because the followers' wars can bring in further
        // pairs.
        EXPECT_GE(std::count(keys.begin(), keys.end(), "DeclareWarHonorTreaty"), 3);
        // Covenant 1 is told of one war, that of 4, although 5 is now at war with it too.
        EXPECT_EQ(s.covenants[1]->warsStartedBy, (std::vector<int32_t>{4}));
        EXPECT_GE(s.world.server().sounds.size(), 1u);
        EXPECT_EQ(s.world.server().sounds.back().name, "Sounds/declaredWar.ogg");
    }
    {
        SCOPED_TRACE("war on a raider is a silent raid that still drags the allies in");
        DiplomacyScene s;
        gGame->diplomacy().setTreaty(1, 2, Treaty::Alliance, true);
        s.heard();
        // The target is set before the war, and this is what turns the war into a raid.
        s.at(1).raidTarget = 4;
        gGame->diplomacy().setTreaty(4, 1, Treaty::War, false);
        EXPECT_EQ(s.treaty(4, 1), Treaty::Raid);
        EXPECT_EQ(s.treaty(2, 4), Treaty::War);
        // The usual declaration of war is missing; the one line heard comes from ally 2, whose own
        // treaty with 4 is War and not Raid.
        EXPECT_EQ(s.heard(), (std::vector<std::string>{"DeclareWarHonorTreaty"}));
    }
    {
        SCOPED_TRACE("the same treaty twice changes nothing");
        DiplomacyScene s;
        gGame->diplomacy().setTreaty(1, 2, Treaty::NonAggressionPact, false);
        // A copy, as the covenant's own stamp could change under a reference.
        const GameClock stamped = s.at(1).getTreatyTime(2);
        s.heard();
        // Two hours pass, so a treaty stamped anew would show a different hour.
        gGame->clock().hours += 2;
        gGame->diplomacy().setTreaty(1, 2, Treaty::NonAggressionPact, false);
        EXPECT_TRUE(s.heard().empty());
        EXPECT_EQ(s.at(1).getTreatyTime(2).hours, stamped.hours);
    }
    {
        SCOPED_TRACE("peace after a pact breaks it; peace after war tells no one");
        DiplomacyScene s;
        gGame->diplomacy().setTreaty(1, 2, Treaty::NonAggressionPact, false);
        EXPECT_EQ(s.heard(), (std::vector<std::string>{"XAndYHaveSignedZTreaty"}));
        gGame->diplomacy().setTreaty(1, 2, Treaty::Peace, false);
        EXPECT_EQ(s.heard(), (std::vector<std::string>{"XCancelledTreatyWithY"}));
        // All six covenants are told of the broken pact once, not just the two that signed it.
        for (RulesCovenant* c : s.covenants) EXPECT_EQ(c->treatiesCancelled, 1);
        // Made silently, so that the next lines heard are those of the peace alone.
        gGame->diplomacy().setTreaty(1, 2, Treaty::War, true);
        gGame->diplomacy().setTreaty(1, 2, Treaty::Peace, false);
        EXPECT_EQ(s.heard(), (std::vector<std::string>{"XAndYDeclarePeace"}));
        // The count stays at 1: ending a war breaks no pact, so nobody is told of a cancelled
        // treaty.
        for (RulesCovenant* c : s.covenants) EXPECT_EQ(c->treatiesCancelled, 1);
    }
    {
        SCOPED_TRACE("only chat: news reach the player only about its own covenant");
        DiplomacyScene s;
        // The switch lives in the global game data and not in the scene, so it is turned off again
        // before the next block.
        gGameData->sendOnlyChatMessages = true;
        gGame->diplomacy().setTreaty(1, 2, Treaty::Alliance, false);
        gGame->diplomacy().setTreaty(3, 4, Treaty::War, false);
        gGame->diplomacy().setTreaty(3, 0, Treaty::War, false);
        gGameData->sendOnlyChatMessages = false;
        // Of the three changes just the war on covenant 0 concerns the hero's own, so one line
        // arrives.
        EXPECT_EQ(s.heard(), (std::vector<std::string>{"XDeclaresWarOnY"}));
    }
    {
        SCOPED_TRACE("a first player without a covenant hears no news");
        DiplomacyScene s;
        // The hero stays connected but belongs to no covenant, and neither the war nor the raid
        // reaches it.
        s.hero->setCovenantIndex(-1);
        gGame->diplomacy().setTreaty(3, 4, Treaty::War, false);
        gGame->diplomacy().startRaid(3, 4);
        EXPECT_TRUE(s.heard().empty());
    }
    {
        SCOPED_TRACE("out of the list, the same covenant or a destroyed one: nothing");
        DiplomacyScene s;
        s.at(2).destroyed = true;
        // The pairs are a covenant with itself, an index past the six, a negative index, and the
        // destroyed covenant 2.
        for (auto [a, b] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{-1, 1}, std::pair{1, 2}})
            gGame->diplomacy().setTreaty(a, b, Treaty::War, false);
        EXPECT_EQ(s.treaty(1, 2), Treaty::Peace);
        EXPECT_TRUE(s.heard().empty());
    }
}

TEST(CovenantTownRules, RaidsStartAndStop) {
    DiplomacyScene s;
    // Planning and starting are two steps: the raider's target is set first, then startRaid
    // changes the treaty and announces it.
    s.at(3).raidTarget = 0;
    gGame->diplomacy().startRaid(3, 0);
    EXPECT_EQ(s.treaty(3, 0), Treaty::Raid);
    EXPECT_EQ(s.heard(), (std::vector<std::string>{"XIsRaidingY"}));
    EXPECT_EQ(s.world.server().sounds.back().name, "Sounds/startedRaid.ogg");
    gGame->diplomacy().stopRaid(3, 0);
    // -1 marks a raider without a target, and this is what makes the second stopRaid below do
    // nothing.
    EXPECT_EQ(s.at(3).raidTarget, -1);
    // Unanswered by a counter-raid, the two stay at war.
    EXPECT_EQ(s.treaty(3, 0), Treaty::War);
    EXPECT_EQ(s.heard(), (std::vector<std::string>{"XHasStoppedRaidingY"}));
    // Stopping again: nothing is raided any more.
    gGame->diplomacy().stopRaid(3, 0);
    EXPECT_TRUE(s.heard().empty());
    // A destroyed raider loses its target and nothing else happens.
    s.at(4).raidTarget = 1;
    // Destroyed after the target was set, so stopRaid still has a target to clear even though one
    // side has fallen.
    s.at(4).destroyed = true;
    gGame->diplomacy().stopRaid(4, 1);
    EXPECT_EQ(s.at(4).raidTarget, -1);
}

// No hero anywhere: a member of an AI covenant sleeps at home, but stays
// awake while its covenant raids or is raided, and while it marches in the
// covenant's party.
TEST(CovenantTownRules, ARaidKeepsTheMembersOfAnAiCovenantAwakeWithNoHeroNear) {
    struct Case {
        const char* name;
        bool raids;
        bool raided;
        bool inParty;
        bool awake;
    };
    const Case cases[] = {
        {"at peace at home: asleep", false, false, false, false},
        {"its covenant raids: awake", true, false, false, true},
        {"its covenant is raided: awake", false, true, false, true},
        {"it walks in the covenant's party: awake", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CovenantWorld world;
        // Real AI covenants are used here and not the counting one, because staying awake depends
        // on how they keep their members, their raids and their party.
        auto* own = new ActorCovenant();
        own->setDefinitionByName("CovenantIronVow");
        auto* rival = new ActorCovenant();
        rival->setDefinitionByName("CovenantAshenHand");
        ASSERT_TRUE(gGame->diplomacy().addCovenant(own));
        ASSERT_TRUE(gGame->diplomacy().addCovenant(rival));
        Actor* member = CovenantWorld::spawn("MonsterCovenantWarrior", 3, 4, 4);
        // addMember answers with the slot or a negative number, so a full covenant would end the
        // test here.
        ASSERT_GE(own->addMember(member), 0);
        ASSERT_EQ(member->getCovenant(), own);
        // The member starts awake, so sleep in the first row is the result of the checks and not
        // of how it was spawned.
        member->setAiActive(true);
        // The two flags run the same raid in opposite directions, since both the raider's and the
        // victim's members have to stay awake.
        if (c.raids) {
            own->raidTarget = rival->index;
            gGame->diplomacy().startRaid(own->index, rival->index);
        }
        if (c.raided) {
            rival->raidTarget = own->index;
            gGame->diplomacy().startRaid(rival->index, own->index);
        }
        if (c.inParty) own->findMember(member)->inParty = 1;
        // The first check comes within 0.6 s; the next confirms it.
        for (int32_t i = 0; i < 25; ++i) member->checkActivity(), member->activityCheckTimer().tick(0.05f);
        // The 25 rounds of 0.05 s make 1.25 s, enough for the first check within 0.6 s and another
        // after it.
        EXPECT_EQ(member->isAiActive(), c.awake);
    }
}

TEST(CovenantTownRules, TradeRoutesAndClearingTellWhatChanged) {
    DiplomacyScene s;
    gGame->diplomacy().setTradeRoute(&s.at(0), &s.at(1), TradeRoute::Small, false);
    // The route was set from covenant 0, and covenant 1 must know it as well.
    EXPECT_EQ(s.at(1).getTradeRoute(0), TradeRoute::Small);
    EXPECT_EQ(s.heard(), (std::vector<std::string>{"XAndYStartZTradeRoute"}));
    // The same route again is no change and so no news, as with treaties.
    gGame->diplomacy().setTradeRoute(&s.at(0), &s.at(1), TradeRoute::Small, false);
    EXPECT_TRUE(s.heard().empty());
    // Setting None ends the route and is announced as a cancellation.
    gGame->diplomacy().setTradeRoute(&s.at(0), &s.at(1), TradeRoute::None, false);
    EXPECT_EQ(s.heard(), (std::vector<std::string>{"XCancelledYTradeRouteWithZ"}));
    gGame->diplomacy().setTradeRoute(&s.at(0), &s.at(2), TradeRoute::Tiny, true);
    gGame->diplomacy().setTreaty(0, 2, Treaty::Alliance, true);
    // Clearing has to reach the other side too: 2 may not keep an alliance or a route with 0. It
    // makes no announcement, unlike cancelling them one by one.
    gGame->diplomacy().clearTreatiesOf(0);
    gGame->diplomacy().clearTradeRoutesOf(0);
    EXPECT_EQ(s.treaty(2, 0), Treaty::Peace);
    EXPECT_EQ(s.treaty(0, 2), Treaty::Peace);
    EXPECT_EQ(s.at(2).getTradeRoute(0), TradeRoute::None);
    EXPECT_TRUE(s.heard().empty());
}

TEST(CovenantTownRules, PlayerListQueriesKeepHoles) {
    CovenantWorld world;
    Player* first = addClassedHero("WarriorMale", HallTiles::at(3, 3));
    Player* second = addClassedHero("RogueMale", HallTiles::at(4, 3));
    Diplomacy& d = gGame->diplomacy();
    EXPECT_EQ(d.getPlayerSlotCount(), 2);
    EXPECT_EQ(d.getLocalPlayer(), first);
    // The player is taken out of the Game before it is deleted, so the list holds an empty place
    // and no dangling pointer.
    gGame->removeEntity(first);
    delete first;
    // The count includes the hole, so the second player keeps index 1. Loops over the slots must
    // therefore expect null.
    EXPECT_EQ(d.getPlayerSlotCount(), 2);
    EXPECT_EQ(d.getPlayer(0), nullptr);
    EXPECT_EQ(d.getPlayer(1), second);
    EXPECT_EQ(d.getPlayer(2), nullptr);
    // The local player is the first one present, so the role passes on when slot 0 is empty.
    EXPECT_EQ(d.getLocalPlayer(), second);
    std::vector<Player*> present;
    d.collectPlayers(present);
    // Unlike the slot queries, collecting leaves the hole out.
    EXPECT_EQ(present, std::vector<Player*>{second});
    RulesCovenant& covenant = *new RulesCovenant();
    d.addCovenant(&covenant);
    EXPECT_FALSE(d.hasPlayerInCovenant(&covenant));
    // Belonging goes by the player's covenant index, which has to match the covenant's place in
    // the list.
    second->setCovenantIndex(covenant.index);
    EXPECT_TRUE(d.hasPlayerInCovenant(&covenant));
}

// ---- A new covenant's town ----

TEST(CovenantTownRules, ATownIsRaisedByItsLevel) {
    struct Case {
        int32_t level;
        int32_t members;  // with the leader
        int32_t leaderLevel;
    };
    // StartNumRecruitsPerLevel 0.3, MaxRecruits 6.
    for (const Case& c : {Case{0, 1, 1}, Case{3, 1, 3}, Case{4, 2, 4}, Case{10, 4, 10}, Case{20, 7, 20}}) {
        SCOPED_TRACE(c.level);
        CovenantWorld world;
        auto* covenant = new ActorCovenant();
        covenant->setDefinitionByName("CovenantIronVow");
        // The town is set up after the covenant has its place in the list, because its members are
        // bound to that index.
        ASSERT_TRUE(gGame->diplomacy().addCovenant(covenant));
        covenant->setUpTown(HallTiles::at(4, 12), c.level, 1);
        EXPECT_EQ(covenant->countMembers(), std::min(c.members, 7));
        ASSERT_NE(covenant->getLeader(), nullptr);
        EXPECT_EQ(covenant->getLeader()->getStat(CharacterStat::Level), c.leaderLevel);
        for (const Recruit* member : covenant->getMemberSlots()) {
            // Empty slots and heroes are passed over; the leader's level was checked by itself
            // above.
            if (!member || member->hero) continue;
            const int32_t level = member->actor->getStat(CharacterStat::Level);
            EXPECT_GE(level, 1);
            // Recruits may be weaker than the town but not stronger. At level 0 the upper bound is
            // lifted to 1, the lowest level there is.
            EXPECT_LE(level, std::max(1, c.level));
        }
        for (Entity* pedestal : covenant->getPedestals()) EXPECT_NE(pedestal, nullptr);
        ASSERT_NE(covenant->getLifestone(), nullptr);
        EXPECT_GT(covenant->getLifestoneMaxHealth(), 0);
        // A new town starts with a full stone, whatever maximum its members and relics produced.
        EXPECT_EQ(covenant->getLifestoneHealth(), covenant->getLifestoneMaxHealth());
        EXPECT_EQ(covenant->getDifficultyLevel(), 1);
        // The modifier varies from town to town by up to a tenth around 1, so the test checks a
        // range and not a number.
        EXPECT_GE(covenant->getDifficultyModifier(), 0.9f);
        EXPECT_LT(covenant->getDifficultyModifier(), 1.1f);
        // No relics below level 5 (StartNumRelicsPerLevel 0.2).
        int32_t relics = 0;
        for (int32_t slot = 4; slot < 8; ++slot) relics += covenant->getItem(kTown, slot) != nullptr;
        if (c.level < 5) {
            EXPECT_EQ(relics, 0);
        }
        // From level 5 on the number of relics is held to the four pedestals.
        EXPECT_LE(relics, 4);
        // The timers' ranges: TimePerAdventure 300 +- 25 %.
        EXPECT_FLOAT_EQ(covenant->getAdventureLengthTimer().min, 225.0f);
        EXPECT_FLOAT_EQ(covenant->getAdventureLengthTimer().max, 375.0f);
        EXPECT_EQ(covenant->decisionTimerCount(), 7);
    }
}

TEST(CovenantTownRules, StartingRelationsAndNaturalHate) {
    CovenantWorld world;
    auto* vow = new ActorCovenant();
    vow->setDefinitionByName("CovenantIronVow");
    auto* hand = new ActorCovenant();
    hand->setDefinitionByName("CovenantAshenHand");
    gGame->diplomacy().addCovenant(vow);
    gGame->diplomacy().addCovenant(hand);
    // Relations are set up when both covenants are in the list, so that each finds the other at
    // its index: vow at 0 and hand at 1.
    vow->initRelations();
    hand->initRelations();
    // Toward itself 100, toward the other its key, toward the player's
    // coming place (index 2) the key of "Human".
    EXPECT_EQ(vow->getRelation(0), 100.0f);
    EXPECT_EQ(vow->getRelation(1), 40.0f);
    EXPECT_EQ(vow->getRelation(2), 60.0f);
    EXPECT_EQ(hand->getRelation(0), 50.0f);
    EXPECT_EQ(hand->getRelation(2), 30.0f);
    // No covenant stands at index 7, and the answer is the neutral 50.
    EXPECT_EQ(vow->getStartingRelation(7), 50.0f);
    // MaxNaturalHate 10 x NaturalHateMult 1; friends x 0.5, enemies x 2;
    // 49 to 51 unscaled (hand toward vow: 50).
    EXPECT_LT(vow->getOpinion(1).naturalHate, 20.0f);
    // The hate is drawn below a limit: toward itself, at 100, vow counts as a friend and 10 x 0.5
    // gives 5. Toward hand, at 40, it is an enemy with a limit of 20.
    EXPECT_LT(vow->getOpinion(0).naturalHate, 5.0f);
    EXPECT_LT(hand->getOpinion(0).naturalHate, 10.0f);
    // A poor relation of 40 does not start a war; the covenants begin at peace.
    EXPECT_EQ(vow->getTreaty(1), Treaty::Peace);
}
