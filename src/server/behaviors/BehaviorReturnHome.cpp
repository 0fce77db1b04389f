/*
 * Takes a straying actor home by a chain of walk orders. start records home and asks for a walk,
 * update gives the order through walkHome, and onEvent receives the result: an arrival asks for
 * the next leg or ends the walk, a failure retries or gives up. needWalk_, failures_ and finished_
 * carry the state between these calls. A walk given up leaves either a warp for stop to carry out
 * or a spot that canStart checks later.
 */
#include "server/behaviors/BehaviorReturnHome.h"

#include "engine/core/Vector.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "worldgen/World.h"

namespace {
constexpr int32_t kNoPath = 4;
constexpr int32_t kArrived = 5;
constexpr int32_t kTownLevel = 0;
// Rings searched for an open spot around a leg's end, and around home for
// the warp.
constexpr int32_t kLegRings = 8;
constexpr int32_t kWarpRings = 4;
constexpr int32_t kNpcTypeNone = 0;

// The square test across areas; an empty position is never within reach of
// another (it stands 50 areas away).
bool within(const WorldPosition& a, const WorldPosition& b, float distance) {
    return a.level >= 0 && b.level >= 0 && a.withinDistance(b, distance);
}

bool isPlayer(const Entity* entity) { return entity && entity->getEntityType() == EntityTypeCode::Player; }
}  // namespace

void BehaviorReturnHome::copyFrom(const BehaviorBase&) {}

bool BehaviorReturnHome::canStart() {
    if (!owner_) return false;
    if (isPlayer(owner_->leader())) return false;
    if (owner_->flags() & EntityFlag::Captive) return false;
    if (within(home_, owner_->position(), kHomeDistance)) return false;
    // Set only when a walk was given up without the right to warp. Starting again from the same
    // spot would fail the same way, so the owner must first have moved more than kStandDistance.
    if (within(giveUpPosition_, owner_->position(), kStandDistance)) return false;
    return !owner_->findPlayerLookingAtMe();
}

bool BehaviorReturnHome::shouldContinue() {
    return owner_ && !finished_ && !within(owner_->position(), home_, kStandDistance) &&
           !owner_->findPlayerLookingAtMe();
}

void BehaviorReturnHome::start() {
    if (!owner_) return;
    home_ = owner_->homePosition();
    giveUpPosition_ = WorldPosition{};
    failures_ = 0;
    needWalk_ = true;
}

void BehaviorReturnHome::update(float) {
    if (!owner_) return;
    // A warp ends a walk without an event; order it again rather than wait
    // for an answer that never comes.
    if (!needWalk_ && !owner_->movement().moving()) needWalk_ = true;
    if (needWalk_) walkHome(true);
}

// On the town level a far home is approached one leg at a time: 700 away, the legs leave about
// 450, then 200, and from there the goal is home itself. On other levels the goal is home from the
// outset.
void BehaviorReturnHome::walkHome(bool fromUpdate) {
    const WorldPosition& from = owner_->position();
    WorldPosition goal = home_;
    if (from.level == kTownLevel && !(ActorMovement::positionDistance(from, home_) < kLegLength)) {
        Vec2 way = from.offsetTo(home_);
        vec2Normalize(way);
        WorldPosition leg = from;
        leg.valid = true;
        leg.x += way.x * kLegLength;
        leg.y += way.y * kLegLength;
        leg.normalize();
        // An open spot can be searched for only where the level is loaded; otherwise the bare end
        // of the leg is the goal.
        if (gWorld && gWorld->isLevelLoaded(leg.level)) {
            snapToGrid(leg.x, leg.y);
            leg.normalize();
            goal = leg;
            if (gGame) {
                WorldPosition open;
                // Ring 0 comes first and the first hit wins, so the walk bends as little as
                // possible. With no hit in any ring the snapped end of the leg stays the goal.
                for (int32_t ring = 0; ring <= kLegRings; ++ring) {
                    if (gGame->findOpenSpotInRing(leg, ring, open, owner_, false, false, owner_->collisionMask())) {
                        goal = open;
                        break;
                    }
                }
            }
        } else {
            goal = leg;
        }
    }
    owner_->movement().walkTo(goal);
    needWalk_ = false;
    if (fromUpdate) failures_ = 0;
}

void BehaviorReturnHome::onEvent(int32_t code, Entity*) {
    if (!owner_) return;
    const bool offTown = owner_->position().level != kTownLevel;
    if (code == kNoPath) {
        ++failures_;
        // Off the town level one failure is enough. On it the tenth in a row ends the walk, as 10
        // > 9; the retry below passes false to keep the count.
        if (offTown || failures_ > kMaxFailures) finished_ = true;
        if (!finished_) {
            walkHome(false);
        } else if (mayWarpHome()) {
            warpHomeOnStop_ = true;
        } else {
            giveUpPosition_ = owner_->position();
        }
    } else if (code == kArrived) {
        // Off the town level the goal was home itself, so arriving ends it. On the town level it
        // may be just the end of a leg, and update then orders the next one.
        if (offTown || ActorMovement::positionDistance(owner_->position(), home_) < kHomeDistance)
            finished_ = true;
        else
            needWalk_ = true;
    }
}

bool BehaviorReturnHome::mayWarpHome() const {
    if (owner_->isCovenantGuard()) return true;
    if (owner_->npc()) {
        const Covenant* covenant = owner_->getCovenant();
        if (covenant && !owner_->leader() && owner_->followers().empty()) return true;
        // A captive is refused here at once, without a look at its archetype.
        if (!covenant && owner_->getNpcType() != kNpcTypeNone) return !(owner_->flags() & EntityFlag::Captive);
    }
    const MonsterArchetypeDefinition* archetype = owner_->archetype();
    return archetype && (archetype->canBeRescued || archetype->canReceiveDelivery);
}

void BehaviorReturnHome::stop() {
    if (!owner_) return;
    // The warp must not happen before a player's eyes.
    if (warpHomeOnStop_ && !owner_->findPlayerLookingAtMe()) {
        warpHomeOnStop_ = false;
        if (gGame) owner_->warpTo(gGame->nearestOpenSpot(home_, kWarpRings, owner_, owner_->collisionMask()));
    }
    owner_->hate().setStealthed(false);
    owner_->movement().stopWalking(false);
}
