#pragma once
// The server's base of everything in the world: objects, effects, items on
// the ground, projectiles and the creatures. The Game's entity table owns
// every entity that is in the game and ticks it every 50 ms.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/SafeClass.h"
#include "shared/EntityBase.h"

class BitStream;
class Covenant;
class DamageRangeList;
class Event;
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
    ListenerClass* getListenerClass() const override;
    // Moves the entity between the level indexes first, then stores it.
    void setPosition(const WorldPosition& where) override;
    void update(float seconds) override;

    // ---- Virtual operations, in slot order ----
    virtual void setupForLevel(int32_t levelIndex);
    virtual void setObjectLevel(int32_t level) { objectLevel = level; }
    virtual bool canStandAt(const WorldPosition& where) const;
    virtual void getPublicStatusEffects(std::vector<DatabaseEntry*>& out) const;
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
    virtual std::string getDebugInfo() const;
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
    bool isDead() const { return maxHealth >= 1 && health <= 0; }
    bool isBeingRemoved() const;
    Entity* getParentEntity() const;
    // Until sight arrives with the creatures every line counts as open.
    bool hasLineOfSight(const Entity* other) const {
        (void)other;
        return true;
    }
    // The "delete" handler: leaves the game and is destroyed.
    void onDeleteEvent(Event* event);

    // ---- Fields ----
    int32_t objectLevel = 0;
    DatabaseEntry* useStatusEffect = nullptr;  // "UseStatusEffect"
    std::string useSoundName;                  // "UseSoundName"
    SkillBase* useSkill = nullptr;             // "UseSkill", owned
    bool disappearAfterUse = false;            // "DisappearAfterUse"
    bool disappearOnDeath = false;             // "DisappearOnDeath"
    std::vector<SafePointer<Entity>> attachedEntities;
    bool skipModelOnLoad = false;
    bool movable = true;
    std::vector<SafeClass*> hazards;  // owned
    bool restoredFromSave = false;
    bool dontSave = false;                          // "DontSave"
    int32_t collisionMask = CollisionMask::Normal;  // "CollisionMask"
    bool isExtraSpawn = false;
    bool alwaysRelevant = false;
    SafePointer<Entity> owner;
    bool hiddenFromClients = false;
};
