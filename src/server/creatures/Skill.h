#pragma once
// A server creature's skills. A use runs in up to three passes (a fresh use,
// the end of its cast, the attack animation's skill marker), each re-running
// the checks; only the pass that performs pays and starts the cool-down.
// Skill.cpp holds the use, SkillEffects.cpp what a use does, SkillList.cpp
// the list's sums, the upkeep and the AI's scoring.
#include <cstdint>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "shared/CountdownTimer.h"
#include "shared/SkillBase.h"
#include "shared/SkillListBase.h"
#include "shared/SkillRules.h"

class DamageRangeList;
class DatabaseEntry;
class Entity;
class EntityBase;
class Player;
class Projectile;
class Sentient;

// The refusal codes of a use (SkillRules.h).
namespace SkillUseCode = SkillUseFailure;

// Results of Skill::perform.
namespace SkillPerform {
enum Value : int32_t { Failed = 0, Performed = 1, Scheduled = 2, NothingNow = 3 };
}  // namespace SkillPerform

class Skill : public SkillBase {
public:
    Skill() = default;

    // ---- Upkeep (virtual slots) ----
    // Cool-down, the AI's use check and a passive skill's status effect.
    void update(float seconds) override;
    void setOwner(EntityBase* entity) override;
    void applyLevel(int32_t level) override;
    virtual void onUnlearned(int32_t newLevel);

    // ---- Use ----
    static void use(Skill* skill, Entity* target, Entity* user, int32_t stage, bool forced);
    static bool isValidUseTarget(const Entity* entity, const Skill* skill);
    static int32_t checkUse(Skill* skill, Entity* user, Entity* target, int32_t stage, bool forced);
    static void reportUseFailure(int32_t code, Entity* user);
    static int32_t perform(Skill* skill, Entity* user, Entity* target, int32_t stage, bool forced);
    static void sendUsedSkill(const Skill* skill, Entity* user, bool success);
    // Seconds of casting before the attack animation, and of that animation.
    static float getCastTime(const Skill* skill, const Entity* user);
    static float getAnimationTime(const Skill* skill, const Entity* user);
    static int32_t getPowerCost(const Skill* skill, const Entity* user);
    // "TotalTime" at the level, times the owner's CastTime for a spell.
    static float getTotalTime(const Entity* owner, const Skill* skill);
    // The skill's attack animation: the weapon's for a basic attack.
    static std::string getAttackAnimation(const Skill* skill, const Entity* user);

    // ---- Effects (SkillEffects.cpp) ----
    static bool performMelee(Skill* skill, Entity* user, Entity* target, bool& stealSucceeded);
    static void collectEnemyTargets(Skill* skill, Entity* user, Entity* target, std::vector<Entity*>& out);
    static bool performArea(Skill* skill, Entity* user, Entity* target);
    static void collectFriendTargets(Skill* skill, Entity* user, Entity* target, std::vector<Entity*>& out);
    static bool canAffect(const Skill* skill, const Entity* entity, const Entity* user);
    static Projectile* performProjectile(Skill* skill, Entity* user, Entity* target, const WorldPosition& aimPoint,
                                         bool isExtra);
    static void getDamage(const Skill* skill, const Entity* user, DamageRangeList& out);
    static void getProjectileDamage(const Skill* skill, const Entity* user, DamageRangeList& out);
    static void getRadiusDamage(const Skill* skill, const Entity* user, DamageRangeList& out);
    static int32_t getHealAmount(const Skill* skill, const Entity* user, const Entity* target);
    static void teleport(const Skill* skill, Entity* entity);
    static void reverseProjectiles(const Skill* skill, Entity* user);
    static void clearRequiredStates(const Skill* skill, Entity* user, Entity* entity);
    // The free projectiles of an "AlwaysWorks" skill.
    static void launchFreeProjectiles(Skill* skill, Entity* user);

    // ---- Raised dead, summons and world effects (SkillSummons.cpp) ----
    // Counts from data are bounded: one use makes at most this many monsters
    // and rerolls a powerup slot at most this many times.
    static constexpr int32_t kMaxSummonsPerUse = 32;
    static constexpr int32_t kMaxPowerupTries = 64;
    static bool performRaiseDead(Skill* skill, Entity* user, Entity* body);
    static void resurrectBody(Skill* skill, Entity* body, Entity* user);
    static void dropBaseItem(const Skill* skill, Entity* body);
    static bool isSummon(const Skill* skill);
    // enemy: what the summons go for; body: the corpse they rise at (either
    // may be null).
    static void performSummon(Skill* skill, Entity* user, Entity* enemy, Entity* body);
    static void setupSummoned(const Skill* skill, Entity* monster, Entity* user);
    // The user's living actor followers of the archetype (or, without one,
    // of the monster type entry).
    static int32_t countFollowersOfKind(const Entity* user, const DatabaseEntry* archetype,
                                        const DatabaseEntry* monsterType);
    static void collectFollowersWithEffect(const Entity* user, const std::string& effectName,
                                           std::vector<Sentient*>& out);
    // False when no follower of the type was there to send away.
    static bool despawnWeakestFollower(const Entity* user, const DatabaseEntry* monsterType);
    static void despawnFollowerTypes(const Entity* user, const Skill* skill);
    static void alertFaction(const Skill* skill, Entity* user);
    static void changeMorale(const Skill* skill, Entity* user);
    static void spawnObject(const Skill* skill, Entity* user);
    static void spawnAreaEffect(const Skill* skill, const WorldPosition& position);
    static bool hasWind(const Skill* skill);
    static void blowWind(const Skill* skill, const WorldPosition& position);
    static bool hasShutDoors(const Skill* skill);
    static void shutDoors(const Skill* skill, const WorldPosition& position);
    static void lockDoors(const Skill* skill, const WorldPosition& position);
    static void changePowerups(const Skill* skill, Entity* user, int32_t tries);
    // Step 13's groups after the friendly effects, in their order.
    static void performSummonEffects(Skill* skill, Entity* user, Entity* enemy, Entity* body);
    static void performWorldEffects(Skill* skill, Entity* user);

