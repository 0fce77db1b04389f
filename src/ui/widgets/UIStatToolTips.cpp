// What a stat does for the hero, as the stat widgets' tool-tips say it: the
// gains of each attribute now and at the next point, the chances of the
// combat stats against a standard monster of the hero's level and of the
// skill stats against traps and locks. Every text is made of localisation
// tokens resolved when it is drawn.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterAttributes.h"
#include "gamedata/RuleFormulas.h"
#include "ui/widgets/UIClientAccess.h"
#include "ui/widgets/UINameTables.h"
#include "ui/widgets/UIStatValue.h"
#include "ui/widgets/UIWidgetHost.h"

namespace {
// Declared apart from the definition so that the attribute can be attached: the compiler then
// checks the arguments of each call against its pattern.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut off, because vsnprintf stops at the buffer's size.
std::string format(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// The class of the standard monster, and its attribute at a level.
const CharacterClass* genericClass() {
    return gGameData ? gGameData->getCharacterClass(gGameData->getGenericMonsterClass()) : nullptr;
}
// Gives 0 without game data or without attributes for the standard monster, so callers can compute
// on without a check.
int32_t genericAttribute(int32_t attribute, int32_t level) {
    const MonsterAttributes* a =
        gGameData ? gGameData->getMonsterAttributes(gGameData->getGenericMonsterClass()) : nullptr;
    return a ? a->getAttribute(attribute, level) : 0;
}
// A result of 0 for missing data matters to the armour piercing text, which then counts any value
// from 0 up as full penetration.
int32_t genericArmor(int32_t level) {
    const MonsterAttributes* a =
        gGameData ? gGameData->getMonsterAttributes(gGameData->getGenericMonsterClass()) : nullptr;
    return a ? a->getArmor(level) : 0;
}

// The attribute number from which both hit chance texts derive the monster's attack and defence.
constexpr int32_t kDexterity = 1;
}  // namespace

// Builds the tip in layers: a redirect target may answer in place of this widget, otherwise a
// default text is made, replaced where the stat has a better one, and extended by the highlight
// texts. False means there is no tip to show, whatever the string holds by then.
bool UIStatValue::getToolTip(int32_t x, int32_t y, std::string& tip, std::string& extra) {
    if (!highlightRedirect.empty() && gUIWidgetHost) {
        // Comparing with this stops a widget that names itself from calling itself without end. If
        // the other widget has no tip, this one goes on to build its own.
        UIWidget* other = gUIWidgetHost->findWidget(highlightRedirect);
        if (other && other != this && other->getToolTip(x, y, tip, extra)) return true;
    }
    UIClientAccess& client = uiClient();
    if (!client.hasHero()) return false;
    // The fallback text. It survives when a branch below finds no entity or when normalStatToolTip
    // has no case for the stat.
    tip = "$$" + statName + "$$\n" + statText(false, true);
    if (statType == StatType::Covenant && statIndex == CovenantStat::Money) {
        tip = format("$$Money$$\n\n%d $$Crystals$$", statValue(0));
    } else if (statType == StatType::Other && statIndex == StatOtherIndex::Dps) {
        UIEntityInfo e;
        if (getTargetEntity(e)) tip = format("$$DPS$$\n\n%.1f $$DamagePerSecond$$", double(e.dps));
    } else if (statType == StatType::Normal) {
        // This failure also skips the highlight texts, unlike the DPS branch, which keeps the
        // fallback when there is no target.
        if (!normalStatToolTip(tip)) return false;
    }
    if (!highlightText.empty()) tip += highlightText;
    // Only the first source is tested: a list that begins with None counts as having no sources.
    if (!highlightTextSources.empty() && highlightTextSources.front().source != UITextSource::None)
        tip += composeSourceText(highlightTextSources);
    return true;
}

// Expects tip to hold the fallback text already and overwrites it only for the stats it knows.
// Class and value come from the widget's target, while level and the avoidance stats come from the
// local hero.
bool UIStatValue::normalStatToolTip(std::string& tip) {
    UIEntityInfo e;
    if (!getTargetEntity(e) || !gGameData) return false;
    const CharacterClass* c = gGameData->getCharacterClass(e.classIndex);
    if (!c || e.classIndex < 0) return false;
    UIClientAccess& client = uiClient();
    const int32_t v = statValue(0);
    // The hero's level, even when the target is another entity: it sets the strength of the
    // monster in every comparison below.
    const int32_t level = client.heroStat(CharacterStat::Level);
    const std::string title = "$$" + statName + "$$\n\n";
    // Asking for the value alone gives the number even on widgets set to show their name, with the
    // maxed mark where it applies.
    const std::string current = "$$CurrentAmount$$: " + statText(true, true) + "\n";
    namespace CS = CharacterStat;
    const int32_t stat = statIndex;
    // Relies on the attributes being consecutive in the stat table, from Strength to Spirit.
    if (stat >= CS::Strength && stat <= CS::Spirit) {
        attributeToolTip(*c, v, tip);
        return true;
    }
    // The argument format "%.0f% %d" gives the bare number: the texts write
    // the percent sign themselves.
    switch (stat) {
        // The heading is the class's own name for its power, not the stat's name.
        case CS::Power:
            tip = c->powerName + "\n" + statText(false, true);
            break;
        // The value acts as the attacker's side: it is set against the defence the standard
        // monster draws from its dexterity at the hero's level, with no bonus. Without a monster
        // class that defence is 0.
        case CS::Attack: {
            const CharacterClass* monster = genericClass();
            const int32_t defense =
                monster ? monster->defenseForDexterity(genericAttribute(kDexterity, level), 0.0f) : 0;
            // An attack of 0 is shown as a chance of 0 without asking the formula. The result is a
            // fraction, so 0.75 is printed as 75.
            const float chance = v == 0 ? 0.0f : attackHitChance(v, defense);
            tip =
                title + current + makeLocToken("XChanceToHitLevelYMonster", "%.0f%% %d", double(chance) * 100.0, level);
            break;
        }
        // The reverse of the attack case: the monster's attack goes in first and the widget's
        // value stands as the defence.
        case CS::Defense: {
            const CharacterClass* monster = genericClass();
            const int32_t attack = monster ? monster->attackForDexterity(genericAttribute(kDexterity, level), 0.0f) : 0;
            tip = title + current +
                  makeLocToken("XChanceLevelYMonsterWillHitYou", "%.0f%% %d",
                               double(attackHitChance(attack, v)) * 100.0, level);
            // The avoidance stats are always the hero's own.
            tip += format("\n\n$$Block$$: %d", client.heroStat(CS::Block));
            tip += format("\n$$Parry$$: %d", client.heroStat(CS::Parry));
            tip += format("\n$$Deflection$$: %d", client.heroStat(CS::Deflection));
            tip += format("\n$$Evade$$: %d", client.heroStat(CS::Evade));
            tip += format("\n$$Dodge$$: %d", client.heroStat(CS::Dodge));
            break;
        }
        case CS::Armor:
            tip = title + current +
                  makeLocToken("AbsorbXDamageFromLevelYMonster", "%.0f%% %d",
                               double(gGameData->armorReduction(v, level)) * 100.0, level);
            break;
        // The widget's stat is the low end of the range and its maximum stat the high end, joined
        // by the divider from the properties. With 10, 25 and a dash the line begins "10 - 25".
        case CS::MinDamage:
            tip = "$$Damage$$\n\n" + format("%d %s %d $$DamagePerSuccessulHit$$", v, divider.c_str(), maxValue());
            break;
        case CS::Money:
            tip = "$$Money$$\n\n" + client.moneyText(v, UIClientAccess::MoneyForm::Long) + "\n" +
                  client.moneyText(0, UIClientAccess::MoneyForm::Conversion);
            break;
        // The offset from ResistancePhysical picks the damage type's name, so kDamageTypeNames
        // must keep the order of the resistance stats. ResistancePhysical has no case here and
        // keeps the fallback text.
        case CS::ResistanceFire:
        case CS::ResistanceCold:
        case CS::ResistancePoison:
        case CS::ResistanceLightning:
        case CS::ResistanceMagic:
            tip = title + current +
                  makeLocToken("AbsorbXYDamageFromLevelZMonster", "%.1f%% $$%s$$ %d",
                               double(gGameData->resistanceReduction(v, level)) * 100.0,
                               kDamageTypeNames[stat - CS::ResistancePhysical], level);
            break;
        // Mind the argument order: perceptionChance and lockPickChance take the level first, while
        // resistanceReduction, armorReduction and trapDisarmChance take the value first.
        case CS::Perception:
            tip = title + current +
                  makeLocToken("PerceptionTrapText", "%.0f %d", double(gGameData->perceptionChance(level, v)) * 100.0,
                               level);
            break;
        // As with attack, a skill of 0 gives 0 without consulting the formula.
        case CS::DisarmTrap:
            tip = title + current +
                  makeLocToken("DisarmTrapText", "%.0f %d", v == 0 ? 0.0 : double(trapDisarmChance(v, level)) * 100.0,
                               level);
            break;
        case CS::LockPicking:
            tip =
                title + current +
                makeLocToken("LockPickingText", "%.0f %d", double(gGameData->lockPickChance(level, v)) * 100.0, level);
            break;
        case CS::ArmorPiercing: {
            const int32_t armor = genericArmor(level);
            // The share of the standard monster's armour that the value cancels, at most 1. A
            // value of 30 against armour 120 gives 0.25, printed as 25. The comparison also keeps
            // an armour of 0 out of the division for values from 0 up.
            const double share = v >= armor ? 1.0 : double(v) / double(armor);
            tip = title + current + makeLocToken("ArmorPiercingText", "%.0f %d", share * 100.0, level);
            break;
        }
        case CS::LightIntensity:
        case CS::ExtraMoney:
        case CS::ItemsChance:
        case CS::MagicChance:
        case CS::TempCriticalHit:
        case CS::TempCrushingBlow:
        case CS::TempStunningBlow:
        case CS::TempDeepWounds:
        case CS::TempCriticalHeal:
        case CS::TempMagicCriticalHit:
        case CS::TempMagicCrushingBlow:
            tip = title + current;
            break;
        // The regeneration texts take the finished string rather than a number, so the widget's
        // conversion and colours carry over into the sentence.
        case CS::TempHealthRegen:
            tip = title + makeLocToken("RegeneratesXHealthPerSecond", "%s", statText(true, true).c_str());
            break;
        case CS::TempPowerRegen:
            tip = title + makeLocToken("RegeneratesPowerPerSecond", "%s", statText(true, true).c_str());
            break;
        default:
            break;
    }
    return true;
}

// Shows the total effect of the attribute at its present value and again at one point more, so the
// reader compares two totals instead of reading a difference. Both come from the same block
// function and cannot drift apart in wording.
void UIStatValue::attributeToolTip(const CharacterClass& c, int32_t value, std::string& tip) {
    namespace CS = CharacterStat;
    UIClientAccess& client = uiClient();
    // What the hero's skills add to a class rate for this attribute. It is either added to the
    // per-point rate here or handed to the class formula.
    auto bonus = [&](int32_t kind, int32_t attribute) { return client.heroSkillBonus(kind, attribute); };
    const int32_t stat = statIndex;
    const char* power = c.powerName.c_str();
    // The gains of n points of the attribute; lines marked "if > 0" are left
    // out when their number is not above 0.
    auto block = [&](int32_t n) {
        std::string out;
        auto optional = [&](double amount, const char* pattern) {
            if (amount > 0.0) out += format(pattern, amount);
        };
        switch (stat) {
            case CS::Strength:
                // The rate is a fraction, hence the factor 100: 0.01 per point at 50 points gives
                // +50.0%. The chances below are printed without that factor, so their rates are
                // already in percent.
                out += format("  +%.1f%% $$Damage$$\n",
                              double(c.damageMultPerStr + bonus(CS::MaxDamage, CS::Strength)) * n * 100.0);
                // The closing blank line is part of the optional text here, so it disappears
                // together with the chance; Dexterity adds its blank line separately.
                optional(double(n) * c.crushingBlowPerStr, "  +%.1f%% $$CrushingBlowChance$$\n\n");
                break;
            case CS::Dexterity:
                out += format("  +%d $$Defense$$\n", c.defenseForDexterity(n, bonus(CS::Defense, CS::Dexterity)));
                out += format("  +%d $$Attack$$\n", c.attackForDexterity(n, bonus(CS::Attack, CS::Dexterity)));
                optional(double(n) * c.deepWoundsPerDex, "  +%.1f%% $$DeepWoundsChance$$\n");
                optional(double(n) * c.magicCrushingBlowPerDex, "  +%.1f%% $$MagicCrushingBlowChance$$\n");
                out += "\n";
                break;
            case CS::Vitality: {
                out += format("  +%d $$Health$$\n", c.healthForVitality(n, bonus(CS::MaxHealth, CS::Vitality)));
                const double regen = double(n) * c.healthRegenPerVit;
                // Health regeneration is kept in hundredths: 40 points at 0.5 make 20, printed as
                // 0.200. Power regeneration below is printed undivided.
                if (regen > 0.0) out += format("  +%.3f $$HealthRegen$$\n", regen / 100.0);
                optional(double(n) * c.staminaPerVit, "  +%.1f $$Stamina$$\n");
                out += "\n";
                break;
            }
            case CS::Intelligence: {
                out += format("  +%d %s\n", c.powerForIntelligence(n, bonus(CS::MaxPower, CS::Intelligence)), power);
                const double regen = double(c.powerRegenPerInt + bonus(CS::PowerRegen, CS::Intelligence)) * n;
                if (regen > 0.0) out += format("  +%.2f %s $$RegenEverySecond$$\n", regen, power);
                optional(double(n) * c.criticalPerInt, "  +%.1f%% $$CriticalHitSpellChance$$\n");
                optional(double(n) * c.perceptionPerInt, "  +%.1f $$Perception$$\n\n");
                break;
            }
            case CS::Spirit: {
                const double regen = double(c.powerRegenPerSpr + bonus(CS::PowerRegen, CS::Spirit)) * n;
                if (regen > 0.0) out += format("  +%.2f %s $$RegenEverySecond$$\n", regen, power);
                // One figure has to hold for all four elements, so the smallest is taken: 12, 12,
                // 8 and 12 give 8. The flag makes the first element set the minimum; starting from
                // 0 would hold every positive result at 0.
                double resistance = 0.0;
                bool first = true;
                for (int32_t r :
                     {CS::ResistanceFire, CS::ResistanceCold, CS::ResistancePoison, CS::ResistanceLightning}) {
                    const double each = double(c.resistancePerSpr + bonus(r, CS::Spirit)) * n;
                    resistance = first ? each : std::min(resistance, each);
                    first = false;
                }
                // Printed even at 0.
                out += format("  +%.2f $$ToElementalResistances$$\n", resistance);
                // Left out only at exactly 0, unlike the optional lines, which need an amount
                // above 0.
                const int32_t gain = c.powerForSpirit(n, bonus(CS::MaxPower, CS::Spirit));
                if (gain != 0) out += format("  +%d %s\n", gain, power);
                out += "\n";
                break;
            }
            default:
                break;
        }
        return out;
    };
    // For attributes a highlight text takes the place of the stat's name as the heading.
    tip = highlightText.empty() ? "$$" + statName + "$$\n\n" : highlightText + "\n\n";
    tip += "$$BaseAmount$$: " + baseAmountText() + "\n";
    // Leaving out the maxed colour also leaves out the maxed mark; the base amount above carries
    // both, since the limit applies to the base.
    tip += "$$CurrentAmount$$: " + statText(true, false) + "\n";
    tip += block(value);
    // With a value of 25 this heads the block for 26 points.
    tip += format("$$StatAt$$ %d $$%s$$:\n", value + 1, statName.c_str());
    tip += block(value + 1);
    std::string skillName;
    int32_t nextLevel = 0, shortfall = 0;
    // Turns the stat's index into that of the matching base attribute, which heroStat reads from
    // the front of the same table: Strength becomes 0, the next attribute 1.
    const int32_t base = stat - CS::Strength;
    if (client.heroNextBonusSkill(base, skillName, nextLevel, shortfall)) {
        tip += "$$NextBonusSkill$$:\n";
        // The attribute needed is the present base plus what is missing: base 35 with a shortfall
        // of 5 shows 40.
        tip += makeLocToken("SkillLevelXAtYAttribute", "%s %d %d $$%s$$", skillName.c_str(), nextLevel,
                            shortfall + client.heroStat(base), statName.c_str());
    }
}
