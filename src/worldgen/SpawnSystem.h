#pragma once
// The server's maker of random things: items of a rarity and level with their
// magic modifiers, money, monsters with rarities and enhancements. Its
// weighted per-level tables are built once at start-up from the whole
// database; every draw comes from random stream 0.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "gamedata/EnumNames.h"

class DatabaseEntry;
class EntityBase;
class ItemBase;
class ModelResource;
class MonsterTypeDefinition;

// One weighted candidate of a table.
struct SpawnEntry {
    DatabaseEntry* entry = nullptr;
    float chance = 0.0f;
    int32_t minLevel = 0;
    int32_t maxLevel = 0;
};

// Candidates in database order, with the sum of their chances per level.
class LevelSpawnTable {
public:
    static constexpr int32_t kMaxLevel = 105;

    // Clamps the range to 1..105 and counts the chance in at every level.
    void add(std::unique_ptr<SpawnEntry> entry);
    // The weighted pick at the level (clamped to 1..105); null when no entry
    // is in range.
    SpawnEntry* pickForLevel(int32_t level) const;
    // The entry deriving from base with the highest min level at most level.
    DatabaseEntry* findVariant(int32_t level, const DatabaseEntry* base) const;
    // One of the two tables, with chance proportional to their totals.
    static const LevelSpawnTable& choosePair(int32_t level, const LevelSpawnTable& first,
                                             const LevelSpawnTable& second);
    void clear();

    float totalAt(int32_t level) const { return total[size_t(clampLevel(level))]; }
    const std::vector<std::unique_ptr<SpawnEntry>>& entries() const { return list; }
    static int32_t clampLevel(int32_t level) { return level < 2 ? 1 : (level >= kMaxLevel ? kMaxLevel : level); }

private:
    std::vector<std::unique_ptr<SpawnEntry>> list;
    std::array<float, kMaxLevel + 1> total{};
};

// A cell's tile objects placed when its level was built, before its filling,
// and for a special-room cell with an object the room drawn as it was made
// (none when no room fits); without one the room is drawn at the filling.
struct PlacedTiles {
    bool placed = false;
    bool roomDrawn = false;
    DatabaseEntry* room = nullptr;
};

// What a chest's loot roll reads of the chest; the server's chest fills it.
struct ChestLoot {
    float itemChance = 0.0f;
    int32_t minItems = 0;
    int32_t maxItems = 0;
    int32_t increasedMagicChance = 0;
    bool noLootIfTrap = false;
    bool hasTrap = false;
    int32_t level = 1;
    // An ItemRarity the loot holds at least once; 0 for no guarantee.
    int32_t atLeastOneOrAboveRarity = 0;
};

// Drop settings of one monster rarity.
struct MonsterDropSettings {
    float itemChance = 0.0f;
    int32_t minItems = 0;
    int32_t maxItems = 0;
    int32_t increasedMagicChance = 0;
};

class SpawnSystem {
public:
    SpawnSystem();
    ~SpawnSystem();
    SpawnSystem(const SpawnSystem&) = delete;
    SpawnSystem& operator=(const SpawnSystem&) = delete;

    // Reads "SpawnSystem", builds the tables and registers the commands.
    void init();
    void buildSpawnTables();

    void addWorldModifierEnhancement(DatabaseEntry* enhancement, float chanceMultiplier);
    void clearWorldModifierEnhancements();

