#pragma once
// An actor's hate list and its target: whom it means to fight, how much, and
// which of them it goes after now. A part its actor owns; the actor's own
// answers (isEnemy, the noticing overrides) stay on the actor and ask it.
#include <cstdint>
#include <list>

#include "engine/data/SafeClass.h"
#include "server/Entity.h"
#include "shared/CountdownTimer.h"

class Actor;
class Covenant;
class Entity;
class Event;

// One enemy of an actor with the hate it bears it. Hate -1 marks an entity
// that cannot be chosen now (dead, not free to act, hidden).
struct HateEntry {
    SafePointer<Entity> entity;
    float hate = 0.0f;
    // Paces the reachability check; ticked by the target choice only.
    CountdownTimer reachTimer;
    bool reachable = true;
};

// Kinds of addHate: damage and healing pass through the source's own stats;
// the rest (strengthening is 4) count as they come.
struct HateKind {
    static constexpr int32_t Plain = 0;
    static constexpr int32_t Damage = 1;
    static constexpr int32_t Healing = 2;
    static constexpr int32_t Strengthening = 4;
};

class ActorHate {
public:
    explicit ActorHate(Actor& owner) : owner_(owner) {}
    ActorHate(const ActorHate&) = delete;
    ActorHate& operator=(const ActorHate&) = delete;

    const std::list<HateEntry>& hateList() const { return list_; }
    std::list<HateEntry>& hateList() { return list_; }
    Entity* currentTarget() const { return currentTarget_.get(); }
    void setCurrentTarget(Entity* target) { currentTarget_ = target; }

    // An enemy not yet listed joins with hate 0 and becomes its opponent.
    void addToHateList(Entity* entity);
    HateEntry* findHateEntry(const Entity* entity);
    bool contains(const Entity* entity) const;
    void addHate(float amount, int32_t kind, Entity* entity);
    void removeFromHateList(Entity* entity);
    void removeCovenantFromHateList(const Covenant* covenant);
    // Every enemy forgets it as an opponent; the target goes too.
    void clearHateList();
    // Every entry that still has its entity loses the fraction of its hate.
    void decayHate(float fraction);
    // The reachable enemy it hates most (ties: the nearer; the current target
    // keeps its place against an equal one farther away); may be null.
    Entity* chooseTarget(float seconds);
    // The stored answer while the entry's timer runs, else planned anew.
    bool isReachable(HateEntry& entry);
    bool hasUnreachableEnemy() const;
    Entity* nearestHated() const;
    bool hatesAPlayer() const;
    // In combat by the sentient's rule, or the target of a listed entity.
    bool isEngaged(bool mine, bool party, bool needSight, float range, bool needMobile) const;

    // An ambusher notices nobody and gains hate only from damage.
    bool stealthed() const { return stealthed_; }
    void setStealthed(bool value) { stealthed_ = value; }
    bool ignoresEnemiesWhileStealthed() const { return ignoresEnemiesWhileStealthed_; }
    void setIgnoresEnemiesWhileStealthed(bool value) { ignoresEnemiesWhileStealthed_ = value; }
    bool ignoresNoticing() const;

    // The hate that an enemy's healing or strengthening of one it hates
    // brings (the actor's event handlers pass them on).
    void onEnemyHealed(Event* event);
    void onEnemyBuffed(Event* event);

private:
    void playHateSound();

    Actor& owner_;
    std::list<HateEntry> list_;
    SafePointer<Entity> currentTarget_;
    bool stealthed_ = false;
    bool ignoresEnemiesWhileStealthed_ = false;
};
