// The skill slot's tooltip texts. The keys, argument formats and their order
// are what the translation files are written against.
#include "shared/SkillTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/StatArray.h"
#include "shared/MoneyTexts.h"
#include "shared/SkillRules.h"
#include "shared/StatusEffectBase.h"

namespace {
// Markup written straight into the text. In this file each colour code is closed by kPop after the
// coloured part, so a new early return between the two would let the colour run on.
const char* const kFont7 = "^f007";
const char* const kRed = "^c001";
const char* const kGreen = "^c002";
const char* const kGold = "^c061";
const char* const kRoyalBlue = "^c121";
const char* const kPop = "^c145";

int32_t statOf(const StatArray& stats, int32_t index) {
    // A stat the array does not hold reads as 0, which makes price comparisons come out as
    // unaffordable and level comparisons as too low.
    return index >= 0 && index < stats.count ? stats.get(index) : 0;
}

std::string powerName(const CharacterClass* characterClass) {
    // Without a class the generic token takes the place of the class's own name for its power.
    return characterClass ? characterClass->powerName : std::string("$$Power$$");
}

// The percentage of the factor a signed bonus makes.
float pct(float m) { return ((m >= 0.0f ? 1.0f + m : 1.0f / (1.0f - m)) - 1.0f) * 100.0f; }

// The token of a stat, dynamic stat, damage type or entity state name; an
// index outside the list names nothing.
std::string statName(int32_t i) {
    return i >= 0 && i < CharacterStat::Count ? "$$" + std::string(kCharacterStatNames[i]) + "$$" : std::string();
}
// Unlike statName, this and stateName do not check the index; callers must pass one below the
// list's Count, as the loops here do.
std::string dynamicName(int32_t i) { return "$$" + std::string(kDynamicStatNames[i]) + "$$"; }
std::string stateName(int32_t i) { return "$$" + std::string(kEntityStateNames[i]) + "$$"; }
const char* damageName(int32_t t) { return t >= 0 && t < DamageType::Count ? kDamageTypeNames[t] : ""; }

std::string seconds(float value) { return formatSeconds(value, false, 0.05f); }

// A maxSkillLevel of 0 means levels without end, while a basic skill has a maximum whatever that
// field holds.
bool hasMaximum(const SkillDefinition& skill) { return skill.basicSkill || skill.maxSkillLevel != 0; }

// "ValueEachPoint" of Training: the money of one skill point.
float trainingValue() { return gGameData ? gGameData->valueEachPoint[ItemValueStat::Training] : 0.0f; }

int32_t trainingMoney(int64_t points) {
    // Worked out in double so that large point counts do not overflow, then rounded down: 3 points
    // at 2.5 each make 7. The limits are tested before the cast, because casting a value out of
    // range to int32_t is undefined.
    const double money = std::floor(double(trainingValue()) * double(points));
    if (money > double(INT32_MAX)) return INT32_MAX;
    if (money < double(INT32_MIN)) return INT32_MIN;
    return int32_t(money);
}

// The index must be below 32, the width of the mask.
bool bitSet(uint32_t bits, int32_t index) { return (bits & (1u << index)) != 0; }

void appendRequiredStatesOne(const SkillDefinition& skill, std::string& text) {
    const uint32_t set = skill.requiredEntityStateOne;
    const bool minor = bitSet(set, EntityState::EnemyMinorDistraction);
    const bool decent = bitSet(set, EntityState::EnemyDecentDistraction);
    // "At least" a minor distraction covers the stronger ones.
    std::vector<int32_t> listed;
    // Filtering into a list first makes the count below match what is shown. If minor and major
    // distraction are both required, only the minor one is listed, and the heading becomes the
    // plain "requires" instead of "requires one".
    for (int32_t e = 0; e < EntityState::Count; ++e) {
        if (!bitSet(set, e)) continue;
        if (e == EntityState::EnemyDecentDistraction && minor) continue;
        if (e == EntityState::EnemyMajorDistraction && (minor || decent)) continue;
        listed.push_back(e);
    }
    const int32_t n = int32_t(listed.size());
    text += n >= 2 ? "$$RequiresOne$$:" : "$$Requires$$:";
    int32_t c = 0;
    // c counts the entries on the current line and k those overall. Five states A to E come out as
    // "A, B," then "C, D," then "or E": the break resets c, and the loop's own increment counts
    // the entry that opens the new line.
    for (int32_t k = 0; k < n; ++k, ++c) {
        text += k == 0 ? " " : ",";
        if (c == 2) {
            text += "\n  ";
            c = 0;
        } else if (k > 0) {
            text += " ";
        }
        if (k > 0 && k == n - 1) text += "$$or$$ ";
        // The strongest distraction gets no "at least", since nothing stands above it in this
        // list.
        if (listed[k] == EntityState::EnemyMinorDistraction || listed[k] == EntityState::EnemyDecentDistraction)
            text += "$$AtLeast$$ ";
        text += stateName(listed[k]);
    }
    text += "\n";
}

void appendPerAttribute(const SkillDefinition& skill, std::string& text) {
    const float x = skill.statChangePerAttributeChange;
    const std::string s = statName(skill.statChangePerAttributeStat);
    const std::string a = statName(skill.statChangePerAttributeAttribute);
    // For MaxDamage the change is a fraction, so 0.05 prints as +5.0. For other stats it is a
    // plain amount, and those up to 0.1 get a second decimal, because 0.04 would otherwise print
    // as +0.0.
    if (skill.statChangePerAttributeStat == CharacterStat::MaxDamage)
        text += makeLocToken("MaxDamagePerAttribute", "%+.1f %s %s", double(x * 100.0f), s.c_str(), a.c_str());
    else if (x > 0.0f && x <= 0.1f)
        text += makeLocToken("StatChangePerAttribute", "%+.2f %s %s", double(x), s.c_str(), a.c_str());
    else
        text += makeLocToken("StatChangePerAttribute", "%+.1f %s %s", double(x), s.c_str(), a.c_str());
    text += "\n";
}

void appendTarget(const SkillDefinition& skill, std::string& text) {
    // Only the first match is printed, so the order is a ranking: a skill flagged both needsEnemy
    // and self is described by its enemy. The combined self and friend test has to come before
    // plain self, or it would never be reached. A skill with none of the flags gets no line.
    if (skill.allEnemies)
        text += "$$TargetAllEnemiesInRange$$\n";
    else if (skill.needsEnemy)
        text += "$$TargetCurrentEnemy$$\n";
    else if (skill.needsDeadBody)
        text += "$$TargetDeadBody$$\n";
    else if (skill.allAllies)
        text += "$$TargetAllAllies$$\n";
    else if (skill.allPets)
        text += "$$TargetAllPets$$\n";
    else if (skill.self && skill.needsFriend)
        text += "$$TargetSelfOrFriend$$\n";
    else if (skill.self)
        text += "$$TargetSelf$$\n";
    else if (skill.needsLockAbleObject)
        text += "$$TargetLockableObject$$\n";
}

void appendEffectOf(const OwnedStatusEffect* effect, const OwnedStatusEffect* perLevel, int32_t level,
                    int32_t viewerLevel, const CharacterClass* characterClass, std::string& text) {
    // A missing effect adds nothing, so callers pass their object pointers without testing them.
    // The per-level effect is optional and is handed on as null when absent.
    if (!effect) return;
    StatusEffectBase::fromOwned(effect)->buildDescription(
        text, perLevel ? StatusEffectBase::fromOwned(perLevel) : nullptr, level, viewerLevel, characterClass);
}
}  // namespace

