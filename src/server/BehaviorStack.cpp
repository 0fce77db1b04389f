#include "server/BehaviorStack.h"

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"

void BehaviorStack::load(MonsterArchetypeDefinition* archetype, BehaviorStack& stack, const std::string& entryName) {
    stack.archetype = archetype;
    stack.entry = gDatabase ? gDatabase->findEntry(entryName) : nullptr;
    stack.behaviorNames.clear();
    if (stack.entry) stack.entry->getStringList("Behavior", stack.behaviorNames);
}

void BehaviorStack::clone(const BehaviorStack& source, Actor* actor, BehaviorStack& destination) {
    destination.archetype = source.archetype;
    destination.entry = source.entry;
    destination.behaviorNames = source.behaviorNames;
    destination.owner = actor;
}
