#pragma once
// The Game's queue of timed events: each waits its delay, then goes to its
// target and back to the event pool. Cancelled events stay queued, unseen,
// until the next processing lets them go.
#include <vector>

class Event;
class Listener;

class EventQueue {
public:
    EventQueue() = default;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    void scheduleEvent(Event* event, Listener* target, float delay);
    bool cancelTimedEvent(const Event* type, const Listener* target);
    Event* findTimedEvent(const Event* type, const Listener* target) const;
    void cancelTimedEventsFor(const Listener* target);
    void processTimedEvents(float seconds);
    void clearTimedEvents();
    const std::vector<Event*>& timedEvents() const { return timedEvents_; }

    // An event handed to a receiver now, and one given back to the pool
    // (persistent events stay with their owner).
    static void deliver(Event* event, Listener* receiver);
    static void releaseEvent(Event* event);

private:
    std::vector<Event*> timedEvents_;  // owned while queued
};
