/*
 * Checks the bookkeeping a covenant does by itself: its relation records, what treaties and trade
 * routes imply, its income, money and power, and who owns its inventory. A small subclass stands
 * in for the parts a concrete covenant supplies, returning set numbers for influence and route
 * income and noting each change it is told of. The fixture fixes the tax and level values in the
 * shared game data before each test, so the expected sums can be worked out by hand. Relation
 * records grow on demand, so the order of calls within a test decides how many exist.
 */
#include <gtest/gtest.h>

#include <limits>

#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "shared/CovenantBase.h"
#include "shared/InventoryTestSupport.h"

namespace {
// A covenant that records the changes it hears of and sets its influence and
// trade route income.
class TestCovenant : public CovenantBase {
public:
    // The two hooks keep the other covenant's number in call order, so a test sees both who was
    // named and how often.
    void onTreatyChanged(int32_t other) override { treatyChanges.push_back(other); }
    void onTradeRouteChanged(int32_t other) override { routeChanges.push_back(other); }
    int32_t getInfluence() const override { return influence; }
    // The arguments are ignored: each route asked about brings the same income.
    int32_t getTradeRouteIncome(int32_t, int32_t, int32_t, const GameClock&) const override { return routeIncome; }

    std::vector<int32_t> treatyChanges;
    std::vector<int32_t> routeChanges;
    int32_t influence = 0;
    int32_t routeIncome = 0;
};

class Covenants : public ::testing::Test {
protected:
    // Declared before the covenant, so the environment is built first and torn down last.
    SystemsEnvironment env{inventoryFixtureSetup()};
    TestCovenant covenant;

