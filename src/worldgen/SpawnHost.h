#pragma once
// What the spawn system needs of the server's game, items and creatures. The
// server sits above world generation, so its Game installs a host here when
// it starts; while none is installed, operations that need one give nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WorldPosition.h"

class DatabaseEntry;
class EntityBase;
class ItemBase;
class ModelResource;
class MonsterTypeDefinition;

// The game numbers that world modifiers scale and shift.
namespace ModifiedChanceType {
enum Value : int32_t {
    WeatherFront = 0,
    MonsterIdleSound = 1,
    GroundTraps = 2,
    Quests = 3,
    Events = 4,
    TownAttack = 5,
    Gargoyles = 6,
    ObjectTraps = 7,
    Locks = 8,
    Money = 9,
    Chests = 10,
    Objects = 11,
    Lightning = 12,
    Tornado = 13,
    EntityLighting = 14,
    WorldLighting = 15,
    CursedItemTries = 16,
    QuestEventTime = 17,
    RespawnTime = 18,
    Experience = 19,
    Monsters = 20,
    MonsterRarity = 21,
    StartingQuests = 22,
    NpcKilledReputationChange = 23,
    QuestFailedReputationChange = 24,
    BaseAggressionRange = 25,
    NpcMoney = 26,
    BanishReputation = 27,
    AmbientCreatureChance = 28,
    PositiveReputationChange = 29,
    ReputationFight = 30,
    ActivityTime = 31,
    Count = 32
};
}  // namespace ModifiedChanceType

class SpawnHost {
public:
    virtual ~SpawnHost() = default;

    // ---- Items and world objects ----
    // A new server item without an entry.
    virtual ItemBase* createItem() = 0;
    // Wraps the item in a ground item on a free spot near the position (wide
    // search: a level's width of rings, else 4), starts its time-on-ground
    // timer unless noTimer, adds it to the game and shows the fall when
    // asked. Null when there is no spot or slot; the item is never deleted.
    virtual EntityBase* spawnDropped(const WorldPosition& position, bool wideSearch, ItemBase* item, bool noTimer,
                                     bool showFall, bool keepOnFailure) = 0;
    virtual void playSoundAt(EntityBase* entity, const std::string& soundFile, float range) = 0;
    // An effect entity of the named entry attached at the model point.
    virtual void spawnEffectEntityAt(EntityBase* entity, const std::string& effectName,
                                     const std::string& modelPoint) = 0;
    // Takes the named effect attached at the model point off the entity.
    virtual void removeEffectAt(EntityBase* entity, const std::string& effectName, const std::string& modelPoint) = 0;
    virtual void addStatusEffect(EntityBase* entity, DatabaseEntry* effect, EntityBase* inflicter, float strength) = 0;
    // The object factory: a world object of the entry named (else of the one
    // the model's "ObjectType" names), of the kind its own "ObjectType"
    // gives, with the model, placed at the position (with search: on the
    // first free spot of a level's width of rings around it), facing that
    // way, set up for its level and added to the game. Null when that fails,
    // except while loading, when the unadded object comes back to the caller.
    // Hosts without world objects make none.
    virtual EntityBase* createObjectOfType(const WorldPosition& position, ModelResource* model, int32_t facing,
                                           const std::string& entryName, bool loading, bool search) {
        (void)position, (void)model, (void)facing, (void)entryName, (void)loading, (void)search;
        return nullptr;
    }
    // A new, unplaced chest of the entry whose level is the chest level (cut
    // to the game data's MaxLevel), set up for the level; null without one.
    virtual EntityBase* createChest(DatabaseEntry* entry, int32_t chestLevel, int32_t levelIndex) {
        (void)entry, (void)chestLevel, (void)levelIndex;
        return nullptr;
    }
    // A new, unplaced ground trap of the entry at the trap level, its trap
    // made; null without one.
    virtual EntityBase* createGroundTrap(DatabaseEntry* entry, int32_t trapLevel) {
        (void)entry, (void)trapLevel;
        return nullptr;
    }
    // The text command to every player.
    virtual void sendToAllPlayers(const std::string& line) { (void)line; }
    // The item a ground item holds; null for anything else.
    virtual ItemBase* groundItemOf(EntityBase* ground) const {
        (void)ground;
        return nullptr;
    }

