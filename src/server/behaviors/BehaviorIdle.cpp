/*
 * Paces a creature between home and one drawn spot and plays its idle sounds, with update()
 * driving both. When the think timer runs out, think() starts a walk or renews the current one;
 * arrive() ends a leg, turns returning_ round and starts the rest before the next. Sounds are
 * tried only while standing, and a playing sound animation in turn holds back think(). A sound
 * that plays may send a call to nearby entities, where onGameEvent() sets answerPending_ and so
 * changes the chance used for their next sound. start() has to run first, since it resets the walk
 * and starts the timers that everything else waits for.
 */
#include "server/behaviors/BehaviorIdle.h"

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Spawner.h"

namespace {
// AI events answered here.
constexpr int32_t kNoPath = 4;
constexpr int32_t kArrived = 5;
// The idle sound animation's priority (IdleSound).
constexpr int32_t kSoundAnimationPriority = 4;
// ModifiedChanceType "MonsterIdleSound".
constexpr int32_t kMonsterIdleSound = 1;
// "PassToBehavior" kind of an idle call.
constexpr int32_t kIdleCall = 0;
// Living entities other than the caller hear the call.
constexpr uint32_t kCallHearers = 0x51;

// Accepts a null player and answers false, so update() can pass the roster's result straight in.
bool isLivingPlayerTargeting(const Player* player, const Entity* entity) {
    return player && player->isAlive() && player->getActionTarget() == entity;
}
}  // namespace

BehaviorIdle::BehaviorIdle() {
    addTimer(&thinkTimer_);
    addTimer(&soundTimer_);
    addTimer(&stayStillTimer_);
}

// Copies settings only: the current walk, the chosen spot and a pending answer stay as they are. A
// source of another class changes nothing.
void BehaviorIdle::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorIdle*>(&source);
    if (!other) return;
    // Takes over the bounds but not the running state, so a copy does not inherit a half-spent
    // wait.
    const auto copyTimer = [](CountdownTimer& to, const CountdownTimer& from) {
        to.min = from.min;
        to.max = from.max;
    };
    copyTimer(thinkTimer_, other->thinkTimer_);
    copyTimer(soundTimer_, other->soundTimer_);
    copyTimer(stayStillTimer_, other->stayStillTimer_);
    idleSoundChance_ = other->idleSoundChance_;
    idleSoundAnswerChance_ = other->idleSoundAnswerChance_;
    idleSoundAnimation_ = other->idleSoundAnimation_;
    idleDistance_ = other->idleDistance_;
    idleSound_ = other->idleSound_;
    dontRunWhenTargeted_ = other->dontRunWhenTargeted_;
    dontMove_ = other->dontMove_;
    minSoundDistance_ = other->minSoundDistance_;
    maxSoundDistance_ = other->maxSoundDistance_;
    dontInterruptPatrol_ = other->dontInterruptPatrol_;
}

// A null entry keeps the defaults. The sound and its animation are not read here but from the
// monster's own record in loadMonsterData().
void BehaviorIdle::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    thinkTimer_.min = entry->getFloat("MinIdleThinkTime");
    thinkTimer_.max = entry->getFloat("MaxIdleThinkTime");
    soundTimer_.min = entry->getFloat("MinIdleSoundTime");
    soundTimer_.max = entry->getFloat("MaxIdleSoundTime");
    stayStillTimer_.min = entry->getFloat("MinStayStillTime");
    stayStillTimer_.max = entry->getFloat("MaxStayStillTime");
    idleSoundChance_ = entry->getFloat("IdleSoundChance");
    idleSoundAnswerChance_ = entry->getFloat("IdleSoundAnswerChance");
    idleDistance_ = entry->getFloat("IdleDistance");
    dontRunWhenTargeted_ = entry->getInt("DontRunWhenTargeted") != 0;
    dontMove_ = entry->getInt("DontMove") != 0;
    minSoundDistance_ = entry->getFloat("MinSoundDistance");
    maxSoundDistance_ = entry->getFloat("MaxSoundDistance");
    dontInterruptPatrol_ = entry->getInt("DontInterruptPatrol") != 0;
}

void BehaviorIdle::loadMonsterData(DatabaseEntry* monsterEntry) {
    if (!monsterEntry) return;
    idleSoundAnimation_ = std::string(monsterEntry->getString("IdleSoundAnimation"));
    idleSound_ = std::string(monsterEntry->getString("IdleSound"));
}

