#pragma once
// A template stack: the behaviours an archetype's stack entry lists, highest
// priority first, each filled once from its data entries. The game owns the
// templates; actors receive copies and never point into a template.
#include <cstdint>
#include <string>
#include <vector>

#include "server/behaviors/BehaviorBase.h"

class MonsterArchetypeDefinition;

class BehaviorStack {
public:
    // A hostile stack entry cannot make an actor think without end.
    static constexpr int32_t kMaxBehaviors = 32;

    virtual ~BehaviorStack();

    // Fills the template from the "Behavior" list of the named entry; a
    // missing entry leaves it empty, without a message.
    void load(MonsterArchetypeDefinition* archetype, const std::string& stackEntryName);
    // Copies the template's behaviours, in order, into the actor's list.
    static void clone(const BehaviorStack& source, Actor* actor, std::vector<BehaviorPtr>& actorBehaviors);

    MonsterArchetypeDefinition* archetype() const { return archetype_; }
    const std::vector<BehaviorPtr>& behaviors() const { return behaviors_; }

private:
    MonsterArchetypeDefinition* archetype_ = nullptr;
    std::vector<BehaviorPtr> behaviors_;
};

// Fills a template behaviour: the archetype's "<Type>Data" entry, else
// "BehaviorDataDefault<Type>", then the archetype's own keys.
void loadBehaviorData(MonsterArchetypeDefinition* archetype, BehaviorBase& behavior);
