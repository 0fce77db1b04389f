#pragma once
// The server's base of everything in the world: objects, effects, items on
// the ground, projectiles and the creatures. The Game's entity table owns
// every entity that is in the game and ticks it every 50 ms.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/SafeClass.h"
#include "shared/EntityBase.h"

class Attachment;
class BitStream;
class Covenant;
class DamageRangeList;
class Event;
class Hazard;
class ListenerClass;
class Player;
class ServerConnection;
class SkillBase;

// Bits of the flag word that the server sets and sends to clients.
namespace EntityFlag {
constexpr uint32_t NoInteraction = 0x1;
constexpr uint32_t TakeNoDamage = 0x2;
constexpr uint32_t TakesNoRoom = 0x80;  // free-spot searches ignore it
constexpr uint32_t Delivered = 0x100;
constexpr uint32_t Captive = 0x200;
constexpr uint32_t Hidden = 0x400;
}  // namespace EntityFlag

// The kind an entity reports through getEntityType.
namespace EntityTypeCode {
constexpr int32_t Actor = 4;
constexpr int32_t Chest = 5;
constexpr int32_t Plain = 6;
constexpr int32_t Gate = 7;
constexpr int32_t ItemGround = 8;
constexpr int32_t Projectile = 9;
constexpr int32_t Player = 10;
constexpr int32_t Door = 11;
constexpr int32_t Torch = 12;
constexpr int32_t TrapGround = 13;
}  // namespace EntityTypeCode

// Tile-collision masks of the CollisionMask key.
namespace CollisionMask {
constexpr int32_t Normal = 53;
constexpr int32_t Player = 21;
constexpr int32_t Teleport = 23;
constexpr int32_t Sight = 1;
constexpr int32_t Liquid = 57;
constexpr int32_t Spider = 37;
constexpr int32_t Ghost = 0;
}  // namespace CollisionMask

// What clients are shown of one status effect of an entity.
struct PublicStatusEffect {
    DatabaseEntry* definition = nullptr;
    // The inflicter's entity number (-1 none): two effects of one entry
    // from two sources are two effects to the clients.
    int32_t source = -1;
    float timeLeft = 0.0f;  // seconds
};

class Entity : public EntityBase {
public:
    Entity();
    ~Entity() override;

    // The listener-class record of Entity, and its event types.
    static ListenerClass* listenerClass;
    static Event* deleteEventType;
    static Event* fadeRemoveEventType;
    static Event* fadeToEventType;
    static Event* scaleToEventType;
    static Event* moveToEventType;
    static Event* spreadEventType;
    static void registerEvents();
    static void registerHandlers();

    // ---- EntityBase operations ----
    void loadFromDatabase(DatabaseEntry* entry) override;
    ListenerClass* getListenerClass() const override;
    // Moves the entity between the level indexes first, then stores it.
    void setPosition(const WorldPosition& where) override;
    void releaseModel() override;
    // The server keeps the model too (animation lengths, markers and points)
    // and tells clients the file through the host's shared-handle index.
    void loadModelResource(const std::string& path, ResourceHandle& handle) override;
    // The base update, a new per-tick state word, then every hazard.
    void update(float seconds) override;
    // The covenant's lifestone stat; 0 without a covenant.
    int32_t getStat(int32_t stat) const override;

