#pragma once
// The server's one combat system: it resolves an attacker's attack on a
// target (special hits, the hit roll, the avoidance of a miss), pushes every
// damage entry through the damage pipeline (absorption, resistance, armour,
// the factor between covenants, the split into direct damage and damage over
// time), deals the sum and settles a kill with its rewards.
#include <cstdint>

#include "engine/console/UserVarTable.h"
#include "engine/core/WorldPosition.h"

class DamageRangeList;
class DatabaseEntry;
class Entity;
class Sentient;
class SkillBase;

class CombatSystem {
public:
    // Hit kinds; also the AttackSoundType of their sound and effect.
    enum HitKind : int32_t {
        DeadlyHit = 0,
        CriticalHit = 1,
        CrushingBlow = 2,
        DeepWounds = 3,
        NormalHit = 4,
        BlockSound = 5,
        ParrySound = 6,
        MissSound = 7
    };
    // Avoidance kinds of a miss.
    enum Avoidance : int32_t { Miss = 0, Block = 1, Parry = 2, Deflection = 3, Dodge = 4, Evade = 5 };

    static constexpr float kSoundRange = 400.0f;
    static constexpr float kEffectSeconds = 5.0f;

    // Makes the system once (a second call does nothing) from the database
    // entry "CombatSystem" and registers "ShowCombatEffects".
    static void create();
    static void destroy();

    // ---- Attacks ----
    int32_t attack(Entity* target, Entity* attacker, SkillBase* skill, bool forced, float factor);
    int32_t resolveAttack(Entity* attacker, Entity* target, SkillBase* skill, bool forced, DamageRangeList& list);
    // The attacker's dynamic stat of the kind against the target's defending
    // modifiers, in percent.
    float getDynamicStat(Sentient* attacker, SkillBase* skill, int32_t kind, Entity* target) const;
    bool rollHit(Entity* attacker, SkillBase* skill, Entity* target) const;
    int32_t chooseAvoidance(Entity* target) const;
    void spawnHitEffect(Entity* target, int32_t kind, const CombatSystem* source) const;
    void spawnElementalEffect(Entity* target, int32_t damageType) const;
    // The printed name of an avoidance kind.
    static const char* avoidanceName(int32_t kind);

    // ---- Damage ----
    int32_t applyDamage(Entity* attacker, Entity* target, DamageRangeList& list, bool overTime, bool silent,
                        SkillBase* skill);
    int32_t attackUnavoidable(Entity* attacker, Entity* target, SkillBase* skill, float factor);
    int32_t applyFixedDamage(int32_t amount, Entity* attacker, Entity* target, int32_t damageType, bool overTime,
                             bool silent);
    int32_t areaDamage(int32_t amount, Entity* source, const WorldPosition& position, float radius, int32_t damageType,
                       bool hitsEverything);
    int32_t applyAreaDamage(const WorldPosition& position, Entity* source, float radius, DamageRangeList& list,
                            bool hitsEverything);
    void applyStatusEffect(Entity* target, int32_t stackCount, DatabaseEntry* entry, Entity* source);
    void dealDamage(Entity* target, int32_t total, Entity* attacker, int32_t sector, bool critical, bool crushing,
                    bool stunning, bool deepWound, bool overTime, bool silent, bool melee, SkillBase* skill);
    int32_t applyResistance(Entity* target, Entity* attacker, int32_t damageType, int32_t amount) const;
    int32_t applyArmor(Entity* target, Entity* attacker, int32_t amount) const;
    int32_t applyPvpFactor(Entity* attacker, Entity* target, int32_t amount) const;
    int32_t splitDamageOverTime(int32_t damageType, Entity* target, Entity* attacker, int32_t amount) const;

    // ---- Kills ----
    void onKilled(Entity* victim, Entity* killer, bool melee, SkillBase* skill);
    void awardKillRewards(Sentient* credited, Entity* victim);

    // How long an entity-state mark lasts ("CombatEventTime").
    float combatEventTime() const { return combatEventTime_; }

private:
    float combatEventTime_ = 0.0f;
    // The user variables, made in this order.
    static const UserVarRow<CombatSystem> kUserVars[];
    UserVarRef showCombatEffects_;

    // One entry's amount through absorption, resistance, armour (weapon
    // hits' physical damage), the covenant factor and the split.
    int32_t runPipeline(Entity* attacker, Entity* target, int32_t damageType, int32_t amount, bool armor, bool split);
};

extern CombatSystem* gCombatSystem;