    // ---- Level population ----
    // Whether a gate stands within the radius of the position.
    virtual bool isGateNear(const WorldPosition& position, float radius) const {
        (void)position, (void)radius;
        return false;
    }
    // An entity whose definition sets "DontRespawn" leaves the game and is
    // deleted; true when it went.
    virtual bool removeIfNotRespawning(EntityBase* entity) {
        (void)entity;
        return false;
    }
    // Marks an object made as another object's companion.
    virtual void markExtraSpawn(EntityBase* entity) { (void)entity; }
    // The game's record of the level's special-room cells.
    virtual void recordSpecialRoomCell(int32_t level, int32_t cell) { (void)level, (void)cell; }
    // A door of a special room needs a key and, opened, tells of the room
    // (none: the key alone); anything else is left alone.
    virtual void setFoundInfo(EntityBase* object, DatabaseEntry* room) { (void)object, (void)room; }

    // ---- Creatures ----
    // A new, empty Vendor when vendor is set, else a new Actor.
    virtual EntityBase* createMonster(bool vendor) = 0;
    virtual void setupFromMonsterEntry(MonsterTypeDefinition* type, EntityBase* monster, int32_t level, bool setUp) = 0;
    // The mark byte that the entity's own loading checks first.
    virtual void setMonsterMark(EntityBase* monster) = 0;
    virtual int32_t getMonsterRarity(const EntityBase* monster) const = 0;
    virtual void setMonsterRarity(EntityBase* monster, int32_t rarity) = 0;
    // The type of an Actor; null for any other entity.
    virtual MonsterTypeDefinition* getMonsterType(const EntityBase* entity) const = 0;
    virtual bool isNpc(const EntityBase* monster) const = 0;
    // Whether the entity is a creature (a Sentient).
    virtual bool isCreature(const EntityBase* entity) const = 0;
    virtual bool isGargoyleStatue(const EntityBase* monster) const = 0;
    virtual void recalculateStats(EntityBase* monster, int32_t pass) = 0;
    // The effect with the monster as inflicter at its level.
    virtual void addOwnStatusEffect(EntityBase* monster, DatabaseEntry* effect) = 0;
    virtual void removeStatusEffectsByDefinition(EntityBase* monster, DatabaseEntry* effect) = 0;

    // ---- The game ----
    // The entity table's slot; -1 when the table is full.
    virtual int32_t addEntity(EntityBase* entity, int32_t hint) = 0;
    // True when a spot for the entity lies on the ring (tile steps) around
    // the position; written to out.
    virtual bool findOpenSpotInRing(const WorldPosition& position, int32_t ring, WorldPosition& out,
                                    EntityBase* entity) = 0;
    virtual void findEntitiesInRadius(EntityBase* entity, float radius, uint32_t flagMask,
                                      const WorldPosition& position, std::vector<EntityBase*>& out) = 0;
    virtual int32_t countPlayers() const = 0;
    virtual bool isNightTime() const = 0;
    // The value through every active world modifier of that kind.
    virtual float applyWorldModifiers(float value, int32_t modifiedChanceType) = 0;
    // Whether a running quest targets the type.
    virtual bool isQuestTarget(const MonsterTypeDefinition* type) const = 0;
    // The running quests' rarity factor for the level and type (1 for none).
    virtual float questRarityMultiplier(int32_t level, const MonsterTypeDefinition* type) const = 0;
    // Tells the unique and legend bookkeeping of a placed monster.
    virtual void onUniqueMonsterPlaced(EntityBase* monster, const MonsterTypeDefinition* requestedType) = 0;
    // A new quest of the definition at the level, without a giver.
    virtual void generateQuest(DatabaseEntry* definition, int32_t level) = 0;
    // Whether some player holds an open quest collecting items from the type.
    virtual bool playerCollectsFromMonster(const MonsterTypeDefinition* type) const = 0;

