// Combat values, wear, worth and every price derived from it. Arithmetic is
// in 32-bit floats, each named step a float before it is used again, so both
// halves of the game agree.
#include <cmath>

#include "engine/core/Print.h"
#include "engine/core/WorldGrid.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/RuleFormulas.h"
#include "shared/ItemBase.h"
#include "shared/StatusEffectBase.h"

namespace {
// Weight of one point of a stat. Without game data it is 0, so weighted terms add nothing and a
// product with a bare weight becomes 0. The index is not checked.
float vep(int32_t kind) { return gGameData ? gGameData->valueEachPoint[kind] : 0.0f; }

float priceIncrease(float value) { return gGameData ? gGameData->priceIncreaseMult(value) : 1.0f; }

// How much an armour class multiplies the worth of its armour.
float armorClassFactor(int32_t basicType) {
    if (!gGameData) return 1.0f;
    switch (basicType) {
        case ItemRequirement::ArmorCloth:
            return gGameData->armorValueMultCloth;
        case ItemRequirement::ArmorLeather:
            return gGameData->armorValueMultLeather;
        case ItemRequirement::ArmorMail:
            return gGameData->armorValueMultMail;
        case ItemRequirement::ArmorPlate:
            return gGameData->armorValueMultPlate;
        // Capes and whatever else lies outside the four classes count their armour unscaled.
        default:
            return 1.0f;
    }
}

// The part of the worth that an item's type values give.
float typeWorth(float dps, float baseValue, int32_t armor, int32_t basicType, int32_t defense) {
    // baseValue goes in without a weight, while dps, armour and defence are points that need one.
    // With weights 2, 1 and 3, dps 6, baseValue 10, armour 20 of factor 1 and defence 4 give 12 +
    // 10 + 20 + 12 = 54.
    return vep(ItemValueStat::Dps) * dps + baseValue +
           vep(ItemValueStat::Armor) * float(armor) * armorClassFactor(basicType) +
           vep(ItemValueStat::Defense) * float(defense);
}

// The current world's difficulty; Normal without a world.
int32_t worldDifficulty() {
    const int32_t difficulty = gWorldGrid ? gWorldGrid->getDifficulty() : WorldDifficultyLevel::Normal;
    // getLinkedMonsterLevel uses the result as an array index, so a value outside the known levels
    // must not get through.
    return difficulty >= 0 && difficulty < WorldDifficultyLevel::Count ? difficulty : WorldDifficultyLevel::Normal;
}
}  // namespace

// The flat change joins the base before the multiplier applies, and the fraction is cut off last:
// base 40, change 5 and armorMult 0.1 give 49.5, so 49.
int32_t ItemBase::getArmor() const {
    return truncToInt32((float(statChanges.get(CharacterStat::Armor)) + float(baseArmor)) * (1.0f + armorMult));
}

int32_t ItemBase::getDefense() const {
    return truncToInt32((float(statChanges.get(CharacterStat::Defense)) + float(baseDefense)) * (1.0f + defenseMult));
}

// Only physical damage takes the stat change and the multipliers, and the two multipliers are
// added, not compounded: 10 base, 2 change and 0.25 + 0.25 give 12 x 1.5 = 18. Other types return
// their stored number, and an unknown type returns 0.
int32_t ItemBase::getMinDamage(int32_t type) const {
    if (type == kAllDamageTypes) {
        int64_t sum = 0;
        // Each type is already truncated when it is summed, so the total equals the sum of the
        // single types. The 64-bit sum cannot overflow before it is clamped.
        for (int32_t t = 0; t < DamageType::Count; ++t) sum += getMinDamage(t);
        return saturateToInt32(double(sum));
    }
    if (type < 0 || type >= DamageType::Count) return 0;
    if (type != DamageType::Physical) return minDamage[type];
    return truncToInt32((1.0f + damageMult + minDamageMult) *
                        (float(statChanges.get(CharacterStat::MinDamage)) + float(minDamage[DamageType::Physical])));
}

int32_t ItemBase::getMaxDamage(int32_t type) const {
    if (type == kAllDamageTypes) {
        int64_t sum = 0;
        for (int32_t t = 0; t < DamageType::Count; ++t) sum += getMaxDamage(t);
        return saturateToInt32(double(sum));
    }
    if (type < 0 || type >= DamageType::Count) return 0;
    if (type != DamageType::Physical) return maxDamage[type];
    return truncToInt32((1.0f + damageMult + maxDamageMult) *
                        (float(statChanges.get(CharacterStat::MaxDamage)) + float(maxDamage[DamageType::Physical])));
}

