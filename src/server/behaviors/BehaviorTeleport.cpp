/*
 * Holds three behaviours that move their owner by a single warp. In each, canStart does all the
 * testing and start the warp; as shouldContinue is false, nothing is carried on over later ticks.
 * start looks up its target, covenant or leader anew, because canStart stores nothing. The raid
 * and leader versions also clear the hate list after warping.
 */
#include "server/behaviors/BehaviorTeleport.h"

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"

namespace {
constexpr int32_t kTownLevel = 0;

// Planar distance between two positions, across levels.
float planarDistance(const WorldPosition& a, const WorldPosition& b) { return vec2Length(a.offsetTo(b)); }

// A covenant run by the AI always lets its raiders blink home to the raid; a
// player's covenant has no such setting yet, so its raiders walk.
bool allowsRaidTeleport(const Covenant& covenant) { return !covenant.isPlayerCovenant(); }

// Null without a raider or a game, so callers need to test only the result.
const Covenant* raidedCovenant(const Covenant* raider) {
    return raider && gGame ? gGame->diplomacy().getCovenant(raider->raidTarget) : nullptr;
}
}  // namespace

// ---- Teleport ----

BehaviorTeleport::BehaviorTeleport() { addTimer(&teleportTimer_); }

// Takes the timer's bounds but not its running state, so a copy does not inherit a pause under
// way.
void BehaviorTeleport::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorTeleport*>(&source);
    if (!other) return;
    minRange_ = other->minRange_;
    teleportTimer_.min = other->teleportTimer_.min;
    teleportTimer_.max = other->teleportTimer_.max;
}

void BehaviorTeleport::loadMonsterData(DatabaseEntry* monsterEntry) {
    if (!monsterEntry) return;
    minRange_ = monsterEntry->getFloat("MinRange");
    const float pause = monsterEntry->getFloat("TeleportTime");
    teleportTimer_.min = pause;
    // A TeleportTime of 10 gives bounds of 10 and 11.
    teleportTimer_.max = 1.1f * pause;
}

bool BehaviorTeleport::canStart() {
    const Entity* target = owner_ ? owner_->getCurrentTarget() : nullptr;
    if (!target) return false;
    // A timer that was never started does not block, so the first blink needs no wait.
    if (teleportTimer_.running && teleportTimer_.remaining > 0.0f) return false;
    // With MinRange left at 0 this is never true, and the behaviour stays off.
    return owner_->distanceTo(target, false) < minRange_;
}

void BehaviorTeleport::start() {
    if (!owner_) return;
    WorldPosition where = owner_->position();
    where.valid = true;
    if (const Entity* target = owner_->getCurrentTarget()) {
        // Points from the target to the owner, so adding it moves the owner straight away: from
        // 120 off to 320 off. Without a target the owner is warped to where it stands.
        Vec2 away = target->position().offsetTo(owner_->position());
        vec2Normalize(away);
        where.x += kBlinkDistance * away.x;
        where.y += kBlinkDistance * away.y;
        where.normalize();
    }
    owner_->warpTo(where);
}

// ---- TeleportRaid ----

void BehaviorTeleportRaid::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorTeleportRaid*>(&source);
    if (!other) return;
    maxRange_ = other->maxRange_;
    maxRangeWithEnemy_ = other->maxRangeWithEnemy_;
}

void BehaviorTeleportRaid::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    maxRange_ = entry->getFloat("MaxRange");
    maxRangeWithEnemy_ = entry->getFloat("MaxRangeWithEnemy");
}

// Lets a raider through only while its covenant is raiding, and only far from both the raided town
// and its own target.
bool BehaviorTeleportRaid::canStart() {
    const Covenant* covenant = owner_ ? owner_->getCovenant() : nullptr;
    if (!covenant || !covenant->isRaiding() || !covenant->isRaider(owner_) || !allowsRaidTeleport(*covenant))
        return false;
    int32_t living = 0;
    int32_t fallen = 0;
    covenant->countRaiders(living, fallen);
    // A raid that has lost more than it has left gets no more warps: 3 living and 4 fallen refuse,
    // 3 and 3 still pass.
    if (living < fallen) return false;
    const Covenant* raided = raidedCovenant(covenant);
    if (!raided) return false;
    if (planarDistance(owner_->position(), raided->townPosition) < maxRange_) return false;
    const Entity* target = owner_->getCurrentTarget();
    // An enemy nearer than this keeps the raider in its fight; without a target only the distance
    // to the town counts.
    return !target || planarDistance(owner_->position(), target->position()) >= maxRangeWithEnemy_;
}

void BehaviorTeleportRaid::start() {
    const Covenant* covenant = owner_ ? owner_->getCovenant() : nullptr;
    const Covenant* raided = raidedCovenant(covenant);
    // Covers a missing owner too, since that gives no covenant and so no raided one.
    if (!raided) return;
    owner_->warpTo(raided->getPositionNearLifestone());
    // The enemies it was fighting stay behind at the old place, so their hate entries go.
    owner_->hate().clearHateList();
}

// ---- TeleportToLeader ----

void BehaviorTeleportToLeader::copyFrom(const BehaviorBase& source) {
    const auto* other = dynamic_cast<const BehaviorTeleportToLeader*>(&source);
    if (!other) return;
    maxOptimalRange_ = other->maxOptimalRange_;
    maxRange_ = other->maxRange_;
}

void BehaviorTeleportToLeader::loadData(DatabaseEntry* entry) {
    if (!entry) return;
    maxOptimalRange_ = entry->getFloat("MaxOptimalRange");
    maxRange_ = entry->getFloat("MaxRange");
}

bool BehaviorTeleportToLeader::canStart() {
    const Sentient* leader = owner_ ? owner_->leader() : nullptr;
    if (!leader || !leader->isAlive() || leader->getEntityType() != EntityTypeCode::Player) return false;
    const Covenant* covenant = owner_->getCovenant();
    // While the covenant has a raid target, the owner follows by warp only to a leader on the town
    // level.
    if (covenant && covenant->raidTarget != -1 && leader->position().level != kTownLevel) return false;
    if (!owner_->archetype() || !owner_->archetype()->canMove) return false;
    // An owner already at the raid target is not pulled away by a leader who is elsewhere.
    if (owner_->isNearRaidTarget() && !leader->isNearRaidTarget()) return false;
    return owner_->distanceTo(leader, false) > maxRange_;
}

// Tries up to kTries random spots around the leader and takes the first that fits. If none does,
// the owner stays put with its hate list untouched, and canStart may let it try again.
void BehaviorTeleportToLeader::start() {
    const Sentient* leader = owner_ ? owner_->leader() : nullptr;
    if (!leader || !gGame) return;
    for (int32_t i = 0; i < kTries; ++i) {
        WorldPosition spot = leader->position();
        spot.valid = true;
        // Each axis is drawn separately, so the spots fill a square: with a range of 100 a corner
        // lies about 141 from the leader.
        spot.y += randomFloatRange(0, -maxOptimalRange_, maxOptimalRange_);
        spot.x += randomFloatRange(0, -maxOptimalRange_, maxOptimalRange_);
        spot.normalize();
        snapToGrid(spot.x, spot.y);
        // Snapping may move the spot over an area's edge again, so it is normalized a second time
        // before its level is compared.
        spot.normalize();
        // A spot that ended up on another level would part the owner from its leader.
        if (spot.level != leader->position().level) continue;
        if (!gGame->isSpotFree(spot, owner_, owner_->collisionMask(), false)) continue;
        owner_->warpTo(spot);
        owner_->hate().clearHateList();
        return;
    }
}