void buildRequiresLevelText(const SkillDefinition& skill, int32_t level, const StatArray& stats, bool onlyWhenConstant,
                            std::string& text) {
    const int32_t r = skill.getMinCharLevel(level);
    if (r < 1) return;
    // Level 2 is compared with the base value to see whether the requirement grows. With
    // onlyWhenConstant set, a growing one is left out here and appears under the individual levels
    // through buildEffectText.
    if (onlyWhenConstant && skill.getMinCharLevel(2) != skill.minCharLevel) return;
    // The requirement turns red when the Level stat in the given array is too low.
    const bool short_ = statOf(stats, CharacterStat::Level) < r;
    if (short_) text += kRed;
    appendFormat(text, "\n$$RequiresLevel$$ %d", r);
    text += "\n";
    if (short_) text += kPop;
}

// Builds the tooltip from top to bottom: name and description, what holds for the whole skill, the
// effects at the current level, those at the next level, and last the price. The level comes from
// the same stats array that colours the requirements, so both describe the same character. Text is
// appended, never cleared, so the caller decides what stands before it.
void buildDescription(const SkillDefinition& skill, const StatArray& stats, const CharacterClass* characterClass,
                      int32_t skillStatIndex, bool skillPointsOnly, std::string& text) {
    const int32_t level = levelFromStats(skill, stats, skillStatIndex);
    const int32_t maximum = getMaxSkillLevel(skill);

    text += kFont7;
    text += skill.baseName;
    // The level number appears only for skills that have a per-level source and at least one
    // level.
    if (skill.perLevel && level >= 1) text += " - " + makeLocToken("SkillLevel", "%d", level);
    text += "\n";
    if (!skill.desc.empty()) text += "\n" + skill.desc + "\n";
    text += "\n";
    if (skill.passive) {
        text += kRoyalBlue;
        text += "$$PassiveSkill$$\n";
        text += kPop;
    }
    // With details switched off, the tooltip ends after the price. Without game data the full text
    // is built.
    if (gGameData && !gGameData->showSkillDetails) {
        buildCostText(skill, stats, skillStatIndex, skillPointsOnly, text);
        return;
    }

    buildRequiresLevelText(skill, level, stats, true, text);
    // Equal costs at levels 1 and 2 are taken to mean a constant cost, which is printed once here;
    // a changing one is printed for each level by buildEffectText. An active skill shows even a
    // cost of 0, a passive one only a cost other than 0.
    if (skill.getPowerCost(2) == skill.getPowerCost(1) && (skill.getPowerCost(level) != 0 || !skill.passive))
        text +=
            makeLocToken("PowerNeededX", "%s %d", powerName(characterClass).c_str(), skill.getPowerCost(level)) + "\n";
    // Stamina follows the same split, but a cost of 0 is left out for active skills as well.
    if (skill.getStamina(2) == skill.getStamina(1) && skill.getStamina(level) != 0)
        text += makeLocToken("StaminaNeededX", "%d", skill.getStamina(level)) + "\n";
    appendTarget(skill, text);
    if (skill.minRange > 0.0f || skill.maxRange > 0.0f) {
        // Sixteen world units to a foot.
        text += makeLocToken("RangeInFeet", "%.0f %.0f", double(skill.minRange * 0.0625f),
                             double(skill.maxRange * 0.0625f));
        if (skill.useMousePosition) text += " ($$CenteredAtMouseCurser$$)";
        text += "\n";
    }
    text += "\n";

    if (skill.extraEnemies == 1)
        text += "$$HitsOneExtraNearbyEnemy$$\n";
    else if (skill.extraEnemies >= 2)
        text += makeLocToken("HitsXExtraNearbyEnemies", "%d", skill.extraEnemies) + "\n";
    if (skill.interrupt) text += "$$InterruptsSpells$$\n";
    // The stat is scaled by a thousandth, so 1500 is shown as 1.50.
    if (skill.showAttackTime)
        appendFormat(text, "$$AttackTime$$: %0.2f\n",
                     double(float(statOf(stats, CharacterStat::AttackSpeed)) * 0.001f));
    if (skill.requiredEntityStateOne != 0) appendRequiredStatesOne(skill, text);
    // Every state counts here, so none is folded into another as in the "one of" list.
    if (skill.requiredEntityStateAll != 0) {
        text += "$$RequiresAll$$:";
        for (int32_t e = 0; e < EntityState::Count; ++e)
            if (bitSet(skill.requiredEntityStateAll, e)) text += " " + stateName(e);
        text += "\n";
    }
    if (skill.statChangePerAttributeChange != 0.0f) appendPerAttribute(skill, text);

    if (level > 0) {
        appendFormat(text, "$$AtCurrentSkillLevel$$ (%d)\n", level);
        buildEffectText(skill, level, stats, characterClass, text);
    } else {
        text += kRed;
        text += "$$DontHaveThisSkill$$\n";
        text += kPop;
    }
    // A basic skill is level 1 with a maximum of 1, so it is always shown as maxed. A skill at
    // level 3 of 5 shows its effects for 3 and again for 4.
    if (hasMaximum(skill) && level >= maximum) {
        text += kGold;
        text += "\n$$SkillMaxed$$";
        text += kPop;
    } else {
        appendFormat(text, "\n$$AtNextSkillLevel$$ (%d)\n", level + 1);
        buildEffectText(skill, level + 1, stats, characterClass, text);
        // The maximum is left out for skills without one, where the number would mean nothing.
        if (skill.basicSkill || skill.maxSkillLevel > 0) appendFormat(text, "$$MaxSkillLevel$$: %d\n", maximum);
    }
    buildCostText(skill, stats, skillStatIndex, skillPointsOnly, text);
}

