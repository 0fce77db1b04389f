/*
 * Sends an actor to the nearest object its settings ask for and has it use that object. canStart
 * searches at intervals set by the sense timer, and start searches again to fix the object. update
 * then walks, until onEvent reports the arrival and moves phase_ on; after that it faces the
 * object, plays the animation and calls useObject. A held use lasts until shouldContinue refuses,
 * and stop releases it.
 */
#include "server/behaviors/BehaviorUseObject.h"

#include <vector>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/EventSystem.h"
#include "gamedata/EnumNames.h"
#include "server/Actor.h"
#include "server/EventQueue.h"
#include "server/Game.h"
#include "server/creatures/CombatSystem.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Torch.h"
#include "server/objects/Trigger.h"

namespace {
constexpr int32_t kNoPath = 4;
constexpr int32_t kArrived = 5;
// Every entity but the asker.
constexpr uint32_t kEveryOther = 0x11;
constexpr float kEffectSeconds = 5.0f;
constexpr float kSoundRange = 400.0f;

bool isMoneyOnGround(const Entity* entity) {
    const DatabaseEntry* entry = entity->getEntry();
    return entity->getEntityType() == EntityTypeCode::ItemGround && entry && entry->getType() == EntryTypeMoney;
}

bool isLitTorch(Entity* entity) {
    const auto* torch = entity->getEntityType() == EntityTypeCode::Torch ? dynamic_cast<Torch*>(entity) : nullptr;
    return torch && torch->on();
}

// A lever or plate a monster may work, once.
bool isUsableTrigger(const Entity* entity) {
    const auto* trigger = dynamic_cast<const Trigger*>(entity);
    return trigger && !trigger->used() && trigger->canMonsterUse();
}

// Matches the wanted entry itself or one that inherits from it, so a base entry in the settings
// covers its whole family.
bool hasEntry(const Entity* entity, const DatabaseEntry* wanted) {
    const DatabaseEntry* entry = entity->getEntry();
    return wanted && entry && (entry == wanted || entry->inheritsFrom(wanted));
}

// Objects with no maximum health have no life to lose and never count as dead.
bool isDeadObject(const Entity* entity) { return entity->maxHealth() > 0 && entity->health() <= 0; }
}  // namespace

BehaviorUseObject::BehaviorUseObject() { addTimer(&senseTimer_); }

// Copies settings only. The object, the phase, the hold and the timer's progress belong to each
// actor's own run.
void BehaviorUseObject::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorUseObject*>(&source);
    if (!other) return;
    animName_ = other->animName_;
    senseTimer_.min = other->senseTimer_.min;
    senseTimer_.max = other->senseTimer_.max;
    maxRange_ = other->maxRange_;
    objectEffect_ = other->objectEffect_;
    useEffect_ = other->useEffect_;
    useSoundName_ = other->useSoundName_;
    sourceType_ = other->sourceType_;
    sourceUseEffect_ = other->sourceUseEffect_;
    pickupGold_ = other->pickupGold_;
    turnTorchesOff_ = other->turnTorchesOff_;
    useTriggers_ = other->useTriggers_;
    useObjectEntry_ = other->useObjectEntry_;
    startFire_ = other->startFire_;
    onlyWhenHurt_ = other->onlyWhenHurt_;
    holdUse_ = other->holdUse_;
}

