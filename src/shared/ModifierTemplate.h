#pragma once
// What an item reads of one magic modifier entry, read once: the keys that
// decide whether an item takes it and how it is recorded, and every value it
// adds, at the modifier's own level ("ItemLevel") and before the per-copy
// spread. The stat, dynamic-stat and covenant families are 177 key stems of a
// base and a per-level key each; a template keeps only the values that are
// not 0 (not 1 for the covenant factors), which is all applying them changes.
//
// While the shared models run (SharedModels.h) templates are made once per
// entry and kept; otherwise each use reads the entry anew. The values are the
// same either way.
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"

class DatabaseEntry;

struct ModifierTemplate {
    // The fractions added as they are, in this order.
    enum Bonus : int32_t {
        DamageMult = 0,
        MinDamageMult,
        MaxDamageMult,
        ArmorMult,
        WeaponSpeed,
        DurabilityMult,
        LifeStealPerHit,
        LifeStealPerKill,
        ManaStealPerHit,
        ManaStealPerKill,
        ManaStealPerBlock,
        BonusCount
    };
    static const char* const kBonusStems[BonusCount];

    struct IntValue {
        int32_t index;
        int32_t value;
    };
    struct FloatValue {
        int32_t index;
        float value;
    };

    // ---- Taking and recording ----
    bool prefix = false;                                // "Prefix"
    std::string name;                                   // "Name"
    int32_t itemLevel = 0;                              // "ItemLevel": the level of every pair below
    int32_t minLevel = 0;                               // "MinLevel"
    int32_t magicRequirement = MagicRequirement::None;  // "MagicRequirement"
    int32_t itemTypeRequirement = ItemType::Other;      // "ItemTypeRequirement"
    std::vector<std::string> enemyTypeNames;            // "EnemyType"
    std::vector<std::string> friendTypeNames;           // "FriendType"
    std::string onHitSkill;                             // "OnHitSkill"
    std::string whenHitSkill;                           // "WhenHitSkill"

    // ---- Applying ----
    std::vector<IntValue> statChanges;           // trunc(floor("StatChange" + stat)), not 0
    std::vector<FloatValue> dynamicStatChanges;  // "DynamicStatChange" + stat, not 0
    std::vector<FloatValue> dynamicStatMults;    // "DynamicStatMult" + stat, not 0
    std::vector<FloatValue> covenantMults;       // "CovMult" + kind (base 1 when absent), not 1
    float bonuses[BonusCount] = {};
    // "Min" / "Max" + damage type + "Damage", per second; Physical unused.
    float minDamage[DamageType::Count] = {};
    float maxDamage[DamageType::Count] = {};
    float enemyDamageMult = 0.0f;   // "EnemyDamageMult"
    float friendDamageMult = 0.0f;  // "FriendDamageMult"
    bool cursed = false;
    bool ego = false;
    bool crystal = false;
    bool obsidian = false;
    // "RequirementsMult"; a modifier without one leaves the requirements as
    // they are.
    float requirementsMult = 1.0f;
    float skillChance = 0.0f;  // "SkillChance"
    int32_t skillLevel = 0;    // trunc(floor("SkillLevel" pair))
    float value = 0.0f;        // "Value" pair

    // Reads every key of the entry (none: an empty template).
    void read(const DatabaseEntry* entry);

    // The kept template of an entry while the shared models run, else
    // scratch read anew.
    static const ModifierTemplate& of(const DatabaseEntry* entry, ModifierTemplate& scratch);
};

// The kept templates, one per modifier entry, made on first use; null while
// the shared models do not run.
class ModifierTemplates;
extern ModifierTemplates* gModifierTemplates;
ModifierTemplates* createModifierTemplates();
void deleteModifierTemplates(ModifierTemplates* templates);
