// The loaders of the definition kinds that load themselves from one database
// entry each. Every definition is loaded before it joins its list, so while
// loading it finds only the definitions of earlier entries (a per-level skill,
// a base class, a random attachment); references that must see every
// definition are resolved by a link pass afterwards.
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseHash.h"
#include "gamedata/Activity.h"
#include "gamedata/Attachment.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/Crime.h"
#include "gamedata/GameData.h"
#include "gamedata/GameDataLoading.h"
#include "gamedata/NpcChat.h"
#include "gamedata/Personality.h"
#include "gamedata/QuestDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/SkillTree.h"

void GameData::loadSkills() {
    loadSimpleDataOfType(EntryTypeSkill, skills);
    // Only now can a skill name any skill, later ones included.
    for (SkillDefinition* skill : skills) skill->link();
}

void GameData::loadSkillTrees() { loadSimpleDataOfType(EntryTypeSkillTree, skillTrees); }

void GameData::loadCharacterClasses() {
    loadSimpleDataOfType(EntryTypeClass, characterClasses,
                         [](CharacterClass& characterClass, int32_t index) { characterClass.index = index; });
}

void GameData::loadAttachments() { loadSimpleDataOfType(EntryTypeAttachment, attachments); }

void GameData::loadNpcChats() { loadSimpleDataOfType(EntryTypeNpcChat, npcChats); }

void GameData::loadQuestDefinitions() { loadSimpleDataOfType(EntryTypeQuest, questDefinitions); }

void GameData::loadPersonalities() {
    totalPersonalitySpawnChance = 0.0f;
    loadSimpleDataOfType(EntryTypePersonality, personalities, [this](Personality& personality, int32_t) {
        totalPersonalitySpawnChance += personality.spawnChance;
    });
}

void GameData::loadActivities() { loadSimpleDataOfType(EntryTypeActivity, activities); }

void GameData::loadCrimes() { loadSimpleDataOfType(EntryTypeCrime, crimes); }

CharacterClass* GameData::findCharacterClassByDisplayName(const std::string& name) const {
    for (CharacterClass* characterClass : characterClasses)
        if (characterClass && equalsNoCase(characterClass->getDisplayName(nullptr, -1, -1), name))
            return characterClass;
    return nullptr;
}

int32_t GameData::getClassIndexByDisplayName(const std::string& name) const {
    const CharacterClass* characterClass = findCharacterClassByDisplayName(name);
    return characterClass ? characterClass->index : 0;
}

std::string GameData::getClassName(int32_t index, bool stripMarkers) const {
    const CharacterClass* characterClass = characterClasses.at(index);
    if (!characterClass) return std::string();
    std::string name = characterClass->getDisplayName(nullptr, -1, -1);
    if (stripMarkers) replaceAll(name, "$$", "");
    return name;
}
