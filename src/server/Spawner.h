#pragma once
// Spawning and world modifiers: the server's answers to the spawn system (it
// decides what appears, this makes the server's objects for it), the blocks
// of a level filled around the players, the reward chests, the monsters'
// behaviour templates, the world modifiers every chance passes through, and
// the weather.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "worldgen/SpawnHost.h"

class Actor;
class BehaviorStack;
class Entity;
class Game;
class LevelRecord;
class MonsterArchetypeDefinition;
class ModelResource;
class WeatherSystem;
class BitStream;
class WorldModifier;

class Spawner : public SpawnHost {
public:
    explicit Spawner(Game& game);
    ~Spawner() override;
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;
    void clear();

    // ---- Filling levels ----
    // Fills a cell of a level block once; true when it is filled.
    bool populateCell(int32_t level, int32_t cell, int32_t mode);
    // The blocks within the rules' spawn steps around the position.
    void populateAround(const WorldPosition& position);
    // The tile objects of every cell of each built level, placed once
    // whether a hero is near or not.
    void placeBuiltLevelsTiles();
    // Fills a cell through the spawn system when unset (tests put their own
    // spawner here).
    using CellPopulator = std::function<bool(int32_t level, int32_t cell, int32_t mode, bool everPopulated)>;
    void setCellPopulator(CellPopulator populator) { cellPopulator_ = std::move(populator); }
    // A new world's levels: no reward chest placed or opened yet.
    void resetBonusChests(int32_t levels);
    // Places the level's reward chest once, unless it was opened already.
    void spawnBonusChest(int32_t level);
    // The level's reward chest was opened: none comes again.
    void markBonusChestOpened(int32_t level) {
        if (level >= 0 && size_t(level) < bonusChestOpened_.size()) bonusChestOpened_[size_t(level)] = true;
    }
    bool isBonusChestOpened(int32_t level) const {
        return level >= 0 && size_t(level) < bonusChestOpened_.size() && bonusChestOpened_[size_t(level)];
    }
    // The ambient creatures arrive with the world's life; nothing until then.
    void spawnAmbientCreature() {}
    Actor* spawnMonsterNearCell(MonsterTypeDefinition* type, int32_t level, int32_t& block, int32_t monsterLevel,
                                int32_t enhancementBound);

    // ---- Monsters ----
    MonsterTypeDefinition* baseMonsterTypeOf(const Actor* actor) const;
    bool isLevelMonster(const Actor* actor) const;
    bool areAllMonstersDead() const;
    void buildBehaviorStackTemplates();
    // The first template of the archetype, copied into the actor's list;
    // nothing without one.
    void cloneBehaviorStack(const MonsterArchetypeDefinition* archetype, Actor* actor) const;

    // ---- World modifiers ----
    // A new world's modifiers: the drawn ones, those of the world options
    // and of the "WorldModifier_" variables; each acts once.
    void chooseWorldModifiers(int32_t monsterStartingLevel);
    float modifyActivityChance(const DatabaseEntry* activity, Actor* actor, float chance) const;
    void applyWorldModifierEffects();
    void addWorldModifier(const std::string& entryName);
    void removeWorldModifier(const std::string& entryName);
    bool canAddWorldModifier(const std::string& entryName) const;
    void addWorldModifiersFromUserVars();
    // A continued world's modifiers from its file, each then applied in order.
    void loadWorldModifiers(BitStream& stream);
    bool isNpcTypeDisallowedAtStart(int32_t npcType) const;
    bool allowsHighStressQuest() const;
    const std::vector<std::unique_ptr<WorldModifier>>& worldModifiers() const { return worldModifiers_; }
    // The start text and the known modifiers, for everyone.
    void announceWorldStart();

    // ---- Weather ----
    WeatherSystem& weather() const { return *weather_; }
    // The weather's step of the tick: the fronts move on, and when one began
    // or ended while it rains at the arrival point, the town talks of rain.
    void updateWeather(float seconds);

