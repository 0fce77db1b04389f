#pragma once
// A status effect living on a server creature: it knows who gave it and who
// holds it, scales itself by the giver's dynamic stats, ticks its health,
// power and stamina changes, pulses its aura, absorbs damage, answers the
// holder's stat questions and decides when it is over. The holder keeps the
// list and the stacking rules (Sentient).
#include <cstdint>

#include "engine/data/SafeClass.h"
#include "shared/StatusEffectBase.h"

class DamageRangeList;
class Entity;
class Event;
class Sentient;
class Skill;

class StatusEffect : public StatusEffectBase {
public:
    StatusEffect() = default;
    ~StatusEffect() override;

    // Loads the entry with the stack count and scales it by the inflicter's
    // dynamic stats; makes the hit skills.
    void setEntry(DatabaseEntry* entry, int32_t stackCount, EntityBase* inflicter) override;
    // True when the effect must go.
    virtual bool think(Sentient* holder, float seconds);

    void setInflicter(Entity* entity);
    void attach(Sentient* newHolder);
    // A hit skill at the other, when the effect's skill chance comes up.
    void fireHitSkill(Skill* skill, Entity* other);
    void start();
    void restartLifetime();
    void end();
    // Merges a fresh effect of the same kind into this one.
    void combine(const StatusEffect* fresh);

    // Still counts: neither flagged for removal nor ended.
    bool isValid() const { return !removeFlag_ && !ended; }
    // Active, not ended, and its item set still worn: its stat answers count.
    bool counts() const;
    // Raiding conditions of the holder's covenant.
    bool isActive() const;
    // An entity event reaching the effect.
    void onEvent(int32_t code, Entity* other);
    // The holder's game events: "SuccessfulHit", "WhenHit", "WhenMissed",
    // "WhenKilled", read from their arguments' start.
    void onGameEvent(Event* event);
    // The effect's damage entries for a pass of the attack damage.
    void addDamage(DamageRangeList& list, int32_t pass);
    // The part of an amount of damage the effect lets through.
    int32_t absorbDamage(Entity* attacker, int32_t amount);
    // Stat answers for the recalculation (mode 0 attributes only, 1 all).
    void addStatChange(int32_t stat, int32_t& total, int32_t mode) const;
    float getStatMult(int32_t stat) const;

    // ---- Fields' accessors ----
    Entity* inflicter() const { return inflicter_.get(); }
    // The inflicter's entity number when it struck (-1 none): the effect's
    // key on the clients, which outlives the inflicter.
    int32_t inflicterNumber() const { return inflicterNumber_; }
    bool removeFlag() const { return removeFlag_; }
    void setRemoveFlag(bool remove) { removeFlag_ = remove; }

private:
    // Set when the effect is to leave the creature at the next pruning.
    bool removeFlag_ = false;
    SafePointer<Entity> inflicter_;
    int32_t inflicterNumber_ = -1;
    Sentient* holder_ = nullptr;
    Skill* onHitSkillObject_ = nullptr;       // owned
    Skill* whenHitSkillObject_ = nullptr;     // owned
    Skill* whenMissedSkillObject_ = nullptr;  // owned
    Skill* whenKilledSkillObject_ = nullptr;  // owned
    int32_t elementalType_ = 0;
    bool succeeded_ = false;
    // TotalTime as the entry and the inflicter gave it: each renewal's
    // strength-time scaling starts again from here.
    float entryTotalTime_ = 0.0f;
    void changeHealth();
    void changeHealthOfOthers();
    void changePower();
    void pulseAura();
    void removeEffectModels();
    void deleteSkills();
    Entity* source() const;
};