    // ---- Virtual operations, in slot order ----
    virtual void setupForLevel(int32_t levelIndex);
    virtual void setObjectLevel(int32_t level) { objectLevel_ = level; }
    virtual bool canStandAt(const WorldPosition& where) const;
    virtual void getPublicStatusEffects(std::vector<PublicStatusEffect>& out) const;
    virtual void writeNetworkState(BitStream& stream, Player* receivingPlayer);
    virtual void takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                            bool stunning, bool deepWound);
    virtual int32_t heal(int32_t amount, Entity* healer, bool showText);
    virtual void onDamageTyped(Entity* attacker, int32_t amount, int32_t damageType);
    virtual bool showsDamageText() const;
    virtual void onAttackedBy(Entity* attacker);
    virtual bool acceptsStatusEffect(DatabaseEntry* definition, Entity* inflicter) const;
    virtual bool hasStatusEffectWithId(int32_t id) const;
    virtual void addStatusEffectByName(const std::string& effectName, Entity* inflicter, float strength);
    virtual void addStatusEffect(DatabaseEntry* definition, Entity* inflicter, float strength);
    virtual void raiseEvent(int32_t code, Entity* other);
    virtual void startUse(Entity* user);
    virtual void use(Entity* user);
    virtual void stopUse(Entity* user);
    virtual void setEntityState(int32_t state, Entity* other);
    virtual int32_t adjustIncomingDamage(Entity* attacker, int32_t amount, int32_t damageType);
    virtual bool isFreeToAct() const;
    // Prints the entity's state to the debug console.
    virtual void getDebugInfo() const;
    virtual void addCombatOpponent(Entity* entity);
    virtual void removeCombatOpponent(Entity* entity);
    virtual Entity* getCurrentTarget() const;
    virtual bool isAlwaysRelevant(ServerConnection* connection, Player* player) const;
    virtual void collectLinkedEntities(std::vector<Entity*>& out);
    virtual bool isAlly(const Entity* other) const;
    virtual bool isHostileTo(const Entity* other) const;
    virtual void getCombatSoundName(int32_t kind, std::string& out) const;
    virtual void getHitEffectName(int32_t kind, std::string& out) const;
    virtual void getAttackDamage(SkillBase* skill, Entity* target, DamageRangeList& out);
    virtual WorldPosition getTargetPosition() const;
    virtual void onHit(Entity* attacker, bool silent);
    virtual void onMissed(Entity* attacker, int32_t avoidKind);
    virtual void onAttackMissed(Entity* target, int32_t avoidKind);
    virtual void recordDamageDealt(int32_t amount);
    virtual void onEnemySkillUsed(Entity* enemy, SkillBase* skill);
    virtual void warpTo(const WorldPosition& where);
    virtual DatabaseEntry* getCombatMusic() const;
    virtual void pickLock(Entity* picker);
    virtual float getRaidFactor() const;
    virtual void notifyCovenant(Entity* entity);
    virtual void onAddedToGame(bool loading);
    virtual void onTrapDisarmed(Entity* trap);
    virtual bool isNonCombatant() const;
    virtual bool canBePurged() const;
    virtual bool acceptsSignals() const;
    virtual void setUnlockName(const std::string& unlockName);
    virtual void onSignal(Entity* source, const std::string& signalName);
    virtual bool isValidTarget() const;
    virtual bool canSufferCriticals() const;
    virtual bool canSufferDeepWounds() const;
    virtual bool isSavedWithWorld() const;
    virtual void save(BitStream& stream);
    virtual bool load(int32_t version, BitStream& stream);
    virtual int32_t getEntityType() const;
    virtual bool isEdible() const;
    virtual void setExclusiveViewer(Player* player);
    virtual Player* getExclusiveViewer() const;
    virtual bool canSleep() const;
    virtual float getHitDurabilityMult() const;
    virtual void createItemInInventory(DatabaseEntry* entry, bool fromSpawnTable, int32_t level, bool replace);
    virtual bool canBeAttacked() const;
    virtual void onNearbyLightningStrike();
    virtual int32_t awardExperience(int32_t level, int32_t kind, float factor);
    virtual bool usesObject(const Entity* object) const;

    // ---- Shared queries ----
    Covenant* getCovenant() const;
    float getHealthFraction() const;
    bool isDead() const { return maxHealth() >= 1 && health() <= 0; }
    // Both a "delete" and a "fadeTo" are queued for it.
    bool isBeingRemoved() const;
    // Alive, on the client: sent once the model has loaded.
    bool hasModelShown() const;
    Entity* getParentEntity() const;
    bool hasLineOfSight(const Entity* other) const { return hasLineOfSight(this, other); }
    bool hasModel() const { return !modelName().empty(); }

    // ---- Event handlers ----
    void onDeleteEvent(Event* event);
    void onFadeRemoveEvent(Event* event);
    void onFadeToEvent(Event* event);
    void onScaleToEvent(Event* event);
    void onMoveToEvent(Event* event);
    void onSpreadEvent(Event* event);

    // ---- Timed visual changes (each cancels a running one of its kind) ----
    static void fadeTo(Entity* entity, float target, float seconds);
    static void fadeIn(Entity* entity, float seconds);
    static void fadeOutAndRemove(Entity* entity, float seconds);
    static void scaleTo(Entity* entity, float target, float seconds);
    static void growIn(Entity* entity, float seconds);
    static void moveTo(Entity* entity, const WorldPosition& target, float seconds);

    // ---- Models attached at model points ----
    static Entity* spawnEffectEntityAt(Entity* parent, const std::string& modelFile, const std::string& pointName,
                                       float scale, DatabaseEntry* definition);
    static Entity* spawnTemporaryEffect(const std::string& modelFile, const std::string& pointName, Entity* parent,
                                        float seconds);
    static void attachModel(Attachment* attachment, Entity* entity);
    static void loadAttachments(DatabaseEntry* definition, Entity* entity);
    static void attachModelsToList(const std::vector<Attachment*>& list, Entity* entity);
    static void removeAttachments(DatabaseEntry* definition, Entity* entity);
    static bool removeAttachedModel(const std::string& modelFile, const std::string& pointName, Entity* entity);
    static void attachToParent(Entity* entity, Entity* parent, const std::string& pointName);
    // The entity follows the source's point, is sent as attached to it and
    // goes when the source is deleted; false (and nothing linked) without
    // either or when the source's model lacks the point.
    static bool linkToSource(Entity* entity, Entity* source, const std::string& pointName);
    static void detachFromParent(Entity* entity);
    static void addAttachedEntity(Entity* parent, Entity* entity);
    static void deleteAttachedEntities(Entity* entity);
    static void relinkAttachedEntities(Entity* entity);
    static void removeFromEntityList(std::vector<SafePointer<Entity>>& list, const Entity* entity);
    static void deleteListedEntities(std::vector<SafePointer<Entity>>& list);
    // The owner's root owner becomes the entity's owner.
    static void setOwnerOf(Entity* ownerEntity, Entity* entity);

    // ---- Services ----
    // The eighth of the circle around the entity the attacker stands in: 2
    // straight ahead, 6 straight behind.
    static int32_t getAttackSector(const Entity* entity, const Entity* attacker);
    static bool hasLineOfSight(const Entity* viewer, const Entity* target);
    static void playSoundAt(const Entity* entity, const std::string& soundName, float range, float volume);
    static void placeEntityNearPosition(const WorldPosition& position, Entity* entity);
    // Seconds from the animation's start to the marker at the rate it plays.
    static float getAnimationTime(const std::string& animationName, const Entity* entity,
                                  const std::string& markerName);

    // ---- Hazards ----
    static void createHazard(Entity* entity, DatabaseEntry* definition);
    static int32_t getHazardSourceStrength(const Entity* entity);
    static int32_t getHazardSourceStrengthOfType(const Entity* entity, int32_t damageType);
    static bool isFlammable(const Entity* entity);
    static void spreadCopy(Entity* owner, float fadeIn, float growIn, float moveTime);

    // ---- Records ----
    static void writeCommonNetworkState(BitStream& stream, Entity* entity, bool baselineMode, Player* receivingPlayer);
    static void writeSaveHeader(BitStream& stream, const Entity* entity);
    // False (outputs untouched) when the stream runs out; the entity number
    // is read from version 54 on.
    static bool readSaveHeader(BitStream& stream, int32_t version, WorldPosition& position, int32_t& facing,
                               std::string& modelFile, std::string& definitionName, int32_t& entityNumber);
    static bool canRespawn(const Entity* entity);

    // ---- Fields' accessors ----
    int32_t objectLevel() const { return objectLevel_; }
    DatabaseEntry* useStatusEffect() const { return useStatusEffect_; }
    const std::string& useSoundName() const { return useSoundName_; }
    SkillBase* useSkill() const { return useSkill_; }
    void setUseSkill(SkillBase* value) { useSkill_ = value; }
    bool disappearAfterUse() const { return disappearAfterUse_; }
    bool disappearOnDeath() const { return disappearOnDeath_; }
    const std::vector<SafePointer<Entity>>& attachedEntities() const { return attachedEntities_; }
    std::vector<SafePointer<Entity>>& attachedEntities() { return attachedEntities_; }
    bool skipModelOnLoad() const { return skipModelOnLoad_; }
    bool movable() const { return movable_; }
    void setMovable(bool value) { movable_ = value; }
    const std::vector<Hazard*>& hazards() const { return hazards_; }
    std::vector<Hazard*>& hazards() { return hazards_; }
    bool restoredFromSave() const { return restoredFromSave_; }
    void setRestoredFromSave(bool value) { restoredFromSave_ = value; }
    bool dontSave() const { return dontSave_; }
    void setDontSave(bool value) { dontSave_ = value; }
    int32_t collisionMask() const { return collisionMask_; }
    void setCollisionMask(int32_t value) { collisionMask_ = value; }
    bool isExtraSpawn() const { return isExtraSpawn_; }
    void setExtraSpawn(bool value) { isExtraSpawn_ = value; }
    bool alwaysRelevant() const { return alwaysRelevant_; }
    void setAlwaysRelevant(bool value) { alwaysRelevant_ = value; }
    bool stash() const { return stash_; }
    Entity* owner() const { return owner_.get(); }
    void setOwner(Entity* value) { owner_ = value; }
    bool hiddenFromClients() const { return hiddenFromClients_; }
    void setHiddenFromClients(bool value) { hiddenFromClients_ = value; }
    int32_t sharedModelIndex() const { return sharedModelIndex_; }
    float lightIntensity() const { return lightIntensity_; }
    void setLightIntensity(float value) { lightIntensity_ = value; }

