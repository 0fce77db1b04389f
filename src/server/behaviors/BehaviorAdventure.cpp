/*
 * Moves the owner towards a far goal in short, swaying legs. Each update first checks whether the
 * owner is stuck, then fills in a missing final goal, then a missing leg, and orders a walk only
 * when needWalk_ is set. The walk's outcome comes back through onEvent, which drops the leg or the
 * final goal so that the next update chooses again. A final goal without a leg means walking
 * straight to it.
 */
#include "server/behaviors/BehaviorAdventure.h"

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/creatures/Recruit.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
constexpr int32_t kNoPath = 4;
constexpr int32_t kArrived = 5;
}  // namespace

void BehaviorAdventure::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorAdventure*>(&source);
    if (!other) return;
    stepDistance_ = other->stepDistance_;
    maxRandomOffset_ = other->maxRandomOffset_;
    maxFailures_ = other->maxFailures_;
}

void BehaviorAdventure::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    stepDistance_ = entry->getFloat("StepDistance");
    maxRandomOffset_ = entry->getFloat("MaxRandomOffset");
    maxFailures_ = entry->getInt("MaxFailuresToChangeFinalGoal");
}

// The quest flag or an always-wandering archetype is enough alone. Otherwise the owner must lead
// its covenant, follow no leader itself and be marked as in the party.
bool BehaviorAdventure::canStart() {
    if (!owner_) return false;
    if (owner_->questFlag() || (owner_->archetype() && owner_->archetype()->alwaysWander)) return true;
    const Covenant* covenant = owner_->getCovenant();
    if (!covenant || covenant->getLeader() != owner_ || owner_->leader()) return false;
    for (const Recruit* member : covenant->getMemberSlots())
        if (member && member->actor.get() == owner_) return member->inParty != 0;
    return false;
}

// The covenant's rally position is where its party is bound.
bool BehaviorAdventure::travelGoal(WorldPosition& out) const {
    const Covenant* covenant = owner_->getCovenant();
    if (!covenant || !covenant->hasRallyPosition()) return false;
    out = covenant->getRallyPosition();
    return true;
}

void BehaviorAdventure::update(float) {
    if (!owner_) return;
    const WorldPosition& here = owner_->position();
    if (lastPosition_.level >= 0 && here.withinDistance(lastPosition_, kStuckDistance)) {
        if (++stuckCount_ > kMaxStuck) {
            hasStepGoal_ = false;
            hasFinalGoal_ = false;
            stuckCount_ = 0;
        }
    } else {
        lastPosition_ = here;
    }
    // A goal holds only while the owner is on its level. If none can be chosen, the flag stays
    // false and the next update tries again.
    if (!hasFinalGoal_ || here.level != finalGoal_.level) chooseFinalGoal();
    if (!hasStepGoal_) chooseStepGoal();
    if (needWalk_) {
        if (hasStepGoal_)
            owner_->movement().walkTo(stepGoal_);
        else if (hasFinalGoal_)
            owner_->movement().walkTo(finalGoal_);
        needWalk_ = false;
    }
}

void BehaviorAdventure::chooseFinalGoal() {
    WorldPosition goal;
    if (!travelGoal(goal)) {
        const Level* level = gWorld ? gWorld->getLevel(owner_->position().level) : nullptr;
        if (!level) return;
        goal = level->getRandomOpenPosition();
    }
    finalGoal_ = goal;
    hasFinalGoal_ = true;
    hasStepGoal_ = false;
    needWalk_ = true;
}

void BehaviorAdventure::chooseStepGoal() {
    if (!hasFinalGoal_) return;
    // With StepDistance 10 and a goal 25 away, legs are made until less than 10 remains, and the
    // last stretch has no leg.
    const WorldPosition& here = owner_->position();
    // Without a step length the owner walks straight to its final goal.
    if (!(stepDistance_ > 0.0f) || ActorMovement::positionDistance(here, finalGoal_) < stepDistance_) return;
    Vec2 way = here.offsetTo(finalGoal_);
    vec2Normalize(way);
    float swayX = 0.0f;
    float swayY = 0.0f;
    randomDirection2(swayX, swayY);
    const float sway = maxRandomOffset_ * gRandomSystem->randomFloat(0);
    WorldPosition step = here;
    step.valid = true;
    // With StepDistance 10, a way of (0.6, 0.8) and a sway of 2 along (1, 0), the step moves by
    // (8, 8).
    step.x += way.x * stepDistance_ + swayX * sway;
    step.y += way.y * stepDistance_ + swayY * sway;
    step.normalize();
    snapToGrid(step.x, step.y);
    step.normalize();
    stepGoal_ = step;
    hasStepGoal_ = true;
    needWalk_ = true;
}

void BehaviorAdventure::onEvent(int32_t code, Entity*) {
    if (code == kNoPath) {
        // With a maximum of 2, the first two failures in a row drop only the leg and the third
        // drops the final goal.
        if (++failures_ > maxFailures_) {
            failures_ = 0;
            hasFinalGoal_ = false;
        } else {
            hasStepGoal_ = false;
        }
        needWalk_ = true;
    } else if (code == kArrived) {
        failures_ = 0;
        if (hasStepGoal_)
            hasStepGoal_ = false;
        else
            hasFinalGoal_ = false;
        needWalk_ = true;
    }
}

void BehaviorAdventure::stop() {
    if (owner_) owner_->movement().stopWalking(false);
    hasStepGoal_ = false;
    needWalk_ = true;
    WorldPosition goal;
    // A covenant's goal is read afresh on the next run, while a random one is kept.
    if (owner_ && travelGoal(goal)) hasFinalGoal_ = false;
}
