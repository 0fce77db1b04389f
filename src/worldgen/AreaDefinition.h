#pragma once
// One dungeon area type, read from an Area entry of the database: which
// layout file builds its levels, how big its stretch of the world is, what a
// block of it holds, which monsters live there, its light, gates, entrances,
// music and weather. Each creation is a fresh, independent object; its
// section or the world owns it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ColorSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/NameTable.h"
#include "engine/resources/Resource.h"

class DatabaseEntry;
class Level;
class MonsterArchetypeDefinition;
class MonsterTypeDefinition;
class WorldSection;

// Level generators: 0 Normal (the file's fixed layout), 1 Cave, 2 Dungeon
// (random block placement).
namespace RandomGenerator {
enum Value : int32_t { Normal = 0, Cave = 1, Dungeon = 2 };
}  // namespace RandomGenerator

// The "RandomGenerator" name table; set up with the world (empty before).
extern NameTable gRandomGeneratorTable;
// Fills it with Normal, Cave and Dungeon, default Normal.
void setupRandomGeneratorTable();
void clearRandomGeneratorTable();
// The value of a name, letter case ignored; an unknown (or empty) name is
// reported and gives Normal.
int32_t randomGeneratorFromName(const std::string& name);

class AreaDefinition {
public:
    static constexpr int32_t kRarityCount = 8;

    AreaDefinition() = default;
    ~AreaDefinition() = default;
    AreaDefinition(const AreaDefinition&) = delete;
    AreaDefinition& operator=(const AreaDefinition&) = delete;

    // Reads every key; once, right after construction.
    void load(DatabaseEntry* entry);

    // Width, then height, each uniform in its range (random stream 1).
    void randomSize(int32_t& width, int32_t& height) const;
    bool isConnectedTo(const AreaDefinition* area) const;
    void addConnectedArea(AreaDefinition* area);
    void addLevel(Level* level);
    // One of the levels (stream 1) places the spawn gate, when the area is
    // used, has levels and asks for a gate.
    void placeSpawnGate();
    Level* findSpawnGateLevel() const;

    // How many of each a block gets (stream 0).
    int32_t rollMonstersPerBlock(bool force, float multiplier) const;
    int32_t rollChestsPerBlock(bool force, float multiplier) const;
    int32_t rollTrapsPerBlock(float multiplier) const;
    int32_t rollObjectsPerBlock(float multiplier) const;
    // Appends the monster types that may live on a level of that monster
    // level (each once; a type with a parent gives the parent).
    void collectMonsterTypes(int32_t monsterLevel, std::vector<MonsterTypeDefinition*>& out) const;
    bool isDesiredMonsterSpawn(const MonsterArchetypeDefinition* archetype) const;
    // 0 for a rarity outside 0..7.
    float getMonsterChance(int32_t rarity, bool night) const;
    // The gate placed towards a level: up, the up gate; down into a level of
    // this area, the down gate; down elsewhere, the entrance gate.
    std::string getGateName(int32_t destinationLevel, bool down) const;
    // "StartPosition" + name from the entry; the default start position for
    // an empty name or without an entry.
    Vec2 getStartPosition(const std::string& positionName) const;
    // The level name of a seed: from the name file, the prefix and suffix
    // lists, or the area's name.
    std::string makeRandomName(uint32_t seed) const;
    // The sun colours varied (random stream 2).
    Color randomDaySunColor() const;
    Color randomNightSunColor() const;
    // A quest item picked uniformly (stream 0); null when there is none.
    DatabaseEntry* randomQuestItem() const;

    std::string name;
    std::string randomNameFile;
    std::string randomNamePrefixFile;
    std::string randomNameSuffixFile;
    std::string areaFileName;
    std::string soundFileName;
    int32_t minWidth = 0, maxWidth = 0;
    int32_t minHeight = 0, maxHeight = 0;
    bool used = false;
    std::vector<Level*> levels;
    std::vector<AreaDefinition*> connectedAreas;
    bool sectionEnd = false;  // its section's start or end area
    bool onMainPath = false;
    float monsterChancePerBlock = 0.0f;
    int32_t minMonstersPerBlock = 0, maxMonstersPerBlock = 0;
    int32_t minChestsPerBlock = 0, maxChestsPerBlock = 0;
    float chestChancePerBlock = 0.0f;
    int32_t minTrapsPerBlock = 0, maxTrapsPerBlock = 0;
    float trapChancePerBlock = 0.0f;
    float objectChancePerBlock = 0.0f;
    int32_t minObjectsPerBlock = 0, maxObjectsPerBlock = 0;
    float additionalObjectChance = 0.0f;  // below 1
    int32_t maxQuestItemsPerBlock = 0;
    float questItemChancePerBlock = 0.0f;
    DatabaseEntry* questItem = nullptr;
    WorldSection* section = nullptr;
    std::vector<MonsterArchetypeDefinition*> monsterSpawn;
    std::vector<MonsterArchetypeDefinition*> desiredMonsterSpawn;
    float npcSpawnChance = 0.0f;
    int32_t monsterTypesToUse = 0;
    int32_t minMonsterLevelOffset = 0, maxMonsterLevelOffset = 0;
    int32_t minDesiredMonsterLevelOffset = 0, maxDesiredMonsterLevelOffset = 0;
    float dungeonChance = 0.0f;
    Color daySunColor;
    Color nightSunColor;
    Color colorVariation;
    float colorIntensityVariation = 0.0f;
    float colorTransitionTime = 0.0f;
    bool dayAndNightSameColor = false;
    bool spawnGate = false;
    DatabaseEntry* entry = nullptr;
    int32_t minDepth = 1, maxDepth = 1;
    int32_t maxBlockWidth = 0, maxBlockHeight = 0;  // 0 or less: no limit
    int32_t minBlocks = 0;
    float spawnChance = 0.0f;
    float desiredChanceMult = 0.0f;
    float monsterNightChance[kRarityCount] = {};
    float monsterChance[kRarityCount] = {};
    int32_t levelGenerator = RandomGenerator::Normal;
    ResourceHandle defaultShader;
    ResourceHandle defaultMapShader;
    std::string entranceGateName;
    std::string downGateName;
    std::string upGateName;
    std::string treasureMapChestName;
    float weatherIntensityMult = 0.0f;
    int32_t maxBlockFailures = 0;
    int32_t maxLevelFailures = 0;
    bool playerCanCreateGate = false;
    bool uniqueMonstersAllowed = false;
    bool secretLevel = false;
    std::string textFile;
    Vec2 startPosition;
    Vec2 downPosition;
    Vec2 upPosition;
    std::string areaDown, areaNorth, areaSouth, areaWest, areaEast;
    bool canBePurged = false;
    bool autoMap = false;
    bool trapsAllowed = false;
    std::string musicName;
    std::vector<DatabaseEntry*> questItems;

private:
    Color randomSunColor(const Color& base) const;
};
