/*
 * Delivers events to member functions by type index. handleEvent asks the object's listener class
 * for a handler, and findHandler walks from that class up the parent chain to the first one bound.
 * Classes live in one registry that must exist before they are registered or looked up; without it
 * both calls give null, and a plain Listener finds no handler.
 */
#include "engine/data/Listener.h"

#include "engine/data/Event.h"

ListenerClassRegistry* gListenerClassRegistry = nullptr;

ListenerClass::ListenerClass(const std::string& className, ListenerClass* parentClass, Callback events,
                             Callback handlerBinder)
    : registerEvents(events), registerHandlers(handlerBinder), name(className), parent(parentClass) {}

ListenerClass* ListenerClass::getOrCreate(const std::string& name, const std::string& parentName,
                                          Callback registerEvents, Callback registerHandlers) {
    if (!gListenerClassRegistry) return nullptr;
    return gListenerClassRegistry->getOrCreate(name, parentName, registerEvents, registerHandlers);
}

ListenerClass* ListenerClass::find(const std::string& name) {
    return gListenerClassRegistry ? gListenerClassRegistry->find(name) : nullptr;
}

void ListenerClass::addHandler(EventHandler handler, const Event* typeRecord) {
    if (!handler || !typeRecord || typeRecord->type < 0) return;
    size_t type = size_t(typeRecord->type);
    // The table grows only as far as the highest type bound: binding type 5 in an empty table
    // makes six entries, the first five null.
    if (handlers_.size() <= type) handlers_.resize(type + 1, nullptr);
    handlers_[type] = handler;
}

EventHandler ListenerClass::findHandler(const Event* typeRecord) const {
    if (!typeRecord || typeRecord->type < 0) return nullptr;
    size_t type = size_t(typeRecord->type);
    // The nearest class wins, so a child's binding hides its parent's. A null slot and a table too
    // short for the type both mean that the parent is asked.
    for (const ListenerClass* c = this; c; c = c->parent)
        if (type < c->handlers_.size() && c->handlers_[type]) return c->handlers_[type];
    return nullptr;
}

ListenerClass* ListenerClassRegistry::getOrCreate(const std::string& name, const std::string& parentName,
                                                  ListenerClass::Callback registerEvents,
                                                  ListenerClass::Callback registerHandlers) {
    // A known name returns its record unchanged; the parent and callbacks passed this time are
    // ignored.
    if (ListenerClass* existing = find(name)) return existing;
    // The parent is looked up once, here. One registered later is not linked, and the handler
    // search then ends at this class.
    ListenerClass* parent = parentName.empty() ? nullptr : find(parentName);
    classes.push_back(std::make_unique<ListenerClass>(name, parent, registerEvents, registerHandlers));
    return classes.back().get();
}

ListenerClass* ListenerClassRegistry::find(const std::string& name) const {
    for (const auto& c : classes)
        if (c->name == name) return c.get();
    return nullptr;
}

void ListenerClassRegistry::runRegistrationPasses() {
    // By index: a callback may register further classes.
    for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i]->registerEvents) classes[i]->registerEvents();
    for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i]->registerHandlers) classes[i]->registerHandlers();
}

ListenerClass* Listener::getListenerClass() const { return ListenerClass::find("Listener"); }

EventHandler Listener::getEventHandler(const Event* event) const {
    const ListenerClass* listenerClass = getListenerClass();
    return listenerClass ? listenerClass->findHandler(event) : nullptr;
}

bool Listener::handleEvent(Event* event) {
    if (!event) return false;
    EventHandler handler = getEventHandler(event);
    if (!handler) return false;
    event->arguments.rewind();
    (this->*handler)(event);
    return true;
}
