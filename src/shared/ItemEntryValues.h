#pragma once
// What loading an item reads of its entry, read once per entry and kept:
// the plain keys, the names of the enumeration keys, the entries the names
// point to and the pairs the level formulas use. Loading applies them in
// its own order and computes what depends on the game's rules anew, so an
// item loads as if each key were looked up.
//
// The kept values hold while the database stays unchanged
// (DatabaseEntry::changeStamp), gDatabase is the same one and the name
// tables the keys depend on keep their names; otherwise they are read again.
// Reading and loading are in ItemBase.cpp.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/ItemFields.h"

class DatabaseEntry;

// An enumeration name and its value. A name its converter does not know is
// reported at every load, as a key read anew would be.
struct ItemEnumName {
    using Convert = int32_t (*)(std::string_view);
    std::string name;
    int32_t value = 0;
    bool unknown = false;
    int32_t apply(Convert convert) const { return unknown ? convert(name) : value; }
};

// The keys of an entry's type values ("ArmorBase" and the like).
struct ItemTypeKeys {
    bool autoCalculateArmor = false;
    float armorPerLevel = 0.0f;
    float armorBase = 0.0f;
    float defensePerLevel = 0.0f;
    float defenseBase = 0.0f;
    float speed = 0.0f;
    float minDamagePerLevel = 0.0f;
    float minDamageBase = 0.0f;
    float maxDamagePerLevel = 0.0f;
    float maxDamageBase = 0.0f;
    void read(const DatabaseEntry* entry);
};

// The keys of an entry's durability and wear chances (the chances in percent).
struct ItemDurabilityKeys {
    int32_t base = 0;
    float perLevel = 0.0f;
    float chanceOnHit = 0.0f;
    float chanceOnHardMiss = 0.0f;
    float chanceWhenHit = 0.0f;
    float chanceWhenSpecialHit = 0.0f;
    void read(const DatabaseEntry* entry);
};

struct ItemEntryValues {
    // A per-level and a base value.
    struct Pair {
        float perLevel = 0.0f;
        float base = 0.0f;
    };
    enum Gain : int32_t { MinHealth = 0, MaxHealth, MinPower, MaxPower, GainCount };

    // The rows of the plain key tables, and "AttackSound" + kind.
    ItemFields keys;
    std::string colorText;                        // "Color"
    ItemEnumName itemType;                        // "ItemType"; absent or empty: Other
    ItemEnumName basicType;                       // "ItemRequirement"; absent or empty: None
    ItemEnumName itemTimer;                       // "ItemTimer"; absent or empty: None
    std::vector<ItemEnumName> magicRequirements;  // "MagicRequirement"
    DatabaseEntry* useEffect = nullptr;           // the entry "StatusEffect" names
    Pair gains[GainCount];
    Pair attributes[ItemFields::kAttributeCount];  // Strength .. Spirit
    bool levelRequirement = false;                 // "LevelRequirement"
    int32_t levelRequirementDiff = 0;              // "LevelRequirementDiff"
    int32_t minLevel = 0;                          // "MinLevel"
    bool unique = false;
    bool artifact = false;
    bool legendary = false;
    // The set ("Set") and what it gives.
    DatabaseEntry* set = nullptr;
    int32_t partialBonusCount = 0;
    DatabaseEntry* partialBonusEffect = nullptr;
    int32_t partialBonusCount2 = 0;
    DatabaseEntry* partialBonusEffect2 = nullptr;
    int32_t setItemCount = 0;
    DatabaseEntry* fullBonusEffect = nullptr;
    bool alwaysMagic = false;
    std::vector<DatabaseEntry*> ownModifiers;  // "MagicModifier", unknown names left out
    ItemTypeKeys type;
    ItemDurabilityKeys durability;

    // Reads every key of the entry (not null).
    void read(const DatabaseEntry* entry);

    // The kept values of an entry (not null), read on first use.
    static const ItemEntryValues& of(const DatabaseEntry* entry);
};
