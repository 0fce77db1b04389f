#pragma once
// One kind of creature the world can spawn, read from a "MonsterType" entry:
// its names, level range, rarity, model, skills and a few overrides of its
// archetype, which carries the behaviour and most defaults. Types refer to
// each other (unique and legendary versions, the version used outside quests,
// parent, child and base types) by entry name; link() resolves those names
// once every type is loaded. Plain records owned by the game data registry.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "gamedata/EnumNames.h"

class Attachment;
class DatabaseEntry;
class MonsterArchetypeDefinition;
class NpcChat;

// A monster level bound as the current world's difficulty sees it: on a world
// of difficulty d other than Normal, DifficultyMonsterLevelStart[d] + level - 1;
// unchanged on Normal or while no world exists.
int32_t shiftMonsterLevelForDifficulty(int32_t level);

class MonsterTypeDefinition {
public:
    MonsterTypeDefinition();

    // Reads one MonsterType entry. Resolves the archetype at once (a missing
    // one ends the program with "Missing monster archetype <name>!") and joins
    // its type list unless this type is Unique or Legend.
    void load(DatabaseEntry* fromEntry);
    // Resolves the names of other types; runs after every type is loaded.
    void link();

    // The type's SpawnChance when above 0, else the archetype's; 0 without
    // an archetype.
    float getSpawnChance() const;
    // MinLevel, shifted for the world difficulty when asked.
    int32_t getMinLevel(bool shiftForDifficulty) const;
    // MaxLevel, always shifted for the world difficulty.
    int32_t getMaxLevel() const;
    // The type's own faction, else the archetype's.
    const std::string& getFactionName() const;
    // A unique version drawn uniformly from random stream 0; null (and no
    // draw) when the type has none.
    MonsterTypeDefinition* randomUniqueVersion() const;
    // For a Unique or Legend type derived from another entry: the type made
    // from that entry (null when none is); every other type is its own
    // normal version.
    const MonsterTypeDefinition* getNormalVersion() const;

    bool isUniqueOrLegend() const { return rarity == MonsterRarity::Unique || rarity == MonsterRarity::Legend; }

    MonsterArchetypeDefinition* archetype = nullptr;
    std::string name;
    std::string pluralName;
    // The base entry's Name, for a Unique, Legend or Boss type with a base entry.
    std::string baseName;
    std::vector<std::string> skills;
    std::vector<std::string> enhancements;
    int32_t baseResistance[DamageType::Count] = {};
    float damagePercent[DamageType::Count] = {};
    std::string deathSkill;
    std::string modelName;
    std::vector<std::string> randomModelNames;
    std::vector<Attachment*> attachments;
    float lightIntensity = 0.0f;
    Color lightColor;
    std::vector<int32_t> hideSurfaces;
    std::vector<std::string> precache;
    std::string triggerName;
    std::string triggerOnDeath;
    std::string introText;
    std::vector<NpcChat*> npcChats;
    // The entry this type was read from; finders match types by it.
    DatabaseEntry* entry = nullptr;
    std::vector<std::string> uniqueVersionNames;
    std::vector<MonsterTypeDefinition*> uniqueVersions;
    std::string legendVersionName;
    MonsterTypeDefinition* legendVersion = nullptr;
    std::string nonQuestVersionName;
    MonsterTypeDefinition* nonQuestVersion = nullptr;
    int32_t rarity = MonsterRarity::Normal;
    MonsterTypeDefinition* parentType = nullptr;
    std::string parentTypeName;
    MonsterTypeDefinition* childType = nullptr;
    std::string childTypeName;
    MonsterTypeDefinition* baseType = nullptr;
    std::string baseTypeName;
    float scale = 0.0f;
    int32_t minLevel = 0;
    int32_t maxLevel = 0;
    int32_t minReputationLevel = 0;
    int32_t maxReputationLevel = 0;
    int32_t difficultyLevel = 0;
    // Position in the registry's type list; -1 until the registry sets it.
    int32_t index = -1;
    std::string factionName;
    bool vendor = false;
    bool secretMonster = false;
    std::string textFile;
    DatabaseEntry* music = nullptr;
    bool countAsKill = false;
    float moraleBase = 0.0f;
    float spawnChance = 0.0f;
    std::string npcTitle;
    std::vector<std::string> personalityNames;
    // 0 or less: the archetype's value applies.
    int32_t minPersonalities = 0;
    int32_t maxPersonalities = 0;
};
