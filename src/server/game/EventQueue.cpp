/*
 * Holds events until their delay runs out, then hands each to its target and releases it.
 * Scheduling appends to one list, and cancelling only marks an entry there, so the list doesn't
 * shrink while someone walks it. The processing pass does the removal: it drops marked entries
 * first, then counts down and delivers the rest.
 */
#include "server/EventQueue.h"

#include <cstddef>
#include <vector>

#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"

void EventQueue::releaseEvent(Event* event) {
    // Persistent events leave here untouched, so they keep their target and queued mark.
    if (!event || event->persistent) return;
    event->target = nullptr;
    event->queued = false;
    if (gEventSystem)
        gEventSystem->releaseEvent(event);
    else
        event->inUse = false;
}

void EventQueue::deliver(Event* event, Listener* receiver) {
    if (receiver) receiver->handleEvent(event);
}

void EventQueue::scheduleEvent(Event* event, Listener* target, float delay) {
    if (!event) return;
    event->delay = delay;
    event->target = target;
    event->queued = true;
    timedEvents_.push_back(event);
}

// Marks every live event of this type and target, not just the first; false means none matched.
bool EventQueue::cancelTimedEvent(const Event* type, const Listener* target) {
    if (!type) return false;
    bool any = false;
    for (Event* event : timedEvents_) {
        if (event->target.get() != target || event->cancelled || event->type != type->type) continue;
        event->cancelled = true;
        any = true;
    }
    return any;
}

Event* EventQueue::findTimedEvent(const Event* type, const Listener* target) const {
    if (!type) return nullptr;
    for (Event* event : timedEvents_) {
        if (event->target.get() != target || event->cancelled || event->type != type->type) continue;
        // The caller gets the arguments from their start, whatever was read before.
        event->arguments.rewind();
        return event;
    }
    return nullptr;
}

void EventQueue::cancelTimedEventsFor(const Listener* target) {
    for (Event* event : timedEvents_)
        if (event->target.get() == target) event->cancelled = true;
}

void EventQueue::processTimedEvents(float seconds) {
    std::vector<Event*> kept;
    kept.reserve(timedEvents_.size());
    for (Event* event : timedEvents_) {
        if (event->cancelled)
            releaseEvent(event);
        else
            kept.push_back(event);
    }
    timedEvents_.swap(kept);
    // Clearing the mark admits these events to this pass. With steps of 0.2, a delay of 0.5 runs
    // out on the third call.
    for (Event* event : timedEvents_) event->queued = false;
    // Handlers may schedule (appending) or cancel; new events carry the
    // queued mark and wait for the next processing.
    for (size_t i = 0; i < timedEvents_.size();) {
        Event* event = timedEvents_[i];
        if (event->queued) {
            ++i;
            continue;
        }
        event->delay -= seconds;
        if (event->delay > 0.0f || event->cancelled) {
            ++i;
            continue;
        }
        // Erased before delivery, because a handler may append and reallocate the list; index i
        // then already names the next event.
        timedEvents_.erase(timedEvents_.begin() + std::ptrdiff_t(i));
        deliver(event, static_cast<Listener*>(event->target.get()));
        releaseEvent(event);
    }
}

void EventQueue::clearTimedEvents() {
    std::vector<Event*> events;
    // The member list is empty before the first release.
    events.swap(timedEvents_);
    for (Event* event : events) releaseEvent(event);
}
