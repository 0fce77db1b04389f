/*
 * Three behaviours that use dead bodies near their owner: one smashes them with area damage, one
 * eats them and one raises them. Each canStart polls through sense, which spaces the searches by a
 * timer. The body found there is not kept, so start searches again and must cope with finding
 * none. Eating and raising hold the body in corpse_ across ticks, wait for an animation in update,
 * and then set finished_, which makes shouldContinue false.
 */
#include "server/behaviors/BehaviorCorpse.h"

#include <cmath>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/MeshResource.h"
#include "engine/resources/ModelResource.h"
#include "gamedata/EnumNames.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/creatures/CombatSystem.h"
#include "shared/EntityAnimation.h"

namespace {

// Dead entities of no covenant.
constexpr uint32_t kCorpseQuery = 0x20 | 0x400;
// These two codes arrive through onEvent and must keep the values that BehaviorAdventure.cpp also
// uses.
constexpr int32_t kNoPath = 4;
constexpr int32_t kArrived = 5;
constexpr int32_t kOppositeTurn = 4;
constexpr int32_t kFacings = 8;

// A body marked gone for good is on its way out of the game: no longer one
// to smash, eat or raise.
bool isGone(const Actor* body) { return body->death().deathState() == Actor::Removed; }

// Sensing: restart a stopped timer, wait while it runs, then search; a
// search that finds nothing starts the wait again.
template <class Search>
bool sense(CountdownTimer& timer, Search search) {
    // A successful search does not restart the timer, so that is left to the behaviour:
    // DestroyCorpse and RaiseDead do it in start, EatCorpse only when no path is found.
    if (!timer.running) timer.start();
    if (timer.remaining > 0.0f) return false;
    if (search()) return true;
    timer.start();
    return false;
}

// Only the limits are copied; whether the timer runs and what remains are run state and stay with
// each copy.
void copyLimits(CountdownTimer& to, const CountdownTimer& from) {
    to.min = from.min;
    to.max = from.max;
}

// The current animation is no longer the one started (it ended, or it was
// never there to play).
bool animationOver(const Actor* owner, int32_t started) {
    // The second test also covers an animation the model lacks or one replaced by another, so a
    // caller does not wait for an end that never comes.
    return owner->animationFinished() || owner->animation() != started;
}

// Zero without a model or mesh, which makes the range check in eat reject every surface.
int32_t modelSurfaceCount(const Actor* owner) {
    const ModelResource* model = owner->getModelResource();
    const MeshResource* mesh = model ? model->mesh() : nullptr;
    return mesh ? mesh->surfaceCount() : 0;
}

}  // namespace

// ---- DestroyCorpse ----

BehaviorDestroyCorpse::BehaviorDestroyCorpse() { addTimer(&destroyTimer_); }

void BehaviorDestroyCorpse::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorDestroyCorpse*>(&source);
    if (!other) return;
    maxRange_ = other->maxRange_;
    copyLimits(destroyTimer_, other->destroyTimer_);
}

void BehaviorDestroyCorpse::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    maxRange_ = entry->getFloat("MaxRange");
    const float time = entry->getFloat("DestroyTime");
    destroyTimer_.min = time;
    // A DestroyTime of 10 gives limits of 10 and 11.
    destroyTimer_.max = 1.1f * time;
}

Actor* BehaviorDestroyCorpse::findCorpse() const {
    if (!owner_ || !gGame) return nullptr;
    auto* body = dynamic_cast<Actor*>(gGame->findNearestEntity(owner_, maxRange_, kCorpseQuery, owner_->position()));
    // Only the nearest match is tested; if that body is gone, no other is tried.
    return body && !isGone(body) ? body : nullptr;
}

bool BehaviorDestroyCorpse::canStart() {
    return sense(destroyTimer_, [this] { return findCorpse() != nullptr; });
}

