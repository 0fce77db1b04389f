/*
 * Loads a character class from its database entry and derives from it what a character of that
 * class gets: points per attribute, allowed item requirements, skill trees and a display name.
 * Plain values come through the key table, while lists, colours, scaled values and references to
 * other objects are read by hand afterwards. Base class and skill trees are looked up in the game
 * data during loading, so they must be registered before the class that names them. A skill tree
 * slot can belong to the class or to the player, and both getSkillTree and getDisplayName decide
 * this by playerChosenSkillTrees.
 */
#include "gamedata/CharacterClass.h"

#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/SkillTree.h"
#include "gamedata/StatArray.h"
#include "gamedata/StatSource.h"

namespace {
// Only the stats SkillTree1 and SkillTree2 exist, so at most two slots can be
// chosen by the player.
constexpr int32_t kChosenTreeSlots = 2;

// The extra amount raises the value of each point, and rounding down comes once at the end. A
// coefficient of 0.5, an extra of 0.25 and 11 points give 8.25 and so 8; flooring the two products
// separately would give 5 + 2 = 7.
int32_t attributeFormula(float coefficient, float extra, int32_t attribute) {
    return floorToInt32((coefficient + extra) * float(attribute));
}

// The plain keys: all silent, so they are read first; the reads by hand
// after them keep their order.
constexpr KeyRow<CharacterClass> kClassKeys[] = {
    {"Name", &CharacterClass::name},
    {"Desc", &CharacterClass::desc},

    {"CrushingBlowPerStr", &CharacterClass::crushingBlowPerStr},
    {"DefensePerDex", &CharacterClass::defensePerDex},
    {"AttackPerDex", &CharacterClass::attackPerDex},
    {"DeepWoundsPerDex", &CharacterClass::deepWoundsPerDex},
    {"MagicCrushingBlowPerDex", &CharacterClass::magicCrushingBlowPerDex},
    {"HealthPerVit", &CharacterClass::healthPerVit},
    {"StaminaPerVit", &CharacterClass::staminaPerVit},
    {"HealthRegenPerVit", &CharacterClass::healthRegenPerVit},
    {"PowerPerInt", &CharacterClass::powerPerInt},
    {"PowerRegenPerInt", &CharacterClass::powerRegenPerInt},
    {"CriticalPerInt", &CharacterClass::criticalPerInt},
    {"PerceptionPerInt", &CharacterClass::perceptionPerInt},
    {"PowerPerSpr", &CharacterClass::powerPerSpr},
    {"HealthRegenPerSpr", &CharacterClass::healthRegenPerSpr},
    {"PowerRegenPerSpr", &CharacterClass::powerRegenPerSpr},
    {"ResistancePerSpr", &CharacterClass::resistancePerSpr},

    {"PowerGainOnHit", &CharacterClass::powerGainOnHit},
    {"PowerGainOnCriticalHit", &CharacterClass::powerGainOnCriticalHit},
    {"PowerGainOnCrushingBlow", &CharacterClass::powerGainOnCrushingBlow},
    {"PowerGainOnDeepWounds", &CharacterClass::powerGainOnDeepWounds},
    {"PowerGainOnDamage", &CharacterClass::powerGainOnDamage},
    {"PowerGainOnBlockOrParry", &CharacterClass::powerGainOnBlockOrParry},
    {"PowerGainOnKill", &CharacterClass::powerGainOnKill},
    {"PowerRegenOutsideCombat", &CharacterClass::powerRegenOutsideCombat},
    {"CanRegenPower", &CharacterClass::canRegenPower},
    {"CanDrainPower", &CharacterClass::canDrainPower},
    {"MaxPowerOnLevelUp", &CharacterClass::maxPowerOnLevelUp},
    {"MaxPower", &CharacterClass::maxPower},
    {"PowerStart", &CharacterClass::powerStart},
    {"PowerRegen", &CharacterClass::powerRegen},

    {"StrengthPerLevel", &CharacterClass::strengthPerLevel},
    {"DexterityPerLevel", &CharacterClass::dexterityPerLevel},
    {"VitalityPerLevel", &CharacterClass::vitalityPerLevel},
    {"IntelligencePerLevel", &CharacterClass::intelligencePerLevel},
    {"SpiritPerLevel", &CharacterClass::spiritPerLevel},

    {"PowerName", &CharacterClass::powerName},
    {"PowerDirection", &CharacterClass::powerDirection},
    {"PowerTimer", &CharacterClass::powerTimer},
    {"PowerDecay", &CharacterClass::powerDecay},
    {"SpecificMissTypePercent", &CharacterClass::specificMissTypePercent},

    {"CombatPowerRegenMultiplier", &CharacterClass::combatPowerRegenMultiplier},
    {"CombatHealthRegenMultiplier", &CharacterClass::combatHealthRegenMultiplier},
    {"BasePowerRegen", &CharacterClass::basePowerRegen},
    {"HealthPerLevel", &CharacterClass::healthPerLevel},
    {"ModelName", &CharacterClass::modelName},
    {"Radius", &CharacterClass::radius},
    {"Scale", &CharacterClass::scale},
    {"Male", &CharacterClass::male},
    {"PlayerChosenSkillTrees", &CharacterClass::playerChosenSkillTrees},

    {"StaminaBase", &CharacterClass::staminaBase},
    {"StaminaDrain", &CharacterClass::staminaDrain},
    {"StaminaRegen", &CharacterClass::staminaRegen},
    {"StaminaPauseTime", &CharacterClass::staminaPauseTime},
    {"PainSound", &CharacterClass::painSound},
};
}  // namespace