    // ---- Random items ----
    // Climb chances (percent) of tiers 1..8 for a magic percent.
    std::array<float, ItemRarity::Count> buildRarityChances(float magicPercent) const;
    int32_t rollItemRarity(float magicPercent, int32_t startTier, int32_t highestTier) const;
    int32_t rollItemLevel(int32_t baseLevel, int32_t lowSpread, int32_t highSpread, int32_t tier, float aboveChance,
                          int32_t aboveMax, bool modifierFlag) const;
    ItemBase* createItemFromTable(int32_t level, const LevelSpawnTable& table) const;
    bool assignMagicModifiers(ItemBase* item, int32_t tier, int32_t level) const;
    DatabaseEntry* pickMagicModifier(ItemBase* item, int32_t tier, int32_t level) const;
    ItemBase* createRandomItem(int32_t lowSpread, int32_t baseLevel, bool allowMoney, float moneyBonus,
                               float magicPercent, int32_t highSpread, float aboveChance, int32_t aboveMax,
                               DatabaseEntry* itemEntry, int32_t startTier) const;
    ItemBase* createNamedItem(DatabaseEntry* baseEntry, int32_t level, int32_t tier) const;
    ItemBase* createMoneyItem(int32_t level, float moneyBonus) const;
    EntityBase* dropMoney(float moneyBonus, int32_t level, const WorldPosition& position) const;
    EntityBase* createMoneyAmount(int32_t amount, const WorldPosition& position) const;
    EntityBase* createDropItem(int32_t startTier, int32_t baseLevel, const WorldPosition& position,
                               EntityBase* container, float moneyBonus, float magicPercent, EntityBase* dropper) const;
    int32_t rollDropCount(int32_t minCount, int32_t maxCount, float itemsPercent) const;
    void dropItems(float dropChance, int32_t minCount, int32_t maxCount, int32_t baseLevel, float moneyBonus,
                   float itemsPercent, float magicPercent, float groundChance, const WorldPosition& position,
                   EntityBase* container, EntityBase* dropper, std::vector<EntityBase*>& dropped) const;
    void dropMonsterLoot(EntityBase* monster, float groundChance, float moneyBonus, float itemsPercent,
                         float magicPercent) const;
    void dropQuestItem(EntityBase* monster) const;
    EntityBase* dropItemByBlock(DatabaseEntry* itemEntry, const WorldPosition& position, DatabaseEntry* linkedMonster,
                                bool wideSearch) const;
    EntityBase* dropRandomItemOfBlock(DatabaseEntry* itemEntry, const WorldPosition& position) const;
    int32_t rollExtraSetItemCount(const ItemBase* item) const;
    void dropExtraSetItems(const ItemBase* item, const WorldPosition& position) const;

    // ---- Monsters ----
    int32_t monsterLevelForType(const MonsterTypeDefinition* type, int32_t levelIndex) const;
    int32_t rollMonsterRarity(const MonsterTypeDefinition* type, int32_t levelIndex, int32_t startRarity,
                              int32_t highestRarity) const;
    EntityBase* createMonster(MonsterTypeDefinition* type, int32_t rarity, int32_t level, bool mark,
                              bool noEnhancements, bool setUp) const;
    DatabaseEntry* pickEnhancement(const EntityBase* monster, int32_t rarity, int32_t level) const;
    bool placeMonster(const WorldPosition& position, EntityBase* monster, const MonsterTypeDefinition* requestedType,
                      int32_t hint) const;
    bool isRoomForMonster(const EntityBase* monster, const WorldPosition& position) const;
    EntityBase* spawnMonster(int32_t level, MonsterTypeDefinition* type, const WorldPosition& position,
                             int32_t startRarity, int32_t highestRarity) const;
    // summonMonsterType: the summon definition's monster type entry.
    EntityBase* summonMonsterOfType(DatabaseEntry* summonMonsterType, const WorldPosition& position, int32_t level,
                                    int32_t startRarity, int32_t highestRarity) const;
    EntityBase* summonMonsterByArchetype(const std::string& archetypeName, const WorldPosition& position, int32_t level,
                                         int32_t startRarity, int32_t highestRarity) const;
    EntityBase* trySpawnLevelMonster(int32_t levelIndex, float chanceMultiplier, bool mark, int32_t startRarity,
                                     int32_t highestRarity) const;
    EntityBase* spawnLevelMonsterAt(int32_t highestRarity, int32_t startRarity, const WorldPosition& position) const;

