/*
 * Drives a close-range fighter: each update follows the owner's current target, decides whether it
 * is fleeing, walks to it and tries a strike. The decision compares the target's position with the
 * one saved by the previous update, so the order of the steps matters. A chase that runs too long
 * only sets gaveUp_; shouldContinue() then reports the end, and stop() reads the same flag to drop
 * the hate list. That flag stays set until the next start().
 */
#include "server/behaviors/BehaviorMelee.h"

#include <cmath>

#include "engine/core/MathUtils.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/ServerSystem.h"

namespace {
// The strike animation's priority (Attak).
constexpr int32_t kStrikePriority = 9;
}  // namespace

BehaviorMelee::BehaviorMelee() { addTimer(&attackTimer_); }

void BehaviorMelee::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorMelee*>(&source);
    if (!other) return;
    chaseTimeLimit_ = other->chaseTimeLimit_;
    chaseGiveUpSound_ = other->chaseGiveUpSound_;
    sprintChance_ = other->sprintChance_;
}

void BehaviorMelee::loadMonsterData(DatabaseEntry* monsterEntry) {
    if (!monsterEntry) return;
    chaseTimeLimit_ = monsterEntry->getFloat("ChaseTime");
    chaseGiveUpSound_ = std::string(monsterEntry->getString("ChaseGiveUpSound"));
    sprintChance_ = monsterEntry->getFloat("SprintChance");
}

bool BehaviorMelee::canStart() {
    return owner_ && owner_->getCurrentTarget() && !(owner_->flags() & EntityFlag::Hidden);
}

// Unlike canStart(), this ignores the Hidden flag, so hiding does not end a fight already begun.
bool BehaviorMelee::shouldContinue() { return !gaveUp_ && owner_ && owner_->getCurrentTarget(); }

void BehaviorMelee::start() {
    // With no remembered target, the first update treats its enemy as new and saves its position,
    // so an old position is not mistaken for flight. The attack timer is left alone, so restarting
    // does not shorten the wait between strikes.
    chaseTarget_ = nullptr;
    chasing_ = false;
    chaseTime_ = 0.0f;
    gaveUp_ = false;
}

void BehaviorMelee::stop() {
    if (!owner_) return;
    if (gaveUp_) {
        if (gServerSystem && !chaseGiveUpSound_.empty())
            gServerSystem->broadcastSound(chaseGiveUpSound_, owner_->entityNumber(), owner_->position(),
                                          kGiveUpSoundRange, 1.0f, false);
        owner_->hate().clearHateList();
        owner_->hate().setStealthed(true);
    }
    // A sprint can outlast its chase, so it is ended here whatever made the behaviour stop.
    if (owner_->sprinting()) {
        owner_->setSprinting(false);
        owner_->recalculateStats(false);
    }
}

void BehaviorMelee::update(float seconds) {
    if (!owner_) return;
    // 1. The strike animation ended or was replaced.
    if (waitingOnAnimation_ && (owner_->animationFinished() || owner_->animation() != strikeAnimation_))
        waitingOnAnimation_ = false;

    // 2. The hate list may have chosen another enemy.
    Entity* target = owner_->getCurrentTarget();
    if (target != chaseTarget_.get()) {
        chaseTarget_ = target;
        // Without this, the gap between the old and the new enemy would look like one long fleeing
        // step.
        if (target) lastTargetPosition_ = target->position();
        if (chasing_) stopChasing();
    }
    // 3.
    if (!target) return;

    // 4. The chase.
    if (targetFlees(target)) {
        startChasing();
        // startChasing() does nothing during a chase, but this time is renewed on each fleeing
        // update. A target last seen fleeing at 10 seconds is chased until the clock passes 12.
        if (gGame) lastFleeTime_ = gGame->clock();
    } else if (chasing_ && gGame) {
        GameClock until = lastFleeTime_;
        until.seconds += kChaseLinger;
        until.normalize();
        if (gGame->clock().isAfter(until)) stopChasing();
    }
    if (chasing_) {
        chaseTime_ += seconds;
        // A limit of 0 means the chase has no time limit. With a limit of 5 and updates of 0.5,
        // the tenth reaches exactly 5 and goes on; the eleventh gives up. The walk and strike
        // below still run in that update.
        if (chaseTimeLimit_ > 0.0f && chaseTime_ > chaseTimeLimit_) gaveUp_ = true;
    }

    // 5, 6, 7.
    owner_->movement().walkToEntity(target);
    strike(target);
    // Saved last, because targetFlees() needs the previous position. Reading through the safe
    // pointer skips an enemy destroyed during the strike.
    if (chaseTarget_.get()) lastTargetPosition_ = chaseTarget_->position();
}

bool BehaviorMelee::targetFlees(const Entity* target) const {
    const Vec2 moved = lastTargetPosition_.offsetTo(target->position());
    // A tiny movement has no dependable direction, so it is ruled out before angles are compared.
    if (vec2Length(moved) < kFleeStep) return false;
    const Vec2 towards = owner_->position().offsetTo(lastTargetPosition_);
    float difference = vec2Angle(moved) - vec2Angle(towards);
    // Headings 20 degrees apart can subtract to 340, which would fail the test below unless
    // wrapped.
    normalizeAngle180(difference);
    // With the owner at (0,0) and the target last at (100,0), a move to (110,0) differs by 0
    // degrees and counts as flight, a move to (90,0) differs by 180 and does not. A sideways step,
    // at 90, still counts.
    return std::fabs(difference) <= 90.0f;
}

void BehaviorMelee::strike(Entity* target) {
    // Targets with a maximum health of 0 have no health to lose and may still be struck.
    if (target->maxHealth() > 0 && target->health() < 1) return;
    if (!(owner_->distanceTo(target, true) < 2.0f * gGridSizeX)) return;
    if (attackTimer_.running && attackTimer_.remaining > 0.0f) return;
    owner_->startAttack();
    // An AttackSpeed of 1500 gives a wait of 1.55. The stat is read at each strike, so a change
    // applies from the next one.
    const float wait = float(owner_->getStat(CharacterStat::AttackSpeed)) / 1000.0f + 0.05f;
    attackTimer_.running = true;
    attackTimer_.length = wait;
    attackTimer_.remaining = wait;
    if (owner_->animationPriority() == kStrikePriority) {
        waitingOnAnimation_ = true;
        // Remembered so that update() can tell when another animation has replaced the strike and
        // isBusy() should no longer hold.
        strikeAnimation_ = owner_->animation();
    }
}

void BehaviorMelee::startChasing() {
    if (chasing_) return;
    chasing_ = true;
    chaseTime_ = 0.0f;
    // Drawn once per chase, not per update. A new chase may also switch off a sprint left from an
    // earlier one.
    const bool sprint = randomChance(sprintChance_);
    if (owner_->sprinting() != sprint) {
        owner_->setSprinting(sprint);
        owner_->recalculateStats(false);
    }
    owner_->recalculateStats(false);
}

// A sprint drawn at the chase's start lasts until the behaviour stops.
void BehaviorMelee::stopChasing() {
    chasing_ = false;
    owner_->recalculateStats(false);
}

void BehaviorMelee::debugPrint() const {
    BehaviorBase::debugPrint();
    if (chaseTarget_.get())
        printMessage("  Current enemy: %d\n", chaseTarget_->entityNumber());
    else
        printMessage("  Current enemy: none\n");
    if (chasing_) printMessage("  Chasing\n");
    if (waitingOnAnimation_) printMessage("  WaitingOnAnimation\n");
}
