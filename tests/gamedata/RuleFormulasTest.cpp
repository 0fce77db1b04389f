/*
 * Checks the game's rule formulas against values worked out by hand, and above all their edges:
 * caps, zero divisors, unknown kinds and rounding. The fixture loads a small database of rule
 * settings, and the tests call methods of the resulting GameData or free functions beside it. Some
 * tests overwrite a setting halfway to reach a special case, so the lines after such a write
 * depend on it. Rolls are checked by their range, and the money rolls also by how many random
 * draws they use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "GameDataTestSupport.h"
#include "engine/core/RandomSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"

namespace {
class RuleFormulas : public ::testing::Test {
protected:
    // env_ is declared before g and so is built first. The reference needs that order, because the
    // environment creates the object gGameData points to.
    RuleFormulas() : env_(gameDataFixture("formulas.gdb")), g(*gGameData) {}
    GameDataEnvironment env_;
    GameData& g;
};
}  // namespace

TEST_F(RuleFormulas, ExperienceAndReputationTables) {
    // Two levels of difference give 1.2 x 1.2. With the cap switched on only one level counts,
    // which leaves 1.2.
    EXPECT_FLOAT_EQ(g.levelDifferenceMult(12, 10, false), 1.44f);
    EXPECT_FLOAT_EQ(g.levelDifferenceMult(12, 10, true), 1.2f);   // MaxXpLevelDiff 1
    EXPECT_FLOAT_EQ(g.levelDifferenceMult(10, 12, true), 0.25f);  // downward gaps are never capped
    EXPECT_EQ(g.levelDifferenceMult(7, 7, true), 1.0f);

    EXPECT_EQ(g.xpSpanOfLevel(1), 100);
    EXPECT_EQ(g.xpSpanOfLevel(2), 200);
    EXPECT_EQ(g.xpSpanOfLevel(3), 400);
    // The spans double: 100, 200, 400, 800, 1600. Level 9 gets the span of level 5.
    EXPECT_EQ(g.xpSpanOfLevel(9), 1600);  // MaxLevel 5 stops the factors
    // A span includes its last point: level 1 ends at 100 and level 2 at 100 + 200 = 300, so 101
    // and 301 are the first values of the next level.
    const std::pair<int32_t, int32_t> levels[] = {{0, 1}, {100, 1}, {101, 2}, {300, 2}, {301, 3}, {1000000, 5}};
    for (auto [xp, level] : levels) EXPECT_EQ(g.levelForXp(xp), level) << xp;

    EXPECT_EQ(g.reputationSpanOfLevel(0), 100);
    EXPECT_EQ(g.reputationSpanOfLevel(1), 150);  // level 1 already uses its factor
    // 100 x 1.5 x 1.5 x 1.5.
    EXPECT_EQ(g.reputationSpanOfLevel(3), 338);  // 337.5 rounded up

    EXPECT_EQ(g.skillPointsForLevel(1), 0);
    EXPECT_EQ(g.skillPointsForLevel(6), 12);  // 2+2+2+3+3
    // An interval of 0 means no raises, so the five level-ups give 2 points each.
    g.levelsBetweenSkillPointRaises = 0;
    EXPECT_EQ(g.skillPointsForLevel(6), 10);
    EXPECT_EQ(g.taxesForXp(301), 20);  // (3 - 1) x 10
}

TEST_F(RuleFormulas, HitChanceAndDamageReduction) {
    // 10 against 15 is even. Doubling the defence halves the chance to hit, and doubling the
    // attack halves the chance to miss.
    EXPECT_FLOAT_EQ(attackHitChance(10, 15), 0.5f);
    EXPECT_FLOAT_EQ(attackHitChance(10, 30), 0.25f);
    EXPECT_FLOAT_EQ(attackHitChance(20, 15), 0.75f);
    // 0 against 0 is the even contest, never NaN.
    EXPECT_EQ(attackHitChance(0, 0), 0.5f);
    EXPECT_EQ(attackHitChance(0, -3), 1.0f);

    EXPECT_EQ(g.armorReduction(-1, 5), 0.0f);
    EXPECT_FLOAT_EQ(g.armorReduction(100, 2), 0.5f);  // armour equal to the reasonable armour
    // However high the armour, the reduction stops at 0.75; resistance has its own limit of 0.6
    // below.
    EXPECT_FLOAT_EQ(g.armorReduction(1000000, 2), 0.75f);
    EXPECT_EQ(g.armorReduction(10, -10), 0.75f);  // reasonable armour below 0
    EXPECT_FLOAT_EQ(g.resistanceReduction(40, 2), 0.5f);
    EXPECT_FLOAT_EQ(g.resistanceReduction(4000, 2), 0.6f);
    // A reasonable value of exactly 0: no armour absorbs nothing (not 0 / 0),
    // any armour absorbs the most allowed.
    g.armorReasonableBase = 0.0f;
    EXPECT_EQ(g.armorReduction(0, 0), 0.0f);
    EXPECT_EQ(g.armorReduction(5, 0), 0.75f);

    EXPECT_EQ(signedBonusFactor(0.5f, false), 1.5f);
    // A penalty divides by 1 + 0.5 instead of multiplying by 1 - 0.5, so a large one cannot push
    // the factor to zero or below. The flag returns the change from 1 instead of the factor, here
    // about -0.33.
    EXPECT_FLOAT_EQ(signedBonusFactor(-0.5f, false), 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(signedBonusFactor(-0.5f, true), 1.0f / 1.5f - 1.0f);
    EXPECT_EQ(scaleBySignedBonus(10.0f, 0.5f), 15.0f);

    std::vector<int32_t> stats(CharacterStat::Count, 0);
    stats[CharacterStat::MinDamage] = 4;
    stats[CharacterStat::MaxDamage] = 8;
    stats[CharacterStat::AttackSpeed] = 1500;
    // The average damage is (4 + 8) / 2 = 6 and the speed of 1500 stands for 1.5, so 6 / 1.5 = 4.
    // A speed of 0 gives 0 below instead of a division by zero.
    EXPECT_FLOAT_EQ(computeDps(stats.data(), int32_t(stats.size())), 4.0f);
    stats[CharacterStat::AttackSpeed] = 0;
    EXPECT_EQ(computeDps(stats.data(), int32_t(stats.size())), 0.0f);
    EXPECT_EQ(computeDps(stats.data(), 10), 0.0f);
}

TEST_F(RuleFormulas, SkillChecks) {
    // 0 against 0 is a sure success, not an even contest. Otherwise the difference decides: 2
    // ahead gives 0.6, 10 ahead certainty and 10 behind nothing.
    EXPECT_EQ(trapDisarmChance(0, 0), 1.0f);
    EXPECT_EQ(trapDisarmChance(5, 15), 0.0f);
    EXPECT_EQ(trapDisarmChance(15, 5), 1.0f);
    EXPECT_FLOAT_EQ(trapDisarmChance(12, 10), 0.6f);
    EXPECT_EQ(g.perceptionChance(10, 0), 0.0f);
    EXPECT_FLOAT_EQ(g.perceptionChance(10, 12), 0.7f);
    // A second argument of 0 gives no chance at all, even though the chance is otherwise a flat
    // 0.5 here.
    EXPECT_EQ(g.lockPickChance(3, 0), 0.0f);
    EXPECT_EQ(g.lockPickChance(3, 5), 0.5f);  // no LockPickChanceChange: flat 0.5
    // PerceptionChanceChange 0.1: levels 5 to 15, one draw each.
    for (int i = 0; i < 200; ++i) {
        int32_t level = g.randomLevelAround(10);
        EXPECT_GE(level, 5);
        EXPECT_LE(level, 15);
    }
    // With no change per level there is no spread to derive, so the given level comes back as it
    // is.
    g.perceptionChanceChange = 0.0f;
    EXPECT_EQ(g.randomLevelAround(10), 10);
}

TEST_F(RuleFormulas, PricesAndFees) {
    EXPECT_EQ(g.sellPercentForPrice(0), 0.35f);
    EXPECT_EQ(g.sellPercentForPrice(2000), 0.15f);
    EXPECT_EQ(g.sellPercentForPrice(9000), 0.15f);
    // The percentage falls in a straight line from 0.35 at price 0 to 0.15 at 2000, so 1000 lies
    // midway. Higher prices stay at 0.15.
    EXPECT_FLOAT_EQ(g.sellPercentForPrice(1000), 0.25f);
    EXPECT_FLOAT_EQ(g.repairCostPercentForPrice(1000), 0.1f);
    EXPECT_EQ(g.identifyCostPercentForPrice(0), 0.0f);
    EXPECT_EQ(g.priceIncreaseMult(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(g.priceIncreaseMult(1000.0f), 1.15f);
    g.intervalForPriceIncrease = 0.0f;
    EXPECT_EQ(g.priceIncreaseMult(1000.0f), 1.0f);
    // A threshold of 0 would divide by zero: every price is past it.
    g.minSellPercentPrice = 0;
    EXPECT_EQ(g.sellPercentForPrice(-50), 0.15f);
}

TEST_F(RuleFormulas, MoneyRolls) {
    EXPECT_FLOAT_EQ(g.averageMoneyForLevel(1), 3.0f);  // 0.5 x 6
    EXPECT_FLOAT_EQ(g.averageMoneyForLevel(3), 5.0f);  // 0.5 x (6 + 2 x 2)
    EXPECT_EQ(g.moneyCostForLevel(3), 10);
    // Level 1 makes one draw, higher levels two.
    RandomSystem copy = *gRandomSystem;
    int32_t money = g.rollMoney(1);
    EXPECT_EQ(gRandomSystem->state(0), RandomSystem::stepValue(copy.state(0)));
    EXPECT_GE(money, 2);
    EXPECT_LE(money, 10);
    // Taken again, because the first roll has moved the stream on.
    copy = *gRandomSystem;
    money = g.rollMoney(5);
    EXPECT_EQ(gRandomSystem->state(0), RandomSystem::stepValue(RandomSystem::stepValue(copy.state(0))));
    EXPECT_GE(money, 6);
    EXPECT_LE(money, 22);
    for (int i = 0; i < 100; ++i) {
        int32_t durability = g.rollInitialDurability(40);
        EXPECT_GE(durability, 20);
        EXPECT_LE(durability, 40);
    }
}

TEST_F(RuleFormulas, TradeRoutesAndRumours) {
    EXPECT_EQ(g.tradeRouteValue(0, 0, 0, 0.0f, TradeRoute::Small, 1000.0f), -40);
    // Five periods at 4 each lift the value from -40 to -20, so break-even comes after ten, which
    // is where the start loss below gets its 10 periods.
    EXPECT_EQ(g.tradeRouteValue(0, 5, 0, 0.0f, TradeRoute::Small, 1000.0f), -20);
    EXPECT_EQ(g.tradeRouteValue(4, 4, 0, 0.0f, TradeRoute::Small, 1000.0f), 100);  // capped at 10% of 1000
    EXPECT_EQ(g.tradeRouteValue(0, 0, 0, 0.0f, TradeRoute::Tiny, 1000.0f), 10);    // a start above the cap
    EXPECT_EQ(g.tradeRouteStartLoss(TradeRoute::Small), 200);                      // 40 x 10 periods / 2
    // A route that never grows ("None" here) has no payback: 0, not x / 0.
    EXPECT_EQ(g.tradeRouteStartLoss(TradeRoute::None), 0);
    g.taxPeriod = 0.0f;
    EXPECT_EQ(g.tradeRouteStartLoss(TradeRoute::Small), 0);
    // 99 is no trade route, and the result is 0 instead of a read outside the settings.
    EXPECT_EQ(g.tradeRouteValue(0, 0, 0, 0.0f, 99, 1000.0f), 0);

    EXPECT_EQ(g.rumorCost(RumorPlanning::Planned, 3), 8);
    EXPECT_EQ(g.rumorCost(7, 3), 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(g.rollRumorFailure(), 0);  // weights 1 0 0 0
    // Now all four weights are 0 and nothing can be drawn, so the last kind, 3, is the answer.
    g.rumorFailureChancePartial = 0.0f;
    EXPECT_EQ(g.rollRumorFailure(), 3);
}

TEST_F(RuleFormulas, FillLookupAndLevelGeometry) {
    // A value no chance can have, so the test can see whether the lookup wrote to it. A failed
    // lookup leaves it untouched.
    float chance = -1.0f;
    EXPECT_EQ(g.findFillTarget(env_.entry("Well"), 6, chance), env_.entry("FlaskLow"));  // a tie: the first
    EXPECT_EQ(chance, 0.25f);
    EXPECT_EQ(g.findFillTarget(env_.entry("Well"), 7, chance), env_.entry("FlaskHigh"));
    EXPECT_EQ(chance, 0.5f);
    chance = -1.0f;
    EXPECT_EQ(g.findFillTarget(env_.entry("FlaskLow"), 6, chance), nullptr);
    EXPECT_EQ(chance, -1.0f);

    EXPECT_EQ(g.blocksAcross, 3);  // 100 / 30, the rest dropped
    EXPECT_EQ(g.blocksDown, 3);
    // 100 tiles of 64 each. The level keeps its full width although three blocks of 30 tiles cover
    // only 90.
    EXPECT_EQ(g.levelWidth, 6400.0f);
    EXPECT_EQ(g.levelHeight, 3840.0f);
    EXPECT_EQ(g.halfLevelWidth, 3200.0f);
    EXPECT_EQ(g.blockWidth, 1920.0f);
    EXPECT_EQ(g.gridCellsPerTile, 2);
    EXPECT_EQ(g.blockGridWidth, 60);
    EXPECT_EQ(g.levelGridHeight, 120);
    // The middle of the level in tiles: 50 of 100 across and 30 of 60 down.
    EXPECT_EQ(g.startTileX, 50);
    EXPECT_EQ(g.startTileY, 30);

    // Block and grid sizes of 0 give empty geometry instead of a division.
    g.gridWidth = 0.0f;
    // These fields are derived once and stored, so changing gridWidth has no effect on them until
    // the geometry is computed again.
    g.computeLevelGeometry(env_.entry("Well"));
    EXPECT_EQ(g.blocksAcross, 0);
    EXPECT_EQ(g.gridCellsPerTile, 0);
    EXPECT_EQ(g.levelWidth, 0.0f);
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, as are integer
// division by zero and the smallest int32_t divided by -1. The helpers give 0 for NaN and for a
// zero divisor, and the nearest limit where the result does not fit. Floor and truncation differ
// below zero: floor takes -0.5 to -1, while truncation takes -1.5 to -1.
TEST(RuleFormulaConversions, NeverUndefined) {
    EXPECT_EQ(saturateToInt32(std::nan("")), 0);
    EXPECT_EQ(ceilToInt32(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(floorToInt32(-1e20), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(floorToInt32(-0.5), -1);
    EXPECT_EQ(truncToInt32(-1.5), -1);
    EXPECT_EQ(safeDivide(7, 0), 0);
    EXPECT_EQ(safeDivide(std::numeric_limits<int32_t>::min(), -1), std::numeric_limits<int32_t>::max());
}
