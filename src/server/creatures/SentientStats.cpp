// Stat recalculation of a sentient in four passes, its base formulas and the
// dynamic stats that combat and skills ask for on demand.
#include <algorithm>
#include <array>
#include <cmath>

#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/Covenant.h"
#include "server/Sentient.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "shared/DamageRangeList.h"
#include "shared/SkillRules.h"

namespace {

using CS = CharacterStat::Value;

// Adds in 64 bits and narrows at the end, so large bonuses don't wrap round to negative stats.
int32_t saturatedSum(int32_t a, int64_t b) { return saturateToInt32(double(int64_t(a) + b)); }

// A multiplier sum m as a factor: 1 + m, or 1 / (1 - m) below 0.
double signedFactor(double m) { return m >= 0.0 ? 1.0 + m : 1.0 / (1.0 - m); }

// modifyRest reads a stored stat and writes it back, so a running value such as Power, which isn't
// rebuilt on an ordinary recalculation, would gain its modifiers again each time. Stats listed
// here are left out of those passes.
bool isFixedStat(int32_t stat) {
    return (stat >= CS::Skill1 && stat <= CS::Skill60) || stat == CS::Power ||
           (stat >= CS::Level && stat <= CS::XpNeeded) || (stat >= CS::Class && stat <= CS::SkillPointsLeft);
}

}  // namespace

// SkillList::sumDynamicStatChange (step 0) and sumDynamicStatMult in one
// pass: the passive skills that enhance any use add their change to value,
// and the sum of their multipliers is returned; the same terms in the same
// order as the two sums one after the other.
static float sumPassiveDynamicStat(const SkillList* list, const Entity* owner, float& value, int32_t kind) {
    float total = 0.0f;
    for (const SkillBase* base : list->skills) {
        const auto* skill = static_cast<const Skill*>(base);
        // Skills that lack a definition, aren't passive or can't be used now add neither a change
        // nor a multiplier.
        if (!skill || !skill->definition || !skill->definition->passive || !skill->isUsable()) continue;
        if (!canEnhance(*skill->definition, nullptr, nullptr, false)) continue;
        const int32_t level = skill->getEffectiveLevel(false);
        value += skill->definition->getDynamicStatChange(kind, level);
        const float rage = skill->definition->getDamagePerExtraRage(level);
        // Extra damage also grows with the power left after the skill's cost: at 0.5 per point, a
        // power of 60 and a cost of 20 add 20.
        if (kind == DynamicStat::ExtraDamage && rage > 0.0f && owner)
            value += rage * float(owner->getStat(CharacterStat::Power) - Skill::getPowerCost(skill, owner));
        total += skill->definition->getDynamicStatMult(kind, level);
    }
    return total;
}

// Flagged effects no longer count; the effect answers the rest.
static bool effectCounts(const StatusEffect* effect) { return !effect->removeFlag(); }

// Works for a single recalculation: recalculateStats builds it, then runs attributes, derived,
// strengthDamage and the last modifyRest in that order, each building on stats the earlier steps
// wrote. Effect sums and the item list are gathered at construction, so effects and inventory must
// not change while it is in use.
struct SentientStatPasses {
    Sentient& s;
    bool initialise;
    Covenant* covenant;
    // The counting effects' changes and multipliers per stat, summed once:
    // every pass of every stat reads them.
    std::array<int64_t, Sentient::kStatCount> effectChange{};
    std::array<double, Sentient::kStatCount> effectMult{};
    // The equipment's items, then the bookshelf's, in slot order: the items
    // of every stat's every pass.
    std::vector<const Item*> equipped;

