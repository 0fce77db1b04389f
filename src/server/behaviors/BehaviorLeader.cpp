/*
 * Keeps a follower near its leader but not underfoot, with two behaviours that both steer through
 * the owner's movement. Following re-sends its walk order on each update and ties sprinting to
 * start() and stop(). Avoiding gives a single order in start() and then waits for onEvent() to set
 * finished_, which its shouldContinue() reads. The leader is looked up anew in each check, so
 * losing it ends either behaviour.
 */
#include "server/behaviors/BehaviorLeader.h"

#include "engine/core/MathUtils.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Player.h"

namespace {
constexpr int32_t kNoPath = 4;
constexpr int32_t kArrived = 5;
constexpr int32_t kTownLevel = 0;

// An actor without an archetype counts as unable to move.
bool canMove(const Actor* actor) { return actor->archetype() && actor->archetype()->canMove; }
}  // namespace

// ---- FollowLeader ----

void BehaviorFollowLeader::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorFollowLeader*>(&source);
    if (!other) return;
    maxOptimalRange_ = other->maxOptimalRange_;
    maxRange_ = other->maxRange_;
}

void BehaviorFollowLeader::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    maxOptimalRange_ = entry->getFloat("MaxOptimalRange");
    maxRange_ = entry->getFloat("MaxRange");
}

bool BehaviorFollowLeader::mayFollow() const {
    const Sentient* leader = owner_ ? owner_->leader() : nullptr;
    if (!leader) return false;
    const Covenant* covenant = owner_->getCovenant();
    // A covenant whose raidTarget is not -1 blocks following only while the leader's level differs
    // from 0; an owner without a covenant is not held back.
    return !(covenant && covenant->raidTarget != -1 && leader->position().level != kTownLevel);
}

bool BehaviorFollowLeader::canStart() {
    if (!mayFollow() || !canMove(owner_)) return false;
    // The start and end limits differ so that the follower does not flicker between running and
    // standing. With MaxRange 300 and MaxOptimalRange 100 it starts at 301, keeps going at 200 and
    // ends at 99.
    return owner_->distanceTo(owner_->leader(), false) > maxRange_;
}

bool BehaviorFollowLeader::shouldContinue() {
    return mayFollow() && owner_->distanceTo(owner_->leader(), false) >= maxOptimalRange_;
}

void BehaviorFollowLeader::setSprinting(bool sprinting) {
    // Stats are recalculated only on a real change, so repeated calls with the same value cost
    // nothing.
    if (owner_->sprinting() == sprinting) return;
    owner_->setSprinting(sprinting);
    owner_->recalculateStats(false);
}

void BehaviorFollowLeader::start() {
    if (!owner_) return;
    if (Sentient* leader = owner_->leader()) owner_->movement().walkToEntity(leader);
    setSprinting(true);
}

void BehaviorFollowLeader::update(float) {
    if (!owner_) return;
    if (Sentient* leader = owner_->leader()) owner_->movement().walkToEntity(leader);
}

void BehaviorFollowLeader::stop() {
    if (!owner_) return;
    owner_->movement().stopWalking(false);
    setSprinting(false);
}

// ---- AvoidLeader ----

void BehaviorAvoidLeader::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorAvoidLeader*>(&source);
    if (other) minRange_ = other->minRange_;
}

void BehaviorAvoidLeader::loadData(DatabaseEntry* entry) {
    if (entry) minRange_ = entry->getFloat("MinRange");
}

// shouldContinue() calls this too, so a step under way also ends when the leader gets out of range
// or begins to talk to the owner.
bool BehaviorAvoidLeader::canStart() {
    const Sentient* leader = owner_ ? owner_->leader() : nullptr;
    if (!leader || !canMove(owner_)) return false;
    if (!(owner_->distanceTo(leader, false) <= minRange_)) return false;
    // A hero talking to its follower keeps it where it stands.
    if (leader->getEntityType() == EntityTypeCode::Player && leader->getActionTarget() == owner_ &&
        static_cast<const Player*>(leader)->actionCode() == kStayActionCode)
        return false;
    return true;
}

bool BehaviorAvoidLeader::findRandomSpotAround(WorldPosition& out) const {
    const Sentient* leader = owner_ ? owner_->leader() : nullptr;
    if (!leader) return false;
    const int32_t away = angleToDirection(vec2Angle(leader->position().offsetTo(owner_->position())));
    WorldPosition candidates[3];
    int32_t count = 0;
    for (int32_t turn = -1; turn <= 1; ++turn) {
        // Adding 8 keeps the remainder from going negative: away 0 with turn -1 gives 7, the
        // neighbour of direction 0.
        const int32_t direction = (away + turn + 8) % 8;
        const Vec2 step = directionToGridStep(direction);
        WorldPosition spot = owner_->position();
        spot.valid = true;
        spot.x += step.x;
        spot.y += step.y;
        spot.normalize();
        if (owner_->canStandAt(spot)) candidates[count++] = spot;
    }
    // Nothing is drawn and out stays untouched when all three steps are blocked; start() then sets
    // finished_ at once.
    if (count == 0) return false;
    out = candidates[randomInt(count)];
    return true;
}

void BehaviorAvoidLeader::start() {
    WorldPosition spot;
    if (findRandomSpotAround(spot))
        owner_->movement().walkTo(spot);
    else
        finished_ = true;
}

void BehaviorAvoidLeader::stop() {
    if (owner_) owner_->movement().stopWalking(false);
}

void BehaviorAvoidLeader::onEvent(int32_t code, Entity*) {
    // A failed walk ends the step just as an arrival does.
    if (code == kNoPath || code == kArrived) finished_ = true;
}