    void SetUp() override {
        // Taxes of the influence: level 2 (150 points) gives 5.
        gGameData->taxMult = 5.0f;
        gGameData->baseXpNeededEachLevel = 100.0f;
        gGameData->xpMultEachLevel.assign(20, 1.5f);
        gGameData->maxLevel = 10;
    }
};

TEST_F(Covenants, ANewCovenant) {
    EXPECT_EQ(covenant.stats.count, CovenantStat::Count);
    EXPECT_EQ(covenant.stats.get(CovenantStat::MaxNPCs), 4);
    EXPECT_EQ(covenant.stats.get(CovenantStat::MaxLifeStone), 100);
    EXPECT_EQ(covenant.stats.get(CovenantStat::Money), 0);
    // -1 stands for not set yet, here and in the two checks below; tests that need an identity
    // assign index themselves.
    EXPECT_EQ(covenant.index, -1);
    EXPECT_EQ(covenant.definitionIndex, -1);
    EXPECT_EQ(covenant.raidTarget, -1);
    EXPECT_EQ(covenant.leaderLevel, 1);
    EXPECT_EQ(covenant.townPosition.level, -1);
    EXPECT_TRUE(covenant.townPosition.valid);
    EXPECT_TRUE(covenant.relations.empty());
    EXPECT_FALSE(covenant.isPlayerCovenant());
    EXPECT_EQ(covenant.getDisplayName(), "");
    covenant.name = "Reedfolk";
    EXPECT_EQ(covenant.getDisplayName(), "Reedfolk");
}

TEST_F(Covenants, RelationsAreMadeOnFirstUse) {
    // Asked for its treaty with covenant 5, it holds six records at 50.
    EXPECT_EQ(covenant.getTreaty(5), CovenantTreaty::Peace);
    ASSERT_EQ(covenant.relations.size(), 6u);
    for (const auto& relation : covenant.relations) EXPECT_EQ(relation->relation, 50.0f);
    // Numbers outside 0..31 are refused quietly.
    for (int32_t outside : {-1, 32, 1000}) {
        covenant.setTreaty(outside, CovenantTreaty::War);
        EXPECT_EQ(covenant.getTreaty(outside), CovenantTreaty::Peace);
        EXPECT_EQ(covenant.getTradeRoute(outside), TradeRoute::None);
        // A refused number reads as 0, not as the 50 a new record starts with.
        EXPECT_EQ(covenant.getRelation(outside), 0.0f);
        EXPECT_EQ(covenant.getTreatyTime(outside).days, 0);
        EXPECT_FALSE(covenant.isAtWarWith(outside));
    }
    EXPECT_EQ(covenant.relations.size(), 6u);
    // 31 is the highest number accepted, and making it fills in the ones between: 0 to 31 are 32
    // records.
    EXPECT_TRUE(covenant.ensureRelation(31));
    EXPECT_EQ(covenant.relations.size(), 32u);

    // An unchanged treaty keeps its clock and tells nobody.
    GameClock first;
    first.days = 3;
    covenant.setTreatyWithTime(2, CovenantTreaty::War, first);
    GameClock later;
    later.days = 9;
    covenant.setTreatyWithTime(2, CovenantTreaty::War, later);
    EXPECT_EQ(covenant.getTreatyTime(2).days, 3);
    // Two calls, one notice: the second asked for the treaty already in force.
    EXPECT_EQ(covenant.treatyChanges, std::vector<int32_t>{2});
    // Set without a clock, a changed treaty starts again from day 0.
    covenant.setTreaty(2, CovenantTreaty::Alliance);
    EXPECT_EQ(covenant.getTreatyTime(2).days, 0);
    // Here the later clock comes first. With the treaty above keeping 3 against 9 and the route
    // keeping 9 against 3, it is the first clock that stays, not the smaller or the larger.
    covenant.setTradeRouteWithTime(4, TradeRoute::Small, later);
    covenant.setTradeRouteWithTime(4, TradeRoute::Small, first);
    EXPECT_EQ(covenant.getTradeRouteTime(4).days, 9);
    EXPECT_EQ(covenant.routeChanges, std::vector<int32_t>{4});
}

TEST_F(Covenants, RelationValuesClamp) {
    struct Case {
        float start, change, result;
    };
    // 50 + 80 = 130 is cut to 100, 50 - 80 = -30 is raised to 0, and 60 stays as it is.
    for (const Case& c : {Case{50, 80, 100}, Case{50, -80, 0}, Case{50, 10, 60}}) {
        covenant.setRelation(1, c.start);
        covenant.addRelation(1, c.change);
        EXPECT_EQ(covenant.getRelation(1), c.result) << c.change;
    }
    covenant.setRelation(1, 250.0f);
    EXPECT_EQ(covenant.getRelation(1), 100.0f);
    covenant.setRelation(1, -3.0f);
    EXPECT_EQ(covenant.getRelation(1), 0.0f);
}

TEST_F(Covenants, WarPactsTiesAndProtection) {
    // A number of its own, so that 3 is somebody else and 0 is itself.
    covenant.index = 0;
    struct Case {
        int32_t treaty, route;
        bool war, pact, ties, protection;
    };
    // A trade route alone makes ties but no pact, a raid counts as war, and a non-aggression pact
    // binds without protecting.
    const Case cases[] = {
        {CovenantTreaty::Peace, TradeRoute::None, false, false, false, false},
        {CovenantTreaty::Peace, TradeRoute::Tiny, false, false, true, false},
        {CovenantTreaty::War, TradeRoute::None, true, false, false, false},
        {CovenantTreaty::Raid, TradeRoute::None, true, false, false, false},
        {CovenantTreaty::NonAggressionPact, TradeRoute::None, false, true, true, false},
        {CovenantTreaty::MutualProtectionPact, TradeRoute::None, false, true, true, true},
        {CovenantTreaty::Alliance, TradeRoute::None, false, true, true, true},
    };
    // All rows reuse the record for covenant 3, so each sets both treaty and route; otherwise the
    // Tiny route of the second row would give ties to the later ones. The destroyed flag, left
    // true by the row before, is cleared first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.treaty);
        covenant.destroyed = false;
        covenant.setTreaty(3, c.treaty);
        covenant.setTradeRoute(3, c.route);
        EXPECT_EQ(covenant.isAtWarWith(3), c.war);
        EXPECT_EQ(covenant.hasPactWith(3), c.pact);
        EXPECT_EQ(covenant.hasTiesWith(3), c.ties);
        EXPECT_EQ(covenant.isProtectedBy(3), c.protection);
        // Destroyed, it is at war with nobody and bound to nobody.
        covenant.destroyed = true;
        EXPECT_FALSE(covenant.isAtWarWith(3));
        EXPECT_FALSE(covenant.hasPactWith(3));
        EXPECT_FALSE(covenant.hasTiesWith(3));
        EXPECT_FALSE(covenant.isProtectedBy(3));
    }
    // Never at war with itself, whatever its own record says.
    covenant.destroyed = false;
    covenant.setTreaty(0, CovenantTreaty::War);
    EXPECT_FALSE(covenant.isAtWarWith(0));
}

