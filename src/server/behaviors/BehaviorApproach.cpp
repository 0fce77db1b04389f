/*
 * Keeps the owner walking to its current target. Both start and update order the walk again, so a
 * moving target is followed, and losing the target ends the behaviour.
 */
#include "server/behaviors/BehaviorApproach.h"

#include "engine/data/DatabaseEntry.h"
#include "server/Actor.h"

void BehaviorApproach::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorApproach*>(&source);
    if (!other) return;
    maxOptimalRange_ = other->maxOptimalRange_;
    maxRange_ = other->maxRange_;
}

void BehaviorApproach::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    maxOptimalRange_ = entry->getFloat("MaxOptimalRange");
    maxRange_ = entry->getFloat("MaxRange");
}

bool BehaviorApproach::canStart() {
    const Entity* target = owner_ ? owner_->getCurrentTarget() : nullptr;
    return target && owner_->distanceTo(target, false) > maxRange_;
}

// With MaxRange 10 and MaxOptimalRange 3, a target 11 away starts the walk; at 5 a walk goes on
// but none would start.
bool BehaviorApproach::shouldContinue() {
    const Entity* target = owner_ ? owner_->getCurrentTarget() : nullptr;
    return target && owner_->distanceTo(target, false) >= maxOptimalRange_;
}

void BehaviorApproach::walk() {
    if (!owner_) return;
    if (Entity* target = owner_->getCurrentTarget()) owner_->movement().walkToEntity(target);
}

void BehaviorApproach::stop() {
    if (owner_) owner_->movement().stopWalking(false);
}
