#pragma once
// Listeners receive named events through the handler table of their listener
// class, which falls back to the handlers of its parent class. Classes are
// registered at start-up (parents before children); the application then runs
// every class's registerEvents and then every class's registerHandlers, so
// that any handler may refer to any event type. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/SafeClass.h"

class Event;
class Listener;

// A member handler of a listener class. Handlers of subclasses are bound with
// static_cast<EventHandler>(&Subclass::onSomething).
using EventHandler = void (Listener::*)(Event* event);

class ListenerClass {
public:
    using Callback = void (*)();

    ListenerClass(const std::string& className, ListenerClass* parentClass, Callback events, Callback handlerBinder);

    // The record of that name (names compared exactly), created and appended
    // to the registry when missing, with its parent found by parentName
    // (none for ""). Null when there is no registry.
    static ListenerClass* getOrCreate(const std::string& name, const std::string& parentName, Callback registerEvents,
                                      Callback registerHandlers);
    static ListenerClass* find(const std::string& name);

    // Binds the handler to the event type's index (nothing for null).
    void addHandler(EventHandler handler, const Event* typeRecord);
    // The handler of the type in this class, else in its parent, and so on.
    EventHandler findHandler(const Event* typeRecord) const;

    Callback registerEvents;
    Callback registerHandlers;
    std::string name;
    ListenerClass* parent;

private:
    // Indexed by event type; null where this class binds nothing.
    std::vector<EventHandler> handlers_;
};

class ListenerClassRegistry {
public:
    ListenerClass* getOrCreate(const std::string& name, const std::string& parentName,
                               ListenerClass::Callback registerEvents, ListenerClass::Callback registerHandlers);
    ListenerClass* find(const std::string& name) const;
    // The start-up passes: all registerEvents in registry order, then all
    // registerHandlers.
    void runRegistrationPasses();

    std::vector<std::unique_ptr<ListenerClass>> classes;
};

extern ListenerClassRegistry* gListenerClassRegistry;

class Listener : public SafeClass {
public:
    // The record of the class "Listener"; every listener class returns its own.
    virtual ListenerClass* getListenerClass() const;
    // The event's handler found through the class chain, or null.
    virtual EventHandler getEventHandler(const Event* event) const;

    // Delivery to this listener: when it has a handler for the event, the
    // event's arguments are read again from their start and the handler runs.
    // Returns whether a handler ran.
    bool handleEvent(Event* event);
};
