#pragma once
// A server creature's skills. Using them, their effects and the list's sums
// arrive with the skill work; until then a skill adds nothing to stats,
// damage or chances and the sums below answer 0.
#include <cstdint>

#include "shared/SkillBase.h"
#include "shared/SkillListBase.h"

class DamageRangeList;
class Entity;
class EntityBase;
class Sentient;

class Skill : public SkillBase {
public:
    // The one entry point of a use: target may be null; stage 0 starts, 1
    // and 2 go on; forced skips the checks and keeps the user's timed actions.
    static void use(Skill* skill, Entity* target, Sentient* user, int32_t stage, bool forced);
    // Seconds the use takes from start to end.
    float getTotalTime() const { return 0.0f; }
    // The skill's addition to a dynamic stat at one step of the three.
    void addDynamicStatChange(float& value, int32_t kind, int32_t step) const { (void)value, (void)kind, (void)step; }
    float getDynamicStatMult(int32_t kind) const {
        (void)kind;
        return 0.0f;
    }
    // The skill's damage multiplier of a type at its effective level.
    float getDamageMult(int32_t damageType) const {
        (void)damageType;
        return 0.0f;
    }
};

class SkillList : public SkillListBase {
public:
    SkillBase* createSkill() override { return new Skill(); }

    // Sums over the learned skills usable with the current weapon.
    int32_t sumStatChange(const EntityBase* owner, int32_t stat) const {
        (void)owner, (void)stat;
        return 0;
    }
    float sumStatMult(const EntityBase* owner, int32_t stat) const {
        (void)owner, (void)stat;
        return 0.0f;
    }
    void sumDynamicStatChange(const EntityBase* owner, float& value, int32_t kind, int32_t step) const {
        (void)owner, (void)value, (void)kind, (void)step;
    }
    float sumDynamicStatMult(const EntityBase* owner, int32_t kind) const {
        (void)owner, (void)kind;
        return 0.0f;
    }
    void sumDefendingDynamicStatChange(const EntityBase* owner, float& value, int32_t kind, int32_t step) const {
        (void)owner, (void)value, (void)kind, (void)step;
    }
    float sumDefendingDynamicStatMult(const EntityBase* owner, int32_t kind) const {
        (void)owner, (void)kind;
        return 0.0f;
    }
    float sumDamageMult(const EntityBase* owner, int32_t damageType) const {
        (void)owner, (void)damageType;
        return 0.0f;
    }
    void addPassiveDamage(const EntityBase* owner, DamageRangeList& list, int32_t pass) const {
        (void)owner, (void)list, (void)pass;
    }
    bool grantsItemRequirement(const EntityBase* owner, int32_t requirement) const {
        (void)owner, (void)requirement;
        return false;
    }
    // The learned skills' power bonus for a kill.
    float sumKillPowerBonus(const EntityBase* owner) const {
        (void)owner;
        return 0.0f;
    }
};
