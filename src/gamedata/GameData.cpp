/*
 * Builds the one global GameData, refuses data made for another version, runs the loaders in a
 * fixed order and then answers lookups. Most finders work in two steps: a local search turns the
 * name into a position, or -1 for no match, and the list's at() turns that position into the
 * object. Which search a finder uses decides whether the case of the name matters. The save
 * version checks stand apart and use no loaded data.
 */
#include "gamedata/GameData.h"

#include <cstdlib>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseHash.h"
#include "gamedata/GameDataLoading.h"
#include "gamedata/NameTables.h"
#include "gamedata/WeightedPicks.h"

// Used both as text, which must equal the data's Version, and as a number, which is compared with
// the expansions' minimum versions. It must therefore stay a plain decimal number, and changing it
// requires data with the same text.
const char* const VersionString = "1.029";

GameData* gGameData = nullptr;

namespace {
const char* const kVersionMismatch =
    "Version mismatch! Please apply the latest patch (even if you have applied it before). Note: some mods can also "
    "cause this issue.";
const char* const kBadSaveVersion = "Save game is either corrupt or from a newer version than the game: %s";

// Position of the first entry whose name equals name exactly.
template <typename T>
int32_t findExact(const DefinitionList<T>& list, const std::string& name) {
    // Case matters, and the first of several equal names wins. Positions without an entry are
    // skipped but still counted, so the result stays a valid index into the list.
    for (int32_t i = 0; i < list.size(); ++i) {
        const DatabaseEntry* entry = list.entryAt(i);
        if (entry && entry->name == name) return i;
    }
    return -1;
}

template <typename T>
int32_t findNoCase(const DefinitionList<T>& list, const std::string& name) {
    // Names that differ only in case count as duplicates here, and the earliest entry is returned.
    for (int32_t i = 0; i < list.size(); ++i) {
        const DatabaseEntry* entry = list.entryAt(i);
        if (entry && equalsNoCase(entry->name, name)) return i;
    }
    return -1;
}

// The name hash first, the case-insensitive comparison only on equal hashes.
template <typename T>
int32_t findHashThenNoCase(const DefinitionList<T>& list, const std::string& name) {
    // The hash is computed once, outside the loop. It ignores case, so it has to be the same
    // function that filled nameHash, otherwise existing names would be missed. Different names can
    // share a hash, hence the text comparison after it.
    const int32_t hash = hashStringNoCase(name);
    for (int32_t i = 0; i < list.size(); ++i) {
        const DatabaseEntry* entry = list.entryAt(i);
        if (entry && entry->nameHash == hash && equalsNoCase(entry->name, name)) return i;
    }
    return -1;
}
}  // namespace

// ---- Save versions ----

void reportBadSaveVersion(const std::string& fileName) {
    gPlatformSystem->fatalError(formatString(kBadSaveVersion, fileName.c_str()));
    std::abort();  // not reached: fatalError ends the process
}

// Accepts 0 up to and including kSaveFileVersion, so older saves pass and the reading code must
// handle their layouts. A refusal is only printed, and the caller has to stop reading when it gets
// false.
bool acceptSaveVersion(int32_t version, const std::string& fileName) {
    if (version >= 0 && version <= kSaveFileVersion) return true;
    // The finished message goes through "%s\n", so a percent sign in the file name is not taken as
    // a format instruction.
    printError("%s\n", formatString(kBadSaveVersion, fileName.c_str()).c_str());
    return false;
}

// Applies the same range as acceptSaveVersion but ends the process on failure, for callers that
// cannot carry on without the save.
void requireSaveVersion(int32_t version, const std::string& fileName) {
    if (version < 0 || version > kSaveFileVersion) reportBadSaveVersion(fileName);
}

// ---- Construction and loading ----

GameData::GameData() { initNameTables(); }

// Clearing in the body fixes the order in which the definitions go away. Member destructors run
// only afterwards, so while one list is being emptied the other list objects still exist.
GameData::~GameData() {
    skills.clear();
    skillTrees.clear();
    characterClasses.clear();
    covenantTraits.clear();
    covenantDefinitions.clear();
    monsterArchetypes.clear();
    monsterAttributes.clear();
    monsterTypes.clear();
    attachments.clear();
    npcChats.clear();
    questDefinitions.clear();
    personalities.clear();
    activities.clear();
    crimes.clear();
}

// A second call does nothing, so the data is loaded only once.
void GameData::create() {
    if (gGameData) return;
    // The global is set before the check and the loading, so code called from loadAll can already
    // reach the object through gGameData, though only the parts filled so far.
    gGameData = new GameData();
    // Nothing may be loaded from data made for another version.
    if (!gGameData->checkDataVersion()) gPlatformSystem->fatalError(kVersionMismatch);
    gGameData->loadAll();
}

// Each step sees only what the steps before it have filled, so check what a loader reads before
// moving it. The item variants are added before any definition is loaded.
void GameData::loadAll() {
    addItemQualityVariants();
    loadSkills();
    loadSkillTrees();
    loadCharacterClasses();
    loadCovenantDefinitions();
    loadCovenantTraits();
    loadAttachments();
    loadNpcChats();
    loadGameSystem();
    loadMonsterData();
}