private:
    // ---- Hazards, defined with them (objects/Hazard.cpp) ----
    void deleteHazards();
    // A hazard's spawn may add entities, never hazards of this one.
    void updateHazards();
    void passDamageToHazards(Entity* attacker, int32_t damageType);
    void passDeathToHazards(Entity* attacker);
    // Each hazard that still has its owner spawns its "on delete" product.
    void spawnHazardsOnDelete();
    // ---- The use skill, defined with the skills (creatures/Skill.cpp) ----
    // Replaces the skill with one of the definition named; none for an empty
    // or unknown name.
    void loadUseSkill(const std::string& skillName);
    // The user performs the object's skill; its pending actions stay.
    void performUseSkill(Entity* user);

    friend struct EntityKeys;  // its source's key table

    // ---- Fields ----
    int32_t objectLevel_ = 0;
    DatabaseEntry* useStatusEffect_ = nullptr;  // "UseStatusEffect"
    std::string useSoundName_;                  // "UseSoundName"
    SkillBase* useSkill_ = nullptr;             // "UseSkill", owned
    bool disappearAfterUse_ = false;            // "DisappearAfterUse"
    bool disappearOnDeath_ = false;             // "DisappearOnDeath"
    std::vector<SafePointer<Entity>> attachedEntities_;
    bool skipModelOnLoad_ = false;
    bool movable_ = true;
    std::vector<Hazard*> hazards_;  // owned
    bool restoredFromSave_ = false;
    bool dontSave_ = false;                          // "DontSave"
    int32_t collisionMask_ = CollisionMask::Normal;  // "CollisionMask"
    bool isExtraSpawn_ = false;
    bool alwaysRelevant_ = false;
    // A stash ("PlayerStash" or "SharedStash"): kept when its level is purged.
    bool stash_ = false;
    SafePointer<Entity> owner_;
    bool hiddenFromClients_ = false;
    // The host's shared-handle index of the model file; -1 without one.
    int32_t sharedModelIndex_ = -1;
    // How bright its light shines, 0 to 100; creatures set it from their
    // stats.
    float lightIntensity_ = 0.0f;
};

// The mask of a CollisionMask name (letter case ignored); -1 for a name not
// in the table.
int32_t collisionMaskFromName(const std::string& maskName);
