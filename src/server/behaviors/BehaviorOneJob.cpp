/*
 * Four small behaviours that differ in where their work happens. Suicide and the spawner do
 * everything in start(), and the spawner's timer spaces out its repeats. Prayer uses its skill
 * once in start(), then waits for power to return and rearms its timer in stop(). The lifestone
 * behaviour works in update(), walking to the stone and beginning its use once, and stop() ends
 * that use.
 */
#include "server/behaviors/BehaviorOneJob.h"

#include "engine/core/Print.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/creatures/Skill.h"
#include "shared/SkillListBase.h"

namespace {
const char* const kPrayerSkill = "SkillPrayer";

// Copies the limits but not the countdown itself, so each copy runs its own.
void copyLimits(CountdownTimer& to, const CountdownTimer& from) {
    to.min = from.min;
    to.max = from.max;
}

bool isBelowMaxPower(const Actor* actor) {
    return actor->getStat(CharacterStat::Power) < actor->getStat(CharacterStat::MaxPower);
}
}  // namespace

// ---- Suicide ----

void BehaviorSuicide::copyFrom(const BehaviorBase& source) {
    if (const auto* other = dynamic_cast<const BehaviorSuicide*>(&source)) maxSuicideRange_ = other->maxSuicideRange_;
}

void BehaviorSuicide::loadMonsterData(DatabaseEntry* monsterEntry) {
    if (monsterEntry) maxSuicideRange_ = monsterEntry->getFloat("MaxSuicideRange");
}

bool BehaviorSuicide::canStart() {
    const Entity* target = owner_ ? owner_->getCurrentTarget() : nullptr;
    // The comparison is strict, so a MaxSuicideRange of 0 never triggers.
    return target && owner_->distanceTo(target, false) < maxSuicideRange_;
}

void BehaviorSuicide::start() {
    if (owner_) owner_->setHealth(0);
    finished_ = true;
}

// ---- Spawner ----

BehaviorSpawner::BehaviorSpawner() { addTimer(&spawnTimer_); }

void BehaviorSpawner::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorSpawner*>(&source);
    if (!other) return;
    maxRange_ = other->maxRange_;
    copyLimits(spawnTimer_, other->spawnTimer_);
    spawnEntity_ = other->spawnEntity_;
    dataName_ = other->dataName_;
}

void BehaviorSpawner::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    dataName_ = entry->name;
    maxRange_ = entry->getFloat("MaxRange");
    const float time = entry->getFloat("SpawnTime");
    spawnTimer_.min = time;
    // A SpawnTime of 10 gives limits of 10 and 11.
    spawnTimer_.max = 1.1f * time;
    // Cleared before the lookup, so loading again with an unusable name does not leave the earlier
    // entry in place.
    spawnEntity_ = nullptr;
    const std::string name = entry->getString("SpawnEntity");
    if (name.empty()) return;
    DatabaseEntry* found = gDatabase ? gDatabase->findEntry(name) : nullptr;
    if (found && found->getType() == EntryTypeActor) {
        spawnEntity_ = found;
        return;
    }
    // A monster type (its own included) would make a whole monster every few
    // seconds; only inert actors are spawned.
    printWarning("Spawner data %s: %s is no Actor entry and is never spawned\n", dataName_.c_str(), name.c_str());
}

bool BehaviorSpawner::canStart() {
    const Entity* target = owner_ ? owner_->getCurrentTarget() : nullptr;
    if (!target) return false;
    // Only a running countdown blocks; a timer that is not running lets the owner spawn at once.
    if (spawnTimer_.running && spawnTimer_.remaining > 0.0f) return false;
    return owner_->distanceTo(target, false) < maxRange_;
}

void BehaviorSpawner::start() {
    if (spawnEntity_ && owner_ && gGame) {
        // The warning key contains dataName_, so spawners loaded from the same entry share one
        // warning.
        if (gGame->hasRoomForCreatures()) {
            spawnOne();
        } else if (gGame->firstWarningFor("spawner room " + dataName_)) {
            printWarning("Spawner data %s makes no more creatures: %d entities live\n", dataName_.c_str(),
                         int(gGame->countLiveEntities()));
        }
    }
    // Restarted even when nothing was spawned, so a full game or a missing entry is not tried
    // again on every check.
    spawnTimer_.start();
}

