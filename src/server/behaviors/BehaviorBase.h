#pragma once
// The behaviours that drive an actor's AI. An archetype's stack lists them in
// priority order; the game keeps one template stack per archetype, filled
// once from the database, and each actor owns copies of the template's
// behaviours. The actor ticks their timers, chooses the current one and
// updates it (Actor::runBehaviors).
#include <cstdint>
#include <vector>

#include "gamedata/EnumNames.h"
#include "server/Actor.h"

class DatabaseEntry;
class Entity;
class Event;
struct CountdownTimer;

// The type's name ("" outside the table); the numbers and names are
// gamedata's ActorBehavior.
const char* actorBehaviorName(int32_t type);

class BehaviorBase {
public:
    BehaviorBase() = default;
    virtual ~BehaviorBase();
    BehaviorBase(const BehaviorBase&) = delete;
    BehaviorBase& operator=(const BehaviorBase&) = delete;

    // Copies the data settings of a template of the same class, never run
    // state; a template of another class copies nothing.
    virtual void copyFrom(const BehaviorBase& source) = 0;
    // Reads the behaviour's keys from a behaviour data entry.
    virtual void loadData(DatabaseEntry* entry);
    // Reads keys from the monster archetype's own entry.
    virtual void loadMonsterData(DatabaseEntry* monsterEntry);
    virtual int32_t getType() const = 0;
    virtual bool canStart() = 0;
    virtual bool shouldContinue() = 0;
    // True: the current behaviour must not be interrupted this tick.
    virtual bool isBusy();
    virtual void start();
    virtual void stop();
    virtual void update(float seconds) = 0;
    // An AI event while this behaviour is current.
    virtual void onEvent(int32_t code, Entity* entity);
    // An AI event while another behaviour is current.
    virtual void onEventInactive(int32_t code, Entity* entity);
    // A game event; its arguments are rewound before each call.
    virtual void onGameEvent(Event* event);
    // "Current behavior: <type name>" as a normal console message.
    virtual void debugPrint() const;
    // True when the behaviour is using that world object.
    virtual bool usesObject(const Entity* entity) const;

    // Null in a template.
    Actor* owner() const { return owner_; }
    void setOwner(Actor* owner) { owner_ = owner; }
    bool finished() const { return finished_; }
    void setFinished(bool finished) { finished_ = finished; }
    // The behaviour's own timers, ticked by the owner; not owned.
    const std::vector<CountdownTimer*>& timers() const { return timers_; }

protected:
    // Each class appends the timers it embeds, in its constructor.
    void addTimer(CountdownTimer* timer) { timers_.push_back(timer); }

    std::vector<CountdownTimer*> timers_;
    Actor* owner_ = nullptr;
    bool finished_ = false;
};

// A fresh behaviour of the type's class in its constructed state; a type
// outside the table is reported ("Could not create behavior %s") and makes a
// Sleep.
BehaviorPtr createBehavior(int32_t type);
// Whether the type's class is still the stand-in that never starts.
bool isPlaceholderBehavior(const BehaviorBase& behavior);