void BehaviorUseObject::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    animName_ = std::string(entry->getString("AnimName"));
    const float senseTime = entry->getFloat("SenseTime");
    // Spreads the searches: a SenseTime of 2 gives bounds of 1.8 and 2.2.
    senseTimer_.min = 0.9f * senseTime;
    senseTimer_.max = 1.1f * senseTime;
    maxRange_ = entry->getFloat("MaxRange");
    objectEffect_ = std::string(entry->getString("ObjectEffect"));
    useEffect_ = std::string(entry->getString("UseEffect"));
    useSoundName_ = std::string(entry->getString("UseSoundName"));
    const std::string sourceType = entry->getString("SourceType");
    // -1 switches the source search off; qualifies and search test for a value of 0 or more.
    sourceType_ = sourceType.empty() ? -1 : damageTypeFromName(sourceType);
    sourceUseEffect_ = std::string(entry->getString("SourceUseEffect"));
    pickupGold_ = entry->getInt("PickupGold") != 0;
    turnTorchesOff_ = entry->getInt("TurnTorchesOff") != 0;
    useTriggers_ = entry->getInt("UseTriggers") != 0;
    const std::string useObject = entry->getString("UseObject");
    // Points at an entry held by the database; this class does not own it.
    useObjectEntry_ = useObject.empty() || !gDatabase ? nullptr : gDatabase->findEntry(useObject);
    startFire_ = entry->getInt("StartFire") != 0;
    onlyWhenHurt_ = entry->getInt("OnlyWhenHurt") != 0;
    holdUse_ = entry->getInt("HoldUse") != 0;
}

bool BehaviorUseObject::canStart() {
    if (!owner_) return false;
    const Entity* target = owner_->getCurrentTarget();
    // A target that is aiming back at the owner means a fight, which goes before using things.
    if (target && target->getCurrentTarget() == owner_) return false;
    // Started on the first call, so the first search comes after the sense time and not at once.
    if (!senseTimer_.running) senseTimer_.start();
    if (senseTimer_.remaining > 0.0f) return false;
    if (search()) return true;
    // A failed search costs a full pause, which keeps the radius query from running on every call.
    senseTimer_.start();
    return false;
}

// The first setting that is on decides alone: with both a source type and PickupGold set, money on
// the ground does not qualify unless it is such a source. useObject, in contrast, goes through its
// settings one by one.
bool BehaviorUseObject::qualifies(Entity* candidate) const {
    if (sourceType_ >= 0) return Entity::getHazardSourceStrengthOfType(candidate, sourceType_) > 0;
    if (pickupGold_) return isMoneyOnGround(candidate);
    if (turnTorchesOff_) return isLitTorch(candidate);
    if (useTriggers_) return isUsableTrigger(candidate);
    if (useObjectEntry_) return hasEntry(candidate, useObjectEntry_);
    if (startFire_) return !candidate->hazards().empty();
    return false;
}