    // ---- What world modifiers change in the game ----
    // The named quest (event) entry gains extra weight in quest generation;
    // removal takes back the first equal record.
    virtual void addExtraQuest(const std::string& entryName, float weight) { (void)entryName, (void)weight; }
    virtual void removeExtraQuest(const std::string& entryName, float weight) { (void)entryName, (void)weight; }
    virtual void addExtraEvent(const std::string& entryName, float weight) { (void)entryName, (void)weight; }
    virtual void removeExtraEvent(const std::string& entryName, float weight) { (void)entryName, (void)weight; }
    // Each factor that is neither 0 nor 1 multiplies (apply) or divides the
    // game's food, drink and item price factor.
    virtual void scalePriceFactors(float food, float drink, float item, bool apply) {
        (void)food, (void)drink, (void)item, (void)apply;
    }

    // ---- What the weather makes in the game ----
    virtual int32_t dayOfYear() const { return 0; }
    // A still effect entity of the model: scaled, not solid, not to be used,
    // lit white with the falloff when it is above 0, deleted after the
    // seconds. Null, nothing left behind, when the table has no room.
    virtual EntityBase* spawnWeatherEntity(const std::string& modelFile, const WorldPosition& position, float scale,
                                           float lightFalloff, float lifeSeconds) {
        (void)modelFile, (void)position, (void)scale, (void)lightFalloff, (void)lifeSeconds;
        return nullptr;
    }
    // The game's effect model shown at the position for the seconds.
    virtual void spawnEffectModel(const std::string& modelFile, const WorldPosition& position, float seconds) {
        (void)modelFile, (void)position, (void)seconds;
    }
    // A projectile of the entry from source to target without damage.
    virtual void launchProjectile(const std::string& entryName, EntityBase* source, EntityBase* target) {
        (void)entryName, (void)source, (void)target;
    }
    // The distance to the nearest living player; negative without one.
    virtual float nearestLivingPlayerDistance(const WorldPosition& position) const {
        (void)position;
        return -1.0f;
    }
    // Whether the game's player list has a first entry that is set.
    virtual bool hasFirstPlayer() const { return false; }
    // Every entity within the radius hears a lightning strike.
    virtual void lightningStruckNear(const WorldPosition& position, float radius) { (void)position, (void)radius; }
    // The amount of the damage type from the source to every living entity
    // within the radius; the total dealt.
    virtual int32_t dealAreaDamage(int32_t amount, EntityBase* source, const WorldPosition& position, float radius,
                                   int32_t damageType) {
        (void)amount, (void)source, (void)position, (void)radius, (void)damageType;
        return 0;
    }
    // A monster of the type at the level on a free spot near the position,
    // deleted after the seconds, launching the projectile entry at the
    // position with its attack damage for as long; neither is saved with the
    // world. Null, nothing left behind, when any of it cannot be made.
    virtual EntityBase* spawnWeatherMonster(MonsterTypeDefinition* type, int32_t level, const WorldPosition& position,
                                            float lifeSeconds, const std::string& projectileEntry) {
        (void)type, (void)level, (void)position, (void)lifeSeconds, (void)projectileEntry;
        return nullptr;
    }
    // Takes the entity out of the game and deletes it.
    virtual void removeAndDelete(EntityBase* entity) { (void)entity; }
    // Puts every torch within the radius out whose wind limit is above 0 and
    // not above the wind speed.
    virtual void blowOutTorches(const WorldPosition& position, float radius, float windSpeed) {
        (void)position, (void)radius, (void)windSpeed;
    }
};

// Installed by the server's game; null until then.
extern SpawnHost* gSpawnHost;