    SentientStatPasses(Sentient& sentient, bool init) : s(sentient), initialise(init), covenant(s.getCovenant()) {
        for (const StatusEffect* effect : s.statusEffects()) {
            if (!effectCounts(effect) || !effect->counts()) continue;
            // Adding a 0 leaves every sum as it was (none is -0.0).
            const std::vector<int32_t>& changes = effect->statChanges.values;
            const std::vector<int32_t>& mults = effect->statMults.values;
            // The effect's vectors may be shorter than the stat table, so the loop stops at the
            // smaller size.
            const size_t changeCount = std::min(changes.size(), effectChange.size());
            for (size_t i = 0; i < changeCount; ++i) effectChange[i] += changes[i];
            const size_t multCount = std::min(mults.size(), effectMult.size());
            // Multipliers are stored in thousandths, so 250 is summed as 0.25.
            for (size_t i = 0; i < multCount; ++i) effectMult[i] += double(float(mults[i]) / 1000.0f);
        }
        if (Inventory* inventory = s.inventory()) {
            // The pointers are borrowed from the inventory, which keeps owning the items.
            for (int32_t group : {InventoryGroupIndex::Equipment, InventoryGroupIndex::Bookshelf})
                if (const InventorySlotGroup* holder = inventory->getGroup(group))
                    for (const ItemBase* item : holder->items)
                        if (item) equipped.push_back(static_cast<const Item*>(item));
        }
    }

    // Inventory::sumEquippedStat over the gathered items.
    void sumEquipped(int32_t stat, int32_t& value, int32_t pass) const {
        // Items act in passes 0 and 1, and in pass 2 on the attack speed alone; pass 3 has nothing
        // from them.
        if (pass < 0 || pass > 2 || (pass == 2 && stat != CS::AttackSpeed)) return;
        for (const Item* item : equipped) Item::applyStat(pass, stat, item, value);
    }

    // The effects' change of a stat in a pass (0 attributes only, 1 all).
    int32_t effectChangeOf(int32_t stat, int32_t pass) const {
        // Attributes take their changes in pass 0 within attributes(); other stats wait for pass
        // 1.
        if (pass == 1 || (pass == 0 && stat >= CS::Strength && stat <= CS::Spirit)) {
            const int64_t sum = effectChange[size_t(stat)];
            return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
        }
        return 0;
    }

    // The skills' changes and multipliers of every stat, summed at once and
    // again only after a stat their learning or levels read has changed (an
    // attribute a skill requires changes within the passes).
    static_assert(SkillDefinition::kStatCount == Sentient::kStatCount);
    // These tables are a cache filled on first use from const methods, hence mutable.
    mutable std::array<int64_t, Sentient::kStatCount> skillChange{};
    mutable std::array<float, Sentient::kStatCount> skillMult{};
    mutable std::array<uint8_t, Sentient::kStatCount> skillLevelStat{};
    mutable bool skillsSummed = false;
    mutable bool skillsStale = true;

    // Tells whether the tables can be read. A false result is kept as well until a write marks the
    // sums stale, so the bulk sum isn't tried for every stat.
    bool refreshSkills() const {
        if (skillsStale) {
            skillsSummed =
                s.skills() && s.skills()->sumAllStats(&s, skillChange.data(), skillMult.data(), skillLevelStat.data());
            skillsStale = false;
        }
        return skillsSummed;
    }
    // Needs a skill list: without one refreshSkills returns false and the fallback would go
    // through a null pointer. applyModifiers checks for this before calling.
    int32_t skillChangeOf(int32_t stat) const {
        if (!refreshSkills()) return s.skills()->sumStatChange(&s, stat);
        return int32_t(std::clamp<int64_t>(skillChange[size_t(stat)], INT32_MIN, INT32_MAX));
    }
    float skillMultOf(int32_t stat) const {
        return refreshSkills() ? skillMult[size_t(stat)] : s.skills()->sumStatMult(&s, stat);
    }

    int32_t get(int32_t stat) const { return s.stats().get(stat); }
    // Writes within the passes go through here, because a direct write to the stats would leave
    // the skill sums outdated.
    void set(int32_t stat, int32_t value) {
        // The comparison has to come before the write below. An unchanged value keeps the cache,
        // which spares a new sum over the skills.
        if (skillLevelStat[size_t(stat)] && s.stats().get(stat) != value) skillsStale = true;
        s.stats().set(stat, value);
    }
    float bonus(int32_t stat, int32_t attribute) const { return s.getSkillBonus(stat, attribute); }