// A missing database, GameSystem entry or Version value all count as a mismatch. The text found is
// kept in dataVersion even when the check fails.
bool GameData::checkDataVersion() {
    const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr;
    if (!entry) return false;
    const DatabaseValue* version = entry->findValue("Version");
    dataVersion = version ? version->value : std::string();
    // Only the text counts: "1.0290" is not "1.029".
    if (!equalsNoCase(dataVersion, VersionString)) return false;
    const double programVersion = textToDouble(VersionString);
    // Expansions raise the version they need through consecutive numbered
    // keys; the first missing number ends the check.
    for (int32_t n = 1;; ++n) {
        const DatabaseValue* minimum = entry->findValue(formatString("ExpansionMinVersion%d", n));
        // An empty value ends the series just like a missing key, so with numbers 1 and 3 present
        // the third is not read.
        if (!minimum || minimum->value.empty()) return true;
        // The comparison is by decimal value: a minimum of 1.029 or 1.02 passes, while 1.03 or 1.1
        // fails.
        if (textToDouble(minimum->value) > programVersion) return false;
    }
}

// Needs questDefinitions to be filled first. Both totals are assigned, not added to, so running it
// again after a change gives fresh sums.
void GameData::sumQuestChances() {
    totalRandomQuestChance = sumEntryFloats(questDefinitions.entries(), "RandomQuestChance");
    totalRandomEventChance = sumEntryFloats(questDefinitions.entries(), "RandomEventChance");
}

// ---- Finders ----

int32_t GameData::findSkillIndex(const std::string& name) const { return findHashThenNoCase(skills, name); }

SkillDefinition* GameData::findSkill(const std::string& name) const { return skills.at(findSkillIndex(name)); }

// Skill tree names must match in case, unlike skill names.
SkillTree* GameData::findSkillTree(const std::string& name) const { return skillTrees.at(findExact(skillTrees, name)); }

int32_t GameData::findSkillTreeIndex(const std::string& name) const { return findExact(skillTrees, name); }

SkillTree* GameData::getSkillTree(int32_t index) const { return skillTrees.at(index); }

CharacterClass* GameData::getCharacterClass(int32_t index) const { return characterClasses.at(index); }

CharacterClass* GameData::findCharacterClass(const std::string& name) const {
    return characterClasses.at(findNoCase(characterClasses, name));
}

int32_t GameData::findCharacterClassIndex(const std::string& name) const { return findNoCase(characterClasses, name); }

// Falls back to class 0 when the generic class is missing, so callers do not have to handle -1.
int32_t GameData::getGenericMonsterClass() const {
    const int32_t index = findCharacterClassIndex("ClassMonsterGeneric");
    return index < 0 ? 0 : index;
}

std::string GameData::getClassShortName(int32_t index) const {
    const DatabaseEntry* entry = characterClasses.entryAt(index);
    if (!entry) return std::string();
    // Works on a copy, so the entry keeps its full name: "ClassMonsterGeneric" gives
    // "MonsterGeneric".
    std::string name = entry->name;
    replaceAll(name, "Class", "");
    return name;
}

int32_t GameData::findCovenantDefinitionIndex(const std::string& name) const {
    return findExact(covenantDefinitions, name);
}

CovenantTrait* GameData::findCovenantTrait(const std::string& name) const {
    return covenantTraits.at(findExact(covenantTraits, name));
}

Attachment* GameData::findAttachment(const std::string& name) const {
    return attachments.at(findExact(attachments, name));
}

NpcChat* GameData::findNpcChat(const std::string& name) const { return npcChats.at(findExact(npcChats, name)); }

// Returns the first definition of the type. The type name is looked up again for every entry on
// each call, so keep the result when it is needed repeatedly.
QuestDefinition* GameData::findQuestDefinition(int32_t questType) const {
    for (int32_t i = 0; i < questDefinitions.size(); ++i) {
        const DatabaseEntry* entry = questDefinitions.entryAt(i);
        if (!entry) continue;
        // The definition reports an unknown name once while loading; here the
        // same value is taken silently.
        if (gQuestTypeTable.indexOfSilent(entry->getString("QuestType")) == questType) return questDefinitions[i];
    }
    return nullptr;
}

QuestDefinition* GameData::findQuestDefinitionByEntry(const DatabaseEntry* entry) const {
    return questDefinitions.at(questDefinitions.indexOfEntry(entry));
}

Personality* GameData::findPersonality(const std::string& name) const {
    // Without this test an empty name could match an entry whose own name is empty.
    if (name.empty()) return nullptr;
    return personalities.at(findNoCase(personalities, name));
}

Crime* GameData::findCrimeByEntry(const DatabaseEntry* entry) const { return crimes.at(crimes.indexOfEntry(entry)); }

MonsterTypeDefinition* GameData::findMonsterType(const std::string& name) const {
    return monsterTypes.at(findHashThenNoCase(monsterTypes, name));
}

// A missing entry, a missing key and an empty value all give the same empty string.
std::string GameData::getGameSystemString(const std::string& key) const {
    if (!gameSystemEntry) return std::string();
    const DatabaseValue* value = gameSystemEntry->findValue(key);
    return value ? value->value : std::string();
}

std::string GameData::getFontName(int32_t index) const {
    if (fontNames.empty()) return std::string();
    // An index out of range falls back to the first font: with three fonts, both -1 and 3 give
    // font 0. The test for an empty list has to come first, because then there is no font 0
    // either.
    if (index < 0 || index >= int32_t(fontNames.size())) index = 0;
    return fontNames[size_t(index)];
}

int32_t GameData::getMaxBaseAttribute(int32_t stat) const {
    if (stat < 0 || stat >= kMaxBaseAttributeCount) return 0;
    return maxBaseAttribute[stat];
}

// Outside the table the factor is 1, which leaves a multiplied score unchanged.
float GameData::getDeathScoreMult(int32_t index) const {
    if (index < 0 || index >= int32_t(deathScoreMult.size())) return 1.0f;
    return deathScoreMult[size_t(index)];
}
