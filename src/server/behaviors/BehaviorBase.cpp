/*
 * Supplies the do-nothing defaults for the optional behaviour hooks, so a class overrides just
 * those it needs, along with the type's name for debug output.
 */
#include "server/behaviors/BehaviorBase.h"

#include "engine/core/Print.h"

const char* actorBehaviorName(int32_t type) {
    return type >= 0 && type < ActorBehavior::Count ? kActorBehaviorNames[type] : "";
}

// Defined here, where the class is complete, so the virtual destructor runs for the real type.
void BehaviorDelete::operator()(BehaviorBase* behavior) const { delete behavior; }

BehaviorBase::~BehaviorBase() = default;

void BehaviorBase::loadData(DatabaseEntry*) {}
void BehaviorBase::loadMonsterData(DatabaseEntry*) {}
bool BehaviorBase::isBusy() { return false; }
void BehaviorBase::start() {}
void BehaviorBase::stop() {}
void BehaviorBase::onEvent(int32_t, Entity*) {}
void BehaviorBase::onEventInactive(int32_t, Entity*) {}
void BehaviorBase::onGameEvent(Event*) {}
void BehaviorBase::debugPrint() const { printMessage("Current behavior: %s\n", actorBehaviorName(getType())); }
bool BehaviorBase::usesObject(const Entity*) const { return false; }