// Hidden matters only for starting; shouldContinue() does not ask for it.
bool BehaviorIdle::canStart() {
    return owner_ && owner_->isPlayerWithin(idleDistance_) && !(owner_->flags() & EntityFlag::Hidden);
}

// After arrival at the spot returning_ is true, so the behaviour lasts through the rest there and
// the walk home even when no player is left nearby. Back home both flags are false and only the
// player's distance counts.
bool BehaviorIdle::shouldContinue() {
    return wandering_ || returning_ || (owner_ && owner_->isPlayerWithin(idleDistance_));
}

// Only the walking legs of a leaderless owner count as busy; the rests between them can be
// interrupted.
bool BehaviorIdle::isBusy() { return owner_ && !owner_->leader() && wandering_ && dontInterruptPatrol_; }

// Clearing hasSpot_ makes the first walk draw a new spot, and clearing returning_ makes that walk
// lead outwards. answerPending_ is left alone, so a call heard earlier still counts.
void BehaviorIdle::start() {
    wandering_ = false;
    hasSpot_ = false;
    returning_ = false;
    thinkTimer_.start();
    soundTimer_.start();
    stayStillTimer_.start();
}

void BehaviorIdle::stop() {
    thinkTimer_.running = false;
    soundTimer_.running = false;
    stayStillTimer_.running = false;
    // Movement is halted only if this behaviour was walking; hasSpot_ and returning_ are left for
    // start() to reset.
    if (wandering_) {
        wandering_ = false;
        if (owner_) owner_->movement().stopWalking(false);
    }
    playingSoundAnimation_ = false;
}

// Dereferences owner_ unchecked; update() tests it before anything here is reached.
bool BehaviorIdle::isRenegade() const { return owner_->archetype() && owner_->archetype()->npcRenegade; }

void BehaviorIdle::update(float) {
    if (!owner_) return;
    // Waiting for the sound animation keeps a walk from starting in the middle of it. The expired
    // timer is not restarted meanwhile, so think() follows once the flag is cleared.
    if (thinkTimer_.isExpired() && !playingSoundAnimation_) {
        think();
        thinkTimer_.start();
    }
    if (!wandering_) {
        if (playingSoundAnimation_ && !owner_->isPlayingAnimation(idleSoundAnimation_)) playingSoundAnimation_ = false;
        if (!playingSoundAnimation_) makeIdleSound();
    }
    Entity* target = owner_->getCurrentTarget();
    // Facing the target ends the update, so the renegade check below is reached only when this
    // branch does not apply.
    if (!wandering_ && target && !dontMove_ && !owner_->isCovenantGuard() && !owner_->gargoyleStatue()) {
        owner_->faceEntity(target, false);
        return;
    }
    if (isRenegade() && gGame) {
        const Player* nearest = gGame->roster().findNearestPlayer(owner_->position());
        if (isLivingPlayerTargeting(nearest, owner_)) owner_->faceEntity(nearest, false);
    }
}

void BehaviorIdle::think() {
    if (dontMove_ || owner_->isCovenantGuard() || isRenegade()) return;
    // When owner and target have each other as target, a walk under way is broken off towards
    // origin(). arrive() is not called, so returning_ keeps its value and the same leg can be
    // taken up again later.
    if (dontRunWhenTargeted_) {
        const Entity* target = owner_->getCurrentTarget();
        if (target && target->getCurrentTarget() == owner_) {
            if (wandering_) {
                owner_->movement().walkTo(owner_->origin());
                wandering_ = false;
            }
            return;
        }
    }
    if (wandering_) {
        // The walk order is given again at each think, so it always follows the goal of the
        // current leg.
        const WorldPosition& goal = returning_ ? owner_->homePosition() : wanderSpot_;
        // Arrived: standing still comes next, not another walk to where it
        // already stands (that walk's arrival would flip the way back again).
        if (goal.level >= 0 && owner_->position().withinDistance(goal, kArrivalDistance))
            arrive();
        else
            owner_->movement().walkTo(goal);
        return;
    }
    if (!stayStillTimer_.isExpired()) return;
    wandering_ = true;
    // The spot is kept from leg to leg and drawn only when there is none. A failed draw does not
    // restart the rest, so the next think can try again.
    if (!hasSpot_ && !chooseSpot()) {
        wandering_ = false;
        return;
    }
    owner_->movement().walkTo(returning_ ? owner_->homePosition() : wanderSpot_);
}

// Must run once per leg, because it flips the direction: after the outward leg returning_ becomes
// true and home is next, after the way home it becomes false and the same spot is next.
void BehaviorIdle::arrive() {
    wandering_ = false;
    stayStillTimer_.start();
    returning_ = !returning_;
    owner_->chooseIdleAnimation(0);
}