    // ---- Level population ----
    // Fills a cell of a level: its tile objects, then a special room's
    // contents or its share of random monsters, chests, traps and objects.
    // True when the cell is done (filled, or nothing to do), false to try
    // again later. With respawn set, what may not come back is taken away.
    // With tiles placed already, the cell gets the rest, in the room drawn
    // with them.
    bool populateLevelBlock(int32_t level, int32_t cell, int32_t forceMonsters, bool respawn,
                            const PlacedTiles* tiles = nullptr) const;
    // A cell's tile objects alone, as its level is built, with or without a
    // hero; a special-room cell draws its room first. True when the cell is
    // done (out says what was placed), false to try again later.
    bool placeLevelBlockTiles(int32_t level, int32_t cell, bool respawn, PlacedTiles& out) const;
    // A special room's (or quest's) objects, money, monsters and quests in
    // the cell at the corner, for monster level `level`; nothing for none.
    void spawnLevelContents(const DatabaseEntry* entry, const WorldPosition& corner, int32_t level) const;
    // Companions of the object by its entry's "AddAdditional..." keys: one
    // more with the chance, another with its square, and so on.
    void spawnAdditionalObjects(EntityBase* object) const;
    // A random position in the cell at the corner, a tile away from its
    // edges with inset; snapped to the grid and normalised.
    WorldPosition randomPositionInCell(const WorldPosition& corner, bool inset) const;
    // False when a gate stands within MinSpawnDistFromGates.
    bool isFarFromGates(const WorldPosition& position) const;
    bool canSpawnInCell(int32_t cell, int32_t level) const;
    // A random open position of the level away from gates (ten draws at
    // most; the tenth is kept).
    WorldPosition findSpawnPosition(int32_t level) const;
    // The corner of a level's cell; level -1 for a cell or level outside.
    WorldPosition cellCorner(int32_t level, int32_t cell) const;
    // Counts of a special room above the entity table's size are cut to it.
    static constexpr int32_t kMaxRoomSpawns = 1500;
    // Additional objects beyond this many in one chain are not drawn.
    static constexpr int32_t kMaxAdditionalObjects = 1500;

    // ---- World objects ----
    // An object of the named entry, facing a random way, made by the host
    // (with search placed on a free spot near the position); null for an
    // unknown name or when it cannot be made.
    EntityBase* spawnObject(const std::string& entryName, const WorldPosition& position, bool search) const;
    // The model file requested and handed to the host's factory.
    EntityBase* createObject(const std::string& modelFile, const WorldPosition& position, int32_t facing,
                             const std::string& entryName, bool loading, bool search) const;
    // The object a level's tile places, at the tile's grid point.
    EntityBase* createObjectAtTile(int32_t level, const std::string& entryName, int32_t x, int32_t y,
                                   ModelResource* model, int32_t facing) const;

    // ---- Chests ----
    // A new unplaced chest of the entry (else the level's weighted chest
    // entry) at the chest level (0: rolled from the level's monster level).
    EntityBase* createChest(int32_t level, DatabaseEntry* entry, int32_t chestLevel) const;
    // A chest of the position's level, placed near it and added; null when
    // none comes.
    EntityBase* spawnLevelChest(const WorldPosition& position) const;

    // ---- Ground traps ----
    // A new unplaced ground trap of the level's weighted trap entry, its
    // level rolled around the trap level; null for an invalid level, no
    // entry or an entry without a model.
    EntityBase* createLevelTrap(int32_t level, int32_t trapLevel) const;
    // A trap of the position's level (trap level -1: the level's monster
    // level), placed near the position and added; null when none comes.
    EntityBase* spawnLevelTrapAt(int32_t trapLevel, const WorldPosition& position) const;
    // The loot of an opened chest: its drops, the break chance's losses and
    // its rarity guarantee.
    void dropChestItems(EntityBase* chest, const ChestLoot& loot, float moneyBonus, float itemsPercent,
                        float magicPercent, float breakChance) const;
    // One random weapon (armour, food) item dropped at the position; null
    // after 100 attempts without one.
    EntityBase* dropWeaponItem(int32_t level, float magicPercent, const WorldPosition& position) const;
    EntityBase* dropArmorItem(int32_t level, float magicPercent, const WorldPosition& position) const;
    EntityBase* dropFoodItem(int32_t level, const WorldPosition& position) const;
    static constexpr int32_t kRestrictedDropAttempts = 100;
    static constexpr int32_t kGuaranteedDropAttempts = 10;
    MonsterTypeDefinition* pickMonsterTypeInRange(int32_t levelA, int32_t levelB) const;
    void changeMonsterRarity(EntityBase* monster, int32_t newRarity) const;

    // ---- Console commands ----
    void randomModifierCommand(int32_t level, int32_t count) const;
    void randomEnchantmentCommand(int32_t level, int32_t count) const;
    // Larger repeat counts are cut to this, with a warning.
    static constexpr int32_t kMaxCommandRepeats = 1000;
    // A rarity's item counts from the data are cut to this at init.
    static constexpr int32_t kMaxMonsterDropItems = 64;

