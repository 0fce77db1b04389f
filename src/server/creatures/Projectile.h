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
    Entity* getSource() const { return source_; }
    Entity* getTarget() const { return target_; }
    Entity* getBeamStart() const { return beamStart_; }
    // The projectile lives this many seconds from now, whatever its entry says.
    void setLifetime(float seconds) {
        lifeTimer_.running = true;
        lifeTimer_.length = seconds;
        lifeTimer_.remaining = seconds;
    }
    // Points the projectile's chain at its first projectile.
    static void setChainFirst(Projectile* first, Projectile* projectile) {
        if (projectile) projectile->chainFirst_ = first;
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
    void setSpeedMultiplier(float multiplier) { speedMultiplier_ = multiplier; }
    float getSpeedMultiplier() const { return speedMultiplier_; }

    // ---- Fields' accessors ----
    int32_t projectileType() const { return projectileType_; }
    void setProjectileType(int32_t type) { projectileType_ = type; }
    const std::vector<SafePointer<Entity>>& chainList() const { return chainList_; }
    const WorldPosition3& aimPoint() const { return aimPoint_; }
    DatabaseEntry* beamEntry() const { return beamEntry_; }
    float lobVerticalAccel() const { return lobVerticalAccel_; }
    float verticalSpeed() const { return verticalSpeed_; }
    float damageMultiplier() const { return damageMultiplier_; }
    void setDamageMultiplier(float multiplier) { damageMultiplier_ = multiplier; }

private:
    // ---- Fields, in object order ----
    friend struct ProjectileKeys;               // its source's key table
    std::vector<SafePointer<Entity>> hitList_;  // rings: already hit
    SafePointer<Entity> beamStart_;
    int32_t beamStartPoint_ = -1;
    SafePointer<Entity> target_;
    int32_t targetPoint_ = -1;
    SafePointer<Entity> source_;
    int32_t sourcePoint_ = -1;
    Skill* skill_ = nullptr;  // not owned
    DatabaseEntry* statusEffect_ = nullptr;
    int32_t statusEffectLevel_ = 0;
    float damageRadius_ = 0.0f;  // of the area damage at the impact point
    DamageRangeList directDamage_;
    DamageRangeList radiusDamage_;
    bool normalAttack_ = false;
    bool magicAttack_ = false;
    bool physicalAttack_ = false;
    std::string explosion_;  // "Explosion"
    int32_t projectileType_ = ProjectileKind::Normal;
    CountdownTimer lifeTimer_;
    CountdownTimer damageTimer_;
    CountdownTimer chainTimer_;
    bool removeIfNoEnemy_ = false;  // "RemoveIfNoEnemy"
    float ringRadius_ = 0.0f;
    std::vector<SafePointer<Entity>> chainList_;  // kept on the chain's first projectile
    SafePointer<Projectile> chainFirst_;
    int32_t maxChains_ = 0;       // "MaxChains"
    float chainDistance_ = 0.0f;  // "ChainDistance"
    int32_t chainCount_ = 0;
    bool chained_ = false;
    WorldPosition launchPosition_;
    WorldPosition3 aimPoint_{-1, 0.0f, 0.0f, 0.0f, false};

    // The entry's keys.
    float speed_ = 0.0f;                     // "Speed"
    float life_ = 0.0f;                      // "Life"
    float chainTime_ = 0.0f;                 // "ChainTime"
    float coneDegrees_ = 0.0f;               // "ConeDegrees"
    float randomForwardMinDistance_ = 0.0f;  // "RandomForwardMinDistance"
    float randomForwardMaxDistance_ = 0.0f;  // "RandomForwardMaxDistance"
    float startDistance_ = 0.0f;             // "StartDistance"
    bool constantDamage_ = false;            // "ConstantDamage"
    float damageTime_ = 0.0f;                // "DamageTime"
    bool damagePause_ = false;               // "DamagePause"
    bool startsAtTarget_ = false;            // "StartsAtTarget"
    bool beamAttack_ = false;                // "BeamAttack"
    std::string beamName_;                   // "Beam"
    DatabaseEntry* beamEntry_ = nullptr;
    float projectileLightIntensity_ = 0.0f;  // "LightIntensity"
    std::string sourceTag_;                  // "SourceTag"
    std::string destTag_;                    // "DestTag"
    bool hitsEverything_ = false;            // "HitsEverything"
    bool canHitTorches_ = false;             // "CanHitTorches"
    float lobSpeed_ = 0.0f;                  // "LobSpeed"
    float lobVerticalAccel_ = 20.0f;         // "LobVerticalAccel"
    std::string explosionProjectile_;        // "ExplosionProjectile"
    std::string explosionSpawn_;             // "ExplosionSpawn"
    bool useOriginalPositions_ = false;      // "UseOriginalPositions"
    float directionChangeChance_ = 0.0f;     // "DirectionChangeChance"
    bool randomEnemyTarget_ = false;         // "RandomEnemyTarget"
    bool randomStartDirection_ = false;      // "RandomStartDirection"
    float turnSpeed_ = 0.0f;                 // "TurnSpeed", degrees per second
    bool noDamage_ = false;                  // "NoDamage"
    bool alwaysHit_ = false;                 // "AlwaysHit"
    float touchDistance_ = 0.0f;             // "TouchDistance"
    std::string hazardObject_;               // "HazardObject"
    std::string hazardExplosionObject_;      // "HazardExplosionObject"
    float hazardChance_ = 0.0f;              // "HazardChance"
    float hazardLifeTime_ = 0.0f;            // "HazardLifeTime"
    bool useDirectionToTarget_ = false;      // "UseDirectionToTarget"
    bool dontExpireInView_ = false;          // "DontExpireInView"
    bool fadeOut_ = false;                   // "FadeOut"
    bool dontFindVictims_ = false;           // "DontFindVictims"
    int32_t maxStack_ = 0;                   // "MaxStack"
    bool explodeAtEndOfLife_ = false;        // "ExplodeAtEndOfLife"
    std::string steppedOnEffect_;            // "SteppedOnEffect"

    int32_t hitTotal_ = 0;
    float verticalSpeed_ = 0.0f;
    float lobHalfDistance_ = 0.0f;
    float damageMultiplier_ = 1.0f;
    float heading_ = 0.0f;  // degrees
    float speedMultiplier_ = 1.0f;
    float earthquake_ = 0.0f;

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
