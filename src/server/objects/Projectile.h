#pragma once
// Everything that flies or reaches from one point to another: homing bolts,
// lobbed bombs, straight shots, growing and moving rings, and beams that join
// two entities and may chain from victim to victim. Made by spawn from a
// projectile entry, ticked by the Game's entity table, never saved.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "engine/data/SafeClass.h"
#include "server/Entity.h"
#include "shared/CountdownTimer.h"
#include "shared/DamageRangeList.h"

class Skill;

// The ProjectileType names, in value order.
namespace ProjectileKind {
constexpr int32_t Normal = 0;       // homes in on its target or aim point
constexpr int32_t Ring = 1;         // a stationary ring that grows
constexpr int32_t Beam = 2;         // joins two entities
constexpr int32_t Lob = 3;          // arcs to its aim point
constexpr int32_t Straight = 4;     // flies along its facing until it meets something
constexpr int32_t StraightLob = 5;  // a parabola to a fixed point
constexpr int32_t MovingRing = 6;   // a ring that also travels straight
constexpr int32_t Count = 7;
}  // namespace ProjectileKind

class Projectile : public Entity {
public:
    // Distance within which copies of one entry count as stacked.
    static constexpr float kStackDistance = 5.0f;
    // How far ahead of a still cone ring its aim point lies.
    static constexpr float kConeAimDistance = 32.0f;
    // Players touch projectiles within this distance as they move.
    static constexpr float kTouchDistance = 16.0f;

    Projectile();
    ~Projectile() override;

    // A projectile of the entry, loaded, aimed and launched, in the game; null
    // for an unknown entry or when the game has no room for it. The damage
    // lists are copied (null: none). Every kind but a beam with a target
    // starts at the source, so callers pass the launching entity.
    static Projectile* spawn(const std::string& entryName, const DamageRangeList* damage, bool normalAttack,
                             bool magicAttack, Entity* source, Entity* target, const WorldPosition3& aimPoint,
                             DatabaseEntry* statusEffect, int32_t level, float radius,
                             const DamageRangeList* radiusDamage, Skill* skill, float earthquake, bool physicalAttack);

    // ---- EntityBase / Entity operations ----
    void loadFromDatabase(DatabaseEntry* entry) override;
    void update(float seconds) override;
    void writeNetworkState(BitStream& stream, Player* receivingPlayer) override;
    bool isAlwaysRelevant(ServerConnection* connection, Player* player) const override;
    void collectLinkedEntities(std::vector<Entity*>& out) override;
    bool isSavedWithWorld() const override { return false; }
    int32_t getEntityType() const override { return EntityTypeCode::Projectile; }

    // ---- Aiming and the ends of a beam ----
    void setSource(Entity* entity);
    // A beam's target also joins its chain's list.
    void setTarget(Entity* entity);
    void setBeamStart(Entity* entity);
    Entity* getSource() const { return source; }
    Entity* getTarget() const { return target; }
    Entity* getBeamStart() const { return beamStart; }
    // Points the projectile's chain at its first projectile.
    static void setChainFirst(Projectile* first, Projectile* projectile) {
        if (projectile) projectile->chainFirst = first;
    }
    WorldPosition3 getAimPoint();

    // ---- Flight and hits ----
    void launch();
    // Whether the way from..to meets something; victim is the entity met, or
    // null for a wall.
    bool findVictim(const WorldPosition& from, const WorldPosition& to, Entity*& victim);
    bool isInCone(const Entity* entity);
    void hit(Entity* victim);
    void explode();
    // A beam's next link to a further victim.
    void chain();
    // A chain link (isChain) or a beam attack's beam from this projectile to
    // the victim.
    Projectile* spawnLinked(Projectile* first, Projectile* from, Entity* victim, bool isChain);
    // A random living enemy of the source in ChainDistance that it can see;
    // null when there is none.
    Entity* pickRandomEnemy();
    // Projectiles of the same entry within kStackDistance, not due for
    // deletion (this one included).
    int32_t countStacked() const;
    // A player walked over it.
    void touch(Player* player);
    // A "delete" is queued for it.
    bool isRemovalQueued() const;
    // Set by speed auras; flight distances are multiplied by it.
    void setSpeedMultiplier(float multiplier) { speedMultiplier = multiplier; }
    float getSpeedMultiplier() const { return speedMultiplier; }

