// The local hero's own walk: it moves ahead of the server along paths it
// plans itself, one grid step at a time, each step tested against the level
// and the solid entities of the table.
#include <cmath>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Vector.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "netplay/NetProtocol.h"
#include "shared/EntityAnimation.h"
#include "worldgen/World.h"

namespace {
// Snaps first and normalises after, on a copy. Step tests, destinations and arrivals all pass
// through here, so they land on the same grid points and can be compared.
WorldPosition snappedNormalised(const WorldPosition& where) {
    WorldPosition out = where;
    snapToGrid(out.x, out.y);
    out.normalize();
    return out;
}

// A solid entity of the table, not the hero itself, of a type in the mask.
bool solidOfMask(const EntityClient* e, int32_t n, int32_t heroNumber, uint32_t solidTypeMask) {
    if (!e || n == heroNumber || !e->solid()) return false;
    const int32_t type = e->solidType();
    // The range test must come before the shift, since shifting a 32-bit value by a negative count
    // or by 32 and more is undefined. Type 3 tests bit value 8, so a mask of 8 lets it through and
    // a mask of 4 does not.
    return type >= 0 && type < 32 && (solidTypeMask & (1u << type));
}
}  // namespace

bool PlayerClient::holdsBow() const {
    const ItemBase* item = getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    return item && item->basicType == ItemRequirement::WeaponBow;
}

bool PlayerClient::groundAtScreen(int32_t x, int32_t y, WorldPosition& out) {
    if (!gClientSystem) return false;
    out = gClientSystem->screenToWorld(float(x), float(y), true);
    // A screen point that hits no level is reckoned as an offset from the hero's position instead.
    // By now out has been overwritten, so a caller must go by the return value and not by out.
    if (out.level < 0) {
        const WorldPosition from = gClientSystem->getPlayerPosition();
        if (from.level < 0) return false;
        out = offsetWorldPosition(from, gClientSystem->screenToWorldOffset(float(x), float(y), true));
    }
    return out.level >= 0;
}

EntityClient* PlayerClient::tableEntity() const {
    return gGameClient ? gGameClient->getEntity(entityNumber()) : nullptr;
}

void PlayerClient::setTableEntity(int32_t index) { setEntityNumber(isEntityNumber(index) ? index : -1); }

float PlayerClient::getRadius() const {
    if (radius() > 0.0f) return radius();
    // A hero without its class loaded yet is as wide as its table mirror.
    const EntityClient* table = tableEntity();
    return table ? table->radius() : 0.0f;
}

void PlayerClient::setPosition(const WorldPosition& where) {
    const WorldPosition& now = position();
    // A change under 0.01 on both axes within one level counts as no move, and then neither the
    // stored position nor the world's observer is touched.
    if (now.level == where.level && std::fabs(now.x - where.x) < 0.01f && std::fabs(now.y - where.y) < 0.01f) return;
    storePosition(where);
    // The position is already stored here, so the hero can move without a built world; only the
    // observer is left out. It is registered on the first move that finds none.
    if (!gWorld || where.level < 0 || !gWorld->isBuilt()) return;
    if (!gWorld->findObserver(kObserverKey)) gWorld->addObserver(kObserverKey, where.level);
    observing = true;
    gWorld->updateObserver(kObserverKey, where);
}

void PlayerClient::findEntitiesNear(ObstacleList& list, const Vec2& offset, uint32_t solidTypeMask) {
    if (!gGameClient) return;
    const WorldPosition& at = position();
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        EntityClient* e = gGameClient->getEntity(n);
        if (!solidOfMask(e, n, entityNumber(), solidTypeMask)) continue;
        const Vec2 d = at.offsetTo(e->position());
        // The offset holds half extents of a box, edges included. With offset (2, 1) an entity at
        // (-1.5, 0.5) is added and one at (0.5, 1.2) is not. The list is only added to, never
        // cleared.
        if (std::fabs(d.x) <= offset.x && std::fabs(d.y) <= offset.y) list.addObstacle(e);
    }
}