void BehaviorDestroyCorpse::start() {
    // Restarted before the search, so a start that finds no body also waits before the next try.
    destroyTimer_.start();
    Actor* corpse = findCorpse();
    if (!corpse) return;
    // The blow is centred on the corpse, so it is dealt before the corpse is removed.
    if (gCombatSystem)
        gCombatSystem->areaDamage(kBlowDamage, owner_, corpse->position(), kBlowRadius, DamageType::Physical, false);
    corpse->death().removeCorpse();
}

// ---- EatCorpse ----

BehaviorEatCorpse::BehaviorEatCorpse() { addTimer(&senseTimer_); }

void BehaviorEatCorpse::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorEatCorpse*>(&source);
    if (!other) return;
    maxCorpsesToEat_ = other->maxCorpsesToEat_;
    animName_ = other->animName_;
    copyLimits(senseTimer_, other->senseTimer_);
    maxRange_ = other->maxRange_;
    statusEffect_ = other->statusEffect_;
    healthRegen_ = other->healthRegen_;
    showSurface_ = other->showSurface_;
    canMove_ = other->canMove_;
    victimEffect_ = other->victimEffect_;
    eatEffect_ = other->eatEffect_;
    doneSoundName_ = other->doneSoundName_;
    foodSpecificBonus_ = other->foodSpecificBonus_;
}

void BehaviorEatCorpse::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    maxCorpsesToEat_ = entry->getInt("MaxCorpsesToEat");
    animName_ = entry->getString("AnimName");
    const float time = entry->getFloat("SenseTime");
    // A SenseTime of 10 gives limits of 9 and 11, so the wait varies to both sides, unlike the
    // destroy and raise timers.
    senseTimer_.min = 0.9f * time;
    senseTimer_.max = 1.1f * time;
    maxRange_ = entry->getFloat("MaxRange");
    const std::string effect = entry->getString("StatusEffect");
    statusEffect_ = gDatabase && !effect.empty() ? gDatabase->findEntry(effect) : nullptr;
    healthRegen_ = entry->getFloat("HealthRegen");
    entry->getIntList("ShowSurface", showSurface_);
    canMove_ = entry->getInt("CanMove") != 0;
    victimEffect_ = entry->getString("VictimEffect");
    eatEffect_ = entry->getString("EatEffect");
    doneSoundName_ = entry->getString("DoneSoundName");
    foodSpecificBonus_ = entry->getInt("FoodSpecificBonus") != 0;
}

Actor* BehaviorEatCorpse::findCorpse() const {
    if (!owner_ || !gGame) return nullptr;
    std::vector<Entity*> found;
    gGame->findEntitiesInRadius(owner_, maxRange_, kCorpseQuery, owner_->position(), false, found);
    Actor* nearest = nullptr;
    float best = 0.0f;
    for (Entity* entity : found) {
        auto* body = dynamic_cast<Actor*>(entity);
        if (!body || isGone(body) || body->isGargoyle() || !body->archetype() || !body->archetype()->canBeEaten)
            continue;
        const float distance = owner_->distanceTo(body, false);
        // The strict comparison keeps the first of two bodies at equal distance.
        if (!nearest || distance < best) {
            nearest = body;
            best = distance;
        }
    }
    return nearest;
}

bool BehaviorEatCorpse::canStart() {
    // The count belongs to this actor's copy and is not reset by start, so a limit of 3 allows
    // three meals over all runs; a limit of 0 allows none.
    if (!owner_ || corpsesEaten_ >= maxCorpsesToEat_) return false;
    const Entity* target = owner_->getCurrentTarget();
    // An owner whose target is targeting it back does not begin a meal.
    if (target && target->getCurrentTarget() == owner_) return false;
    return sense(senseTimer_, [this] { return findCorpse() != nullptr; });
}

bool BehaviorEatCorpse::shouldContinue() {
    const Actor* body = corpse_.get();
    return body && body->isDead() && !isGone(body) && !finished_;
}

