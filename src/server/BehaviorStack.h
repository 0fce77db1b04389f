#pragma once
// The layered behaviours that drive an actor's AI, as an archetype's stack
// entry lists them. The behaviours themselves arrive with the AI; a stack
// already keeps its archetype, its entry and the behaviour names in order.
#include <string>
#include <vector>

class Actor;
class DatabaseEntry;
class MonsterArchetypeDefinition;

class BehaviorStack {
public:
    // Fills the stack from the "Behavior" list of the named entry and
    // records the archetype; an unknown name leaves the list empty.
    static void load(MonsterArchetypeDefinition* archetype, BehaviorStack& stack, const std::string& entryName);
    // Copies the template into the destination for the actor.
    static void clone(const BehaviorStack& source, Actor* actor, BehaviorStack& destination);

    // ---- Fields' accessors ----
    MonsterArchetypeDefinition* archetype() const { return archetype_; }
    DatabaseEntry* entry() const { return entry_; }
    const std::vector<std::string>& behaviorNames() const { return behaviorNames_; }
    Actor* owner() const { return owner_; }
    void setOwner(Actor* owner) { owner_ = owner; }

private:
    MonsterArchetypeDefinition* archetype_ = nullptr;
    DatabaseEntry* entry_ = nullptr;
    std::vector<std::string> behaviorNames_;
    Actor* owner_ = nullptr;
};