    bool mayModify(int32_t stat) const {
        if (isFixedStat(stat)) return false;
        // Lives are a count the hero spends: a skill's lives come once a world
        // (startWorld), and a pass adding them would add them every time.
        if (stat == CS::Lives) return false;
        // A class with a positive fixed maximum keeps it untouched by modifiers. A maximum of 0 is
        // also set as it is in derived(), yet modifiers may still change it.
        if (stat == CS::MaxPower && s.characterClass() && s.characterClass()->maxPower > 0) return false;
        return true;
    }

    // Passes 0 and 1 add changes, pass 2 multiplies, and pass 3 is left with the formula variables
    // and the covenant's relics, plus rooting for the movement. The value is returned, not stored.
    int32_t applyModifiers(int32_t stat, int32_t value, int32_t pass) const {
        if (pass == 2) {
            double m = effectMult[size_t(stat)];
            if (s.skills()) m += double(skillMultOf(stat));
            // Rounds up: 10 with a sum of 0.25 gives 12.5 and so 13, while a sum of -0.25 gives 10
            // / 1.25 = 8.
            value = ceilToInt32(double(value) * signedFactor(m));
            // After the multiplication, so what items do to the attack speed in this pass isn't
            // multiplied by effects and skills.
            sumEquipped(stat, value, pass);
            return value;
        }
        value = s.applyFormulaVariable(stat, value, pass);
        sumEquipped(stat, value, pass);
        if (stat == CS::Movement) {
            // A rooting effect sets the movement to 0; the changes of the
            // effects after it still count, in order.
            for (const StatusEffect* effect : s.statusEffects()) {
                if (!effectCounts(effect)) continue;
                int32_t change = 0;
                if (pass == 0 || pass == 1) effect->addStatChange(stat, change, pass);
                value = saturatedSum(value, change);
                // In pass 1 a movement of 300 drops to 0 here, and a later effect's 20 makes it
                // 20. Pass 3 adds no changes, so there the rooting brings the value back to 0.
                if (effect->cantMove && effect->isActive() && !effect->ended) value = 0;
            }
        } else {
            value = saturatedSum(value, effectChangeOf(stat, pass));
        }
        // Comes after the loop over the effects, so skill changes add even to a movement that was
        // just set to 0.
        if (s.skills() && (pass == 0 || pass == 1)) value = saturatedSum(value, skillChangeOf(stat));
        if (covenant) covenant->applyRelicBonuses(&s, stat, value, pass);
        return value;
    }

    // Works on the stored values, so the stats it changes must have been set afresh earlier in the
    // recalculation; otherwise the modifiers would pile up from call to call.
    void modifyRest(int32_t pass) {
        for (int32_t stat = CS::Skill1; stat < Sentient::kStatCount; ++stat)
            if (mayModify(stat)) set(stat, applyModifiers(stat, get(stat), pass));
    }

    void attributes() {
        // Starting over from the base attributes drops the modifiers of the previous
        // recalculation.
        for (int32_t i = 0; i < 5; ++i) set(CS::Strength + i, get(CS::BaseStrength + i));
        for (int32_t stat = CS::Strength; stat <= CS::Spirit; ++stat) {
            int32_t value = get(stat);
            // Pass 1 is left out because effects and skills would add the same changes to the
            // attributes a second time. The order means additions are multiplied too: 10 plus 10
            // at 0.5 gives 30, not 25.
            for (int32_t pass : {0, 2, 3}) value = applyModifiers(stat, value, pass);
            set(stat, value);
        }
    }

