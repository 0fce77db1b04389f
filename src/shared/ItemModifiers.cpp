// Magic modifiers on an item: which it may take, how one is recorded, the
// rarity they give, and how the recorded list turns into the item's values.
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "shared/ItemBase.h"
#include "shared/ModifierTemplate.h"

namespace {
// Without a random system each draw is 0, so randomModifierStrength then gives 0, the weakest
// strength.
float drawGeneral() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

// Names match by exact, case-sensitive comparison; an empty list shares nothing.
bool sharesName(const std::vector<std::string>& names, const std::vector<std::string>& others) {
    for (const std::string& name : names)
        for (const std::string& other : others)
            if (name == other) return true;
    return false;
}

// The share of a full suit's armour of an item type; 0 for the types that
// have none.
float armorPieceShare(int32_t itemType) {
    // The type indexes the table directly, so it is bounded first. applyModifiers takes a share of
    // 0 as "do not scale".
    if (!gGameData || itemType < 0 || itemType >= kArmorPieceCount) return 0.0f;
    return gGameData->balanceArmorPiecePercent[itemType];
}

// The 0 given without game data is neutral for the bonuses that are added up.
float gameFloat(float GameSystemConstants::*member) { return gGameData ? gGameData->*member : 0.0f; }

// Appends the archetypes it can find to out. The factor is replaced, not summed: one value serves
// the whole list, and the last modifier with a known name sets it. If no name is known, both out
// and mult stay as they were.
void addArchetypes(const std::vector<std::string>& names, std::vector<MonsterArchetypeDefinition*>& out, float& mult,
                   float modifierMult) {
    if (!gGameData) return;
    bool found = false;
    for (const std::string& name : names) {
        if (MonsterArchetypeDefinition* archetype = gGameData->findMonsterArchetype(name)) {
            out.push_back(archetype);
            found = true;
        }
    }
    if (found) mult = modifierMult;
}
}  // namespace

// The first draw picks the half, the second the place in it: about two thirds of the strengths
// fall below 0.5. Draws of 0.3 and 0.8 give 0.4; draws of 0.7 and 0.8 give 0.9.
float randomModifierStrength() {
    const float r = drawGeneral();
    if (r < 0.66f) return drawGeneral() * 0.5f;
    return 0.5f + drawGeneral() * 0.5f;
}

// Maps a strength onto the whole numbers within 20 percent of the value, the ends rounded
// outwards. For 10 the range is 8 to 12, five results: strength 0.5 gives 8 + floor(2.5) = 10. The
// same strength gives the same result each time, which lets a record carry the strength instead of
// the value.
int32_t randomizeInt20Percent(int32_t value, float strength) {
    const float v = float(value);
    const float d = std::fabs(0.2f * v);
    const int64_t low = floorToInt32(v - d);
    const int64_t high = ceilToInt32(v + d);
    int64_t g = low + floorToInt32(float(high - low + 1) * strength);
    // Rounding outwards can bring 0 into the range: 1 spreads over 0 to 2 and -1 over -2 to 0.
    // These two lines keep the sign, so that a small change does not vanish.
    if (value >= 1 && g < 1) g = 1;
    if (value <= 0 && g > -1) g = -1;
    // Has to follow the sign rule: for value 0 that rule gives -1, and the range 0 to 0 brings it
    // back to 0. The upper bound also catches a product that float rounding lifted past the last
    // step.
    if (g < low) g = low;
    if (g > high) g = high;
    return int32_t(g);
}

// Linear between 80 and 120 percent of the value: 10 at strength 0.25 gives 8 + 0.25 * 4 = 9.
// applyModifiers calls it for values above zero alone and takes the others unspread.
float randomizeFloat20Percent(float value, float strength) {
    const float d = 0.2f * value;
    const float low = value - d;
    const float high = value + d;
    if (low < 0.0f) return strength * high;
    return low + strength * (high - low);
}

// Level times the "PerLevel" key plus the "Base" key of the stem: 1.5 per level and a base of 4
// give 19 at level 10. Without an entry the two defaults go through the same formula.
float readBasePerLevel(const DatabaseEntry* entry, std::string_view stem, int32_t level, float defaultBase,
                       float defaultPerLevel) {
    if (!entry) return defaultPerLevel * float(level) + defaultBase;
    const std::string key(stem);
    return entry->getFloat(key + "PerLevel", defaultPerLevel) * float(level) +
           entry->getFloat(key + "Base", defaultBase);
}

