#include "gamedata/MonsterTypeDefinition.h"

#include "engine/core/PlatformSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WorldGrid.h"
#include "engine/console/LogSystem.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/RuleFormulas.h"

int32_t shiftMonsterLevelForDifficulty(int32_t level) {
    const int32_t difficulty = gWorldGrid ? gWorldGrid->getDifficulty() : WorldDifficultyLevel::Normal;
    // A difficulty outside the table shifts nothing rather than read past it.
    if (difficulty <= WorldDifficultyLevel::Normal || difficulty >= WorldDifficultyLevel::Count || !gGameData)
        return level;
    const int64_t shifted = int64_t(gGameData->difficultyMonsterLevelStart[difficulty]) + level - 1;
    return saturateToInt32(double(shifted));
}

namespace {
// Definitions never fail on bad data: an absent Rarity is Normal without a
// message; a misspelt one is reported by the converter.
int32_t readRarity(const DatabaseEntry* entry) {
    const std::string& text = entry->getString("Rarity");
    return text.empty() ? int32_t(MonsterRarity::Normal) : monsterRarityFromName(text);
}

MonsterTypeDefinition* findType(const std::string& name) {
    if (name.empty() || !gGameData) return nullptr;
    return gGameData->findMonsterType(name);
}
}  // namespace

void MonsterTypeDefinition::load(DatabaseEntry* fromEntry) {
    if (!fromEntry) return;
    name = fromEntry->getString("Name");
    pluralName = fromEntry->getString("PluralName");

    const int32_t level = fromEntry->getInt("Level");
    if (level > 0) {
        minLevel = level;
        maxLevel = level;
    } else {
        minLevel = fromEntry->getInt("MinLevel");
        maxLevel = fromEntry->getInt("MaxLevel");
    }

    minReputationLevel = fromEntry->getInt("MinReputationLevel");
    maxReputationLevel = fromEntry->getInt("MaxReputationLevel");
    difficultyLevel = fromEntry->getInt("DifficultyLevel");
    fromEntry->getStringList("UniqueVersion", uniqueVersionNames);
    legendVersionName = fromEntry->getString("LegendVersion");
    nonQuestVersionName = fromEntry->getString("NonQuestVersion");

    rarity = readRarity(fromEntry);
    if ((isUniqueOrLegend() || rarity == MonsterRarity::Boss) && fromEntry->base)
        baseName = fromEntry->base->getString("Name");

    deathSkill = fromEntry->getString("DeathSkill");
    modelName = fromEntry->getString("ModelName");
    // The base chain's models count only when the entry itself names none.
    fromEntry->getStringList("RandomModelName", randomModelNames, true, true);
    fromEntry->getStringList("Enhancement", enhancements);
    fromEntry->getStringList("Skill", skills);

    for (int32_t d = 0; d < DamageType::Count; ++d) {
        const std::string damageName = kDamageTypeNames[d];
        baseResistance[d] = fromEntry->getInt("BaseResistance" + damageName);
        damagePercent[d] = fromEntry->getFloat("DamagePercent" + damageName);
    }

    parentTypeName = fromEntry->getString("ParentMonsterType");
    childTypeName = fromEntry->getString("ChildMonsterType");
    baseTypeName = fromEntry->getString("BaseMonsterType");

    const std::string& archetypeName = fromEntry->getString("Archetype");
    archetype = gGameData ? gGameData->findMonsterArchetype(archetypeName) : nullptr;
    if (!archetype) gPlatformSystem->fatalError(formatString("Missing monster archetype %s!", archetypeName.c_str()));
    // Unique and legendary types are placed by quests and events only, never
    // by the level choice.
    if (!isUniqueOrLegend()) archetype->types.push_back(this);

    std::vector<std::string> names;
    fromEntry->getStringList("Attachment", names);
    attachments.clear();
    for (const std::string& attachmentName : names)
        if (Attachment* attachment = gGameData->findAttachment(attachmentName)) attachments.push_back(attachment);
    scale = fromEntry->getFloat("Scale");
    lightIntensity = fromEntry->getFloat("LightIntensity");
    lightColor = parseColor(fromEntry->getString("LightColor"));
    fromEntry->getIntList("HideSurface", hideSurfaces);
    fromEntry->getStringList("precache", precache);
    factionName = fromEntry->getString("FactionName");
    vendor = fromEntry->getInt("Vendor") != 0;
    secretMonster = fromEntry->getInt("SecretMonster") != 0;
    textFile = fromEntry->getString("TextFile");
    triggerName = fromEntry->getString("TriggerName");
    triggerOnDeath = fromEntry->getString("TriggerOnDeath");

    const std::string& musicName = fromEntry->getString("Music");
    music = musicName.empty() || !gDatabase ? nullptr : gDatabase->findEntry(musicName);
    countAsKill = fromEntry->getInt("CountAsKill") != 0;
    moraleBase = fromEntry->getFloat("MoraleBase");
    spawnChance = fromEntry->getFloat("SpawnChance");
    npcTitle = fromEntry->getString("NpcTitle");
    fromEntry->getStringList("PersonalityName", personalityNames);
    minPersonalities = fromEntry->getInt("MinPersonalities");
    maxPersonalities = fromEntry->getInt("MaxPersonalities");
    introText = fromEntry->getString("IntroText");
    fromEntry->getStringList("NpcChat", names);
    npcChats.clear();
    for (const std::string& chatName : names)
        if (NpcChat* chat = gGameData->findNpcChat(chatName)) npcChats.push_back(chat);

    entry = fromEntry;
}

void MonsterTypeDefinition::link() {
    uniqueVersions.clear();
    for (const std::string& uniqueName : uniqueVersionNames) {
        MonsterTypeDefinition* unique = gGameData ? gGameData->findMonsterType(uniqueName) : nullptr;
        if (unique)
            uniqueVersions.push_back(unique);
        else
            printError("Unknown monster type %s!\n", uniqueName.c_str());
    }
    legendVersion = findType(legendVersionName);
    nonQuestVersion = findType(nonQuestVersionName);
    parentType = findType(parentTypeName);
    childType = findType(childTypeName);
    baseType = findType(baseTypeName);
}

float MonsterTypeDefinition::getSpawnChance() const {
    if (spawnChance > 0.0f) return spawnChance;
    return archetype ? archetype->spawnChance : 0.0f;
}

int32_t MonsterTypeDefinition::getMinLevel(bool shiftForDifficulty) const {
    return shiftForDifficulty ? shiftMonsterLevelForDifficulty(minLevel) : minLevel;
}

int32_t MonsterTypeDefinition::getMaxLevel() const { return shiftMonsterLevelForDifficulty(maxLevel); }

const std::string& MonsterTypeDefinition::getFactionName() const {
    if (!factionName.empty() || !archetype) return factionName;
    return archetype->factionName;
}

MonsterTypeDefinition* MonsterTypeDefinition::randomUniqueVersion() const {
    const int32_t count = int32_t(uniqueVersions.size());
    if (count == 0) return nullptr;
    return uniqueVersions[size_t(pickUniformIndex(count))];
}

const MonsterTypeDefinition* MonsterTypeDefinition::getNormalVersion() const {
    if (!isUniqueOrLegend() || !entry || !entry->base) return this;
    return gGameData ? gGameData->findMonsterTypeByBlock(entry->base->index) : nullptr;
}