    void derived() {
        const CharacterClass* c = s.characterClass();
        // Read after attributes() has finished, so the formulas below see the modified attributes
        // rather than the base ones.
        const int32_t vitality = get(CS::Vitality);
        const int32_t intelligence = get(CS::Intelligence), spirit = get(CS::Spirit);
        set(CS::MaxHealth, s.getBaseMaxHealth());
        // A class maximum of 0 or more is taken as it stands; a negative one means the maximum
        // comes from intelligence and spirit.
        if (c && c->maxPower >= 0) {
            set(CS::MaxPower, c->maxPower);
        } else {
            // Both parts are rounded down separately: 1.5 per point at 25 intelligence and 0.5 at
            // 15 spirit give 37 + 7 = 44, not 45.
            const double perInt = (c ? c->powerPerInt : 0.0f) + bonus(CS::MaxPower, CS::Intelligence);
            const double perSpr = (c ? c->powerPerSpr : 0.0f) + bonus(CS::MaxPower, CS::Spirit);
            set(CS::MaxPower, saturatedSum(floorToInt32(float(perInt) * float(intelligence)),
                                           floorToInt32(float(perSpr) * float(spirit))));
        }
        // Current power is set at the start alone, so later recalculations don't refill what has
        // been spent.
        if (initialise) set(CS::Power, c && c->powerStart >= 0 ? c->powerStart : get(CS::MaxPower));
        set(CS::MaxStamina,
            saturatedSum(floorToInt32(float(vitality) * (c ? c->staminaPerVit : 0.0f)), c ? c->staminaBase : 0));
        if (initialise) set(CS::Stamina, get(CS::MaxStamina));
        set(CS::Size, floorToInt32(double(s.getBaseScale()) * 100.0 + 0.5));
        set(CS::Defense, s.getBaseDefense());
        // Depends on the Defense stored just above and is rounded up: 0.04 at a defense of 120
        // gives 4.8 and so 5, which the five avoidance stats share.
        const int32_t avoidance =
            s.cannotAvoidAttacks() ? 0 : ceilToInt32((c ? c->specificMissTypePercent : 0.0f) * float(get(CS::Defense)));
        for (int32_t stat : {CS::Block, CS::Parry, CS::Deflection, CS::Dodge, CS::Evade}) set(stat, avoidance);
        set(CS::Attack, s.getBaseAttack());
        set(CS::Armor, s.getBaseArmor());
        // awardExperience and the reputation methods count on these two being renewed here after
        // each level change.
        if (gGameData) {
            set(CS::XpNeeded, gGameData->xpSpanOfLevel(get(CS::Level)));
            set(CS::ReputationPointsNeeded, gGameData->reputationSpanOfLevel(get(CS::ReputationLevel)));
        }
        set(CS::MinDamage, s.getBaseMinDamage());
        set(CS::MaxDamage, s.getBaseMaxDamage());
        set(CS::HealthRegen, floorToInt32(float(vitality) * (c ? c->healthRegenPerVit : 0.0f) +
                                          (c ? c->healthRegenPerSpr : 0.0f) * float(spirit)));
        set(CS::PowerRegen, 0);
        set(CS::Movement, s.baseMovement());
        // Physical and magic resistance are part of the range too, but getBaseResistance starts
        // them at 0.
        for (int32_t stat = CS::ResistancePhysical; stat <= CS::ResistanceMagic; ++stat)
            set(stat, s.getBaseResistance(stat));
        // The weapon's speed is shortened by its own fraction and turned into milliseconds: 2 s
        // with 0.25 gives 1500. Without a weapon the sentient's base attack time is used.
        if (const ItemBase* weapon = s.getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary)) {
            const float t = weapon->speed;
            set(CS::AttackSpeed, floorToInt32((t - t * weapon->weaponSpeed) * 1000.0f));
        } else {
            set(CS::AttackSpeed, floorToInt32(s.getBaseAttackTime() * 1000.0f));
        }
        set(CS::LightIntensity, truncToInt32(s.baseLightIntensity()));
        set(CS::Perception, floorToInt32(float(intelligence) * (c ? c->perceptionPerInt : 0.0f)));
        // The starting value is random, so setting it on every recalculation would roll it again.
        if (initialise && gGameData) set(CS::Stats, gGameData->randomStartingHappiness());
        for (int32_t stat :
             {CS::ArmorPiercing, CS::ExtraMoney, CS::ItemsChance, CS::MagicChance, CS::DisarmTrap, CS::LockPicking})
            set(stat, 0);
        // The penalties are starting values, set before pass 1 so that bonuses count against them:
        // -50 with a bonus of 30 ends at -20.
        if (s.hasUnluckyChallenge()) set(CS::MagicChance, -50);
        if (s.hasPovertyChallenge()) {
            set(CS::ExtraMoney, -50);
            set(CS::ItemsChance, -50);
        }
        // Has to stay last, since a base value set after it would wipe out the changes added here.
        modifyRest(1);
    }

    void strengthDamage() {
        // Adds the strength part between passes 1 and 2, so flat bonuses are raised by it and the
        // result is multiplied afterwards. A factor of 0.5 turns a minimum of 10 into 15.
        const double c = s.getStrengthDamageFactor();
        const int32_t low = get(CS::MinDamage), high = get(CS::MaxDamage);
        set(CS::MinDamage, saturatedSum(low, truncToInt32(double(low) * c)));
        set(CS::MaxDamage, saturatedSum(high, truncToInt32(double(high) * c)));
        modifyRest(2);
    }
};

