#pragma once
// Every field of an item that the server's item and the client's mirror
// share: what the item's entry gives (read in ItemBase::loadFromDatabase),
// what its magic modifiers add (ItemBase::applyModifiers), the values drawn
// per copy (ItemBase::finishSetup) and the per-copy state. Integers are
// signed 32-bit, floats 32-bit; "reference" means not owned.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "gamedata/StatArray.h"

class DatabaseEntry;
class MonsterArchetypeDefinition;
class StatusEffectBase;

// One applied magic modifier: its entry and the strength it was rolled at,
// in [0, 1); the entry's own modifiers get 0.5.
struct ItemModifier {
    DatabaseEntry* entry = nullptr;
    float strength = 0.0f;
};

struct ItemFields {
    static constexpr int32_t kStatCount = 135;     // CharacterStat 0 to 134
    static constexpr int32_t kAttributeCount = 5;  // Strength .. Spirit

    StatArray statChanges{kStatCount};                  // summed over the modifiers
    float dynamicStatChanges[DynamicStat::Count] = {};  // chance points
    float dynamicStatMults[DynamicStat::Count] = {};    // fractions
    std::vector<ItemModifier> modifiers;                // in the order applied
    std::string onUseSkill;                             // "OnUseSkill"
    std::string onHitSkill;                             // "OnHitSkill", or a modifier's
    float onHitSkillChance = 0.0f;
    int32_t onHitSkillLevel = 0;
    std::string whenHitSkill;  // "WhenHitSkill", or a modifier's
    float whenHitSkillChance = 0.0f;
    int32_t whenHitSkillLevel = 0;
    int32_t durability = 0;
    int32_t maxDurability = 0;  // before durabilityMult
    // Wear chances as fractions (the keys are percent).
    float damageChanceOnHit = 0.0f;
    float damageChanceOnHardMiss = 0.0f;
    float damageChanceWhenHit = 0.0f;
    float damageChanceWhenSpecialHit = 0.0f;
    // Archetypes the item hits harder (or spares), and by how much.
    std::vector<MonsterArchetypeDefinition*> enemyTypes;
    float enemyDamageMult = 0.0f;
    std::vector<MonsterArchetypeDefinition*> friendTypes;
    float friendDamageMult = 0.0f;
    float lifeStealPerHit = 0.0f;
    float lifeStealPerKill = 0.0f;
    float manaStealPerHit = 0.0f;
    float manaStealPerKill = 0.0f;
    float manaStealPerBlock = 0.0f;
    std::string name;         // "Name"
    std::string description;  // "Desc"
    std::string qualityName;  // "QualityName"
    // The name of the entry a Set, Unique, Artifact or Legendary item derives
    // from; else name.
    std::string baseName;
    bool canBeUsedFlag = false;      // "CanBeUsed"
    bool usedAutomatically = false;  // "UsedAutomatically"
    std::string textureName;         // "TextureName"
    int32_t size = 0;                // "Size": slots of a bag
    int32_t itemLevel = 0;           // "ItemLevel"
    int32_t levelRequirement = 1;
    // The item level for ego items; carried in the record.
    int32_t egoLevelRequirement = 0;
    float modifierLevelRequirement = 0.0f;                // "ModifierLevelRequirement"
    int32_t basicType = ItemRequirement::None;            // "ItemRequirement"
    int32_t attributeRequirements[kAttributeCount] = {};  // Strength .. Spirit
    int32_t itemType = ItemType::Other;                   // "ItemType"
    int32_t rarity = ItemRarity::Normal;
    DatabaseEntry* itemSetEntry = nullptr;  // named by "Set"
    // The set's bonuses and the pieces each needs (owned effects).
    int32_t partialBonusCount = 0;
    std::unique_ptr<StatusEffectBase> partialBonusEffect;
    int32_t partialBonusCount2 = 0;
    std::unique_ptr<StatusEffectBase> partialBonusEffect2;
    int32_t setItemCount = 0;
    std::unique_ptr<StatusEffectBase> fullBonusEffect;
    std::string prefixName;
    std::string suffixName;
    // Armour and defence of the item's type at its level.
    int32_t baseArmor = 0;
    int32_t baseDefense = 0;
    // Where the item lies: an InventoryGroupIndex (36 none) and a slot (-1 none).
    int32_t group = InventoryGroupIndex::Count;
    int32_t slot = -1;
    bool identified = false;
    bool alwaysIdentified = false;  // "AlwaysIdentified"
    int32_t suffixCount = 0;
    int32_t prefixCount = 0;
    std::string statusEffectName;  // "StatusEffect": applied on use
    std::unique_ptr<StatusEffectBase> useEffect;
    std::unique_ptr<StatusEffectBase> useEffectPerLevel;  // the use effect's "PerLevel" entry
    int32_t minHealthGain = 0;
    int32_t maxHealthGain = 0;
    int32_t minPowerGain = 0;
    int32_t maxPowerGain = 0;
    float healthGainPercent = 0.0f;  // fractions restored on use
    float powerGainPercent = 0.0f;
    bool modifiersAllowed = true;  // "ModifiersAllowed"
    bool teleportHome = false;     // "TeleportHome"
    int32_t minDamage[DamageType::Count] = {};
    int32_t maxDamage[DamageType::Count] = {};
    // Bonuses as fractions, 0 for none.
    float damageMult = 0.0f;
    float minDamageMult = 0.0f;
    float maxDamageMult = 0.0f;
    float armorMult = 0.0f;
    float defenseMult = 0.0f;
    float durabilityMult = 0.0f;
    std::vector<int32_t> magicRequirements;  // "MagicRequirement": the families that fit
    // Caches: -1 until computed (ItemBase::computeValue,
    // ItemBase::computeLinkedMonsterBonus).
    mutable int32_t worth = -1;
    mutable int32_t linkedMonsterBonus = -1;
    bool buyWithCrystals = false;  // "BuyWithCrystals"
    int32_t stackCount = 1;
    std::string dropSoundName;                         // "DropSoundName"
    bool statusEffectUseLevel = false;                 // "StatusEffectUseLevel"
    float speed = 5.0f;                                // "Speed": seconds per attack
    float weaponSpeed = 0.0f;                          // the fraction modifiers take off the attack time
    int32_t maxStack = 1;                              // "MaxStack"
    int32_t itemTimerKind = ItemTimer::None;           // "ItemTimer"
    float itemTimerTime = 0.0f;                        // "ItemTimerTime"
    std::string attackSounds[AttackSoundType::Count];  // "AttackSound" + kind
    std::string textFile;                              // "TextFile"
    bool alwaysMagic = false;                          // "AlwaysMagic"
    bool noDrop = false;                               // "NoDrop"
    bool noStash = false;                              // "NoStash"
    // The monster a guard item stands for, and its archetype.
    DatabaseEntry* linkedMonster = nullptr;
    MonsterArchetypeDefinition* linkedArchetype = nullptr;
    bool canForceUse = false;                             // "CanForceUse"
    float valueMult = 0.0f;                               // "ValueMult"
    float covenantMults[CovenantMultiplier::Count] = {};  // 1 = none
    Color color;                                          // "Color"
    int32_t forcedItemSlot = 0;                           // "ForcedItemSlot"
    bool canSpawnOnVendor = true;                         // "CanSpawnOnVendor"
    std::string useEffectName;                            // "UseEffectName"
    float useEffectTime = 0.0f;                           // "UseEffectTime"
    std::string useSoundName;                             // "UseSoundName"
    std::string disappearSoundName;                       // "DisappearSoundName"
    bool useOnPickup = false;                             // "UseOnPickup"
    bool useStatChanges = false;                          // "UseStatChanges"
    DatabaseEntry* nextItemInCycle = nullptr;             // "NextItemInCycle"
    std::vector<std::string> keyNames;                    // "KeyName"
    bool gem = false;                                     // "Gem"
    float spawnChance = 0.0f;                             // "SpawnChance"
    bool randomDirection = false;                         // "RandomDirection"
    bool disappear = false;                               // "Disappear"
    bool fadeOnPickup = false;                            // "FadeOnPickup"
    float timeOnGround = 0.0f;                            // "TimeOnGround"; 0: the rarity's
    std::string pickupText;                               // "PickupText"
    bool onlySpawnFromKills = false;                      // "OnlySpawnFromKills"
    bool broken = false;
    // Marks that modifiers set.
    bool cursed = false;
    bool ego = false;
    bool crystal = false;
    bool obsidian = false;
    float baseValue = 0.0f;         // "BaseValue" plus the modifiers' values
    bool perLevelCost = false;      // "PerLevelCost"
    float randomHalfSpread = 0.0f;  // "RandomHalfSpread"
    float requirementsMult = 1.0f;  // applied to every requirement
    std::string questName;          // "QuestName"
    bool startQuestOnDrop = false;  // "StartQuestOnDrop"
    bool canBeThrown = false;       // "CanBeThrown"
    bool canBeFilled = false;       // "CanBeFilled"
    // How many of the first modifiers the entry's own "MagicModifier" values
    // recorded: the record leaves those out, as loading the entry brings
    // them back.
    int32_t entryModifierCount = 0;
};
