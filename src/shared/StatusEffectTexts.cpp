// The description of a status effect as players read it. The keys, argument
// formats and their order are what the translation files are written
// against: change none of them without the texts.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/GameClock.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "shared/StatusEffectBase.h"

namespace {
// Durations in words, a count within 0.05 of a whole number without decimals.
std::string seconds(float value) { return formatSeconds(value, false, 0.05f); }

// The percentage of the factor a signed bonus makes.
float bonusPercent(float m) { return ((m >= 0.0f ? 1.0f + m : 1.0f / (1.0f - m)) - 1.0f) * 100.0f; }

// Wraps a table name as a "$$Name$$" token, the form the other texts here use. The index is not
// checked, so callers must keep it inside the table.
std::string nameToken(const char* const* names, int32_t index) { return "$$" + std::string(names[index]) + "$$"; }

// Integer sums are made in 64 bits and pinned to the 32-bit range here, so a large level step
// saturates, as the stacked reads of StatusEffectBase do, and does not wrap to the other sign.
int32_t clampToInt32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

// Own values, and the levelled ones that add (level - 1) per-level steps.
struct Levelled {
    // A reference, so a Levelled must not outlive the effect it was made from.
    const StatusEffectBase& own;
    const StatusEffectBase* per;  // null when the level adds nothing
    // Read only while per is set; below level 2 it can be 0 or negative without effect.
    int32_t steps;

    // The member pointer picks the same field in both effects. An own value of 10 with a per-level
    // 2 at level 3 has 2 steps and gives 10 + 2 x 2 = 14.
    float value(float StatusEffectFields::*field) const {
        return per ? own.*field + float(steps) * per->*field : own.*field;
    }
    // Both factors are widened before the product, since two 32-bit values multiplied in 32 bits
    // could overflow before the clamp sees them.
    int32_t value(int32_t StatusEffectFields::*field) const {
        return per ? clampToInt32(int64_t(own.*field) + int64_t(steps) * int64_t(per->*field)) : own.*field;
    }
    int32_t stat(int32_t i) const {
        const int64_t base = own.statChanges.get(i);
        return per ? clampToInt32(base + int64_t(steps) * int64_t(per->statChanges.get(i))) : int32_t(base);
    }
    // Takes a pointer to a whole member array, so one function serves the four dynamic stat
    // arrays; i must be below DynamicStat::Count.
    float array(const float (StatusEffectFields::*field)[DynamicStat::Count], int32_t i) const {
        return per ? (own.*field)[i] + float(steps) * (per->*field)[i] : (own.*field)[i];
    }
    float damageMult(int32_t t) const {
        return per ? own.damageMults[t] + float(steps) * per->damageMults[t] : own.damageMults[t];
    }
    int32_t extra(const int32_t (StatusEffectFields::*field)[DamageType::Count], int32_t t) const {
        return per ? clampToInt32(int64_t((own.*field)[t]) + int64_t(steps) * int64_t((per->*field)[t]))
                   : (own.*field)[t];
    }
};
}  // namespace