void BehaviorEatCorpse::start() {
    corpse_ = findCorpse();
    // A mover walks first and waits for the arrival event. One that cannot move goes straight to
    // its animation, or with no animation name eats on the first update.
    phase_ = canMove_ ? Walking : !animName_.empty() ? Arrived : Eating;
}

void BehaviorEatCorpse::update(float) {
    Actor* body = corpse_.get();
    if (!owner_ || !body) return;
    if (phase_ == Walking) {
        owner_->movement().walkToEntity(body);
        return;
    }
    if (phase_ == Arrived) {
        // A mover standing on the body takes the opposite facing, as turning towards something at
        // its own spot gives no useful direction. A body facing 6 gives (6 + 4) % 8 = 2.
        if (canMove_ && owner_->position().withinDistance(body->position(), kOnTopDistance))
            owner_->setFacing((body->facing() + kOppositeTurn) % kFacings);
        else
            owner_->faceEntity(body, false);
        owner_->playAnimation(animName_, kEatPriority, AnimationLoopMode::Once, false);
        eatAnimation_ = owner_->findAnimation(animName_);
        phase_ = Eating;
    }
    if (phase_ != Eating) return;
    // Reached in the same update that starts the animation, so an empty name or an animation that
    // did not start leads to eating at once.
    if (!animName_.empty() && !animationOver(owner_, eatAnimation_)) return;
    eat(body);
}

void BehaviorEatCorpse::eat(Actor* body) {
    // 1, 2.
    if (gGame) {
        // Both effects come before the removal, while the body still lies at its place.
        if (!victimEffect_.empty()) gGame->spawnEffectEntity(victimEffect_, body->position(), kEffectSeconds);
        if (!eatEffect_.empty()) gGame->spawnEffectEntity(eatEffect_, owner_->position(), kEffectSeconds);
    }
    if (!doneSoundName_.empty()) Entity::playSoundAt(owner_, doneSoundName_, kSoundRange, 1.0f);
    // 3.
    body->death().removeCorpse();
    // 4.
    if (corpsesEaten_ < int32_t(showSurface_.size())) {
        // Indexed before the count goes up: the first meal shows entry 0 of the list, the second
        // entry 1. Meals beyond the list show nothing new.
        const int32_t surface = showSurface_[size_t(corpsesEaten_)];
        if (surface >= 0 && surface < modelSurfaceCount(owner_) && size_t(surface) < owner_->surfaceMask().size())
            owner_->surfaceMask()[size_t(surface)] = true;
    }
    // 5, 6.
    ++corpsesEaten_;
    // The count has gone up by now, so the first meal passes 1 and the third passes 3.
    if (statusEffect_) owner_->addStatusEffect(statusEffect_, owner_, float(corpsesEaten_));
    // 7.
    if (foodSpecificBonus_) {
        const DatabaseEntry* kind = body->archetype() ? body->archetype()->entry : nullptr;
        const std::string bonus = kind ? std::string(kind->getString("EatenBonus")) : std::string();
        if (!bonus.empty()) owner_->addStatusEffectByName(bonus, owner_, 1.0f);
        std::vector<PublicStatusEffect> effects;
        // The body is still read here after removeCorpse, so the removal must leave the actor
        // object in place during this call. Only monster enhancements marked CanEat pass to the
        // eater.
        body->getPublicStatusEffects(effects);
        for (const PublicStatusEffect& effect : effects)
            if (effect.definition && effect.definition->getType() == EntryTypeMonsterEnhancement &&
                effect.definition->getInt("CanEat") != 0)
                owner_->addStatusEffect(effect.definition, owner_, 1.0f);
    }
    // 8.
    owner_->heal(int32_t(float(owner_->maxHealth()) * healthRegen_), nullptr, false);
    // 9.
    finished_ = true;
    // The removed body and finished_ each end the behaviour at the next selection, and leaving
    // Eating keeps update from eating twice.
    phase_ = Done;
}

