#include "gamedata/CharacterClass.h"

#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/SkillTree.h"
#include "gamedata/StatArray.h"
#include "gamedata/StatSource.h"

namespace {
// Only the stats SkillTree1 and SkillTree2 exist, so at most two slots can be
// chosen by the player.
constexpr int32_t kChosenTreeSlots = 2;

int32_t attributeFormula(float coefficient, float extra, int32_t attribute) {
    return floorToInt32((coefficient + extra) * float(attribute));
}
}  // namespace

CharacterClass::~CharacterClass() = default;

void CharacterClass::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);

    name = r.getString("Name");
    desc = r.getString("Desc");

    // The base class is named by entry but found by its display name, among
    // the classes already built.
    if (const DatabaseEntry* baseEntry = r.getEntry("BaseClass")) {
        const CharacterClass* base =
            gGameData ? gGameData->findCharacterClassByDisplayName(baseEntry->getString("Name")) : nullptr;
        if (base) baseClassIndex = base->index;
    }

    damageMultPerStr = r.getFloat("DamageMultPerStr") / 100.0f;
    crushingBlowPerStr = r.getFloat("CrushingBlowPerStr");
    defensePerDex = r.getFloat("DefensePerDex");
    attackPerDex = r.getFloat("AttackPerDex");
    deepWoundsPerDex = r.getFloat("DeepWoundsPerDex");
    magicCrushingBlowPerDex = r.getFloat("MagicCrushingBlowPerDex");
    healthPerVit = r.getFloat("HealthPerVit");
    staminaPerVit = r.getFloat("StaminaPerVit");
    healthRegenPerVit = r.getFloat("HealthRegenPerVit");
    powerPerInt = r.getFloat("PowerPerInt");
    powerRegenPerInt = r.getFloat("PowerRegenPerInt");
    criticalPerInt = r.getFloat("CriticalPerInt");
    perceptionPerInt = r.getFloat("PerceptionPerInt");
    powerPerSpr = r.getFloat("PowerPerSpr");
    healthRegenPerSpr = r.getFloat("HealthRegenPerSpr");
    powerRegenPerSpr = r.getFloat("PowerRegenPerSpr");
    resistancePerSpr = r.getFloat("ResistancePerSpr");

    powerGainOnHit = r.getFloat("PowerGainOnHit");
    powerGainOnCriticalHit = r.getFloat("PowerGainOnCriticalHit");
    powerGainOnCrushingBlow = r.getFloat("PowerGainOnCrushingBlow");
    powerGainOnDeepWounds = r.getFloat("PowerGainOnDeepWounds");
    powerGainOnDamage = r.getFloat("PowerGainOnDamage");
    powerGainOnBlockOrParry = r.getFloat("PowerGainOnBlockOrParry");
    powerGainOnKill = r.getFloat("PowerGainOnKill");
    powerRegenOutsideCombat = r.getFloat("PowerRegenOutsideCombat");
    canRegenPower = r.getBool("CanRegenPower");
    canDrainPower = r.getBool("CanDrainPower");
    maxPowerOnLevelUp = r.getBool("MaxPowerOnLevelUp");
    maxPower = r.getInt("MaxPower");
    powerStart = r.getInt("PowerStart");
    powerRegen = r.getInt("PowerRegen");

    strengthPerLevel = r.getInt("StrengthPerLevel");
    dexterityPerLevel = r.getInt("DexterityPerLevel");
    vitalityPerLevel = r.getInt("VitalityPerLevel");
    intelligencePerLevel = r.getInt("IntelligencePerLevel");
    spiritPerLevel = r.getInt("SpiritPerLevel");

    powerName = r.getString("PowerName");
    parseColorChecked(r.getString("PowerColor"), powerColor);
    parseColorChecked(r.getString("DecreasingPowerColor"), decreasingPowerColor);
    powerDirection = r.getBool("PowerDirection");
    powerTimer = r.getFloat("PowerTimer");
    powerDecay = r.getFloat("PowerDecay");
    specificMissTypePercent = r.getFloat("SpecificMissTypePercent");

    for (int32_t location = 0; location < EquipedLocation::Count; ++location)
        surfaces[location] = r.getInt(std::string("Surface") + kEquipedLocationNames[location]);

    std::vector<std::string> names;
    r.getStringList("SkillTree", names);
    skillTrees.clear();
    for (const std::string& treeName : names)
        if (SkillTree* tree = gGameData ? gGameData->findSkillTree(treeName) : nullptr) skillTrees.push_back(tree);

    r.getStringList("ItemRequirement", names);
    itemRequirements.clear();
    for (const std::string& requirement : names) itemRequirements.push_back(itemRequirementFromName(requirement));

    combatPowerRegenMultiplier = r.getFloat("CombatPowerRegenMultiplier");
    combatHealthRegenMultiplier = r.getFloat("CombatHealthRegenMultiplier");
    basePowerRegen = r.getFloat("BasePowerRegen");
    healthPerLevel = r.getInt("HealthPerLevel");
    modelName = r.getString("ModelName");
    radius = r.getFloat("Radius");
    scale = r.getFloat("Scale");
    male = r.getBool("Male");
    playerChosenSkillTrees = r.getInt("PlayerChosenSkillTrees");

    for (int32_t kind = 0; kind < AttackSoundType::Count; ++kind)
        combatEffects[kind] = r.getString("CombatEffect" + attackSoundTypeName(kind));

    for (int32_t attribute = 0; attribute < 5; ++attribute)
        baseAttributes[attribute] =
            r.getInt(std::string("Base") + kCharacterStatNames[CharacterStat::Strength + attribute]);

    staminaBase = r.getInt("StaminaBase");
    staminaDrain = r.getFloat("StaminaDrain");
    staminaRegen = r.getFloat("StaminaRegen");
    staminaPauseTime = r.getFloat("StaminaPauseTime");
    painSound = r.getString("PainSound");
}

