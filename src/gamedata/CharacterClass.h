#pragma once
// One hero or monster class, read from a database entry of type "Class":
// what each attribute point is worth, the class's power resource, stamina,
// attribute gains per level, skill trees, item requirements, base
// attributes, model, sounds and effects. The registry builds the classes in
// database order after the skill trees, so a class sees only the trees and
// the classes that come before it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/data/SimpleData.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"

class StatSource;
class SkillTree;
class StatArray;

class CharacterClass : public SimpleData {
public:
    CharacterClass();
    ~CharacterClass() override;
    CharacterClass(const CharacterClass&) = delete;
    CharacterClass& operator=(const CharacterClass&) = delete;

    void loadFromDatabase(DatabaseEntry* entry) override;

    // floor((coefficient + extra) x attribute), in single precision; extra is
    // what the caller adds from the character's modifiers.
    int32_t defenseForDexterity(int32_t dexterity, float extra) const;
    int32_t attackForDexterity(int32_t dexterity, float extra) const;
    int32_t healthForVitality(int32_t vitality, float extra) const;
    int32_t powerForIntelligence(int32_t intelligence, float extra) const;
    int32_t powerForSpirit(int32_t spirit, float extra) const;

    // True for None (0), else whether the class lists the requirement.
    bool canUseRequirement(int32_t requirement) const;
    // Attribute 0 (strength) to 4 (spirit); 0 for any other number.
    int32_t getBaseStat(int32_t attribute) const;
    // The length of the class's own tree list.
    int32_t getSkillTreeCount() const { return int32_t(skillTrees.size()); }
    // A chosen tree (from the character's SkillTree1/SkillTree2 stat) for the
    // first "PlayerChosenSkillTrees" slots, else the class's own tree of that
    // slot; null when there is none.
    SkillTree* getSkillTree(int32_t slot, const StatSource* character) const;
    // "Name", or for a class whose player chooses trees the names of the
    // chosen trees joined by " / ". tree0/tree1 name the trees of slots 0
    // and 1; -1 takes them from the stats (skipped without stats).
    std::string getDisplayName(const StatArray* stats, int32_t tree0, int32_t tree1) const;

    // ---- Per attribute point ----
    float crushingBlowPerStr = 0.0f;
    float attackPerDex = 0.0f;
    float deepWoundsPerDex = 0.0f;
    float magicCrushingBlowPerDex = 0.0f;
    float staminaPerVit = 0.0f;
    float criticalPerInt = 0.0f;
    float perceptionPerInt = 0.0f;
    float healthRegenPerSpr = 0.0f;
    float resistancePerSpr = 0.0f;

    // ---- Attribute gains per level ----
    int32_t strengthPerLevel = 0;
    int32_t dexterityPerLevel = 0;
    int32_t vitalityPerLevel = 0;
    int32_t intelligencePerLevel = 0;
    int32_t spiritPerLevel = 0;

    // ---- Power ----
    float powerGainOnHit = 0.0f;
    float powerGainOnCriticalHit = 0.0f;
    float powerGainOnCrushingBlow = 0.0f;
    float powerGainOnDeepWounds = 0.0f;
    float powerGainOnDamage = 0.0f;
    float powerGainOnBlockOrParry = 0.0f;
    float powerGainOnKill = 0.0f;
    float powerRegenOutsideCombat = 0.0f;
    bool powerDirection = false;
    float powerTimer = 0.0f;
    bool canRegenPower = false;
    bool canDrainPower = false;
    // Negative: the maximum comes from intelligence and spirit.
    int32_t maxPower = 0;
    int32_t powerStart = 0;
    int32_t powerRegen = 0;
    float powerDecay = 0.0f;
    float specificMissTypePercent = 0.0f;
    float combatPowerRegenMultiplier = 0.0f;
    float combatHealthRegenMultiplier = 0.0f;
    float basePowerRegen = 0.0f;
    int32_t healthPerLevel = 0;
    bool maxPowerOnLevelUp = false;
    int32_t staminaBase = 0;
    float staminaDrain = 0.0f;
    float staminaRegen = 0.0f;
    float staminaPauseTime = 0.0f;

    std::string name;
    std::string desc;
    // Position in the registry's class list (set by the registry).
    int32_t index = 0;
    // The class named by "BaseClass" (found by display name among the classes
    // loaded before this one); -1 for none.
    int32_t baseClassIndex = -1;

    std::string powerName;
    Color powerColor;
    Color decreasingPowerColor;

    float damageMultPerStr = 0.0f;  // the data's value / 100
    float defensePerDex = 0.0f;
    float healthPerVit = 0.0f;
    float healthRegenPerVit = 0.0f;
    float powerPerInt = 0.0f;
    float powerRegenPerInt = 0.0f;
    float powerPerSpr = 0.0f;
    float powerRegenPerSpr = 0.0f;

    std::vector<SkillTree*> skillTrees;     // owned by the registry
    std::vector<int32_t> itemRequirements;  // ItemRequirement values
    int32_t surfaces[EquipedLocation::Count] = {};

    std::string modelName;
    float radius = 0.0f;
    float scale = 0.0f;
    bool male = false;
    std::string combatEffects[AttackSoundType::Count];
    // Strength, dexterity, vitality, intelligence, spirit.
    int32_t baseAttributes[5] = {};
    // How many tree slots the player chooses (0: the class's own trees).
    int32_t playerChosenSkillTrees = 0;
    std::string painSound;
};
