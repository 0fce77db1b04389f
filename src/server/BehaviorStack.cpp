/*
 * Loads a stack from the database and copies it per actor; copies share the archetype and entry
 * pointers but own their names.
 */
#include "server/BehaviorStack.h"

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"

void BehaviorStack::load(MonsterArchetypeDefinition* archetype, BehaviorStack& stack, const std::string& entryName) {
    stack.archetype_ = archetype;
    stack.entry_ = gDatabase ? gDatabase->findEntry(entryName) : nullptr;
    // Cleared even without an entry, so a reloaded stack keeps no old names.
    stack.behaviorNames_.clear();
    if (stack.entry_) stack.entry_->getStringList("Behavior", stack.behaviorNames_);
}

void BehaviorStack::clone(const BehaviorStack& source, Actor* actor, BehaviorStack& destination) {
    destination.archetype_ = source.archetype_;
    destination.entry_ = source.entry_;
    destination.behaviorNames_ = source.behaviorNames_;
    // Not copied from the source, since load sets no owner.
    destination.owner_ = actor;
}
