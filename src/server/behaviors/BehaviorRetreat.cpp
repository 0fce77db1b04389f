/*
 * Makes an actor run from its current target, triggered by closeness, a landed hit, hiding, low
 * health or poor morale. canStart() weighs these, start() picks one spot and walks there, and
 * onEvent() sets finished_ when the walk ends. stop() then begins a pause that holds back the next
 * retreat unless morale is negative. Hits arrive separately through onGameEvent() and wait in
 * hitLanded_ until canStart() reads them.
 */
#include "server/behaviors/BehaviorRetreat.h"

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "worldgen/World.h"

namespace {
constexpr int32_t kNoPath = 4;
constexpr int32_t kArrived = 5;
}  // namespace

BehaviorRetreat::BehaviorRetreat() { addTimer(&retreatTimer_); }

void BehaviorRetreat::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorRetreat*>(&source);
    if (!other) return;
    minRange_ = other->minRange_;
    retreatTimer_.min = other->retreatTimer_.min;
    retreatTimer_.max = other->retreatTimer_.max;
    onHit_ = other->onHit_;
    whenHidden_ = other->whenHidden_;
    dontRunWhenTargeted_ = other->dontRunWhenTargeted_;
    dontRunWhenHateEnemy_ = other->dontRunWhenHateEnemy_;
    retreatDistance_ = other->retreatDistance_;
    lowHealth_ = other->lowHealth_;
    useMorale_ = other->useMorale_;
}

void BehaviorRetreat::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    minRange_ = entry->getFloat("MinRange");
    const float pause = entry->getFloat("RetreatTime");
    retreatTimer_.min = pause;
    // A RetreatTime of 5 gives limits of 5 and 5.5.
    retreatTimer_.max = 1.1f * pause;
    onHit_ = entry->getInt("OnHit") != 0;
    whenHidden_ = entry->getInt("WhenHidden") != 0;
    dontRunWhenTargeted_ = entry->getInt("DontRunWhenTargeted") != 0;
    dontRunWhenHateEnemy_ = entry->getInt("DontRunWhenHateEnemy") != 0;
    retreatDistance_ = entry->getFloat("RetreatDistance");
    lowHealth_ = entry->getFloat("LowHealth");
    useMorale_ = entry->getInt("UseMorale") != 0;
}

// The order sets the priority: the two "don't run" options veto everything, negative morale then
// skips the pause, and the remaining reasons count only once the pause is over.
bool BehaviorRetreat::canStart() {
    Entity* target = owner_ ? owner_->getCurrentTarget() : nullptr;
    if (!target) return false;
    if (dontRunWhenTargeted_ && target->getCurrentTarget() == owner_) return false;
    if (dontRunWhenHateEnemy_) {
        const HateEntry* entry = owner_->hate().findHateEntry(target);
        // Being on the hate list with a hate of 0 does not hold the owner back.
        if (entry && entry->hate > 0.0f) return false;
    }
    if (useMorale_ && owner_->getMorale() < 0.0f) return true;
    if (retreatTimer_.running && retreatTimer_.remaining > 0.0f) return false;
    if (owner_->distanceTo(target, false) < minRange_ || hitLanded_ ||
        (whenHidden_ && (owner_->flags() & EntityFlag::Hidden)))
        return true;
    // A LowHealth of 0 turns this reason off, and the second test prevents a division by zero.
    if (!(lowHealth_ > 0.0f) || owner_->maxHealth() < 1) return false;
    // LowHealth is a fraction: at 0.25, health 20 of 100 triggers a retreat and 25 of 100 does
    // not.
    return lowHealth_ > float(owner_->health()) / float(owner_->maxHealth());
}

// Range, health and morale are not tested again, so a retreat runs to its end even if its cause
// has passed.
bool BehaviorRetreat::shouldContinue() {
    const Entity* target = owner_ ? owner_->getCurrentTarget() : nullptr;
    if (!target) return false;
    if (dontRunWhenTargeted_ && target->getCurrentTarget() == owner_) return false;
    return !finished_;
}

WorldPosition BehaviorRetreat::findRetreatSpot() const {
    WorldPosition spot = owner_->position();
    spot.valid = true;
    const Entity* target = owner_->getCurrentTarget();
    if (!target) {
        float x = 0.0f;
        float y = 0.0f;
        randomDirection2(x, y);
        spot.x += retreatDistance_ * x;
        spot.y += retreatDistance_ * y;
        spot.normalize();
        return spot;
    }
    Vec2 away = target->position().offsetTo(owner_->position());
    // A turn of at most 90 degrees either way varies the route without heading back towards the
    // target.
    vec2Rotate(away, randomFloatRange(0, -90.0f, 90.0f));
    spot.x += retreatDistance_ * away.x;
    spot.y += retreatDistance_ * away.y;
    spot.normalize();
    // Open spots can be searched only on a loaded level; otherwise the unsnapped spot is used as
    // it is.
    if (!gWorld || !gWorld->isLevelLoaded(spot.level) || !gGame) return spot;
    WorldPosition snapped = spot;
    snapToGrid(snapped.x, snapped.y);
    const int32_t rings = gGameData ? gGameData->blockGridWidth : 0;
    WorldPosition found;
    // Ring 0 is tried first, so the nearest ring with an open spot wins. Without game data, rings
    // is 0 and only that ring is searched.
    for (int32_t ring = 0; ring <= rings; ++ring)
        if (gGame->findOpenSpotInRing(snapped, ring, found, owner_, false, false, CollisionMask::Teleport))
            return found;
    // This fallback has not been found open, so the walk to it may fail; kNoPath then ends the
    // retreat.
    return snapped;
}

void BehaviorRetreat::start() {
    if (owner_) owner_->movement().walkTo(findRetreatSpot());
}

void BehaviorRetreat::stop() {
    if (owner_) owner_->movement().stopWalking(false);
    retreatTimer_.start();
    // Cleared so that one hit causes one retreat. A hit during the pause stays recorded and can
    // start the next retreat once the pause ends.
    hitLanded_ = false;
}

void BehaviorRetreat::onEvent(int32_t code, Entity*) {
    if (code == kNoPath || code == kArrived) finished_ = true;
}

void BehaviorRetreat::onGameEvent(Event* event) {
    // The hit is only noted here, and only if OnHit is set; the event type may be null, so it is
    // tested before use.
    if (onHit_ && event && Sentient::successfulHitEventType && event->type == Sentient::successfulHitEventType->type)
        hitLanded_ = true;
}