// Lists what the skill does at one given level; buildDescription calls it for the current level,
// the next one or both, so nothing here may assume that the viewer has reached this level. In many
// of the later lines the base field decides whether the line appears and the getter supplies the
// amount, so a value that exists only per level stays hidden there.
void buildEffectText(const SkillDefinition& skill, int32_t level, const StatArray& stats,
                     const CharacterClass* characterClass, std::string& text) {
    const int32_t viewerLevel = statOf(stats, CharacterStat::Level);
    const std::string power = powerName(characterClass);

    buildRequiresLevelText(skill, level, stats, false, text);
    if (!skill.passive) {
        // The counterpart of the constant-cost lines in buildDescription: the two conditions must
        // stay opposites, or a cost would show twice or not at all.
        if (skill.getPowerCost(2) != skill.getPowerCost(1))
            text += makeLocToken("PowerNeededX", "%s %d", power.c_str(), skill.getPowerCost(level)) + "\n";
        if (skill.getStamina(2) != skill.getStamina(1))
            text += makeLocToken("StaminaNeededX", "%d", skill.getStamina(level)) + "\n";
    }

    for (int32_t i = 0; i < SkillDefinition::kStatCount; ++i) {
        const int32_t v = skill.getStatChange(i, level);
        // Only gains are listed; a negative flat change gets no line.
        if (v > 0) {
            appendFormat(text, "+%d %s\n", v, statName(i).c_str());
            // The chance is worked out from this skill's own bonus at the viewer's level, not from
            // the viewer's total in the stat.
            if (i == CharacterStat::DisarmTrap)
                text += "  " +
                        makeLocToken("ChanceToDisarmTrap", "%.1f%% %d",
                                     double(trapDisarmChance(v, viewerLevel) * 100.0f), viewerLevel) +
                        "\n";
            if (i == CharacterStat::LockPicking && gGameData)
                text += "  " +
                        makeLocToken("ChanceToPickLock", "%.1f%% %d",
                                     double(gGameData->lockPickChance(viewerLevel, v) * 100.0f), viewerLevel) +
                        "\n";
        }
        const float m = skill.getStatMult(i, level);
        // Multipliers are signed bonuses, and pct treats the two signs differently: 0.5 shows as
        // +50%, but -0.5 is a division by 1.5 and shows as -33%.
        if (m != 0.0f) appendFormat(text, "%+.0f%% %s\n", double(pct(m)), statName(i).c_str());
    }

    for (int32_t i = 0; i < DynamicStat::Count; ++i) {
        const std::string name = dynamicName(i);
        const float d = skill.getDynamicStatChange(i, level);
        if (d > 0.0f) {
            const std::string label = i == DynamicStat::ExtraPowerGainChance
                                          ? makeLocToken("ExtraPowerGainChanceFormat", "%s", power.c_str())
                                          : name;
            // The units differ by stat: ExtraDamage is a plain amount, InCombatPowerGainMult a
            // fraction that needs the factor of 100, and the others are already percentages.
            if (i == DynamicStat::ExtraDamage)
                appendFormat(text, "+%.0f %s\n", double(d), label.c_str());
            else if (i == DynamicStat::InCombatPowerGainMult)
                appendFormat(text, "+%.1f%% %s\n", double(d * 100.0f), label.c_str());
            else
                appendFormat(text, "+%.1f%% %s\n", double(d), label.c_str());
        }
        const float m = skill.getDynamicStatMult(i, level);
        if (m != 0.0f) appendFormat(text, "%+.0f%% %s\n", double(pct(m)), name.c_str());
        // The defending values act on the opponent's chances, so a positive change is worded as
        // less chance for the enemy.
        const float dd = skill.getDefendingDynamicStatChange(i, level);
        if (dd > 0.0f)
            text += makeLocToken("XPercentLessChanceOfEnemyStat", "%.1f %s", double(dd), name.c_str()) + "\n";
        const float dm = skill.getDefendingDynamicStatMult(i, level);
        if (dm != 0.0f) text += makeLocToken("XChanceOfEnemyStat", "%+.0f%% %s", double(pct(dm)), name.c_str()) + "\n";
    }

    const float all = skill.getDamageMultAll(level);
    // A multiplier for all damage replaces the lines for the single types, which are then not
    // printed even if they are set.
    if (all != 0.0f) {
        appendFormat(text, "%+.0f%% $$damage$$\n", double(pct(all)));
    } else {
        for (int32_t t = DamageType::Physical; t <= DamageType::Magic; ++t) {
            const float m = skill.getDamageMult(t, level);
            if (m != 0.0f)
                text += makeLocToken("PercentDamageType", "%+.0f%% $$%s$$", double(pct(m)), damageName(t)) + "\n";
        }
    }
    const float rage = skill.getDamagePerExtraRage(level);
    if (rage > 0.0f) appendFormat(text, "%+.1f $$ExtraDamagePerRage$$\n", double(rage));
    const float cure = skill.getCureEffectStrength(level);
    if (skill.cureEffectStrength > 0.0f && cure > 0.0f) {
        // A named cure gets one line under that name; otherwise there is one line for each damage
        // type cured, each with the full strength.
        if (!skill.cureEffectName.empty()) {
            text += makeLocToken("CuresXDamageTypePerSec", "%.1f $$%s$$", double(cure), skill.cureEffectName.c_str()) +
                    "\n";
        } else {
            for (int32_t t : skill.cureEffectDamageType)
                text += makeLocToken("CuresXDamageTypePerSec", "%.1f $$%s$$", double(cure), damageName(t)) + "\n";
        }
    }
    const float hate = skill.getHateChange(level);
    if (hate != 0.0f) appendFormat(text, "%+.0f $$EnemyHate$$\n", double(hate));
    // The base amount decides whether the line appears, and the key tells whether the power comes
    // only with a killing blow.
    if (skill.powerAdded != 0)
        text += makeLocToken(skill.powerAddedOnKill ? "AddsPowerIfKillingBlow" : "AddsPower", "%d %s",
                             skill.getPowerAdded(level), power.c_str()) +
                "\n";
    if (skill.haltsPowerDrop) text += "$$HaltsMomentumDrop$$\n";
    if (skill.projMinDamage > 0.0f || skill.projMaxDamage > 0.0f)
        text += makeLocToken("SkillXToYDamageType", "%d %d $$%s$$", skill.getProjMinDamage(level),
                             skill.getProjMaxDamage(level), damageName(skill.projDamageType)) +
                "\n";
    if (skill.projRadiusMinDamage > 0.0f || skill.projRadiusMaxDamage > 0.0f) {
        text += makeLocToken("SkillXToYDamageTypeWithinRadius", "%d %d $$%s$$", skill.getProjRadiusMinDamage(level),
                             skill.getProjRadiusMaxDamage(level), damageName(skill.projDamageType)) +
                "\n";
        // The radius is shown only together with radius damage, as it would explain nothing alone.
        text += makeLocToken("SkillProjectileRadius", "%.0f", double(skill.getProjRadius(level))) + "\n";
    }
    if (skill.minDamage > 0.0f || skill.maxDamage > 0.0f)
        text += makeLocToken("SkillXToYDamageType", "%d %d $$%s$$", skill.getMinDamage(level),
                             skill.getMaxDamage(level), damageName(skill.damageType)) +
                "\n";
    const int32_t extras = skill.getProjExtras(level);
    if (extras > 0) appendFormat(text, "$$ExtraProjectiles$$: %d\n", extras);
    if (skill.heal > 0) appendFormat(text, "$$Healing$$: %d\n", skill.getHeal(level, nullptr));
    if (skill.reduceAllHate > 0.0f)
        appendFormat(text, "$$ReducesHate$$ %.0f%%\n", double(skill.getReduceAllHate(level) * 100.0f));
    if (skill.totalTime > 0.0f) appendFormat(text, "$$Time$$: %s\n", seconds(skill.getTotalTime(level)).c_str());
    if (skill.reuseTime > 0.0f) appendFormat(text, "$$ReuseTime$$: %s\n", seconds(skill.getReuseTime(level)).c_str());
    // The chance is a fraction, so 0.25 is shown as 25.0, and 0 means no line.
    const float success = skill.getSuccessChance(level);
    if (success > 0.0f) text += makeLocToken("SkillSuccessChanceX", "%.1f", double(success * 100.0f)) + "\n";
    if (skill.statusEffectEntry)
        appendEffectOf(skill.statusEffectObject.get(), skill.statusEffectPerLevelObject.get(), level, viewerLevel,
                       characterClass, text);
    if (skill.monsterStatusEffectEntry)
        appendEffectOf(skill.monsterStatusEffectObject.get(), skill.monsterStatusEffectPerLevelObject.get(), level,
                       viewerLevel, characterClass, text);
    // This depends on the viewer's level as well as the skill's, so two characters can see
    // different numbers for the same skill level.
    const int32_t monsterLevel = skill.getMonsterLevel(level, viewerLevel);
    if (monsterLevel > 0) appendFormat(text, "$$SkillMonsterLevel$$: %d\n", monsterLevel);
    const int32_t monsterCount = skill.getMonsterMaxCount(level);
    if (monsterCount > 0) appendFormat(text, "$$SkillMonsterMaxCount$$: %d\n", monsterCount);
    const float limit = skill.getMonsterTimeLimit(level);
    if (limit > 0.0f) appendFormat(text, "$$SkillMonsterTimeLimit$$: %.1f\n", double(limit));
}

