/*
 * Carries the owner through the air to a free spot beside its target, in step with its jump
 * animation. canStart() checks range and readiness and rolls the chance; start() then calls
 * takeOff(), which fixes the landing, plays the animation and works out a constant velocity.
 * update() applies that velocity between the two marker frames and puts the owner on the landing
 * afterwards. hasLanding_ tells update() and stop() whether there is a landing to use, and
 * finished_ ends the behaviour when the take-off fails or another animation takes over.
 */
#include "server/behaviors/BehaviorJump.h"

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ModelResource.h"
#include "gamedata/StatArray.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "worldgen/World.h"

namespace {
// Ring 0 is tried first, then 1 to 3, so the nearest ring with an open spot wins.
constexpr int32_t kLandingRings = 3;
}  // namespace

BehaviorJump::BehaviorJump() { addTimer(&attemptTimer_); }

void BehaviorJump::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorJump*>(&source);
    if (!other) return;
    minRange_ = other->minRange_;
    maxRange_ = other->maxRange_;
    attemptTime_ = other->attemptTime_;
    attemptChance_ = other->attemptChance_;
}

void BehaviorJump::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    minRange_ = entry->getFloat("MinRange");
    maxRange_ = entry->getFloat("MaxRange");
    attemptTime_ = entry->getFloat("AttemptTime");
    attemptChance_ = entry->getFloat("AttemptChance");
}

bool BehaviorJump::canStart() {
    Entity* target = owner_ ? owner_->getCurrentTarget() : nullptr;
    if (!target) return false;
    if (attemptTimer_.running && attemptTimer_.remaining > 0.0f) return false;
    if (owner_->getStat(CharacterStat::Movement) < 1) return false;
    const float distance = owner_->distanceTo(target, false);
    if (distance < minRange_ || distance > maxRange_) return false;
    // The wait begins before the skill check and the roll, so a failed attempt costs it too. Being
    // out of range does not: with the defaults a target at 50 leaves the timer alone, one at 200
    // starts it.
    attemptTimer_.running = true;
    attemptTimer_.length = attemptTime_;
    attemptTimer_.remaining = attemptTime_;
    return owner_->canUseSkill(false, false) && randomChance(attemptChance_);
}

void BehaviorJump::start() {
    if (!takeOff()) finished_ = true;
}

bool BehaviorJump::takeOff() {
    // Cleared first, so that after a failed take-off stop() does not move the owner to an old
    // landing.
    hasLanding_ = false;
    Entity* target = owner_ ? owner_->getCurrentTarget() : nullptr;
    if (!target || !gGame || !gWorld) return false;
    Vec2 direction = owner_->position().offsetTo(target->position());
    const float length = vec2Normalize(direction);
    // Aims where the two bodies just touch: at a distance of 200 with radii of 20 and 30, the
    // reach is 150.
    const float reach = length - owner_->radius() - target->radius();
    WorldPosition aim = owner_->position();
    aim.valid = true;
    aim.x += direction.x * reach;
    aim.y += direction.y * reach;
    aim.normalize();
    snapToGrid(aim.x, aim.y);
    aim.normalize();
    if (!gWorld->isLevelLoaded(aim.level)) return false;
    WorldPosition landing;
    bool found = false;
    for (int32_t ring = 0; ring <= kLandingRings && !found; ++ring)
        found = gGame->findOpenSpotInRing(aim, ring, landing, owner_, false, false, owner_->collisionMask());
    if (!found || !owner_->isPathClear(landing)) return false;
    if (!owner_->playAnimation("jump", kJumpPriority, AnimationLoopMode::Once, false)) return false;
    const ModelAnimation* animation = owner_->getAnimationByName("jump");
    jumpStart_ = animation ? float(animation->eventFrame("startMarker")) : 0.0f;
    jumpEnd_ = animation ? float(animation->eventFrame("endMarker")) : 0.0f;
    // Remembered so that update() can notice when another animation has replaced the jump.
    jumpAnimation_ = owner_->animation();
    // Equal markers give no flight; a rate of 0 or markers out of order would
    // divide by zero or fly backwards.
    const float rate = owner_->animationSpeed();
    if (jumpStart_ == jumpEnd_ || !(rate > 0.0f) || jumpEnd_ < jumpStart_) return false;
    owner_->setOrigin(landing);
    owner_->faceTowards(landing, false);
    const Vec2 flight = owner_->position().offsetTo(landing);
    // Markers at frames 10 and 25 with a rate of 30 give 0.5 seconds; a flight of 100 along x then
    // needs a velocity of 200.
    const float seconds = (jumpEnd_ - jumpStart_) / rate;
    velocityX_ = flight.x / seconds;
    velocityY_ = flight.y / seconds;
    owner_->movement().stopWalking(true);
    landing_ = landing;
    hasLanding_ = true;
    return true;
}

void BehaviorJump::land() {
    owner_->setPosition(landing_);
    owner_->setOrigin(landing_);
}

void BehaviorJump::update(float seconds) {
    if (!owner_ || finished_) return;
    if (owner_->animation() != jumpAnimation_) {
        finished_ = true;
        return;
    }
    const float t = owner_->animationTime();
    // The end frame itself belongs to the landing. Setting the exact spot there removes whatever
    // the summed steps over- or undershot.
    if (t >= jumpStart_ && t < jumpEnd_) {
        WorldPosition where = owner_->position();
        where.x += velocityX_ * seconds;
        where.y += velocityY_ * seconds;
        where.normalize();
        owner_->setPosition(where);
    } else if (t >= jumpEnd_ && hasLanding_) {
        land();
    }
}

// Ending in mid-flight still puts the owner on the checked landing, not at a point along the way.
void BehaviorJump::stop() {
    if (owner_ && hasLanding_) land();
}
