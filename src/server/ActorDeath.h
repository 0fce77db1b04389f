#pragma once
// An actor's road from the last hit to the grave or back: the damage each
// covenant dealt and who gets the credit, the loot and money it drops, the
// dying and dead states with their timer, and the ways back. A part its
// actor owns; the hits themselves still arrive through the actor.
#include <cstdint>
#include <vector>

#include "engine/data/SafeClass.h"
#include "server/Entity.h"
#include "shared/CountdownTimer.h"

class Actor;
class Covenant;
class Skill;

class ActorDeath {
public:
    // The states of its death (deathState).
    enum State : int32_t { Alive = 0, Dying = 1, Dead = 2, FadingOut = 3, Removed = 4 };

    explicit ActorDeath(Actor& owner) : owner_(owner) {}
    ActorDeath(const ActorDeath&) = delete;
    ActorDeath& operator=(const ActorDeath&) = delete;

    // ---- Hits and credit ----
    void recordDamage(int32_t amount, Entity* attacker);
    // The covenant that dealt the most damage, else the attacker; owners and
    // leaders answer for theirs.
    Entity* pickKillCredit(Entity* attacker);
    void clearDamageRecords();
    const std::vector<Covenant*>& damageCovenants() const { return damageCovenants_; }
    std::vector<Covenant*>& damageCovenants() { return damageCovenants_; }
    const std::vector<int32_t>& damageAmounts() const { return damageAmounts_; }
    std::vector<int32_t>& damageAmounts() { return damageAmounts_; }
    Entity* killer() const { return killer_.get(); }
    void setKiller(Entity* entity) { killer_ = entity; }
    Entity* lastAttacker() const { return lastAttacker_.get(); }
    void setLastAttacker(Entity* entity) { lastAttacker_ = entity; }
    // Set at its first death: it gives no loot or score again.
    bool killedOnce() const { return killedOnce_; }
    void setKilledOnce(bool killed) { killedOnce_ = killed; }

    // ---- Dying and the dead ----
    void onDeath();
    void dropLoot(bool useRaidFactor);
    // One pile up to 50 and for persons, else five equal piles and the rest.
    void dropMoney();
    // The dead tick by the state.
    void updateDeath();
    void enterDeadState();
    bool canBeRaised() const;
    bool willRiseAsUndead() const;
    void startUndeadRise();
    void resurrect();
    float getCovenantResurrectTime() const;
    void removeCorpse();
    int32_t deathState() const { return deathState_; }
    void setDeathState(int32_t state) { deathState_ = state; }
    // Time until it comes back, then the fade before removal.
    const CountdownTimer& deathTimer() const { return deathTimer_; }
    CountdownTimer& deathTimer() { return deathTimer_; }
    // The skill it uses on itself as it dies; null for none.
    Skill* deathSkill() const { return deathSkill_; }
    void setDeathSkill(Skill* skill) { deathSkill_ = skill; }

private:
    Actor& owner_;
    CountdownTimer deathTimer_;
    // The sentient leaves it alone.
    int32_t deathState_ = Alive;
    Skill* deathSkill_ = nullptr;
    SafePointer<Entity> killer_;
    std::vector<Covenant*> damageCovenants_;
    SafePointer<Entity> lastAttacker_;
    std::vector<int32_t> damageAmounts_;  // by damageCovenants_ index
    bool killedOnce_ = false;
};