TEST_F(Covenants, IncomeMoneyAndPower) {
    covenant.influence = 150;
    // The sums below build on these 5, so the test stops here if they are wrong.
    ASSERT_EQ(covenant.getTaxes(), 5);
    covenant.routeIncome = 3;
    covenant.setTradeRoute(2, TradeRoute::Small);
    covenant.stats.set(CovenantStat::GuardCosts, 4);
    // Taxes 5 + route 3 - guards 4 = 4.
    EXPECT_EQ(covenant.getIncome(), 4);
    EXPECT_EQ(covenant.getTradeRouteIncomeWith(2), 3);
    // The subclass would answer 3 for anyone, so the 0 comes from there being no route with
    // covenant 1.
    EXPECT_EQ(covenant.getTradeRouteIncomeWith(1), 0);
    EXPECT_EQ(covenant.getGuardCosts(), 4);
    // Large incomes add in 64 bits and saturate.
    covenant.routeIncome = std::numeric_limits<int32_t>::max();
    // A second route at the maximum: 2 * 2147483647 + 5 = 4294967299, which would wrap to 3 in 32
    // bits.
    covenant.setTradeRoute(5, TradeRoute::Huge);
    covenant.stats.set(CovenantStat::GuardCosts, 0);
    EXPECT_EQ(covenant.getIncome(), std::numeric_limits<int32_t>::max());
    covenant.influence = 0;
    EXPECT_EQ(covenant.getTaxes(), 0);

    // Money starts at 0. The second sum would pass the maximum by 95; that excess is dropped, not
    // remembered, so taking 100 away lands exactly 100 below the maximum.
    covenant.addMoney(std::numeric_limits<int32_t>::max() - 5);
    covenant.addMoney(100);
    EXPECT_EQ(covenant.stats.get(CovenantStat::Money), std::numeric_limits<int32_t>::max());
    covenant.addMoney(-100);
    EXPECT_EQ(covenant.stats.get(CovenantStat::Money), std::numeric_limits<int32_t>::max() - 100);

    // A weighted sum of 2.5 rounds up to 3; 2.4 down to 2.
    for (float& mult : gGameData->covenantPowerMult) mult = 0.0f;
    // With the other weights at zero, 3 * 0.5 + 10 * 0.1 = 2.5, and with 9 people 1.5 + 0.9 = 2.4.
    gGameData->covenantPowerMult[CovenantPower::House] = 0.5f;
    gGameData->covenantPowerMult[CovenantPower::People] = 0.1f;
    covenant.stats.set(CovenantStat::House, 3);
    covenant.stats.set(CovenantStat::People, 10);
    EXPECT_EQ(covenant.getPower(), 3);
    covenant.stats.set(CovenantStat::People, 9);
    EXPECT_EQ(covenant.getPower(), 2);
}

TEST_F(Covenants, LifestoneAndInventory) {
    // The maximum is raised first, since a new covenant's is 100, less than the health of 120 set
    // next.
    covenant.setLifestoneMaxHealth(300);
    covenant.setLifestoneHealth(120);
    EXPECT_EQ(covenant.getLifestoneMaxHealth(), 300);
    EXPECT_EQ(covenant.getLifestoneHealth(), 120);
    // The covenant owns its inventory and the inventory its items.
    TestGame game;
    // The count is shared by all such items, so it is set to zero before one is made.
    CountedItem::alive = 0;
    {
        // The inner scope ends the owner's life while the game its inventory points to still
        // exists.
        TestCovenant owner;
        owner.inventory = std::make_unique<TestInventory>(&game);
        // Two places, so that position 1 exists for the ring.
        owner.inventory->setGroupSize(InventoryGroupIndex::House, 2);
        owner.inventory->putItem(InventoryGroupIndex::House, 1, makeItem(&game, "RingCopper"));
        EXPECT_EQ(CountedItem::alive, 1);
    }
    // Nothing here deletes the ring: the count falls back to 0 through the covenant's and the
    // inventory's own destruction.
    EXPECT_EQ(CountedItem::alive, 0);
}
}  // namespace
