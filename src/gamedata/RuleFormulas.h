#pragma once
// The rule formulas that need no registry constant, and the number
// conversions every formula uses. The formulas over the GameSystem constants
// are members of GameData (GameData.h).
//
// The identify fee of an item, identifyCost (shared/ItemBase.h), is built on
// GameData::identifyCostPercentForPrice and GameData::sellPercentForPrice;
// identifyEverythingCost(inventory) comes with the inventories.
#include <cmath>
#include <cstdint>
#include <limits>

// Float-to-integer conversions of the formulas. Data can drive a formula to
// NaN or far outside 32 bits, where a plain conversion is undefined: NaN gives
// 0 and out-of-range values stop at the nearest 32-bit limit.
inline int32_t saturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}
inline int32_t truncToInt32(double value) { return saturateToInt32(std::trunc(value)); }
inline int32_t floorToInt32(double value) { return saturateToInt32(std::floor(value)); }
inline int32_t ceilToInt32(double value) { return saturateToInt32(std::ceil(value)); }
// Integer products and quotients of data values without overflow: a
// quotient by 0 is 0.
inline int32_t saturatingMultiply(int32_t a, int32_t b) { return saturateToInt32(double(int64_t(a) * int64_t(b))); }
inline int32_t safeDivide(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (a == std::numeric_limits<int32_t>::min() && b == -1) return std::numeric_limits<int32_t>::max();
    return a / b;
}

// Chance that an attack hits a defence, in [0, 1]: 1 - defense / (2a) when a
// = trunc(1.5 attack) is at least the defence, else a / (2 defense). With
// attack and defence both 0 (or below) the two sides are even: 0.5.
float attackHitChance(int32_t attack, int32_t defense);
// 1 + bonus for a bonus of 0 or more, 1 / (1 - bonus) below; minus 1 when
// asIncrease is set. Never a factor at or below 0.
float signedBonusFactor(float bonus, bool asIncrease);
float scaleBySignedBonus(float value, float bonus);
// Damage per second of a CharacterStat array: (MinDamage + MaxDamage) /
// (2 AttackSpeed seconds); 0 when one of them is not positive or the array
// is too short.
float computeDps(const int32_t* stats, int32_t count);
// Chance of disarming a trap: 1 for a trap of level 0, else
// (disarmTrap - trapLevel) x 0.05 + 0.5, limited to [0, 1].
float trapDisarmChance(int32_t disarmTrap, int32_t trapLevel);