// weaponSpeed is the fraction taken off the attack time. Speed 2 with weaponSpeed 0.25 gives 1.5,
// so damage of 6 to 12 makes 18 / 3 = 6 per second.
float ItemBase::getDps() const {
    const float attackTime = speed - speed * weaponSpeed;
    const int32_t low = getMinDamage(kAllDamageTypes);
    const int32_t high = getMaxDamage(kAllDamageTypes);
    // The negated test also turns away a NaN attack time, and nothing is divided by zero.
    if (!(attackTime > 0.0f) || (low <= 0 && high <= 0)) return 0.0f;
    return (float(low) + float(high)) / (2.0f * attackTime);
}

// Relies on the weapon kinds standing side by side in the enum, from WeaponDagger to WeaponBow.
bool ItemBase::isWeapon() const {
    return basicType >= ItemRequirement::WeaponDagger && basicType <= ItemRequirement::WeaponBow;
}

bool ItemBase::isArmor() const {
    return (basicType >= ItemRequirement::ArmorCloth && basicType <= ItemRequirement::ArmorPlate) ||
           basicType == ItemRequirement::Cape;
}

// A maxDurability of 0 means the item cannot wear out, so its durability is then ignored.
bool ItemBase::isBroken() const { return broken || (maxDurability > 0 && durability < 1); }

// The limit includes durabilityMult: 40 with a mult of 0.5 makes 60, so 14 left counts as badly
// worn and 15, exactly a quarter, does not. A limit of 0 is ruled out before the division.
bool ItemBase::isBadlyWorn() const {
    const int32_t most = truncToInt32((1.0f + durabilityMult) * float(maxDurability));
    return most != 0 && float(durability) / float(most) < 0.25f;
}

// Fills the cached worth of a single item, before the multiplier that getValue applies. Additive
// terms come first, then the factors, then the price increase, and changing that order changes
// prices.
void ItemBase::computeValue() const {
    worth = 0;
    // Tests the flag and not isBroken(), so an item merely worn down to 0 durability keeps a
    // worth, from which getRepairCost can work out its price.
    if (broken || noDrop) return;
    if (linkedMonster) {
        computeLinkedMonsterValue();
        return;
    }
    // getDps and getArmor already contain the stat changes for damage and armour, so those get no
    // line below. Defence goes in as the bare base because its stat change is added separately.
    float w = typeWorth(getDps(), baseValue, getArmor(), basicType, baseDefense);
    // The gain counts as the middle of its range: 20 to 40 is worth 30 points.
    w += float(minHealthGain + maxHealthGain) * 0.5f * vep(ItemValueStat::HealthGain);
    w += float(minPowerGain + maxPowerGain) * 0.5f * vep(ItemValueStat::PowerGain);
    auto stat = [this](int32_t index) { return float(statChanges.get(index)); };
    // This loop and the next walk ranges of the enum, so a stat placed between the ends would be
    // priced with them.
    for (int32_t s = CharacterStat::Strength; s <= CharacterStat::Spirit; ++s)
        w += stat(s) * vep(ItemValueStat::Attribute);
    for (int32_t s = CharacterStat::ResistancePhysical; s <= CharacterStat::ResistanceMagic; ++s)
        w += stat(s) * vep(ItemValueStat::Resistance);
    w += stat(CharacterStat::Defense) * vep(ItemValueStat::Defense);
    w += stat(CharacterStat::Attack) * vep(ItemValueStat::Attack);
    w += stat(CharacterStat::Power) * vep(ItemValueStat::Power);
    w += stat(CharacterStat::MaxPower) * vep(ItemValueStat::MaxPower);
    w += stat(CharacterStat::MaxHealth) * vep(ItemValueStat::MaxHealth);
    // Health regeneration is counted in hundredths: a change of 250 is 2.5 points.
    w += stat(CharacterStat::HealthRegen) / 100.0f * vep(ItemValueStat::HealthRegen);
    w += stat(CharacterStat::PowerRegen) * vep(ItemValueStat::PowerRegen);
    w += stat(CharacterStat::Movement) * vep(ItemValueStat::Movement);
    w += stat(CharacterStat::MaxStamina) * vep(ItemValueStat::MaxStamina);
    w += stat(CharacterStat::ExtraMoney) * vep(ItemValueStat::ExtraMoney);
    w += stat(CharacterStat::ItemsChance) * vep(ItemValueStat::ItemsChance);
    w += stat(CharacterStat::MagicChance) * vep(ItemValueStat::MagicChance);
    w += stat(CharacterStat::LightIntensity) * vep(ItemValueStat::LightIntensity);
    w += stat(CharacterStat::Perception) * vep(ItemValueStat::Perception);
    w += stat(CharacterStat::DisarmTrap) * vep(ItemValueStat::DisarmTrap);
    w += stat(CharacterStat::ArmorPiercing) * vep(ItemValueStat::ArmorPiercing);
    w += dynamicStatMults[DynamicStat::CriticalHit] * vep(ItemValueStat::CriticalHit);
    w += dynamicStatMults[DynamicStat::CrushingBlow] * vep(ItemValueStat::CrushingBlow);
    w += dynamicStatMults[DynamicStat::StunningBlow] * vep(ItemValueStat::StunningBlow);
    w += dynamicStatMults[DynamicStat::DeepWounds] * vep(ItemValueStat::DeepWounds);
    // Subtracted, because a negative change shortens casting: with a positive weight, -0.1 raises
    // the worth.
    w -= dynamicStatMults[DynamicStat::CastTime] * vep(ItemValueStat::CastTime);
    // Covenant multipliers are factors around 1, so the distance from 1 is turned into percent
    // points: 1.05 counts as 5, and 1 adds nothing.
    w += (covenantMults[CovenantMultiplier::Influence] - 1.0f) * 100.0f * vep(ItemValueStat::Influence);
    w += (covenantMults[CovenantMultiplier::Taxes] - 1.0f) * 100.0f * vep(ItemValueStat::Taxes);
    w += (covenantMults[CovenantMultiplier::LifeStone] - 1.0f) * 100.0f * vep(ItemValueStat::Lifestone);
    w += (covenantMults[CovenantMultiplier::DiplomacyPositive] - 1.0f) * 100.0f * vep(ItemValueStat::Diplomacy);
    if (useEffect) w += useEffect->computeValue();
    if (itemType == ItemType::Bag) w += float(size) * vep(ItemValueStat::BagSlot);
    if (itemType == ItemType::HandBoth) w *= vep(ItemValueStat::TwoHanded);
    // The factor applies once per listed type, so two types multiply the worth by its square.
    for (size_t i = 0; i < enemyTypes.size(); ++i) w *= vep(ItemValueStat::Enemy);
    for (size_t i = 0; i < friendTypes.size(); ++i) w *= vep(ItemValueStat::Friend);
    // Only lowered requirements change the worth: a mult of 0.75 with weight 2 gives a factor of 1
    // + 0.25 x 2 = 1.5.
    if (requirementsMult < 1.0f) w *= 1.0f + (1.0f - requirementsMult) * vep(ItemValueStat::RequirementsMult);
    w *= 1.0f + vep(ItemValueStat::DurabilityMult) * durabilityMult;
    w *= valueMult;
    // The increase depends on the amount itself, so it has to see w after every other factor.
    w *= priceIncrease(w);
    // A small negative amount such as -0.5 would floor to -1, which getValue reads as not yet
    // computed, so amounts at or below zero are stored as 0.
    worth = w > 0.0f ? floorToInt32(w) : 0;
}