// Gives the price of the next level in one of two forms: skill points, with money if wanted, for
// skills without a required stat, or else the stat points still missing. At the maximum it adds
// nothing, not even the heading.
void buildCostText(const SkillDefinition& skill, const StatArray& stats, int32_t skillStatIndex, bool skillPointsOnly,
                   std::string& text) {
    const int32_t level = levelFromStats(skill, stats, skillStatIndex);
    if (hasMaximum(skill) && level >= getMaxSkillLevel(skill)) return;
    std::string part;
    if (skill.statReq == CharacterStat::None) {
        // The price grows with the levels already held: base 2 and increase 1 at level 3 give 5.
        // The sum is kept in 64 bits and cut to 32 only for display, so the colour is chosen from
        // the full value.
        const int64_t p = int64_t(skill.baseCost) + int64_t(level) * skill.costIncreasePerLevel;
        part += p > statOf(stats, CharacterStat::SkillPointsLeft) ? kRed : kGreen;
        appendFormat(part, "\n  $$SkillPoints$$: %d", int32_t(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX)));
        part += kPop;
        if (!skillPointsOnly) {
            const int32_t money = trainingMoney(p);
            // If the points are worth nothing, which includes running without game data, the money
            // line is dropped.
            if (money > 0) {
                part += money > statOf(stats, CharacterStat::Money) ? kRed : kGreen;
                appendFormat(part, "\n  $$Money$$: %s", formatMoney(money, true).c_str());
                part += kPop;
            }
        }
    } else {
        // Always red, because the figure is what is still lacking for the next level.
        const int32_t g = getStatShortfall(skill, level, stats);
        part += kRed;
        part += makeLocToken("XMoreStatRequired", "%d %s", g, statName(skill.statReq).c_str());
        // The plural ending is added only for Level, the one stat name treated here as a countable
        // noun.
        if (skill.statReq == CharacterStat::Level) part += pluralEnding(g);
        part += kPop;
    }
    if (!part.empty()) text += "$$CostForNextPoint$$: " + part;
}