    // ---- The AI (SkillList.cpp) ----
    static void restartUseCheck(Skill* skill);
    static void updateUseCheck(Skill* skill, float seconds);
    static float scoreForAI(Skill* skill, Entity* actor);
    static Entity* chooseAITarget(Skill* skill, Entity* actor);
    static Entity* findMostWoundedAlly(Entity* actor, const Skill* skill);
    static Entity* findBuffTarget(const Skill* skill, Entity* actor);
    static float getSilentHateChange(const Entity* owner, const Skill* skill);

    // ---- Stat questions asked of the skill in use ----
    float getTotalTime() const { return getTotalTime(ownerEntity(), this); }
    // kind: the dynamic stat; step: 0 before the multipliers, 2 after.
    void addDynamicStatChange(float& value, int32_t kind, int32_t step) const;
    float getDynamicStatMult(int32_t kind) const;
    float getDamageMult(int32_t damageType) const;
    // The list's form: kind 0 asks a passive skill, kind 1 an active one.
    void addDynamicStatChange(int32_t kind, const Entity* owner, const SkillBase* asked, const DatabaseEntry* effect,
                              int32_t mode, int32_t dynamicStat, float& total) const;

    // A definition, the weapon requirement and learned, for the owner.
    bool isUsable() const;
    Entity* ownerEntity() const;

    // ---- Fields' accessors ----
    bool useCheckPassed() const { return useCheckPassed_; }
    void setUseCheckPassed(bool passed) { useCheckPassed_ = passed; }

private:
    float desirability_ = 0.0f;
    CountdownTimer useCheckTimer_;
    bool useCheckPassed_ = true;
    Sentient* ownerSentient_ = nullptr;
    Player* ownerPlayer_ = nullptr;
};

class SkillList : public SkillListBase {
public:
    SkillBase* createSkill() override { return new Skill(); }

    // Scores every skill and keeps the best above 0 as aiChoice.
    void chooseAISkill(Entity* actor);

    // Sums over the usable skills (a definition, the weapon, learned).
    int32_t sumStatChange(const EntityBase* owner, int32_t stat) const;
    float sumStatMult(const EntityBase* owner, int32_t stat) const;
    // The same two sums for every stat at once (arrays of kStatCount), and
    // the stats the skills' learning and levels read marked in levelStats.
    // False, with nothing summed, when a skill belongs to another owner.
    bool sumAllStats(const EntityBase* owner, int64_t* change, float* mult, uint8_t* levelStats) const;
    // Passive skills that enhance the skill asked about (null: any use).
    void sumDynamicStatChange(const EntityBase* owner, float& value, int32_t kind, int32_t step) const;
    float sumDynamicStatMult(const EntityBase* owner, int32_t kind) const;
    void sumDynamicStatChange(const EntityBase* owner, const SkillBase* asked, const DatabaseEntry* effect,
                              int32_t kind, int32_t mode, float& value) const;
    float sumDynamicStatMult(const EntityBase* owner, const SkillBase* asked, const DatabaseEntry* effect,
                             int32_t kind) const;
    void sumDefendingDynamicStatChange(const EntityBase* owner, float& value, int32_t kind, int32_t step) const;
    float sumDefendingDynamicStatMult(const EntityBase* owner, int32_t kind) const;
    // The passive skills' damage multiplier of a type.
    float sumDamageMult(const EntityBase* owner, int32_t damageType) const;
    void addPassiveDamage(const EntityBase* owner, DamageRangeList& list, int32_t pass) const;
    float sumPassiveDamageMult(const EntityBase* owner, int32_t flag) const;
    bool grantsItemRequirement(const EntityBase* owner, int32_t requirement) const;
    float sumKillPowerBonus(const EntityBase* owner) const { return sumPowerGainOnKill(owner); }
    // A summoned creature takes the passive skills' monster effects.
    void applyEnhancements(Entity* owner, Entity* summoned, const Skill* summoningSkill) const;

    // ---- Fields' accessors ----
    Skill* aiChoice() const { return aiChoice_; }

private:
    Skill* aiChoice_ = nullptr;
};