// Rebuilds the stats from base values and hands the results to health, light, scale and covenant.
// With initialise set it also fills health, power and stamina, so a routine call should pass
// false.
void Sentient::recalculateStats(bool initialise) {
    SentientStatPasses passes(*this, initialise);
    passes.attributes();
    passes.derived();
    passes.strengthDamage();
    passes.modifyRest(3);
    // Halved after the last pass, so bonuses are halved along with the rest, and before
    // setMaxHealth, so the real limit follows. Integer division makes 101 into 50.
    if (hasFragileChallenge()) stats_.set(CharacterStat::MaxHealth, stats_.get(CharacterStat::MaxHealth) / 2);
    if (hasClumsyChallenge()) stats_.set(CharacterStat::Dexterity, stats_.get(CharacterStat::Dexterity) / 2);
    setMaxHealth(stats_.get(CharacterStat::MaxHealth));
    // Current health and power are lowered to the new maximum but not raised when it grows.
    if (health() > maxHealth()) setHealth(maxHealth());
    if (stats_.get(CharacterStat::Power) > stats_.get(CharacterStat::MaxPower))
        stats_.set(CharacterStat::Power, stats_.get(CharacterStat::MaxPower));
    // Waits for the final maximum, after the passes and the halving.
    if (initialise) setHealth(maxHealth());
    DamageRangeList own;
    // Without a skill or target, the totals leave out skill bonuses and the weapon's bonus against
    // a target. They replace the damage range that the passes worked out.
    getAttackDamage(nullptr, nullptr, own);
    const DamageTotals totals = own.getTotals();
    stats_.set(CharacterStat::MinDamage, totals.min);
    stats_.set(CharacterStat::MaxDamage, totals.max);
    // Limited before it is passed to the light just below.
    if (stats_.get(CharacterStat::LightIntensity) > 100) stats_.set(CharacterStat::LightIntensity, 100);
    setLightColor(Color{baseLightColor_[0], baseLightColor_[1], baseLightColor_[2]});
    setLightIntensity(float(stats_.get(CharacterStat::LightIntensity)));
    const int32_t size = stats_.get(CharacterStat::Size);
    // Size is a percentage, so 150 means a scale of 1.5.
    setScale(size == 100 ? 1.0f : float(size) / 100.0f);
    // Comes last so that the covenant works from this member's finished stats.
    if (Covenant* covenant = getCovenant()) covenant->recalculateStats(this);
}

// ---- Base formulas ----

int32_t Sentient::getBaseDefense() const {
    // Skills raise the defense gained per point of dexterity. Without a class that bonus is the
    // whole rate, so the result is 0 if there is none.
    const float extra = getSkillBonus(CharacterStat::Defense, CharacterStat::Dexterity);
    const int32_t dexterity = stats_.get(CharacterStat::Dexterity);
    return characterClass_ ? characterClass_->defenseForDexterity(dexterity, extra)
                           : floorToInt32(extra * float(dexterity));
}

int32_t Sentient::getBaseAttack() const {
    const float extra = getSkillBonus(CharacterStat::Attack, CharacterStat::Dexterity);
    const int32_t dexterity = stats_.get(CharacterStat::Dexterity);
    return characterClass_ ? characterClass_->attackForDexterity(dexterity, extra)
                           : floorToInt32(extra * float(dexterity));
}