bool PlayerClient::testPosition(const WorldPosition& where, uint32_t solidTypeMask) {
    if (flags() & PathFinder::kIgnoresObstaclesFlag) return true;
    const WorldPosition spot = snappedNormalised(where);
    const float own = getRadius();
    // Without a world every spot is refused, while without a game client the level test alone
    // decides.
    if (!gWorld || gWorld->isAreaBlocked(spot, own)) return false;
    if (!gGameClient) return true;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        const EntityClient* e = gGameClient->getEntity(n);
        if (!solidOfMask(e, n, entityNumber(), solidTypeMask)) continue;
        const Vec2 d = spot.offsetTo(e->origin());
        const float reach = own + e->radius();
        // Squares are compared to spare a root, and circles that just touch do not block. With
        // radii 0.4 and 0.6 the reach is 1.0: a distance of 0.9 gives 0.81 and blocks, a distance
        // of 1.0 passes.
        if (d.x * d.x + d.y * d.y < reach * reach) return false;
    }
    return true;
}

bool PlayerClient::findFreeSpotNear(WorldPosition& out, int32_t& outFacing) {
    const WorldPosition here = snappedNormalised(position());
    if (testPosition(here, kMoveMask)) {
        out = here;
        outFacing = vec2Direction8(position().offsetTo(here));
        return true;
    }
    // A negative best means nothing found yet. Distances run from the unsnapped position, so the
    // neighbour closest to where the hero really stands wins, and a tie keeps the lower direction.
    // When all eight fail, out and outFacing stay as they were.
    float best = -1.0f;
    for (int32_t direction = 0; direction < 8; ++direction) {
        const Vec2 step = directionToGridStep(direction);
        WorldPosition candidate = here;
        candidate.x += step.x;
        candidate.y += step.y;
        candidate.normalize();
        if (!testPosition(candidate, kMoveMask)) continue;
        const float distance = vec2Length(position().offsetTo(candidate));
        if (best >= 0.0f && !(distance < best)) continue;
        best = distance;
        out = candidate;
        outFacing = direction;
    }
    return best >= 0.0f;
}

// Only files the request; stepMovement plans the path once the hero is at a waypoint. A grid step
// already under way is left alone and finishes first, so the hero does not turn off between cells.
void PlayerClient::moveTo(const WorldPosition& where) {
    if (stayStill) return;
    destination = snappedNormalised(where);
    path.stepCount = 0;
    path.currentStep = 0;
    pathCut = false;
    followed = -1;
    pathValid = true;
    moveRequested = true;
}

void PlayerClient::moveToEntity(EntityClient* entity) {
    if (!entity) return;
    const Vec2 d = position().offsetTo(entity->origin());
    if (vec2Length(d) - getRadius() - entity->radius() < gGridSizeX) {
        stopMoving();
        return;
    }
    moveTo(entity->origin());
    // Must follow moveTo, which resets followed to -1 for a plain position.
    followed = entity->entityNumber();
}

void PlayerClient::stopMoving() {
    pathValid = false;
    moveRequested = false;
    pathCut = false;
    path.stepCount = 0;
    path.currentStep = 0;
    followed = -1;
}

void PlayerClient::teleportTo(const WorldPosition& place) {
    setPosition(place);
    storeOrigin(place);
    // The mirror's own glide starts over from here.
    networkPosition = place;
    moveStart = place;
    moving = false;
    // stopMoving leaves the active waypoint in place, so it is cleared by hand below. Otherwise
    // the next stepMovement would glide the hero back towards the old cell.
    stopMoving();
    waypointActive = false;
    atWaypoint = true;
}

void PlayerClient::planPath(const WorldPosition& from) {
    EntityClient* target = gGameClient ? gGameClient->getEntity(followed) : nullptr;
    path.stepCount = 0;
    path.currentStep = 0;
    bool found = false;
    // The finder reads the hero's own radius; it must be the one each step is
    // tested with, or the plan runs along cells the step check refuses.
    if (!(radius() > 0.0f)) setRadius(getRadius());
    if (gPathFinder) {
        found = gPathFinder->findPath(this, from, destination, target, kMoveMask, &path, nullptr);
        // Across a level border the finder reckons from the hero's level.
        if (!found && destination.level != from.level && from.level >= 0) {
            // This rewrites the member itself, so later replans and the distance check in
            // stepMovement also use the converted destination.
            destination.convertToArea(from.level);
            found = gPathFinder->findPath(this, from, destination, target, kMoveMask, &path, nullptr);
        }
    }
    pathValid = found;
    if (!found) path.stepCount = 0;
    // The finder keeps only the first steps of a longer road.
    pathCut = found && path.stepCount >= PathRecord::kMaxSteps;
    // Cleared whether or not a path was found, so a failed plan is not tried again until something
    // asks for a move.
    moveRequested = false;
}