void BehaviorEatCorpse::onEvent(int32_t code, Entity*) {
    if (code == kNoPath) {
        finished_ = true;
        // The wait starts anew so that an unreachable body is not chosen again on the next tick.
        senseTimer_.start();
    } else if (code == kArrived) {
        phase_ = Arrived;
    }
}

// ---- RaiseDead ----

BehaviorRaiseDead::BehaviorRaiseDead() { addTimer(&raiseTimer_); }

void BehaviorRaiseDead::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorRaiseDead*>(&source);
    if (!other) return;
    maxRange_ = other->maxRange_;
    raiseEntity_ = other->raiseEntity_;
    copyLimits(raiseTimer_, other->raiseTimer_);
    raiseAnyFriendly_ = other->raiseAnyFriendly_;
    animName_ = other->animName_;
    effectName_ = other->effectName_;
    effectTime_ = other->effectTime_;
    statusEffect_ = other->statusEffect_;
}

void BehaviorRaiseDead::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    maxRange_ = entry->getFloat("MaxRange");
    const std::string raised = entry->getString("RaiseEntity");
    raiseEntity_ = gDatabase && !raised.empty() ? gDatabase->findEntry(raised) : nullptr;
    const float time = entry->getFloat("RaiseTime");
    raiseTimer_.min = time;
    raiseTimer_.max = 1.1f * time;
    raiseAnyFriendly_ = entry->getInt("RaiseAnyFriendly") != 0;
    animName_ = entry->getString("AnimName");
    effectName_ = entry->getString("EffectName");
    effectTime_ = entry->getFloat("EffectTime");
    statusEffect_ = entry->getString("StatusEffect");
}

Actor* BehaviorRaiseDead::findCorpse() const {
    if (!owner_ || !gGame) return nullptr;
    std::vector<Entity*> near;
    gGame->queryEntitiesNear(owner_->position(), maxRange_, false, near);
    for (Entity* entity : near) {
        auto* body = dynamic_cast<Actor*>(entity);
        if (!body) continue;
        // Either any body whose relation to the owner is above 1, or only bodies of the very entry
        // named by RaiseEntity; with no such entry nothing matches. The first fit is taken, not
        // the nearest.
        const bool kind = raiseAnyFriendly_ ? gFactionSystem && gFactionSystem->getRelationLevel(owner_, body) > 1
                                            : raiseEntity_ && body->getEntry() == raiseEntity_;
        if (kind && body->death().canBeRaised() && Entity::hasLineOfSight(body, owner_)) return body;
    }
    return nullptr;
}

bool BehaviorRaiseDead::canStart() {
    if (!owner_) return false;
    // The skill check sits inside the search, so an owner that cannot use skills at that moment
    // also waits a full period before the next try.
    return sense(raiseTimer_, [this] { return owner_->canUseSkill(true, false) && findCorpse() != nullptr; });
}

bool BehaviorRaiseDead::shouldContinue() {
    const Actor* body = corpse_.get();
    // A body that comes back to life by other means during the animation ends the behaviour.
    return body && body->isDead() && !finished_;
}

void BehaviorRaiseDead::start() {
    raiseTimer_.start();
    corpse_ = findCorpse();
    Actor* body = corpse_.get();
    if (!body) {
        // Without a body, finished_ keeps update idle and lets the next selection move on.
        finished_ = true;
        return;
    }
    owner_->playAnimation(animName_, kRaisePriority, AnimationLoopMode::Once, false);
    raiseAnimation_ = owner_->findAnimation(animName_);
    if (gGame && !effectName_.empty()) gGame->spawnEffectEntity(effectName_, body->position(), effectTime_);
}

void BehaviorRaiseDead::update(float) {
    Actor* body = corpse_.get();
    if (!owner_ || !body || finished_) return;
    if (!animationOver(owner_, raiseAnimation_)) return;
    body->death().resurrect();
    // The effect is given only if the body really rose; the attempt counts as finished either way.
    if (!body->isDead()) body->addStatusEffectByName(statusEffect_, owner_, 1.0f);
    finished_ = true;
}