// Adds a part from vitality to a fixed amount per level: 120 from vitality at level 10 with 8 per
// level gives 200. Without a class it is 0, whatever the skills grant.
int32_t Sentient::getBaseMaxHealth() const {
    if (!characterClass_) return 0;
    const float extra = getSkillBonus(CharacterStat::MaxHealth, CharacterStat::Vitality);
    const int32_t fromVitality = characterClass_->healthForVitality(stats_.get(CharacterStat::Vitality), extra);
    return saturatedSum(fromVitality, int64_t(stats_.get(CharacterStat::Level)) * characterClass_->healthPerLevel);
}

int32_t Sentient::getBaseResistance(int32_t stat) const {
    if (!characterClass_ || stat == CharacterStat::ResistancePhysical || stat == CharacterStat::ResistanceMagic)
        return 0;
    const float perSpirit = characterClass_->resistancePerSpr + getSkillBonus(stat, CharacterStat::Spirit);
    // Rounded down: 0.5 per point at 25 spirit gives 12.
    return floorToInt32(perSpirit * float(stats_.get(CharacterStat::Spirit)));
}

// A fraction to add to 1, not a finished factor: 0.01 per point at 50 strength gives about 0.5.
// getAttackDamage sums it with other multipliers, and strengthDamage applies it by itself.
float Sentient::getStrengthDamageFactor() const {
    const float perStrength = (characterClass_ ? characterClass_->damageMultPerStr : 0.0f) +
                              getSkillBonus(CharacterStat::MaxDamage, CharacterStat::Strength);
    return perStrength * float(stats_.get(CharacterStat::Strength));
}

// ---- Dynamic stats ----

float Sentient::getBaseDynamicStat(int32_t kind, Skill* skill) const {
    const CharacterClass* c = characterClass_;
    const float strength = float(stats_.get(CharacterStat::Strength));
    const float dexterity = float(stats_.get(CharacterStat::Dexterity));
    const float intelligence = float(stats_.get(CharacterStat::Intelligence));
    const float spirit = float(stats_.get(CharacterStat::Spirit));
    float value = 0.0f;
    switch (kind) {
        case DynamicStat::CriticalHit:
        case DynamicStat::CriticalHeal:
        case DynamicStat::MagicCriticalHit:
            // The constant is what remains at zero intelligence or without a class: 0.1 per point
            // at 40 intelligence gives 4 + 5 = 9.
            value = intelligence * (c ? c->criticalPerInt : 0.0f) + 5.0f;
            break;
        case DynamicStat::CrushingBlow:
            value = strength * (c ? c->crushingBlowPerStr : 0.0f) + 2.0f;
            break;
        case DynamicStat::StunningBlow:
            value = 2.0f;
            break;
        case DynamicStat::DeepWounds:
            value = dexterity * (c ? c->deepWoundsPerDex : 0.0f) + 2.0f;
            break;
        case DynamicStat::MagicCrushingBlow:
            value = dexterity * (c ? c->magicCrushingBlowPerDex : 0.0f) + 2.0f;
            break;
        // These act as factors, so they start at 1, where they change nothing.
        case DynamicStat::PowerGainMult:
        case DynamicStat::GeneralPower:
            value = 1.0f;
            break;
        case DynamicStat::InCombatPowerGainMult:
            value = c ? c->combatPowerRegenMultiplier : 0.0f;
            break;
        case DynamicStat::PowerRegen:
            value =
                (c ? c->basePowerRegen : 0.0f) +
                ((c ? c->powerRegenPerSpr : 0.0f) + getSkillBonus(CharacterStat::PowerRegen, CharacterStat::Spirit)) *
                    spirit +
                ((c ? c->powerRegenPerInt : 0.0f) +
                 getSkillBonus(CharacterStat::PowerRegen, CharacterStat::Intelligence)) *
                    intelligence;
            break;
        default:
            // Kinds within this range start at 1 like the factors above. The others start at 0, so
            // a multiplier has no effect on them until a change has been added.
            value = kind >= DynamicStat::ScoreKillMult && kind <= DynamicStat::AggressionMult ? 1.0f : 0.0f;
            break;
    }
    return getDynamicStatValue(value, kind, skill);
}

