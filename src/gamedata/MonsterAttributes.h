#pragma once
// How monsters of one character class grow with their level: the five
// attributes, damage, armour and resistance at level 1 and their growth per
// level. One record per class, same index as the registry's class list, read
// from the untyped entry "MonsterAttributes" + the class's short name, or from
// "MonsterAttributesNpcBase" when the class has none of its own.
#include <cstdint>
#include <string>

class MonsterAttributes {
public:
    // Strength, Dexterity, Vitality, Intelligence, Spirit.
    static constexpr int32_t kAttributeCount = 5;

    // Fills the record; without either entry every field stays 0.
    void load(const std::string& classShortName);

    // Base value plus growth x (level - 1), the product truncated toward zero;
    // the base value at level 1 or below; 0 for an index outside 0..4.
    int32_t getAttribute(int32_t attribute, int32_t level) const;
    // BaseArmor + (level - 1) x ArmorPerLevel, truncated toward zero.
    int32_t getArmor(int32_t level) const;

    int32_t baseAttributes[kAttributeCount] = {};
    float attributeGrowth[kAttributeCount] = {};
    float minDamage = 0.0f;
    float maxDamage = 0.0f;
    float minDamagePerLevel = 0.0f;
    float maxDamagePerLevel = 0.0f;
    float baseArmor = 0.0f;
    float armorPerLevel = 0.0f;
    float baseResistance = 0.0f;
    float resistancePerLevel = 0.0f;
};