// The durability family also fits an item that merely has durability, even if its entry does not
// list it, so maxDurability has to be set before modifiers are tested.
bool ItemBase::hasMagicRequirement(int32_t requirement) const {
    if (requirement == MagicRequirement::None) return true;
    for (int32_t offered : magicRequirements)
        if (offered == requirement) return true;
    return requirement == MagicRequirement::Durability && maxDurability >= 1;
}

// True if the modifier would give a key the item already has, either as its own value or through a
// recorded modifier. An empty string counts as not having the key.
bool ItemBase::modifierKeyPresent(const std::string& own, const DatabaseEntry* modifier, std::string_view key) const {
    if (!modifier || modifier->getString(key).empty()) return false;
    if (!own.empty()) return true;
    for (const ItemModifier& recorded : modifiers)
        if (recorded.entry && !recorded.entry->getString(key).empty()) return true;
    return false;
}

// Changes nothing on the item. ignoreRequirements lifts the modifiersAllowed, family and item type
// tests, but the conflicts with what the item already carries still apply.
bool ItemBase::canTakeModifier(DatabaseEntry* modifier, bool ignoreRequirements) const {
    if (!modifier) return false;
    ModifierTemplate scratch;
    const ModifierTemplate& m = ModifierTemplate::of(modifier, scratch);
    if (!ignoreRequirements) {
        if (!modifiersAllowed || !hasMagicRequirement(m.magicRequirement)) return false;
        if (m.itemTypeRequirement != ItemType::Other && m.itemTypeRequirement != itemType) return false;
    }
    // An archetype may be named by one modifier only, be it as enemy or friend, so both lists are
    // compared crosswise.
    const bool hasTypes = !m.enemyTypeNames.empty() || !m.friendTypeNames.empty();
    // The item's own skill counts as well as those of recorded modifiers, whose skills reach these
    // fields only in applyModifiers.
    bool ownOnHit = !onHitSkill.empty();
    bool ownWhenHit = !whenHitSkill.empty();
    for (const ItemModifier& recorded : modifiers) {
        ModifierTemplate otherScratch;
        const ModifierTemplate& other = ModifierTemplate::of(recorded.entry, otherScratch);
        if (hasTypes) {
            for (const std::vector<std::string>* names : {&other.enemyTypeNames, &other.friendTypeNames})
                if (sharesName(*names, m.enemyTypeNames) || sharesName(*names, m.friendTypeNames)) return false;
        }
        ownOnHit = ownOnHit || !other.onHitSkill.empty();
        ownWhenHit = ownWhenHit || !other.whenHitSkill.empty();
    }
    if (!m.onHitSkill.empty() && ownOnHit) return false;
    if (!m.whenHitSkill.empty() && ownWhenHit) return false;
    return true;
}

// Records the modifier and updates names, rarity and level requirement; its stats wait for
// applyModifiers. A refused modifier leaves the item unchanged. A negative strength asks for a
// random one, while a record passes the strength it stored.
bool ItemBase::addMagicModifier(bool ignoreRequirements, DatabaseEntry* modifier, float strength) {
    if (!canTakeModifier(modifier, ignoreRequirements)) return false;
    if (strength < 0.0f) strength = randomModifierStrength();
    ModifierTemplate scratch;
    const ModifierTemplate& m = ModifierTemplate::of(modifier, scratch);
    if (m.prefix) {
        ++prefixCount;
        prefixName = m.name;
    } else {
        ++suffixCount;
        suffixName = m.name;
    }
    // Three or more modifiers: the name shows neither.
    if (prefixCount + suffixCount > 2) {
        prefixName.clear();
        suffixName.clear();
    }
    // The rarity is derived from the length of the list, so the modifier must be in it first.
    modifiers.push_back(ItemModifier{modifier, strength});
    updateRarityFromModifiers();
    if (isSpecialRarity()) {
        if (m.minLevel > levelRequirement) levelRequirement = m.minLevel;
        // Both candidates can only raise the requirement. A modifier of item level 30 with a
        // factor of 0.5 asks for level 15. requirementsMult comes on top later, in applyModifiers.
        const int32_t byLevel = floorToInt32(float(m.itemLevel) * modifierLevelRequirement);
        if (byLevel > levelRequirement) levelRequirement = byLevel;
    }
    return true;
}

