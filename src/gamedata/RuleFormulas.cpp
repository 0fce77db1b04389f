// The rule formulas over the GameSystem constants. Arithmetic is in 32-bit
// float and every named intermediate is a float before it is used again, so
// server and client agree; float-to-integer steps go through the saturating
// conversions of RuleFormulas.h. Random draws use stream 0.
#include "gamedata/RuleFormulas.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"

namespace {
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

// Successive multiplications by factor, a float after each. A product that
// stops changing (0, infinity, or a factor of 1) stays where it is, so the
// loop ends there; a gap beyond any sane level difference is cut short.
float powerBySteps(float factor, int64_t times) {
    times = std::min<int64_t>(times, 100000);
    float product = 1.0f;
    for (int64_t i = 0; i < times; ++i) {
        float next = product * factor;
        if (next == product) break;
        product = next;
    }
    return product;
}

// The level tables hold MaxLevel + 1 entries (fewer only when MaxLevel is
// absurd); an index past the end takes the last entry.
float tableAt(const std::vector<float>& table, int32_t index) {
    if (table.empty() || index < 0) return 1.0f;
    return table[std::min(size_t(index), table.size() - 1)];
}

// clamp to [0, 1]; NaN counts as 0.
float clampUnit(float x) {
    if (!(x >= 0.0f)) return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

// A uniform whole number from lo to hi: r = trunc(d x n), n = hi - lo + 1,
// with r = n giving hi.
int32_t uniformWhole(int32_t lo, int32_t hi) {
    const int64_t n = int64_t(hi) - int64_t(lo) + 1;
    const int64_t r = truncToInt32(double(draw()) * double(n));
    if (r == n) return hi;
    return saturateToInt32(double(int64_t(lo) + r));
}

// The price line shared by selling, repairing and identifying: high at
// price 0, falling linearly to low at the threshold, low from there on.
float priceLine(int32_t price, int32_t threshold, float low, float high) {
    if (price >= threshold) return low;
    // A threshold of 0 would divide by zero; the line has no length then,
    // so every price is past it.
    if (threshold == 0) return low;
    return high - (high - low) * float(price) / float(threshold);
}

float fillLevelDistance(int32_t itemLevel, int32_t level) { return float(std::llabs(int64_t(itemLevel) - level)); }
}  // namespace

// ---- Free formulas ----

float attackHitChance(int32_t attack, int32_t defense) {
    const int32_t a = truncToInt32(double(attack) * 1.5);
    const bool attackerAhead = a >= defense;
    const float hi = float(attackerAhead ? a : defense);
    const float lo = float(attackerAhead ? defense : a);
    // Both sides at 0 would be 0 / 0: the even contest's limit is 0.5; an
    // attack of 0 against a negative defence is the attacker's win.
    if (hi == 0.0f) return lo == 0.0f ? 0.5f : 1.0f;
    const float spread = (hi - lo) / hi;
    const float share = lo / hi;
    const float r = spread + share * 0.5f;
    return attackerAhead ? r : 1.0f - r;
}

float signedBonusFactor(float bonus, bool asIncrease) {
    const float f = bonus >= 0.0f ? 1.0f + bonus : 1.0f / (1.0f - bonus);
    return asIncrease ? f - 1.0f : f;
}

float scaleBySignedBonus(float value, float bonus) { return value * signedBonusFactor(bonus, false); }

float computeDps(const int32_t* stats, int32_t count) {
    if (!stats || count <= CharacterStat::MaxDamage || count <= CharacterStat::AttackSpeed) return 0.0f;
    const float minDamage = float(stats[CharacterStat::MinDamage]);
    const float maxDamage = float(stats[CharacterStat::MaxDamage]);
    const float seconds = float(stats[CharacterStat::AttackSpeed]) / 1000.0f;
    if (minDamage > 0.0f && maxDamage > 0.0f && seconds > 0.0f) return (minDamage + maxDamage) / (2.0f * seconds);
    return 0.0f;
}

float trapDisarmChance(int32_t disarmTrap, int32_t trapLevel) {
    if (trapLevel == 0) return 1.0f;
    return clampUnit(float(int64_t(disarmTrap) - trapLevel) * 0.05f + 0.5f);
}

// ---- Experience, reputation, skill points ----

float GameData::levelDifferenceMult(int32_t levelA, int32_t levelB, bool capGap) const {
    if (levelA > levelB) {
        int64_t top = levelA;
        // Only the upward gap is capped.
        if (capGap && top > int64_t(levelB) + maxXpLevelDiff) top = int64_t(levelB) + maxXpLevelDiff;
        return powerBySteps(hardGoalEachLevel, top - levelB);
    }
    if (levelA < levelB) return powerBySteps(easyGoalEachLevel, int64_t(levelB) - levelA);
    return 1.0f;
}

int32_t GameData::xpSpanOfLevel(int32_t level) const {
    float span = baseXpNeededEachLevel;
    const int32_t last = std::min(level, maxLevel);
    for (int32_t i = 2; i <= last && i < int32_t(xpMultEachLevel.size()); ++i)
        span = span * tableAt(xpMultEachLevel, i);
    return ceilToInt32(span);
}

int32_t GameData::levelForXp(int32_t xp) const {
    const float x = float(xp);
    if (baseXpNeededEachLevel > x) return 1;
    float total = baseXpNeededEachLevel;
    float step = baseXpNeededEachLevel;
    int32_t level = 1;
    // Threshold experience does not yet give the next level.
    for (int32_t i = 2; i <= maxLevel && i < int32_t(xpMultEachLevel.size()); ++i) {
        if (total >= x) break;
        level = i;
        step = step * xpMultEachLevel[size_t(i)];
        total = total + step;
    }
    return level;
}

int32_t GameData::reputationSpanOfLevel(int32_t level) const {
    float span = baseReputationNeededEachLevel;
    // Unlike experience, level 1 already uses its factor.
    const int32_t last = std::min(level, maxReputationLevel);
    for (int32_t i = 1; i <= last && i < int32_t(reputationMultEachLevel.size()); ++i)
        span = span * reputationMultEachLevel[size_t(i)];
    return ceilToInt32(span);
}

int32_t GameData::skillPointsForLevel(int32_t level) const {
    if (level < 2) return 0;
    int64_t total = 0;
    for (int64_t i = 2; i <= level; ++i) {
        total += baseSkillPointsPerLevel;
        if (levelsBetweenSkillPointRaises >= 1) total += (i / levelsBetweenSkillPointRaises) * int64_t(skillPointRaise);
    }
    return saturateToInt32(double(total));
}

// ---- Combat ----

namespace {
float reduction(int32_t amount, int32_t level, float perLevel, float base, float maxPercent) {
    if (amount < 0) return 0.0f;
    const float reasonable = perLevel * float(level) + base;
    if (reasonable < 0.0f) return maxPercent;
    const float denominator = reasonable + float(amount);
    // No armour against a reasonable value of 0 is 0 / 0: nothing absorbed.
    if (denominator == 0.0f) return 0.0f;
    const float q = float(amount) / denominator;
    return maxPercent > q ? q : maxPercent;
}
}  // namespace

float GameData::armorReduction(int32_t armor, int32_t level) const {
    return reduction(armor, level, armorReasonablePerLevel, armorReasonableBase, armorMaxPercent);
}

float GameData::resistanceReduction(int32_t resistance, int32_t level) const {
    return reduction(resistance, level, resistanceReasonablePerLevel, resistanceReasonableBase, resistanceMaxPercent);
}

float GameData::perceptionChance(int32_t level, int32_t perception) const {
    if (perception == 0) return 0.0f;
    return clampUnit((perceptionMult * float(perception) - float(level)) * perceptionChanceChange + 0.5f);
}

float GameData::lockPickChance(int32_t lockLevel, int32_t lockPicking) const {
    if (lockPicking == 0) return 0.0f;
    return clampUnit((lockPickMult * float(lockPicking) - float(lockLevel)) * lockPickChanceChange + 0.5f);
}

int32_t GameData::randomLevelAround(int32_t level) const {
    if (!(perceptionChanceChange > 0.0f)) return level;
    const int64_t spread = floorToInt32(1.0f / perceptionChanceChange * 0.5f + 0.5f);
    const int64_t n = 2 * spread + 1;
    int64_t r = truncToInt32(double(draw()) * double(n));
    if (r == n) r = n - 1;
    return saturateToInt32(double(int64_t(level) - spread + r));
}

// ---- Prices and fees ----

float GameData::priceIncreaseMult(float value) const {
    const float interval = intervalForPriceIncrease;
    const float increase = priceIncreaseEachInterval;
    if (!(interval > 0.0f) || !(value > 0.0f)) return 1.0f;
    const float intervals = value / interval;
    const float factor = (intervals + 1.0f) * increase;
    const float ratio = increase / interval;
    return 1.0f + factor * ratio;
}

float GameData::sellPercentForPrice(int32_t price) const {
    return priceLine(price, minSellPercentPrice, minSellPercent, maxSellPercent);
}

float GameData::repairCostPercentForPrice(int32_t price) const {
    return priceLine(price, minSellPercentPrice, minRepairCostPercent, maxRepairCostPercent);
}

float GameData::identifyCostPercentForPrice(int32_t price) const {
    return priceLine(price, minSellPercentPrice, minIdentifyCostPercent, maxIdentifyCostPercent);
}

// ---- Money ----

float GameData::averageMoneyForLevel(int32_t level) const {
    float money = (minMoneyBase + maxMoneyBase) * 0.5f;
    if (level > 1) money = money + (minMoneyPerLevel + maxMoneyPerLevel) * 0.5f * float(int64_t(level) - 1);
    return moneyChance * money;
}

int32_t GameData::rollMoney(int32_t level) const {
    const float d1 = draw();
    float money = minMoneyBase + d1 * (maxMoneyBase - minMoneyBase);
    if (level > 1) {
        const float levels = float(int64_t(level) - 1);
        const float lo = minMoneyPerLevel * levels;
        const float hi = maxMoneyPerLevel * levels;
        const float d2 = draw();
        money = money + lo + d2 * (hi - lo);
    }
    return floorToInt32(money + 0.5f);
}

int32_t GameData::moneyCostForLevel(int32_t level) const {
    return ceilToInt32(averageMoneyForLevel(level) * donationMult);
}

float GameData::rollNpcStartingMoney(int32_t level) const {
    const float average = averageMoneyForLevel(level);
    if (npcStartingMoneyDebtChance > 0.0f) {
        const float d1 = draw();
        if (d1 < npcStartingMoneyDebtChance) {
            const float least = npcStartingMoneyMinMult * average;
            const float d2 = draw();
            return least + d2 * (0.0f - least);
        }
    }
    const float d2 = draw();
    return d2 * npcStartingMoneyMaxMult * average;
}

int32_t GameData::rollInitialDurability(int32_t maxDurability) const {
    const int32_t lo = floorToInt32(initDurabilityMin * float(maxDurability) + 0.5f);
    const int32_t hi = floorToInt32(initDurabilityMax * float(maxDurability) + 0.5f);
    return uniformWhole(lo, hi);
}

int32_t GameData::randomStartingHappiness() const { return uniformWhole(happinessStartMin, happinessStartMax); }

float GameData::rollSpouseReputation() const {
    return reputationStartSpouseMin + draw() * (reputationStartSpouseMax - reputationStartSpouseMin);
}

// ---- Trade routes, taxes, rumours ----

int32_t GameData::tradeRouteValue(int32_t days, int32_t hours, int32_t minutes, float seconds, int32_t kind,
                                  float baseTaxes) const {
    if (kind < 0 || kind >= TradeRoute::Count) return 0;
    const float s = float(int64_t(minutes) + 60 * (int64_t(hours) + 24 * int64_t(days))) * 60.0f + seconds;
    const float value = s * tradeRouteIncreasePerHour[kind] / 3600.0f + tradeRouteStart[kind];
    const float cap = tradeRouteMaxPercent[kind] * baseTaxes;
    return floorToInt32(std::min(value, cap) + 0.5f);
}

int32_t GameData::tradeRouteStartLoss(int32_t kind) const {
    if (kind < 0 || kind >= TradeRoute::Count) return 0;
    const float increase = tradeRouteIncreasePerHour[kind];
    // A route that never grows (an increase of 0, typical of the size None)
    // or taxes without a period never pay back the start: there is no span
    // to count, and the loss is taken as 0 instead of dividing by zero.
    if (increase == 0.0f || taxPeriod == 0.0f) return 0;
    const float x = -tradeRouteStart[kind];
    const float periodsPerHour = 3600.0f / taxPeriod;
    const float periods = x / increase * periodsPerHour;
    const float loss = x * periods * 0.5f;
    return ceilToInt32(loss);
}

int32_t GameData::taxesForXp(int32_t points) const {
    return floorToInt32(float(int64_t(levelForXp(points)) - 1) * taxMult);
}

int32_t GameData::rumorCost(int32_t planning, int32_t level) const {
    if (planning < 0 || planning >= RumorPlanning::Count) return 0;
    return ceilToInt32(rumorCostPerLevel[planning] * float(level));
}

int32_t GameData::rollRumorFailure() const {
    const float weights[4] = {rumorFailureChancePartial, rumorFailureChanceComplete, rumorFailureChanceUnknownBackfire,
                              rumorFailureChanceCompleteBackfire};
    const float r = draw() * (weights[0] + weights[1] + weights[2] + weights[3]);
    float sum = 0.0f;
    for (int32_t kind = 0; kind < 4; ++kind) {
        sum = sum + weights[kind];
        if (sum > r) return kind;
    }
    return 3;
}

DatabaseEntry* GameData::findFillTarget(const DatabaseEntry* source, int32_t level, float& chance) const {
    int32_t best = -1;
    float bestDistance = 0.0f;
    const size_t count =
        std::min({fillSources.size(), fillTargets.size(), fillRemoveChances.size(), fillItemLevels.size()});
    for (size_t i = 0; i < count; ++i) {
        if (fillSources[i] != source) continue;
        const float distance = fillLevelDistance(fillItemLevels[i], level);
        if (best < 0 || distance < bestDistance) {
            best = int32_t(i);
            bestDistance = distance;
        }
    }
    if (best < 0) return nullptr;
    chance = fillRemoveChances[size_t(best)];
    return fillTargets[size_t(best)];
}