// Relies on start() having checked owner_, gGame and spawnEntity_. The actor is made before a spot
// is known because the free-spot test needs it, so each way out must either hand it to the game or
// delete it.
void BehaviorSpawner::spawnOne() {
    auto* actor = new Actor();
    actor->setEntry(spawnEntity_);
    for (int32_t direction = 0; direction < 8; ++direction) {
        const Vec2 step = directionToGridStep(direction);
        WorldPosition spot = owner_->position();
        spot.valid = true;
        spot.x += step.x;
        spot.y += step.y;
        spot.normalize();
        if (!gGame->isSpotFree(spot, actor, 0, false)) continue;
        // The position and origin are set before the actor joins the game, so it is never added
        // without a place.
        actor->storePosition(spot);
        actor->setOrigin(spot);
        // -1 means the game did not take the actor, so it is still owned here. Other spots are not
        // tried after that.
        if (gGame->addEntity(actor, 0, false) == -1) delete actor;
        return;
    }
    // All eight neighbouring steps were taken.
    delete actor;
}

// ---- Pray ----

BehaviorPray::BehaviorPray() { addTimer(&prayTimer_); }

void BehaviorPray::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorPray*>(&source);
    if (!other) return;
    copyLimits(prayTimer_, other->prayTimer_);
    // A copy starts its own countdown, so it begins with a wait and not with a prayer.
    prayTimer_.start();
}

void BehaviorPray::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    prayTimer_.min = entry->getFloat("MinPrayTime");
    prayTimer_.max = entry->getFloat("MaxPrayTime");
    prayTimer_.start();
}

bool BehaviorPray::canStart() {
    if (!owner_ || !isBelowMaxPower(owner_) || !prayTimer_.isExpired()) return false;
    // Without the prayer skill the behaviour would start and do nothing.
    return owner_->skills() && owner_->skills()->findByName(kPrayerSkill);
}

bool BehaviorPray::shouldContinue() { return owner_ && owner_->getCurrentTarget() && isBelowMaxPower(owner_); }

void BehaviorPray::start() {
    SkillBase* skill = owner_ && owner_->skills() ? owner_->skills()->findByName(kPrayerSkill) : nullptr;
    // The cast relies on an actor's skill list holding Skill objects.
    if (skill) Skill::use(static_cast<Skill*>(skill), nullptr, owner_, 0, false);
}

// ---- LifestoneRegen ----

void BehaviorLifestoneRegen::copyFrom(const BehaviorBase& source) {
    if (const auto* other = dynamic_cast<const BehaviorLifestoneRegen*>(&source)) maxDistance_ = other->maxDistance_;
}

void BehaviorLifestoneRegen::loadData(DatabaseEntry* entry) {
    if (entry) maxDistance_ = entry->getFloat("MaxDistance");
}

// Looked up on each call and not stored, so a change of covenant or stone is noticed. A result
// also implies that owner_ is set, which canStart() and update() depend on.
Entity* BehaviorLifestoneRegen::lifestone() const {
    const Covenant* covenant = owner_ ? owner_->getCovenant() : nullptr;
    return covenant ? covenant->getLifestone() : nullptr;
}

bool BehaviorLifestoneRegen::canStart() {
    const Entity* stone = lifestone();
    // Distance matters only for starting; shouldContinue() does not test it, so being moved
    // farther away does not end the trip.
    if (!stone || owner_->distanceTo(stone, false) > maxDistance_) return false;
    return shouldContinue();
}

bool BehaviorLifestoneRegen::shouldContinue() {
    if (!owner_) return false;
    if (owner_->health() < owner_->maxHealth()) return true;
    const CharacterClass* characterClass = owner_->characterClass();
    // At full health, only a class that can regain power has a reason to stay, and only until its
    // power is full.
    return characterClass && characterClass->canRegenPower && isBelowMaxPower(owner_);
}

void BehaviorLifestoneRegen::update(float) {
    Entity* stone = lifestone();
    if (!stone) return;
    owner_->movement().walkToEntity(stone);
    // using_ lets startUse() run once per visit: it is called at distance 95 but not at 96, and
    // stays marked until stop() even if the owner is pushed away.
    if (!using_ && vec2Length(stone->position().offsetTo(owner_->position())) < kUseDistance) {
        stone->startUse(owner_);
        using_ = true;
    }
}

void BehaviorLifestoneRegen::stop() {
    if (Entity* stone = lifestone()) stone->stopUse(owner_);
    using_ = false;
}

// The null test matters: without it, a null entity would match a missing lifestone.
bool BehaviorLifestoneRegen::usesObject(const Entity* entity) const { return entity && entity == lifestone(); }
