/*
 * Fires at the owner's current target whenever it is inside the range band and the timer allows.
 * The same band test decides starting and continuing, and fire() repeats it with fresh values.
 * There is no movement here; a shot only turns the owner towards its target.
 */
#include "server/behaviors/BehaviorRanged.h"

#include "engine/core/MathUtils.h"
#include "engine/data/DatabaseEntry.h"
#include "server/Actor.h"
#include "server/creatures/Projectile.h"
#include "shared/DamageRangeList.h"

namespace {
// The shot's animation priority (Attak).
constexpr int32_t kShotPriority = 9;
constexpr int32_t kPhysical = 0;
}  // namespace

BehaviorRanged::BehaviorRanged() { addTimer(&fireTimer_); }

// The timer and target are running state and stay with each object; only the loaded settings are
// copied.
void BehaviorRanged::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorRanged*>(&source);
    if (!other) return;
    minFireRange_ = other->minFireRange_;
    maxFireRange_ = other->maxFireRange_;
    projName_ = other->projName_;
    projAnim_ = other->projAnim_;
    projDamage_ = other->projDamage_;
    projAttackSpeed_ = other->projAttackSpeed_;
}

void BehaviorRanged::loadMonsterData(DatabaseEntry* monsterEntry) {
    if (!monsterEntry) return;
    minFireRange_ = monsterEntry->getFloat("MinFireRange");
    maxFireRange_ = monsterEntry->getFloat("MaxFireRange");
    projName_ = std::string(monsterEntry->getString("ProjName"));
    projAnim_ = std::string(monsterEntry->getString("ProjAnim"));
    projDamage_ = monsterEntry->getInt("ProjDamage");
    projAttackSpeed_ = monsterEntry->getFloat("ProjAttackSpeed");
}

bool BehaviorRanged::targetInBand() const {
    if (!owner_) return false;
    const Entity* target = owner_->getCurrentTarget();
    if (!target) return false;
    const float distance = owner_->distanceTo(target, false);
    // Both ends belong to the band: with 100 and 400, distances of exactly 100 and 400 allow a
    // shot.
    return minFireRange_ <= distance && distance <= maxFireRange_;
}

void BehaviorRanged::update(float) {
    if (!owner_) return;
    target_ = owner_->getCurrentTarget();
    fire();
}

void BehaviorRanged::fire() {
    Entity* target = target_.get();
    if (!target) return;
    const float distance = owner_->distanceTo(target, false);
    if (distance < minFireRange_ || distance > maxFireRange_) return;
    if (fireTimer_.running && fireTimer_.remaining > 0.0f) return;
    DamageRangeList damage;
    DamageRange* physical = damage.find(kPhysical, true);
    // Equal limits leave no spread: a ProjDamage of 12 gives a range from 12 to 12.
    physical->min = float(projDamage_);
    physical->max = float(projDamage_);
    // The damage list is a local, so its address is valid only until fire() returns.
    Projectile::spawn(projName_, &damage, false, false, owner_, target, WorldPosition3{}, nullptr, 0, 0.0f, nullptr,
                      nullptr, 0.0f, false);
    // The animation is optional; the projectile has already been made without it.
    if (owner_->hasModel() && !projAnim_.empty()) owner_->playAnimation(projAnim_, kShotPriority, 0, false);
    fireTimer_.running = true;
    // The timer takes a fixed length from the data. A ProjAttackSpeed of 0 leaves no wait, so a
    // shot goes out on each update.
    fireTimer_.length = projAttackSpeed_;
    fireTimer_.remaining = projAttackSpeed_;
    // An owner aiming at itself has a zero offset and so no direction to face.
    if (target != owner_)
        owner_->setFacing(angleToDirection(vec2Angle(owner_->position().offsetTo(target->position()))));
}