void buildDecreaseCostText(const SkillDefinition& skill, const StatArray& stats, int32_t skillStatIndex,
                           std::string& text) {
    const int32_t level = levelFromStats(skill, stats, skillStatIndex);
    // Takes the price of the level being given up, hence level - 1: base 2 and increase 1 at level
    // 3 give 4, just what buildCostText asks at level 2. Skills that depend on a stat cost no
    // points, so both their money and their regained points are 0.
    const int64_t p = skill.statReq == CharacterStat::None
                          ? int64_t(skill.baseCost) + int64_t(level - 1) * skill.costIncreasePerLevel
                          : 0;
    text += "$$CostToDecrease$$:";
    // Giving a level back costs three times its training money: 4 points at 10 each make 40, so
    // 120 is shown. The factor is applied in 64 bits because trainingMoney may already be at the
    // 32-bit limit.
    const int64_t money = 3 * int64_t(trainingMoney(p));
    const int32_t shown = int32_t(std::clamp<int64_t>(money, INT32_MIN, INT32_MAX));
    // The colour is chosen from the clamped amount, the same number that is printed.
    text += shown > statOf(stats, CharacterStat::Money) ? kRed : kGreen;
    appendFormat(text, "\n  $$Money$$: %s", formatMoney(shown, true).c_str());
    text += kPop;
    appendFormat(text, "\n  $$SkillPointsRegained$$: %d", int32_t(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX)));
}
