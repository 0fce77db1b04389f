/*
 * Reads one class's level-1 figures and their growth per level, then works out attributes and
 * armour for a given level from them. Until the load has run, the queries see only zeros.
 */
#include "gamedata/MonsterAttributes.h"

#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/RuleFormulas.h"

void MonsterAttributes::load(const std::string& classShortName) {
    if (!gDatabase) return;
    const DatabaseEntry* entry = gDatabase->findEntry("MonsterAttributes" + classShortName);
    if (!entry) entry = gDatabase->findEntry("MonsterAttributesNpcBase");
    if (!entry) return;
    for (int32_t i = 0; i < kAttributeCount; ++i) {
        // The five attribute names must stand in a row in the stat table, starting at Strength,
        // because the loop index is also the attribute index.
        const std::string name = kCharacterStatNames[CharacterStat::Strength + i];
        baseAttributes[i] = entry->getInt("Base" + name);
        attributeGrowth[i] = entry->getFloat(name + "PerLevel");
    }
    minDamage = entry->getFloat("MinDamage");
    maxDamage = entry->getFloat("MaxDamage");
    minDamagePerLevel = entry->getFloat("MinDamagePerLevel");
    maxDamagePerLevel = entry->getFloat("MaxDamagePerLevel");
    baseArmor = entry->getFloat("BaseArmor");
    armorPerLevel = entry->getFloat("ArmorPerLevel");
    baseResistance = entry->getFloat("BaseResistance");
    resistancePerLevel = entry->getFloat("ResistancePerLevel");
}

int32_t MonsterAttributes::getAttribute(int32_t attribute, int32_t level) const {
    if (attribute < 0 || attribute >= kAttributeCount) return 0;
    if (level <= 1) return baseAttributes[attribute];
    // Growth from data can be anything: the sum saturates instead of wrapping.
    const float growth = attributeGrowth[attribute] * float(level - 1);
    // Only the growth is truncated: base 10 with 1.5 per level gives 10 + trunc(4.5) = 14 at level
    // 4.
    return saturateToInt32(double(baseAttributes[attribute]) + double(truncToInt32(growth)));
}

int32_t MonsterAttributes::getArmor(int32_t level) const {
    if (level <= 1) return truncToInt32(baseArmor);
    // Here the whole sum is truncated, so fractions of base and growth add up: 2.5 + 1 x 0.5 gives
    // 3 at level 2.
    return truncToInt32(baseArmor + float(level - 1) * armorPerLevel);
}