CharacterClass::CharacterClass() = default;

CharacterClass::~CharacterClass() = default;

void CharacterClass::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    readKeys(r, *this, kClassKeys);

    // The base class is named by entry but found by its display name, among
    // the classes already built.
    if (const DatabaseEntry* baseEntry = r.getEntry("BaseClass")) {
        const CharacterClass* base =
            gGameData ? gGameData->findCharacterClassByDisplayName(baseEntry->getString("Name")) : nullptr;
        // When the base class is not named or not found, the index keeps the value it had.
        if (base) baseClassIndex = base->index;
    }

    // The entry holds a percentage: 5 is stored as 0.05. This is why the key is read here and not
    // through the table.
    damageMultPerStr = r.getFloat("DamageMultPerStr") / 100.0f;
    parseColorChecked(r.getString("PowerColor"), powerColor);
    parseColorChecked(r.getString("DecreasingPowerColor"), decreasingPowerColor);

    for (int32_t location = 0; location < EquipedLocation::Count; ++location)
        surfaces[location] = r.getInt(std::string("Surface") + kEquipedLocationNames[location]);

    std::vector<std::string> names;
    r.getStringList("SkillTree", names);
    // Names without a tree are left out and the later ones move up: if the second of three names
    // is unknown, the third tree is in slot 1. Slots therefore count the trees found, not the
    // names listed.
    skillTrees.clear();
    for (const std::string& treeName : names)
        if (SkillTree* tree = gGameData ? gGameData->findSkillTree(treeName) : nullptr) skillTrees.push_back(tree);

    r.getStringList("ItemRequirement", names);
    itemRequirements.clear();
    for (const std::string& requirement : names) itemRequirements.push_back(itemRequirementFromName(requirement));

    for (int32_t kind = 0; kind < AttackSoundType::Count; ++kind)
        combatEffects[kind] = r.getString("CombatEffect" + attackSoundTypeName(kind));

    // Relies on the five attributes standing one after another in CharacterStat, beginning with
    // Strength. The index into baseAttributes counts from Strength, so getBaseStat takes 0 for it
    // and 4 for the last.
    for (int32_t attribute = 0; attribute < 5; ++attribute)
        baseAttributes[attribute] =
            r.getInt(std::string("Base") + kCharacterStatNames[CharacterStat::Strength + attribute]);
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

// Rounded separately from powerForSpirit: with 0.5 per point and 3 points in each attribute the
// two results are 1 and 1, although the unrounded sum would be 3.
int32_t CharacterClass::powerForIntelligence(int32_t intelligence, float extra) const {
    return attributeFormula(powerPerInt, extra, intelligence);
}

int32_t CharacterClass::powerForSpirit(int32_t spirit, float extra) const {
    return attributeFormula(powerPerSpr, extra, spirit);
}

// A class with an empty list can still use whatever requires nothing.
bool CharacterClass::canUseRequirement(int32_t requirement) const {
    if (requirement == ItemRequirement::None) return true;
    for (int32_t listed : itemRequirements)
        if (listed == requirement) return true;
    return false;
}

int32_t CharacterClass::getBaseStat(int32_t attribute) const {
    return attribute >= 0 && attribute < 5 ? baseAttributes[attribute] : 0;
}

// The first playerChosenSkillTrees slots, at most slots 0 and 1, are read from the character's
// stats. With one chosen slot, slot 0 comes from the character and slot 1 is the class's own
// second tree, not its first. Without a character every slot comes from the class.
SkillTree* CharacterClass::getSkillTree(int32_t slot, const StatSource* character) const {
    if (slot < playerChosenSkillTrees && (slot == 0 || slot == 1) && character)
        return gGameData ? gGameData->getSkillTree(character->getStat(CharacterStat::SkillTree1 + slot)) : nullptr;
    if (slot < 0 || slot >= int32_t(skillTrees.size())) return nullptr;
    return skillTrees[size_t(slot)];
}

// Builds the name from the trees the player chose, such as "Fire / Ice", and uses the class's own
// name when nothing is chosen or no tree is found. Unlike getSkillTree it does not turn to the
// class's own trees.
std::string CharacterClass::getDisplayName(const StatArray* stats, int32_t tree0, int32_t tree1) const {
    if (playerChosenSkillTrees < 1) return name;
    std::string text;
    const int32_t slots = playerChosenSkillTrees < kChosenTreeSlots ? playerChosenSkillTrees : kChosenTreeSlots;
    for (int32_t slot = 0; slot < slots; ++slot) {
        int32_t treeIndex = slot == 0 ? tree0 : tree1;
        // An index given by the caller goes before the stats, so a name can be made for a choice
        // the stats do not hold; -1 asks for the stats' value. With -1 and no stats the slot adds
        // nothing.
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