int32_t CharacterClass::defenseForDexterity(int32_t dexterity, float extra) const {
    return attributeFormula(defensePerDex, extra, dexterity);
}

int32_t CharacterClass::attackForDexterity(int32_t dexterity, float extra) const {
    return attributeFormula(attackPerDex, extra, dexterity);
}

int32_t CharacterClass::healthForVitality(int32_t vitality, float extra) const {
    return attributeFormula(healthPerVit, extra, vitality);
}

int32_t CharacterClass::powerForIntelligence(int32_t intelligence, float extra) const {
    return attributeFormula(powerPerInt, extra, intelligence);
}

int32_t CharacterClass::powerForSpirit(int32_t spirit, float extra) const {
    return attributeFormula(powerPerSpr, extra, spirit);
}

bool CharacterClass::canUseRequirement(int32_t requirement) const {
    if (requirement == ItemRequirement::None) return true;
    for (int32_t listed : itemRequirements)
        if (listed == requirement) return true;
    return false;
}

int32_t CharacterClass::getBaseStat(int32_t attribute) const {
    return attribute >= 0 && attribute < 5 ? baseAttributes[attribute] : 0;
}

SkillTree* CharacterClass::getSkillTree(int32_t slot, const StatSource* character) const {
    if (slot < playerChosenSkillTrees && (slot == 0 || slot == 1) && character)
        return gGameData ? gGameData->getSkillTree(character->getStat(CharacterStat::SkillTree1 + slot)) : nullptr;
    if (slot < 0 || slot >= int32_t(skillTrees.size())) return nullptr;
    return skillTrees[size_t(slot)];
}

std::string CharacterClass::getDisplayName(const StatArray* stats, int32_t tree0, int32_t tree1) const {
    if (playerChosenSkillTrees < 1) return name;
    std::string text;
    const int32_t slots = playerChosenSkillTrees < kChosenTreeSlots ? playerChosenSkillTrees : kChosenTreeSlots;
    for (int32_t slot = 0; slot < slots; ++slot) {
        int32_t treeIndex = slot == 0 ? tree0 : tree1;
        if (treeIndex == -1) {
            if (!stats) continue;
            treeIndex = stats->get(CharacterStat::SkillTree1 + slot);
        }
        const SkillTree* tree = gGameData ? gGameData->getSkillTree(treeIndex) : nullptr;
        if (!tree) continue;
        // Only names that are there are joined: a missing first tree leaves
        // no separator in front of the second.
        if (!text.empty()) text += " / ";
        text += tree->name;
    }
    return text.empty() ? name : text;
}