    // ---- Settings ----
    std::array<int32_t, ItemRarity::Count> itemRarityChance{};
    LevelSpawnTable normalItems, setItems, uniqueItems, artifactItems, legendaryItems;
    LevelSpawnTable prefixModifiers, suffixModifiers;
    LevelSpawnTable minorEnhancements, normalEnhancements, majorEnhancements, npcEnhancements;
    LevelSpawnTable worldMinorEnhancements, worldNormalEnhancements, worldMajorEnhancements;
    LevelSpawnTable traps, specialRooms;
    int32_t normalEnhancementChance = 0;
    int32_t majorEnhancementChance = 0;
    DatabaseEntry* moneyEntry = nullptr;
    std::array<MonsterDropSettings, MonsterRarity::Count> monsterDrops{};
    std::array<float, ItemRarity::Count> levelSpreadMult{};
    int32_t minLevelSpread = 0, maxLevelSpread = 0;
    int32_t minSetItemLevelSpread = 0, maxSetItemLevelSpread = 0;
    int32_t minItemDropLevelSpread = 0, maxItemDropLevelSpread = 0;
    int32_t maxItemDropLevelAboveBase = 0;
    float itemDropAboveBaseLevel = 0.0f;
    float normalItemAboveLevelChance = 0.0f;
    int32_t normalItemAboveLevelBonus = 0;
    float commonModifierAboveLevelChance = 0.0f;
    int32_t commonModifierAboveLevelBonus = 0;
    int32_t minModifierLevelSpread = 0, maxModifierLevelSpread = 0;
    int32_t maxNormalItemLevel = 0;
    float extraSetItemChance = 0.0f;
    std::array<int32_t, MonsterRarity::Count> monsterLevelIncrease{};
    std::array<std::string, MonsterRarity::Count> rarityEffectModel;
    std::array<int32_t, MonsterRarity::Count> monsterRarityMinLevel{};
    float minSpawnDistFromGates = 0.0f;
    int32_t secretMinLevel = 0;

    // level + low + floor(level / MaxNormalItemLevel x (high - low) + 0.5);
    // the spread term counts 0 when MaxNormalItemLevel is 0 or less.
    int32_t spreadTerm(int32_t level, int32_t low, int32_t high) const;

private:
    EntityBase* dropRestrictedItem(int32_t level, float magicPercent, const WorldPosition& position,
                                   bool (*keep)(const ItemBase*)) const;
    // Near the position on the first free spot of that many rings (the
    // snapped position when none is free); the position itself when its
    // level is not loaded.
    WorldPosition placeNear(const WorldPosition& position, int32_t rings, EntityBase* entity) const;
    // With respawn set, takes away an object that may not come back; true
    // when it stays.
    bool keepsOnRespawn(EntityBase* object, bool respawn) const;
    // The special room of a cell of the level, weighted at its monster level.
    DatabaseEntry* drawSpecialRoom(int32_t level) const;
    // The objects the cell's tiles name; in a special room, told of the
    // room, which is drawn for the first of them when it is not yet.
    void placeTileObjects(int32_t level, int32_t cell, bool respawn, bool specialRoom, PlacedTiles& room) const;
    ItemBase* makeItemOfTier(int32_t tier, int32_t level, bool allowMoney, float moneyBonus) const;
    ItemBase* finishTierItem(ItemBase* item, int32_t tier, int32_t level, int32_t baseLevel) const;
    ItemBase* newItemOfEntry(DatabaseEntry* entry) const;
    const LevelSpawnTable* itemTableOfTier(int32_t tier) const;
    int32_t effectiveMinLevel(const MonsterTypeDefinition* type) const;
    int32_t effectiveMaxLevel(const MonsterTypeDefinition* type) const;
    void addEnhancement(DatabaseEntry* entry, float chance, LevelSpawnTable& minor, LevelSpawnTable& normal,
                        LevelSpawnTable& major);
};

extern SpawnSystem* gSpawnSystem;

// A percent draw of stream 0: draw x 100 truncated, 100 read as 99.
int32_t spawnPercentDraw();