    // ---- Fields, in object order ----
    std::vector<SafePointer<Entity>> hitList;  // rings: already hit
    SafePointer<Entity> beamStart;
    int32_t beamStartPoint = -1;
    SafePointer<Entity> target;
    int32_t targetPoint = -1;
    SafePointer<Entity> source;
    int32_t sourcePoint = -1;
    Skill* skill = nullptr;  // not owned
    DatabaseEntry* statusEffect = nullptr;
    int32_t statusEffectLevel = 0;
    float damageRadius = 0.0f;  // of the area damage at the impact point
    DamageRangeList directDamage;
    DamageRangeList radiusDamage;
    bool normalAttack = false;
    bool magicAttack = false;
    bool physicalAttack = false;
    std::string explosion;  // "Explosion"
    int32_t projectileType = ProjectileKind::Normal;
    CountdownTimer lifeTimer;
    CountdownTimer damageTimer;
    CountdownTimer chainTimer;
    bool removeIfNoEnemy = false;  // "RemoveIfNoEnemy"
    float ringRadius = 0.0f;
    std::vector<SafePointer<Entity>> chainList;  // kept on the chain's first projectile
    SafePointer<Projectile> chainFirst;
    int32_t maxChains = 0;       // "MaxChains"
    float chainDistance = 0.0f;  // "ChainDistance"
    int32_t chainCount = 0;
    bool chained = false;
    WorldPosition launchPosition;
    WorldPosition3 aimPoint{-1, 0.0f, 0.0f, 0.0f, false};

    // The entry's keys.
    float speed = 0.0f;                     // "Speed"
    float life = 0.0f;                      // "Life"
    float chainTime = 0.0f;                 // "ChainTime"
    float coneDegrees = 0.0f;               // "ConeDegrees"
    float randomForwardMinDistance = 0.0f;  // "RandomForwardMinDistance"
    float randomForwardMaxDistance = 0.0f;  // "RandomForwardMaxDistance"
    float startDistance = 0.0f;             // "StartDistance"
    bool constantDamage = false;            // "ConstantDamage"
    float damageTime = 0.0f;                // "DamageTime"
    bool damagePause = false;               // "DamagePause"
    bool startsAtTarget = false;            // "StartsAtTarget"
    bool beamAttack = false;                // "BeamAttack"
    std::string beamName;                   // "Beam"
    DatabaseEntry* beamEntry = nullptr;
    float projectileLightIntensity = 0.0f;  // "LightIntensity"
    std::string sourceTag;                  // "SourceTag"
    std::string destTag;                    // "DestTag"
    bool hitsEverything = false;            // "HitsEverything"
    bool canHitTorches = false;             // "CanHitTorches"
    float lobSpeed = 0.0f;                  // "LobSpeed"
    float lobVerticalAccel = 20.0f;         // "LobVerticalAccel"
    std::string explosionProjectile;        // "ExplosionProjectile"
    std::string explosionSpawn;             // "ExplosionSpawn"
    bool useOriginalPositions = false;      // "UseOriginalPositions"
    float directionChangeChance = 0.0f;     // "DirectionChangeChance"
    bool randomEnemyTarget = false;         // "RandomEnemyTarget"
    bool randomStartDirection = false;      // "RandomStartDirection"
    float turnSpeed = 0.0f;                 // "TurnSpeed", degrees per second
    bool noDamage = false;                  // "NoDamage"
    bool alwaysHit = false;                 // "AlwaysHit"
    float touchDistance = 0.0f;             // "TouchDistance"
    std::string hazardObject;               // "HazardObject"
    std::string hazardExplosionObject;      // "HazardExplosionObject"
    float hazardChance = 0.0f;              // "HazardChance"
    float hazardLifeTime = 0.0f;            // "HazardLifeTime"
    bool useDirectionToTarget = false;      // "UseDirectionToTarget"
    bool dontExpireInView = false;          // "DontExpireInView"
    bool fadeOut = false;                   // "FadeOut"
    bool dontFindVictims = false;           // "DontFindVictims"
    int32_t maxStack = 0;                   // "MaxStack"
    bool explodeAtEndOfLife = false;        // "ExplodeAtEndOfLife"
    std::string steppedOnEffect;            // "SteppedOnEffect"

    int32_t hitTotal = 0;
    float verticalSpeed = 0.0f;
    float lobHalfDistance = 0.0f;
    float damageMultiplier = 1.0f;
    float heading = 0.0f;  // degrees
    float speedMultiplier = 1.0f;
    float earthquake = 0.0f;

private:
    bool removalQueued = false;
    bool ending = false;
    // The end of its life: the explosion at the end, then a fade or removal.
    void end();
    void flyStraight(float seconds);
    void flyHoming(float seconds);
    void sweepRing(float seconds);
    // Living enemies of the source within the distance of the centre (grown
    // by the source's radius); none without a source.
    void collectEnemies(const WorldPosition& center, float distance, bool withTorches, std::vector<Entity*>& out);
    void giveStatusEffect(Entity* victim);
    // The model point of the tag on the entity, else its "origin".
    static int32_t pointOf(const Entity* entity, const std::string& tag);
};

// The ProjectileType of a name; unknown names are reported and give Normal.
int32_t projectileTypeFromName(std::string_view typeName);