bool PlayerClient::stepMovement(float seconds) {
    WorldPosition at = position();
    movedThisFrame = false;
    const EntityClient* table = tableEntity();
    if (table && table->isDead()) {
        stopMoving();
        atWaypoint = true;
        waypointActive = false;
        return false;
    }
    // The origin is the cell the hero has claimed, not where the body is drawn. If it has become
    // blocked, the nearest free cell turns into the waypoint and the loop below walks there before
    // taking any path step.
    if (!testPosition(origin(), kMoveMask)) {
        WorldPosition free;
        int32_t facing = 0;
        if (findFreeSpotNear(free, facing)) {
            waypoint = free;
            waypointFacing = facing;
            storeOrigin(free);
            waypointActive = true;
            atWaypoint = false;
        }
    }
    if (EntityClient* t = getTarget();
        t && !(t->flags() & kFlagHidden) && (interactionKind == 4 || interactionKind == 2)) {
        if (stayStill)
            setAction(0, false);
        else if (!t->isDead())
            moveToEntity(t);
    }
    // Between cells the request waits, and the loop picks it up on arrival.
    if (atWaypoint && moveRequested) planPath(at);
    // Time is spent in whole milliseconds. A frame of 0.0167 s becomes 17 ms, which at speed 5
    // gives a distance of 0.085; a frame of 0.0004 s rounds to 0 and moves nothing.
    const int32_t milliseconds = int32_t(std::lround(double(seconds) * 1000.0));
    if (milliseconds <= 0) return false;
    const float speed = getMovementSpeed();
    if (!(speed > 0.0f)) {
        stopMoving();
        return false;
    }
    float distance = speed * float(milliseconds) / 1000.0f;
    // Each round spends distance or takes a step; a path never needs more.
    for (int32_t round = 0; distance > 0.0f && round < 2 * PathRecord::kMaxSteps + 4; ++round) {
        if (waypointActive) {
            const Vec2 toWaypoint = at.offsetTo(waypoint);
            const float way = vec2Length(toWaypoint);
            // With 0.1 to spend and 0.4 to go, the hero covers a quarter of the way. A way of zero
            // takes the other branch, so the division never meets it.
            if (distance < way) {
                at = offsetWorldPosition(at, toWaypoint * (distance / way));
                distance = 0.0f;
            } else {
                at = snappedNormalised(waypoint);
                atWaypoint = true;
                waypointActive = false;
                // What is left after arriving goes into the next step, so speed does not drop at
                // each cell.
                distance -= way;
            }
            at.normalize();
            setFacing(waypointFacing);
            movedThisFrame = true;
        } else if (path.stepCount <= path.currentStep) {
            // A cut road goes on from where its record ended.
            if (atWaypoint && pathCut && vec2Length(at.offsetTo(destination)) >= 0.01f) moveRequested = true;
            if (moveRequested && atWaypoint) {
                planPath(at);
                if (path.stepCount > path.currentStep) continue;
            }
            stopMoving();
            break;
        } else if (atWaypoint) {
            const int32_t direction = path.steps[path.currentStep++] & 7;
            const Vec2 step = directionToGridStep(direction);
            WorldPosition next = at;
            next.x += step.x;
            next.y += step.y;
            next.normalize();
            if (testPosition(next, kMoveMask)) {
                waypoint = next;
                // The next cell is claimed as origin before the body gets there, which is why the
                // check at the top of the next frame tests the origin.
                storeOrigin(next);
                waypointActive = true;
                atWaypoint = false;
                waypointFacing = direction;
            } else {
                // Something stands in the way now: the walk ends here.
                moveRequested = false;
                path.stepCount = 0;
                path.currentStep = 0;
                break;
            }
        } else {
            break;
        }
    }
    // Stored once after the loop, so the world's observer is updated at most once a frame however
    // many cells were crossed.
    setPosition(at);
    if (movedThisFrame) {
        playAnimation(holdsBow() ? "walkBow" : "walk", 8, AnimationLoopMode::Loop, false);
    } else {
        stopAnimation("walk");
        stopAnimation("walkBow");
    }
    return movedThisFrame;
}

bool PlayerClient::isTargetInReach() const {
    const EntityClient* t = getTarget();
    if (!t || waypointActive) return false;
    // The gap is measured from rim to rim, and a hero still between two cells never counts as in
    // reach.
    const float distance = vec2Length(position().offsetTo(t->origin())) - getRadius() - t->radius();
    return distance < 2.0f * gGridSizeX && (!gGameClient || gGameClient->isPositionVisible(t->position()));
}
