#pragma once
// The server's covenant. Until its own operations are written the hooks the
// creatures call give the neutral answer.
#include "engine/core/WorldPosition.h"
#include "shared/CovenantBase.h"

class Entity;
class Sentient;

class Covenant : public CovenantBase {
public:
    // The covenant's own tick and its crystal upkeep arrive with the
    // covenant work.
    virtual void update(float seconds) { (void)seconds; }
    virtual void payUpkeep() {}
    // A stat of the covenant's lifestone when the entity is that lifestone;
    // the lifestone arrives with the covenant work, 0 until then.
    virtual int32_t getLifestoneStat(int32_t stat, const Entity* entity) const {
        (void)stat, (void)entity;
        return 0;
    }
    virtual bool isLifestone(const Entity* entity) const {
        (void)entity;
        return false;
    }
    // After a member's stats were recalculated.
    virtual void recalculateStats(Sentient* member) { (void)member; }
    // The guard items' share of a member's stat in a recalculation pass.
    virtual void applyGuardItemBonuses(const Sentient* member, int32_t stat, int32_t& value, int32_t pass) const {
        (void)member, (void)stat, (void)value, (void)pass;
    }
    // A member was hit for total damage.
    virtual void onAttack(Entity* target, Entity* attacker, int32_t total, bool overTime) {
        (void)target, (void)attacker, (void)total, (void)overTime;
    }
    virtual void onMemberDeath(Sentient* member) { (void)member; }
    // A dead member comes back after this many seconds; 0: it stays dead.
    virtual float getResurrectTime(const Entity* member) const {
        (void)member;
        return 0.0f;
    }
    // Where members gather for a raid; not valid while there is none.
    virtual WorldPosition getRaidPosition() const { return WorldPosition{}; }
    // A member came back: it gets the covenant's traits again.
    virtual void onMemberResurrected(Sentient* member) { (void)member; }
    // The entity that leads it, when there is one.
    virtual Entity* getLeader() const { return nullptr; }
    // An AI covenant takes the items of an entity its member killed.
    virtual void takeItemsFrom(Entity* entity) { (void)entity; }
    // Whether the member takes part in the raid on the target covenant;
    // no covenant raids before the covenant work.
    virtual bool isRaiding(const Sentient* member) const {
        (void)member;
        return false;
    }
    // Whether the covenant is out on a raid, and whether one is upon it.
    virtual bool isRaiding() const { return false; }
    virtual bool isUnderAttack() const { return false; }
    virtual void gainInfluence(int32_t sourceLevel, int32_t kind, float amount) {
        (void)sourceLevel, (void)kind, (void)amount;
    }
    virtual void onMemberGainedExperience(Sentient* member, int32_t amount) { (void)member, (void)amount; }
};
