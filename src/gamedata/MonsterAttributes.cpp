#include "gamedata/MonsterAttributes.h"

#include <cmath>

#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"

int32_t truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // 2^31 is exactly representable as a float; anything at or past it saturates.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

int32_t floorToInt(float value) { return truncateToInt(std::floor(value)); }

void MonsterAttributes::load(const std::string& classShortName) {
    if (!gDatabase) return;
    const DatabaseEntry* entry = gDatabase->findEntry("MonsterAttributes" + classShortName);
    if (!entry) entry = gDatabase->findEntry("MonsterAttributesNpcBase");
    if (!entry) return;
    for (int32_t i = 0; i < kAttributeCount; ++i) {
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
    return baseAttributes[attribute] + truncateToInt(attributeGrowth[attribute] * float(level - 1));
}

int32_t MonsterAttributes::getArmor(int32_t level) const {
    if (level <= 1) return truncateToInt(baseArmor);
    return truncateToInt(baseArmor + float(level - 1) * armorPerLevel);
}