// The multiplier is applied on each call and is not part of the cache. Rounding up comes after the
// stack count: worth 5, mult 0.5 and a stack of 3 give 8, not three times 3. Quest starters count
// their stack even when one item is asked for.
int32_t ItemBase::getValue(bool wholeStack) const {
    // -1 marks a worth not yet computed. Code that changes something the worth is built from must
    // set it back, or the old amount stays.
    if (worth == -1) computeValue();
    const float mult = getValueMultiplier();
    if ((wholeStack && maxStack > 1) || itemType == ItemType::QuestStart)
        return ceilToInt32(mult * float(stackCount) * float(worth));
    return ceilToInt32(mult * float(worth));
}

int32_t ItemBase::getSellPrice() const {
    const int32_t value = getValue(false);
    const float factor = gGameData ? gGameData->sellPercentForPrice(value) : 0.0f;
    // The subtraction runs in double so that it cannot overflow. Value 100 at a factor of 0.25
    // with a repair cost of 10 sells for 15.
    const int32_t price = saturateToInt32(double(floorToInt32(float(value) * factor)) - double(getRepairCost()));
    // A worn item whose repair costs more than it fetches sells for nothing.
    return price > 0 ? price : 0;
}

// The full cost is scaled by the share of durability lost: value 200, factor 0.25 and 20 of 50
// left give 50 x 30 / 50 = 30. Crystal and obsidian items cost nothing, and a limit of 0 returns
// before the division.
int32_t ItemBase::getRepairCost() const {
    const int32_t most = truncToInt32((1.0f + durabilityMult) * float(maxDurability));
    if (most == 0 || crystal || obsidian || durability >= most) return 0;
    const int32_t value = getValue(false);
    const float factor = gGameData ? gGameData->repairCostPercentForPrice(value) : 0.0f;
    return ceilToInt32(float(value) * factor * float(most - durability) / float(most));
}