// With home at x = 1000, the x drawn lies between 750 and 1250 before it is snapped to the grid.
// On failure hasSpot_ and wanderSpot_ keep their values.
bool BehaviorIdle::chooseSpot() {
    const WorldPosition& home = owner_->homePosition();
    WorldPosition spot = home;
    spot.valid = true;
    const float dy = randomFloatRange(0, -kSpotRangeY, kSpotRangeY);
    const float dx = randomFloatRange(0, -kSpotRangeX, kSpotRangeX);
    spot.x += dx;
    spot.y += dy;
    spot.normalize();
    snapToGrid(spot.x, spot.y);
    spot.normalize();
    ActorPath path;
    // Planned from home, not from where the owner stands, because home is the other end of the
    // pacing. Only the result counts; the path itself is dropped.
    if (owner_->movement().planPath(home, spot, nullptr, &path, nullptr) != ActorMovement::PathResult::Found)
        return false;
    hasSpot_ = true;
    wanderSpot_ = spot;
    return true;
}

float BehaviorIdle::idleSoundChance(bool answering) const {
    float chance = answering ? idleSoundAnswerChance_ : idleSoundChance_;
    if (gGame) chance = gGame->spawner().applyWorldModifiers(chance, kMonsterIdleSound);
    if (!owner_) return chance;
    if (owner_->isCovenantGuard()) chance *= 0.5f;
    switch (owner_->monsterRarity()) {
        case 1:
        case 2:
            chance *= 1.1f;
            break;
        case 3:
        case 4:
            chance *= 1.25f;
            break;
        case 5:
        case 6:
            chance *= 1.5f;
            break;
        default:
            break;
    }
    return chance;
}

void BehaviorIdle::makeIdleSound() {
    if (!soundTimer_.isExpired()) return;
    // Restarted before the roll, so a failed roll also waits a whole interval.
    soundTimer_.start();
    const float chance = idleSoundChance(answerPending_);
    // One heard call affects one roll, whether that roll succeeds or not.
    answerPending_ = false;
    if (!(chance > 0.0f) || !(chance > gRandomSystem->randomFloat(0))) return;
    if (!owner_->isPlayerWithin(maxSoundDistance_) || owner_->isBeingRemoved()) return;
    Entity::playSoundAt(owner_, idleSound_, maxSoundDistance_, minSoundDistance_);
    // The flag is set only if the animation was really started; otherwise think() would be held
    // back for nothing.
    if (owner_->hasModel() && !idleSoundAnimation_.empty() &&
        owner_->playAnimation(idleSoundAnimation_, kSoundAnimationPriority, AnimationLoopMode::Once, false))
        playingSoundAnimation_ = true;
    const MonsterArchetypeDefinition* archetype = owner_->archetype();
    if (!archetype || !archetype->idleCallGroup || !gGame || !gEventSystem || !Actor::passToBehaviorEventType) return;
    Event* call = gEventSystem->newEvent(Actor::passToBehaviorEventType);
    call->name = Actor::passToBehaviorEventType->name;
    call->persistent = false;
    // The kind goes first and the group second, the order in which onGameEvent() reads them.
    call->arguments.writeInt(32, kIdleCall);
    call->arguments.writeInt(32, archetype->idleCallGroup->index);
    gGame->sendEventToEntitiesInRadius(call, owner_, idleDistance_, kCallHearers);
}

// Does not answer at once: it marks the next roll in makeIdleSound() to use the answer chance. The
// event type is compared before any argument is read, as other events carry other arguments.
void BehaviorIdle::onGameEvent(Event* event) {
    if (!event || !owner_ || !Actor::passToBehaviorEventType || event->type != Actor::passToBehaviorEventType->type)
        return;
    if (event->arguments.readInt(32) != kIdleCall) return;
    const int32_t group = event->arguments.readInt(32);
    if (owner_->isCovenantGuard()) return;
    const MonsterArchetypeDefinition* archetype = owner_->archetype();
    if (archetype && archetype->idleCallGroup && archetype->idleCallGroup->index == group) answerPending_ = true;
}

void BehaviorIdle::onEvent(int32_t code, Entity*) {
    if (!owner_) return;
    // wandering_ stays true, so the next think sends the owner on. On the way home the goal
    // remains home and the new spot serves the next outward leg.
    if (code == kNoPath && wandering_) {
        hasSpot_ = false;
        chooseSpot();
    } else if (code == kArrived) {
        arrive();
    }
}
