#pragma once
// A recording stand-in for the server's game behind the spawn system: items
// of a test game, monsters that remember their type, rarity and effects, an
// entity table of a given size and open spots where the world's cells are
// free. It installs itself as the spawn host while it lives.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/EntityBase.h"
#include "shared/GameBase.h"
#include "shared/ItemBase.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnHost.h"

class SpawnTestGame : public GameBase {
public:
    const FieldRecord* getBaseline(int32_t) const override { return nullptr; }
    void initFromDatabase() override {}
};

class SpawnTestItem : public ItemBase {
public:
    GameBase* getGame() const override;
};

class SpawnTestMonster : public EntityBase {
public:
    int32_t getStat(int32_t stat) const override;

    MonsterTypeDefinition* type = nullptr;
    int32_t level = 0;
    int32_t rarity = 0;
    bool vendor = false;
    bool marked = false;
    bool npc = false;
    bool gargoyle = false;
    std::vector<std::string> ownEffects;    // rarity effects by entry name
    std::vector<std::string> enhancements;  // effects added with an inflicter
    std::vector<std::string> attached;      // effect models at "origin"
    std::vector<int32_t> recalculations;
};

class RecordingSpawnHost : public SpawnHost {
public:
    RecordingSpawnHost();
    ~RecordingSpawnHost() override;

    ItemBase* createItem() override;
    EntityBase* spawnDropped(const WorldPosition& position, bool wideSearch, ItemBase* item, bool noTimer,
                             bool showFall, bool keepOnFailure) override;
    void playSoundAt(EntityBase* entity, const std::string& soundFile, float range) override;
    void spawnEffectEntityAt(EntityBase* entity, const std::string& effectName, const std::string& point) override;
    void removeEffectAt(EntityBase* entity, const std::string& effectName, const std::string& point) override;
    void addStatusEffect(EntityBase* entity, DatabaseEntry* effect, EntityBase* inflicter, float strength) override;
    EntityBase* createMonster(bool vendor) override;
    void setupFromMonsterEntry(MonsterTypeDefinition* type, EntityBase* monster, int32_t level, bool setUp) override;
    void setMonsterMark(EntityBase* monster) override;
    int32_t getMonsterRarity(const EntityBase* monster) const override;
    void setMonsterRarity(EntityBase* monster, int32_t rarity) override;
    MonsterTypeDefinition* getMonsterType(const EntityBase* entity) const override;
    bool isNpc(const EntityBase* monster) const override;
    bool isCreature(const EntityBase* entity) const override;
    bool isGargoyleStatue(const EntityBase* monster) const override;
    void recalculateStats(EntityBase* monster, int32_t pass) override;
    void addOwnStatusEffect(EntityBase* monster, DatabaseEntry* effect) override;
    void removeStatusEffectsByDefinition(EntityBase* monster, DatabaseEntry* effect) override;
    int32_t addEntity(EntityBase* entity, int32_t hint) override;
    bool findOpenSpotInRing(const WorldPosition& position, int32_t ring, WorldPosition& out,
                            EntityBase* entity) override;
    void findEntitiesInRadius(EntityBase* entity, float radius, uint32_t flagMask, const WorldPosition& position,
                              std::vector<EntityBase*>& out) override;
    int32_t countPlayers() const override { return players; }
    bool isNightTime() const override { return night; }
    float applyWorldModifiers(float value, int32_t kind) override;
    bool isQuestTarget(const MonsterTypeDefinition*) const override { return false; }
    float questRarityMultiplier(int32_t, const MonsterTypeDefinition*) const override { return 1.0f; }
    void onUniqueMonsterPlaced(EntityBase*, const MonsterTypeDefinition*) override { ++uniquePlacements; }
    void generateQuest(DatabaseEntry* definition, int32_t level) override;
    bool playerCollectsFromMonster(const MonsterTypeDefinition*) const override { return true; }

    // Whether a placed entity already stands on the position's grid cell.
    bool occupied(const WorldPosition& position) const;

    SpawnTestGame game;
    std::vector<std::unique_ptr<EntityBase>> entities;   // the entity table
    std::vector<std::unique_ptr<ItemBase>> groundItems;  // items that went to the ground
    size_t tableSize = 1500;
    int32_t players = 1;
    bool night = false;
    float moneyChanceOverride = -1.0f;  // in place of the world modifiers' Money result when >= 0
    std::vector<int32_t> droppedRarities;
    std::vector<std::string> sounds;
    std::vector<std::string> quests;
    int32_t uniquePlacements = 0;
};

// The spawn fixture base (tests/fixtures/worldgen/spawn) with the random,
// shared model, game data, world and spawn system rows.
SystemsSetup spawnFixtureSetup(uint32_t seed = 12345u);
// The sample content with the rows a generated level needs and the spawn system.
SystemsSetup spawnContentSetup(uint32_t seed = 12345u);
