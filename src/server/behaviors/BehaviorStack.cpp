/*
 * Builds template stacks from the database and hands copies to actors. load turns each listed name
 * into a behaviour and has loadBehaviorData fill it; clone later makes new objects of the same
 * types and copies the settings over. List order is kept throughout, since it is the priority.
 */
#include "server/behaviors/BehaviorStack.h"

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/MonsterArchetypeDefinition.h"

BehaviorStack::~BehaviorStack() = default;

void BehaviorStack::load(MonsterArchetypeDefinition* archetype, const std::string& stackEntryName) {
    archetype_ = archetype;
    // Cleared before the lookup, so a repeated load with a missing entry leaves no behaviours of
    // the former stack.
    behaviors_.clear();
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry(stackEntryName) : nullptr;
    if (!entry) return;
    std::vector<std::string> names;
    entry->getStringList("Behavior", names);
    // Cutting the tail drops the lowest priorities: of 40 names, the last 8 go.
    if (names.size() > size_t(kMaxBehaviors)) {
        printWarning("Behavior stack %s lists %d behaviours; the first %d are kept\n", stackEntryName.c_str(),
                     int(names.size()), kMaxBehaviors);
        names.resize(size_t(kMaxBehaviors));
    }
    std::string standIns;
    for (const std::string& name : names) {
        BehaviorPtr behavior = createBehavior(actorBehaviorFromName(name));
        loadBehaviorData(archetype, *behavior);
        if (isPlaceholderBehavior(*behavior)) {
            if (!standIns.empty()) standIns += ", ";
            standIns += actorBehaviorName(behavior->getType());
        }
        // Placeholders are kept as well, so the others hold their places in the order.
        behaviors_.push_back(std::move(behavior));
    }
    // Types whose classes are not written yet never start; say so once.
    if (!standIns.empty())
        printDeveloper("Behavior stack %s: %s never start yet\n", stackEntryName.c_str(), standIns.c_str());
}

// Appends to the actor's list without clearing it. The copy is made from the original's own type,
// which the cast inside copyFrom relies on.
void BehaviorStack::clone(const BehaviorStack& source, Actor* actor, std::vector<BehaviorPtr>& actorBehaviors) {
    for (const BehaviorPtr& original : source.behaviors_) {
        BehaviorPtr copy = createBehavior(original->getType());
        copy->copyFrom(*original);
        copy->setOwner(actor);
        actorBehaviors.push_back(std::move(copy));
    }
}

// Without an archetype or its entry the behaviour keeps its built-in defaults.
void loadBehaviorData(MonsterArchetypeDefinition* archetype, BehaviorBase& behavior) {
    DatabaseEntry* definition = archetype ? archetype->entry : nullptr;
    if (!definition) return;
    const std::string typeName = actorBehaviorName(behavior.getType());
    const std::string dataName = std::string(definition->getString(typeName + "Data"));
    bool loaded = false;
    if (!dataName.empty()) {
        if (DatabaseEntry* data = gDatabase ? gDatabase->findEntry(dataName) : nullptr) {
            behavior.loadData(data);
            loaded = true;
        } else {
            // Not fatal: loaded stays false, so the default entry below is still tried.
            printError("Couldn't find behavior data %s\n", dataName.c_str());
        }
    }
    if (!loaded)
        if (DatabaseEntry* fallback = gDatabase ? gDatabase->findEntry("BehaviorDataDefault" + typeName) : nullptr)
            behavior.loadData(fallback);
    // Runs last and whether or not a data entry was found, so the archetype's own keys win over a
    // value set by both.
    behavior.loadMonsterData(definition);
}