// One modifier gives Common and each further one, up to four, the next rarity value. With none or
// more than four the rarity stays as it is.
void ItemBase::updateRarityFromModifiers() {
    if (isSpecialRarity() || itemType == ItemType::Tome || itemType == ItemType::Food) return;
    const size_t n = modifiers.size();
    if (n >= 1 && n <= 4) rarity = ItemRarity::Common + int32_t(n) - 1;
}

// Gives the "ItemLevel" of the first recorded modifier whose base is the family or derives from
// it, or -1 if there is none. The search starts at the base, so passing a modifier's own entry
// does not find that modifier.
int32_t ItemBase::findModifierLevel(const DatabaseEntry* family) const {
    if (!family) return -1;
    for (const ItemModifier& recorded : modifiers) {
        const DatabaseEntry* base = recorded.entry ? recorded.entry->base : nullptr;
        if (base && (base == family || base->inheritsFrom(family))) return recorded.entry->getInt("ItemLevel");
    }
    return -1;
}

// Adds onto the current fields, so it must run once on a freshly loaded item with its modifier
// list complete; a second run would count everything twice. rebuild therefore resets and loads the
// entry first. No random draw happens here: each modifier's stored strength fixes its values.
void ItemBase::applyModifiers() {
    const float share = armorPieceShare(itemType);
    const float chestShare = armorPieceShare(ItemType::Chest);
    for (const ItemModifier& recorded : modifiers) {
        ModifierTemplate scratch;
        const ModifierTemplate& m = ModifierTemplate::of(recorded.entry, scratch);
        const float s = recorded.strength;

        // 1: stat changes; armour follows the piece's share of a suit, made
        // against the chest (left as it is when the chest has no share).
        for (const ModifierTemplate::IntValue& change : m.statChanges) {
            int32_t v = randomizeInt20Percent(change.value, s);
            // With a share of 0.25 against 0.5 for the chest, 9 armour becomes ceil(4.5) = 5.
            // Rounding up keeps a small gain from dropping to 0.
            if (change.index == CharacterStat::Armor && share > 0.0f && chestShare != 0.0f)
                v = ceilToInt32(share * float(v) / chestShare);
            statChanges.add(change.index, v);
        }
        // 2: dynamic stats.
        for (const ModifierTemplate::FloatValue& change : m.dynamicStatChanges)
            dynamicStatChanges[change.index] +=
                change.value > 0.0f ? randomizeFloat20Percent(change.value, s) : change.value;
        for (const ModifierTemplate::FloatValue& change : m.dynamicStatMults)
            dynamicStatMults[change.index] +=
                change.value > 0.0f ? randomizeFloat20Percent(change.value, s) : change.value;
        // 3: covenant factors; only a gain is spread.
        for (const ModifierTemplate::FloatValue& factor : m.covenantMults) {
            // The spread applies to the part above 1, not to the whole factor: 1.5 at strength 0
            // becomes 1.4, where spreading all of it would give 1.2. The factors multiply, so the
            // slots must hold 1 beforehand.
            float f = factor.value - 1.0f;
            if (f > 0.0f) f = randomizeFloat20Percent(f, s);
            covenantMults[factor.index] *= f + 1.0f;
        }
        // 4: bonus fractions.
        float bonus[ModifierTemplate::BonusCount];
        for (int32_t b = 0; b < ModifierTemplate::BonusCount; ++b) {
            const float v = m.bonuses[b];
            // A penalty is taken in full at every strength.
            bonus[b] = v > 0.0f ? randomizeFloat20Percent(v, s) : v;
        }
        damageMult += bonus[ModifierTemplate::DamageMult];
        minDamageMult += bonus[ModifierTemplate::MinDamageMult];
        maxDamageMult += bonus[ModifierTemplate::MaxDamageMult];
        armorMult += bonus[ModifierTemplate::ArmorMult];
        weaponSpeed += bonus[ModifierTemplate::WeaponSpeed];
        durabilityMult += bonus[ModifierTemplate::DurabilityMult];
        lifeStealPerHit += bonus[ModifierTemplate::LifeStealPerHit];
        lifeStealPerKill += bonus[ModifierTemplate::LifeStealPerKill];
        manaStealPerHit += bonus[ModifierTemplate::ManaStealPerHit];
        manaStealPerKill += bonus[ModifierTemplate::ManaStealPerKill];
        manaStealPerBlock += bonus[ModifierTemplate::ManaStealPerBlock];
        // 5: elemental damage per second, made per hit by the attack time.
        for (int32_t t = DamageType::Fire; t < DamageType::Count; ++t) {
            float low = m.minDamage[t];
            float high = m.maxDamage[t];
            if (low > 0.0f) low = randomizeFloat20Percent(low, s);
            if (high > 0.0f) high = randomizeFloat20Percent(high, s);
            // At 2 seconds per attack, 3.6 damage per second adds floor(7.2) = 7 per hit. The sum
            // is made in double and saturated, so that it cannot wrap. Both ends use the same
            // strength, which keeps their order.
            minDamage[t] = saturateToInt32(double(minDamage[t]) + double(floorToInt32(speed * low)));
            maxDamage[t] = saturateToInt32(double(maxDamage[t]) + double(floorToInt32(speed * high)));
        }
        // 6-8.
        addArchetypes(m.enemyTypeNames, enemyTypes, enemyDamageMult, m.enemyDamageMult);
        addArchetypes(m.friendTypeNames, friendTypes, friendDamageMult, m.friendDamageMult);
        cursed = cursed || m.cursed;
        ego = ego || m.ego;
        crystal = crystal || m.crystal;
        obsidian = obsidian || m.obsidian;
        requirementsMult *= m.requirementsMult;
        // 9: the skills cast on a hit and when hit share chance and level.
        if (!m.onHitSkill.empty() || !m.whenHitSkill.empty()) {
            // Worked out once, so that a modifier with both skills gives them the same chance and
            // level.
            const float chance = m.skillChance > 0.0f ? randomizeFloat20Percent(m.skillChance, s) : m.skillChance;
            const int32_t level = m.skillLevel != 0 ? randomizeInt20Percent(m.skillLevel, s) : 0;
            if (!m.onHitSkill.empty()) {
                onHitSkill = m.onHitSkill;
                onHitSkillChance = chance;
                onHitSkillLevel = level;
            }
            if (!m.whenHitSkill.empty()) {
                whenHitSkill = m.whenHitSkill;
                whenHitSkillChance = chance;
                whenHitSkillLevel = level;
            }
        }
        // 10.
        baseValue += m.value;
    }

    // The marks and the rarity on weapons, armour pieces and shields.
    const bool weapon = isWeapon();
    const bool armor = isArmor();
    // Runs after the loop because the marks count once per item: two ego modifiers still add the
    // ego bonus a single time.
    auto addFor = [&](bool flag, float GameSystemConstants::*weaponMember, float GameSystemConstants::*armorMember) {
        if (!flag) return;
        if (weapon) damageMult += gameFloat(weaponMember);
        if (armor) armorMult += gameFloat(armorMember);
    };
    addFor(ego, &GameSystemConstants::egoDamageMult, &GameSystemConstants::egoArmorMult);
    if (ego && basicType == ItemRequirement::Shield) defenseMult += gameFloat(&GameSystemConstants::egoDefenseMult);
    addFor(crystal, &GameSystemConstants::crystalDamageMult, &GameSystemConstants::crystalArmorMult);
    addFor(obsidian, &GameSystemConstants::obsidianDamageMult, &GameSystemConstants::obsidianArmorMult);
    // Uses the rarity that addMagicModifier left, so it has to be final by now.
    if (gGameData && rarity >= 0 && rarity < ItemRarity::Count) {
        if (weapon) damageMult += gGameData->itemDamageMult[rarity];
        if (armor) armorMult += gGameData->itemArmorMult[rarity];
    }
    if (cursed) requirementsMult *= gameFloat(&GameSystemConstants::cursedItemRequirementsMult);
    // Comes last, when every modifier and the curse have gone into the factor. The result replaces
    // the requirement, rounded down: 21 at 0.75 becomes 15.
    levelRequirement = floorToInt32(float(levelRequirement) * requirementsMult);
    for (int32_t& requirement : attributeRequirements)
        requirement = floorToInt32(float(requirement) * requirementsMult);
}