// Appends to the text in a fixed order of numbered groups. Values read through lv grow with the
// level, while fields read directly show the own entry's value at any level. The scaled duration
// from group 1 is reused further down to count ticks, so it has to be worked out first.
void StatusEffectBase::buildDescription(std::string& text, const StatusEffectBase* perLevel, int32_t level,
                                        int32_t viewerLevel, const CharacterClass* characterClass) const {
    // Level 1 is the own entry alone, so per stays null there and each Levelled read falls back to
    // the own value. Level 3 gives 2 steps.
    const Levelled lv{*this, perLevel && level >= 2 ? perLevel : nullptr, level - 1};
    const std::string power = characterClass ? characterClass->powerName : std::string("$$Power$$");

    // 1: how long, scaled for the viewer when the effect says so.
    float time = lv.value(&StatusEffectFields::totalTime);
    // An endless effect or one without a length gets neither the duration nor the time left, but
    // time keeps its unscaled value for the groups below.
    if (time > 0.0f && !forever) {
        // The own strengthTime decides whether the length is scaled; the levelled one is the
        // reference level it is scaled against. The line then names the viewer's level, since the
        // figure holds for that level only.
        if (strengthTime > 0.0f)
            time *= timeMultiplierForLevel(lv.value(&StatusEffectFields::strengthTime), viewerLevel);
        appendFormat(text, "$$Duration$$: %s", seconds(time).c_str());
        if (strengthTime > 0.0f) text += " (" + makeLocToken("LevelXEnemy", "%d", viewerLevel) + ")";
        text += "\n";
        // Is 0 while the duration timer is not running, so an effect that is only being described,
        // not worn, shows no time left.
        const float left = getTimeLeft();
        if (left > 0.0f) appendFormat(text, "$$TimeLeft$$: %s\n", seconds(left).c_str());
    }

    // 2: a described effect may hide its details.
    if (!description.empty()) {
        text += "\n" + description + "\n";
        // The flag only matters for effects with a description; one without it lists its details
        // regardless, or its text would say nothing of what it does. Without game data the details
        // are shown too.
        if (gGameData && !gGameData->showStatusEffectDetails) return;
    }

    // 3, 4: items and stats.
    if (itemDamageChance > 0.0f) text += "$$DamagesItems$$\n";
    // Each stat can give two lines, a flat change and a multiplier. kCharacterStatNames needs an
    // entry for each index below kStatCount.
    for (int32_t i = 0; i < kStatCount; ++i) {
        const std::string name = nameToken(kCharacterStatNames, i);
        // The levelled sum is what is tested, so a stat that only perLevel changes still gets its
        // line from level 2.
        const int32_t g = lv.stat(i);
        if (g != 0) {
            // These three stats are already whole percentages and only gain the sign. Health
            // regeneration is kept in hundredths, so 250 prints as +2.5.
            if (i == CharacterStat::ExtraMoney || i == CharacterStat::ItemsChance || i == CharacterStat::MagicChance)
                appendFormat(text, "%+d%% %s\n", g, name.c_str());
            else if (i == CharacterStat::HealthRegen)
                appendFormat(text, "%+.1f %s\n", double(float(g) / 100.0f), name.c_str());
            else
                appendFormat(text, "%+d %s\n", g, name.c_str());
        }
        // The own multiplier decides whether there is a line; perLevel only adds to it. Values are
        // thousandths: own 100 and per-level 50 at level 3 give 0.1 + 2 x 0.05 = 0.2, printed as
        // +20%. A total of -0.25 becomes 1 / 1.25 = 0.8, printed as -20%, so a malus never reaches
        // -100%.
        const int32_t ownMult = statMults.get(i);
        if (ownMult != 0) {
            float m = float(ownMult) / 1000.0f;
            if (lv.per && lv.per->statMults.get(i) != 0)
                m += float(lv.steps) * float(lv.per->statMults.get(i)) / 1000.0f;
            appendFormat(text, "%+.0f%% %s\n", double(bonusPercent(m)), name.c_str());
        }
    }

    // 5: dynamic stats, own and against enemies.
    for (int32_t i = 0; i < DynamicStat::Count; ++i) {
        std::string name = nameToken(kDynamicStatNames, i);
        // Chances are printed as stored, without a factor of 100, and only when the own value is
        // positive.
        if (dynamicStatChanges[i] > 0.0f)
            text += makeLocToken("XChanceOfDynamicStat", "%.1f%% %s",
                                 double(lv.array(&StatusEffectFields::dynamicStatChanges, i)), name.c_str()) +
                    "\n";
        if (dynamicStatMults[i] != 0.0f) {
            // With a class known, the power gain is named after that class's power; otherwise the
            // stat's own name token is used.
            const std::string label = i == DynamicStat::PowerGainMult && characterClass ? power + " $$Gain$$" : name;
            float v = bonusPercent(lv.array(&StatusEffectFields::dynamicStatMults, i));
            // The sign is turned for this one stat, so a stored bonus of 20% reads as -20%.
            if (i == DynamicStat::EscapeNotice) v = -v;
            appendFormat(text, "%+.0f%% %s\n", double(v), label.c_str());
        }
        if (defendingDynamicStatChanges[i] > 0.0f)
            text += makeLocToken("XChanceOfDynamicStat", "%.1f%% %s",
                                 double(lv.array(&StatusEffectFields::defendingDynamicStatChanges, i)), name.c_str()) +
                    "\n";
        if (defendingDynamicStatMults[i] != 0.0f)
            appendFormat(text, "%+.0f%% %s\n",
                         double(bonusPercent(lv.array(&StatusEffectFields::defendingDynamicStatMults, i))),
                         name.c_str());
    }

    // 6, 7: ticks, and health over time.
    const float tick = lv.value(&StatusEffectFields::tickTime);
    // Only whole ticks count: 10 seconds with a tick of 3 give 3. A tick time of 0 gives 0 ticks
    // and avoids the division.
    const float ticks = tick > 0.0f ? std::floor(time / tick) : 0.0f;
    const float h = lv.value(&StatusEffectFields::healthChange);
    const float inflation = lv.per ? float(lv.steps) * lv.per->healthChangeInflation : healthChangeInflation;
    // Inflation works as a signed bonus: -10 health with 0.5 becomes -15, and with -1 it is halved
    // to -5. The factor stays positive, so the sign of h still tells damage from healing below.
    const float total = h * (inflation >= 0.0f ? 1.0f + inflation : 1.0f / (1.0f - inflation));
    // Damage is shown per tick with its sign dropped, healing as the sum over the duration: 5
    // health every 2 seconds for 10 seconds reads as 25. The range check guards the name table; a
    // physical or unknown type falls through to the line without a type.
    if (total < 0.0f && damageType != DamageType::Physical && damageType >= 0 && damageType < DamageType::Count)
        text += makeLocToken("XDamageEveryYTypeZ", "%.1f %s $$%s$$", double(-total), seconds(tick).c_str(),
                             kDamageTypeNames[damageType]) +
                "\n";
    else if (total < 0.0f)
        text += makeLocToken("XDamageEveryY", "%.1f %s", double(-total), seconds(tick).c_str()) + "\n";
    else if (total > 0.0f && forever)
        text += makeLocToken("XHealthEachSecond", "+%.1f", double(total)) + "\n";
    else if (total > 0.0f)
        text += makeLocToken("XHealthOverY", "+%.1f %s", double(ticks * total), seconds(time).c_str()) + "\n";

    // 8, 9: per cent health and stolen life.
    if (healthChangePercent != 0.0f && tick > 0.0f) {
        // The fraction per tick is turned into a percentage per second: 0.02 every 2 seconds
        // prints 1.0%. The damage branch keeps the minus sign.
        if (healthChangePercent > 0.0f)
            text += makeLocToken("RegeneratesXHealthPerSecond", "%.1f%%", double(healthChangePercent * 100.0f / tick)) +
                    "\n";
        else
            appendFormat(text, "%.1f%% $$DamagePerSecond$$\n", double(healthChangePercent * 100.0f / tick));
    }
    const float steal = lv.value(&StatusEffectFields::lifeSteal);
    if (steal > 0.0f) appendFormat(text, "%.0f%% $$LifeStolenPerHit$$\n", double(steal * 100.0f));

    // 10 - 12: power and stamina over time.
    const float pw = lv.value(&StatusEffectFields::powerChange);
    // An endless effect has no total, so it shows the change of one tick; a timed one shows the
    // change summed over its whole ticks. The sign is kept, so a drain reads as negative.
    if (pw != 0.0f) {
        if (forever)
            text += makeLocToken("XPowerEveryY", "%.1f %s %s", double(pw), power.c_str(), seconds(tickTime).c_str());
        else
            text += makeLocToken("XPowerOverY", "%.1f %s %s", double(ticks * pw), power.c_str(), seconds(time).c_str());
        text += "\n";
    }
    if (powerChangePercent > 0.0f && tick > 0.0f)
        text += makeLocToken("RegeneratesPowerPerSecond", "%.1f%%", double(powerChangePercent * 100.0f / tick)) + "\n";
    const float stamina = lv.value(&StatusEffectFields::staminaChange);
    if (stamina != 0.0f)
        text += makeLocToken("XStaminaOverY", "%.1f %s", double(ticks * stamina), seconds(time).c_str()) + "\n";

    // 13 - 17: what hits do.
    const int32_t leech = lv.value(&StatusEffectFields::powerLeechPerHit);
    if (leech != 0) text += makeLocToken("LeachesXPowerPerHit", "%d %s", leech, power.c_str()) + "\n";
    const int32_t onHit = lv.value(&StatusEffectFields::damageOnHit);
    if (onHit != 0) text += makeLocToken("CausesXDamageEachTimeHit", "%d", onHit) + "\n";
    // Treated as a fraction: 0.2 prints as 20%.
    const float onHitPercent = lv.value(&StatusEffectFields::damageOnHitPercent);
    if (onHitPercent > 0.0f)
        text += makeLocToken("CausesXPercentDamageEachTimeHit", "%.0f%%", double(onHitPercent * 100.0f)) + "\n";
    if (powerBurnPerHitPercent > 0.0f)
        text += makeLocToken("BurnsXPowerEachSuccessfulHit", "%.0f%%", double(powerBurnPerHitPercent * 100.0f)) + "\n";
    if (staminaBurnPerHitPercent > 0.0f)
        text +=
            makeLocToken("BurnsXStaminaEachSuccessfulHit", "%.0f%%", double(staminaBurnPerHitPercent * 100.0f)) + "\n";

    // 18 - 21: damage.
    for (int32_t t = 0; t < DamageType::Count; ++t)
        if (extraMinDamagePercent[t] > 0 || extraMaxDamagePercent[t] > 0)
            text += makeLocToken("SkillXToYDamageType", "+%d %d%% $$%s$$",
                                 lv.extra(&StatusEffectFields::extraMinDamagePercent, t),
                                 lv.extra(&StatusEffectFields::extraMaxDamagePercent, t), kDamageTypeNames[t]) +
                    "\n";
    // One positive own bound is enough for the line, and then both bounds are printed with their
    // level steps.
    if (extraMinDamagePercentElemental > 0 || extraMaxDamagePercentElemental > 0)
        text += makeLocToken("XToYRandomElementalDamage", "+%d %d%%",
                             lv.value(&StatusEffectFields::extraMinDamagePercentElemental),
                             lv.value(&StatusEffectFields::extraMaxDamagePercentElemental)) +
                "\n";
    // Uses the same signed-bonus rule as the stat multipliers: 0.25 prints +25%, -0.25 prints
    // -20%.
    for (int32_t t = 0; t < DamageType::Count; ++t)
        if (damageMults[t] != 0.0f)
            appendFormat(text, "%+.0f%% $$%s$$ $$damage$$\n", double(bonusPercent(lv.damageMult(t))),
                         kDamageTypeNames[t]);
    const int32_t absorb = lv.value(&StatusEffectFields::absorbDamage);
    if (absorb != 0) text += makeLocToken("AbsorbsUpToXDamage", "%d", absorb) + "\n";
    if (absorbAllDamage) text += "$$AbsorbsAllDamage$$\n";

    // 23 - 29: what the effect forbids, what ends it, the states it brings.
    if (cantAttack && cantUseSkills && cantMove) {
        // The three bans together read as one line, which also replaces the one about spells. A
        // ban on attacking alone has no line of its own.
        text += "$$FreezesTarget$$\n";
    } else {
        if (cantUseSpells) text += "$$PreventsUsingSpells$$\n";
        if (cantUseSkills) text += "$$PreventsUsingSkills$$\n";
        if (cantMove) text += "$$PreventsMovement$$\n";
    }
    if (cantFightNpcs) text += "$$PreventsNpcFights$$\n";
    if (damageBreaks) text += "$$AnyDamageBreaksEffect$$\n";
    if (mustFocus) text += "$$MustFocusToKeepEffect$$\n";
    if (mustPartiallyFocus) text += "$$AttackingOrSkillDisruptsEffect$$\n";
    // Tested as a whole first, so the heading never stands without a state after it.
    if (entityStates != 0) {
        text += "$$Causes$$:";
        // Bit e stands for state e, so a mask of 5 names states 0 and 2. EntityState::Count must
        // not exceed 32, as a wider shift of a 32-bit value is undefined.
        for (int32_t e = 0; e < EntityState::Count; ++e)
            if (entityStates & (1u << e)) text += " " + nameToken(kEntityStateNames, e);
        text += "\n";
    }
    if (onlyWhenRaiding) text += "$$OnlyActiveWhenRaiding$$\n";
}