// Charges the plain type's price in full and only a percentage of what this copy is worth beyond
// it. With a plain price of 100, a value of 180 and gamblePercent 0.5 the price is 140.
int32_t ItemBase::getGamblePrice() const {
    const ItemTypeValues values = readItemTypeValues(getBaseEntry(), *this);
    float dps = 0.0f;
    if (values.speed > 0.0f && (values.minDamage > 0 || values.maxDamage > 0))
        dps = (float(values.minDamage) + float(values.maxDamage)) / (2.0f * values.speed);
    const float base = typeWorth(dps, baseValue, values.armor, basicType, values.defense);
    const int32_t home = ceilToInt32(base * priceIncrease(base));
    int32_t extra = saturateToInt32(double(getValue(false)) - double(home));
    // A copy worth less than its plain type still costs the plain price.
    if (extra < 0) extra = 0;
    const float percent = gGameData ? gGameData->gamblePercent : 0.0f;
    const int32_t price = ceilToInt32(percent * float(extra) + float(home));
    if (maxStack >= 2 && stackCount >= 2) return saturatingMultiply(price, stackCount);
    return price;
}

int32_t ItemBase::getLinkedMonsterLevel() const {
    const int32_t level = linkedMonster ? linkedMonster->getInt("Level") : 0;
    const int32_t start = gGameData ? gGameData->difficultyMonsterLevelStart[worldDifficulty()] : 0;
    // The difficulty's starting level is added to the entry's own: level 5 with a start of 20
    // gives 25.
    return saturateToInt32(double(level) + double(start));
}

// Without an archetype x stays 0, so linkMonsterArchetype has to run before the worth is first
// asked for.
void ItemBase::computeLinkedMonsterValue() const {
    float x = 0.0f;
    if (linkedArchetype)
        x = vep(ItemValueStat::GuardLevel) * float(getLinkedMonsterLevel()) * linkedArchetype->xpMult *
            linkedArchetype->guardValueMult;
    worth = floorToInt32(x * priceIncrease(x));
}

void ItemBase::computeLinkedMonsterBonus() const {
    if (linkedMonsterBonus != -1) return;
    // Stored before the link is tested, so an item without a monster is remembered as 0 and not
    // examined again.
    linkedMonsterBonus = 0;
    if (!linkedMonster) return;
    const float xpMult = linkedArchetype ? linkedArchetype->xpMult : 0.0f;
    linkedMonsterBonus = floorToInt32(vep(ItemValueStat::GuardLevelTax) * float(getLinkedMonsterLevel()) * xpMult);
}

int32_t ItemBase::getLinkedMonsterBonus() const {
    // A broken item returns before the cache is touched, so the full bonus is there again once it
    // is repaired.
    if (isBroken()) return 0;
    computeLinkedMonsterBonus();
    return linkedMonsterBonus;
}

void ItemBase::linkMonsterArchetype() {
    // Cleared first, so each early return leaves no archetype from an earlier link.
    linkedArchetype = nullptr;
    if (!linkedMonster || !gGameData) return;
    int32_t type = linkedMonster->type;
    // An entry without a type of its own takes that of its direct base; the search goes no further
    // up.
    if (type == EntryTypeNone && linkedMonster->base) type = linkedMonster->base->type;
    if (type != EntryTypeMonsterType) return;
    linkedArchetype = gGameData->findMonsterArchetype(linkedMonster->getString("Archetype"));
}

float ItemBase::getTimeOnGround() const {
    // A time set on the item wins over the rarity's; 0 means none is set.
    if (timeOnGround != 0.0f) return timeOnGround;
    if (!gGameData || rarity < 0 || rarity >= ItemRarity::Count) return 0.0f;
    return gGameData->baseItemTimeOnGround * gGameData->itemTimeOnGroundMult[rarity];
}

bool ItemBase::needsIdentify() const { return !identified && !alwaysIdentified && (prefixCount + suffixCount) > 0; }

void ItemBase::setStackCount(int32_t count) {
    // An unchanged count keeps both cached amounts; a real change marks them for recomputing.
    if (count == stackCount) return;
    stackCount = count;
    worth = -1;
    linkedMonsterBonus = -1;
}

// A share of a share: the stack's value times the sell percentage, times the identify percentage.
// Value 200 at 0.25 and 0.5 costs 25. Repair cost plays no part here.
int32_t identifyCost(const ItemBase* item) {
    if (!item || !item->needsIdentify() || !gGameData) return 0;
    const int32_t value = item->getValue(true);
    const double sold = double(value) * double(gGameData->sellPercentForPrice(value));
    // Narrowing to float before rounding up drops tiny excesses left in the double, which would
    // otherwise add 1 to the fee.
    const float fee = float(double(gGameData->identifyCostPercentForPrice(value)) * sold);
    return ceilToInt32(fee);
}

void reportUnknownItemEntry(const std::string& name) {
    printError("Dropped an item of unknown entry %s\n", name.c_str());
}