Entity* BehaviorUseObject::search() const {
    if (!owner_ || !gGame) return nullptr;
    // With nothing to look for, the radius query is skipped.
    if (sourceType_ < 0 && !pickupGold_ && !turnTorchesOff_ && !useTriggers_ && !useObjectEntry_ && !startFire_)
        return nullptr;
    // A source is worth looking for only when its effect would take.
    if (sourceType_ >= 0 && !acceptsStatusEffectByName(owner_, sourceUseEffect_, owner_)) return nullptr;
    // At full health there is nothing to mend, so no object is sought.
    if (onlyWhenHurt_ && owner_->health() >= owner_->maxHealth()) return nullptr;
    std::vector<Entity*> candidates;
    gGame->findEntitiesInRadius(owner_, maxRange_, kEveryOther, owner_->position(), false, candidates);
    Entity* best = nullptr;
    float bestDistance = 0.0f;
    for (Entity* candidate : candidates) {
        // An object already dead or on its way out could vanish before the owner gets there.
        if (candidate == owner_ || isDeadObject(candidate) || candidate->isBeingRemoved()) continue;
        if (!qualifies(candidate)) continue;
        const float distance = owner_->distanceTo(candidate, false);
        // Strictly nearer, so of two at the same distance the first found stays.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// Ends when the object is gone or dead, the work is finished, or an owner that uses things only
// when hurt is whole again. Being targeted back ends only a held use; a walk or a use under way is
// carried through.
bool BehaviorUseObject::shouldContinue() {
    const Entity* object = object_.get();
    if (!owner_ || !object || isDeadObject(object)) return false;
    if (onlyWhenHurt_ && owner_->health() >= owner_->maxHealth()) return false;
    if (finished_) return false;
    if (!holding_) return true;
    const Entity* target = owner_->getCurrentTarget();
    return !(target && target->getCurrentTarget() == owner_);
}

void BehaviorUseObject::start() {
    // canStart kept only the yes or no, so the search is made again. Should it now find nothing,
    // shouldContinue ends the behaviour.
    object_ = search();
    phase_ = Walking;
}

void BehaviorUseObject::update(float) {
    Entity* object = object_.get();
    if (!owner_ || !object) return;
    switch (phase_) {
        case Walking:
            // Ordered on each tick, so the walk keeps up with an object that moves. Only the
            // arrival event leads out of this phase.
            owner_->movement().walkToEntity(object);
            break;
        case Arrived:
            if (object != owner_) owner_->faceEntity(object, false);
            owner_->playAnimation(animName_, kUsePriority, AnimationLoopMode::Once, false);
            phase_ = Using;
            break;
        case Using:
            // The use takes effect when the animation is over; without an animation name there is
            // no wait.
            if (!animName_.empty() && owner_->isPlayingAnimation(animName_)) break;
            useObject(object);
            // A held use stays in this phase, so useObject runs again on later ticks and holding_
            // keeps startUse from being repeated.
            if (!holdUse_) {
                finished_ = true;
                phase_ = Done;
            }
            break;
        default:
            break;
    }
}

// Tests the object again before most uses, because it may have changed since the search: a torch
// may be out by now, a trigger used, a pile emptied.
void BehaviorUseObject::useObject(Entity* object) {
    if (gGame) {
        if (!objectEffect_.empty()) gGame->spawnEffectEntity(objectEffect_, object->position(), kEffectSeconds);
        if (!useEffect_.empty()) gGame->spawnEffectEntity(useEffect_, owner_->position(), kEffectSeconds);
    }
    owner_->addStatusEffectByName(sourceUseEffect_, owner_, 1.0f);
    Entity::playSoundAt(owner_, useSoundName_, kSoundRange, 1.0f);
    if (pickupGold_ && isMoneyOnGround(object)) {
        Item* money = static_cast<ItemGround*>(object)->item();
        // A pile another taker has emptied pays nothing. The game and event system are required
        // before paying, since without them the pile could not be removed.
        if (money && money->stackCount >= 1 && gGame && gEventSystem) {
            owner_->stats().addCapped(CharacterStat::Money, money->stackCount, 0);
            // The pile goes at the next event pass: emptied now, so that no
            // other taker in this tick is paid for it again.
            money->setStackCount(0);
            gGame->events().scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), object, 0.0f);
        }
    }
    if (turnTorchesOff_ && isLitTorch(object)) {
        // The plain cast holds because isLitTorch has just confirmed the type.
        auto* torch = static_cast<Torch*>(object);
        torch->setOn(false);
        torch->updateLight();
    }
    if (useTriggers_ && isUsableTrigger(object)) object->use(owner_);
    if (useObjectEntry_ && hasEntry(object, useObjectEntry_)) {
        if (!holdUse_) {
            // Ground traps are set off by a signal, other objects by an ordinary use.
            if (object->getEntityType() == EntityTypeCode::TrapGround)
                object->onSignal(owner_, "");
            else
                object->use(owner_);
        } else if (!holding_) {
            // Paired with stopUse in stop; holding_ records that the release is owed.
            object->startUse(owner_);
            holding_ = true;
        }
    }
    // Deals fire damage equal to the object's whole remaining health, with the owner as its
    // source.
    if (startFire_ && gCombatSystem)
        gCombatSystem->applyFixedDamage(object->health(), owner_, object, DamageType::Fire, false, false);
}

void BehaviorUseObject::stop() {
    if (owner_) owner_->movement().stopWalking(false);
    if (holding_)
        if (Entity* object = object_.get()) object->stopUse(owner_);
    // Cleared even when the object is gone, so the next run does not begin as if it were holding
    // something.
    holding_ = false;
}

void BehaviorUseObject::onEvent(int32_t code, Entity*) {
    if (code == kNoPath) {
        finished_ = true;
        // An unreachable object would be found again at once, so the next search has to wait out
        // the sense time.
        senseTimer_.start();
    } else if (code == kArrived) {
        // Changes only the phase; update does the facing and the animation on its next call.
        phase_ = Arrived;
    }
}
