#pragma once
// The registry of named event types, filled at start-up, and the pool of
// event records. Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Event.h"

class EventSystem {
public:
    static constexpr int kPoolFill = 100;

    // Creates the single registry (gEventSystem); a second call does nothing.
    static void create();
    ~EventSystem();

    // Puts 100 new events into the pool.
    void fillPool();
    // A new type record: type = the number of types so far.
    Event* registerEvent(const std::string& name);
    // The type whose name equals name ignoring ASCII case; else the error
    // "Couldn't find event <name>" and null.
    Event* findEvent(const std::string& name) const;
    // An event from the front of the pool (a new one when the pool is empty),
    // reset, of the given type and in use. A null type only resets it.
    Event* newEvent(const Event* typeRecord);
    // After delivery: an occurrence leaves use and goes to the end of the
    // pool; type records stay as they are.
    void releaseEvent(Event* event);

    int32_t typeCount() const { return int32_t(types_.size()); }
    size_t poolSize() const { return pool_.size(); }
    size_t eventsOwned() const { return owned_.size(); }

private:
    EventSystem() = default;

    std::vector<std::unique_ptr<Event>> types_;
    // Every occurrence ever made; the pool lists the spare ones.
    std::vector<std::unique_ptr<Event>> owned_;
    std::deque<Event*> pool_;
};

extern EventSystem* gEventSystem;