    // ---- SpawnHost ----
    ItemBase* createItem() override;
    EntityBase* spawnDropped(const WorldPosition& position, bool wideSearch, ItemBase* item, bool noTimer,
                             bool showFall, bool keepOnFailure) override;
    void playSoundAt(EntityBase* entity, const std::string& soundFile, float range) override;
    void spawnEffectEntityAt(EntityBase* entity, const std::string& effectName, const std::string& modelPoint) override;
    void removeEffectAt(EntityBase* entity, const std::string& effectName, const std::string& modelPoint) override;
    void addStatusEffect(EntityBase* entity, DatabaseEntry* effect, EntityBase* inflicter, float strength) override;
    // The object factory (SpawnerObjects.cpp): by the entry's "ObjectType",
    // a door, torch, chest, item, monster, gate, ground trap, trigger or
    // plain object. An unknown ObjectType makes a plain object, with one
    // warning per entry.
    EntityBase* createObjectOfType(const WorldPosition& position, ModelResource* model, int32_t facing,
                                   const std::string& entryName, bool loading, bool search) override;
    EntityBase* createChest(DatabaseEntry* entry, int32_t chestLevel, int32_t levelIndex) override;
    EntityBase* createGroundTrap(DatabaseEntry* entry, int32_t trapLevel) override;
    void sendToAllPlayers(const std::string& line) override;
    ItemBase* groundItemOf(EntityBase* ground) const override;
    bool isGateNear(const WorldPosition& position, float radius) const override;
    bool removeIfNotRespawning(EntityBase* entity) override;
    void markExtraSpawn(EntityBase* entity) override;
    void recordSpecialRoomCell(int32_t level, int32_t cell) override;
    void setFoundInfo(EntityBase* object, DatabaseEntry* room) override;
    // A cell that was filled with a special room's contents.
    bool isSpecialRoomCell(int32_t level, int32_t cell) const;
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
    int32_t countPlayers() const override;
    bool isNightTime() const override;
    float applyWorldModifiers(float value, int32_t modifiedChanceType) override;
    bool isQuestTarget(const MonsterTypeDefinition* type) const override;
    float questRarityMultiplier(int32_t level, const MonsterTypeDefinition* type) const override;
    void onUniqueMonsterPlaced(EntityBase* monster, const MonsterTypeDefinition* requestedType) override;
    void generateQuest(DatabaseEntry* definition, int32_t level) override;
    bool playerCollectsFromMonster(const MonsterTypeDefinition* type) const override;
    void addExtraQuest(const std::string& entryName, float weight) override;
    void removeExtraQuest(const std::string& entryName, float weight) override;
    void addExtraEvent(const std::string& entryName, float weight) override;
    void removeExtraEvent(const std::string& entryName, float weight) override;
    void scalePriceFactors(float food, float drink, float item, bool apply) override;
    // What the weather makes in the game (SpawnerWeather.cpp).
    int32_t dayOfYear() const override;
    EntityBase* spawnWeatherEntity(const std::string& modelFile, const WorldPosition& position, float scale,
                                   float lightFalloff, float lifeSeconds) override;
    void spawnEffectModel(const std::string& modelFile, const WorldPosition& position, float seconds) override;
    void launchProjectile(const std::string& entryName, EntityBase* source, EntityBase* target) override;
    float nearestLivingPlayerDistance(const WorldPosition& position) const override;
    bool hasFirstPlayer() const override;
    void lightningStruckNear(const WorldPosition& position, float radius) override;
    int32_t dealAreaDamage(int32_t amount, EntityBase* source, const WorldPosition& position, float radius,
                           int32_t damageType) override;
    EntityBase* spawnWeatherMonster(MonsterTypeDefinition* type, int32_t level, const WorldPosition& position,
                                    float lifeSeconds, const std::string& projectileEntry) override;
    void removeAndDelete(EntityBase* entity) override;
    void blowOutTorches(const WorldPosition& position, float radius, float windSpeed) override;

private:
    int32_t objectTypeOf(const DatabaseEntry* entry);
    WorldPosition placeObject(Entity* object, const WorldPosition& position, bool search) const;
    EntityBase* addObject(Entity* object, bool loading);
    EntityBase* finishObject(Entity* object, const WorldPosition& position, ModelResource* model, int32_t facing,
                             DatabaseEntry* entry, bool loading, bool search);
    EntityBase* makeChestObject(const WorldPosition& position, ModelResource* model, int32_t facing,
                                DatabaseEntry* entry, bool loading, bool search);
    EntityBase* makeItemObject(const WorldPosition& position, int32_t facing, DatabaseEntry* entry, bool loading);
    EntityBase* makeMonsterObject(const WorldPosition& position, ModelResource* model, int32_t facing,
                                  DatabaseEntry* entry, bool loading);
    EntityBase* makeGateObject(const WorldPosition& position, int32_t facing, DatabaseEntry* entry, bool loading,
                               bool search);
    EntityBase* makeGroundTrapObject(const WorldPosition& position, ModelResource* model, int32_t facing,
                                     DatabaseEntry* entry, bool loading, bool search);
    bool fillCell(int32_t level, int32_t cell, int32_t mode, LevelRecord& record) const;

    Game& game_;
    CellPopulator cellPopulator_;
    std::vector<bool> bonusChestOpened_;
    std::vector<bool> bonusChestSpawned_;
    std::vector<std::unique_ptr<BehaviorStack>> behaviorStackTemplates_;
    std::vector<std::unique_ptr<WorldModifier>> worldModifiers_;
    std::unique_ptr<WeatherSystem> weather_;
    bool previousMonsterVariant_ = false;
    std::vector<std::set<int32_t>> specialRoomCells_;
    // Entries whose unknown ObjectType was reported.
    std::set<std::string> warnedObjectTypes_;
};