float Sentient::getDynamicStatValue(float value, int32_t kind, Skill* skill) const {
    // The kind indexes the effects' arrays below, so one outside the range returns the value as it
    // came.
    if (kind < 0 || kind >= DynamicStat::Count) return value;
    // The value and the multiplier sum each take their terms in the same
    // order as summing them one after the other would: skills, effects,
    // then the equipment; one pass over each feeds both.
    float m = skill ? skill->getDynamicStatMult(kind) : 0.0f;
    // Step 0 changes are added before the multiplier and step 2 changes after it, so the former
    // are scaled and the latter are not.
    if (skill) skill->addDynamicStatChange(value, kind, 0);
    if (skills_) m += sumPassiveDynamicStat(skills_, this, value, kind);
    for (const StatusEffect* effect : statusEffects_) {
        // The two sums use different tests: a change needs a valid effect, a multiplier just one
        // that isn't flagged for removal.
        if (effect->isValid()) value += effect->dynamicStatChanges[kind];
        if (!effect->removeFlag()) m += effect->dynamicStatMults[kind];
    }
    // The equipment group once, not once per slot and sum: its slots that
    // hold an item, as getItem reads them.
    const InventorySlotGroup* equipment = inventory_ ? inventory_->getGroup(InventoryGroupIndex::Equipment) : nullptr;
    // The smallest of the three limits keeps the index inside the item vector, and a missing
    // inventory or group gives no slots.
    const int32_t slots =
        equipment ? std::min({Inventory::kEquipmentSlots, equipment->slotCount, int32_t(equipment->items.size())}) : 0;
    for (int32_t slot = 0; slot < slots; ++slot) {
        const auto* item = static_cast<const Item*>(equipment->items[size_t(slot)]);
        if (!item || item->isDestroyedOrBroken()) continue;
        value += item->getDynamicStatChange(kind);
        m += item->getDynamicStatMult(kind);
    }
    // A value of 6 becomes 9 at a sum of 0.5 and 6 / 1.5 = 4 at -0.5; a sum of 0 matches neither
    // line.
    if (m > 0.0f) value *= 1.0f + m;
    if (m < 0.0f) value /= 1.0f - m;
    if (skill) skill->addDynamicStatChange(value, kind, 2);
    if (skills_) skills_->sumDynamicStatChange(this, value, kind, 2);
    return value;
}

// Runs a value through the defender's skills and effects in the same order as getDynamicStatValue,
// but doesn't look at the defender's equipment. A null defender leaves the value as it is.
float Sentient::adjustDefendingDynamicStat(const Sentient* defender, int32_t kind, float value) {
    if (!defender || kind < 0 || kind >= DynamicStat::Count) return value;
    if (defender->skills_) defender->skills_->sumDefendingDynamicStatChange(defender, value, kind, 0);
    for (const StatusEffect* effect : defender->statusEffects_)
        if (effect->isValid()) value += effect->defendingDynamicStatChanges[kind];
    float m = defender->skills_ ? defender->skills_->sumDefendingDynamicStatMult(defender, kind) : 0.0f;
    for (const StatusEffect* effect : defender->statusEffects_)
        if (!effect->removeFlag()) m += effect->defendingDynamicStatMults[kind];
    // The step 0 changes above are scaled here, while those of step 2 below are added unscaled.
    if (m > 0.0f) value *= 1.0f + m;
    if (m < 0.0f) value /= 1.0f - m;
    if (defender->skills_) defender->skills_->sumDefendingDynamicStatChange(defender, value, kind, 2);
    return value;
}

int32_t Sentient::adjustIntStat(int32_t value, int32_t kind, Skill* skill) const {
    // The fraction is cut off towards zero, so 7.9 becomes 7 and -7.9 becomes -7.
    return truncToInt32(getDynamicStatValue(float(value), kind, skill));
}
