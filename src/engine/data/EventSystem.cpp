/*
 * Type records and occurrences are owned by separate lists, while the pool holds bare pointers to
 * spare occurrences. newEvent takes from its front and releaseEvent returns to its end, so the
 * record that has been spare longest is reused first.
 */
#include "engine/data/EventSystem.h"

#include "engine/core/Print.h"
#include "engine/data/DatabaseHash.h"

EventSystem* gEventSystem = nullptr;

void EventSystem::create() {
    if (!gEventSystem) gEventSystem = new EventSystem();
}

EventSystem::~EventSystem() = default;

void EventSystem::fillPool() {
    for (int i = 0; i < kPoolFill; ++i) {
        owned_.push_back(std::make_unique<Event>());
        pool_.push_back(owned_.back().get());
    }
}

Event* EventSystem::registerEvent(const std::string& name) {
    auto type = std::make_unique<Event>();
    // Taken before the push, so the first type gets 0 and the number is also its index in types_.
    type->type = int32_t(types_.size());
    type->name = name;
    type->isType = true;
    types_.push_back(std::move(type));
    return types_.back().get();
}

Event* EventSystem::findEvent(const std::string& name) const {
    for (const auto& type : types_)
        if (equalsNoCase(type->name, name)) return type.get();
    printError("Couldn't find event %s\n", name.c_str());
    return nullptr;
}

Event* EventSystem::newEvent(const Event* typeRecord) {
    Event* event;
    if (pool_.empty()) {
        owned_.push_back(std::make_unique<Event>());
        event = owned_.back().get();
    } else {
        event = pool_.front();
        pool_.pop_front();
    }
    event->reset();
    if (!typeRecord) return event;
    event->type = typeRecord->type;
    event->name = typeRecord->name;
    event->isType = false;
    event->inUse = true;
    return event;
}

void EventSystem::releaseEvent(Event* event) {
    // Clearing inUse makes a second release do nothing; the same record would otherwise stand in
    // the pool twice and serve two senders.
    if (!event || event->isType || !event->inUse) return;
    event->inUse = false;
    pool_.push_back(event);
}
