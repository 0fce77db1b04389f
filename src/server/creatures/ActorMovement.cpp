// The actor's walking: a goal, a planned path on the level's grid, one step
// of the tick's distance at a time.
#include "server/ActorMovement.h"

#include <cmath>
#include <vector>

#include "engine/core/MathUtils.h"
#include "engine/core/Vector.h"
#include "gamedata/EnumNames.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "shared/EntityAnimation.h"

// Moves an actor towards a goal by planning a path on the grid and spending each tick's distance
// along it. walkTo only records the goal and sets needsPath_; walk, called once a tick, has
// planWalk fetch the path and then alternates between taking the next waypoint and moving to it.
// Path searches are rationed by the game, so a plan may be refused, in which case needsPath_ stays
// set and the walk waits. The outcome is reported to the owner as events, 5 when the road is
// finished and 4 when it fails.
void ActorMovement::walkTo(const WorldPosition& where) {
    WorldPosition goal = where;
    snapToGrid(goal.x, goal.y);
    goal.normalize();
    // Asking again for the goal already being walked to costs no new plan.
    if (moving_ && positionEquals(goal, pathGoal_)) return;
    pathGoal_ = goal;
    moving_ = true;
    needsPath_ = true;
    pathTargetEntity_ = nullptr;
}

void ActorMovement::walkToEntity(Entity* entity) {
    if (!entity) return;
    walkTo(entity->origin());
    // Set after walkTo, which clears it when it takes a new goal.
    pathTargetEntity_ = entity;
}

// Without resetStep a step under way is still finished by walk, so the actor comes to rest on a
// waypoint; with it the step is dropped where the actor stands.
void ActorMovement::stopWalking(bool resetStep) {
    moving_ = false;
    needsPath_ = false;
    path_.stepCount = 0;
    path_.currentStep = 0;
    pathTargetEntity_ = nullptr;
    if (resetStep) {
        stepping_ = false;
        atWaypoint_ = true;
    }
}

void ActorMovement::planWalk(const WorldPosition& from) {
    // Planned into a separate path, so that a refusal leaves the one being walked untouched.
    ActorPath fresh;
    const PathResult result = planPath(from, pathGoal_, pathTargetEntity_.get(), &fresh, nullptr);
    // Refused by the tick's budget: the old path stays and the plan waits.
    if (result == PathResult::Refused) return;
    needsPath_ = false;
    if (result == PathResult::NotFound) {
        path_.stepCount = 0;
        path_.currentStep = 0;
        pathCut_ = false;
        moving_ = false;
        owner_.raiseEvent(4, nullptr);
        return;
    }
    path_ = fresh;
    // The finder keeps the first steps of a longer road.
    pathCut_ = fresh.stepCount >= ActorPath::kMaxSteps;
}

void ActorMovement::walk() {
    if (owner_.flags() & EntityFlag::Hidden) return;
    if (moving_ && needsPath_) planWalk(owner_.position());
    // The distance for this tick. With 3 to spend and waypoints 2 apart, the first is reached with
    // 1 left, which covers half of the next step.
    float budget = (gGame ? gGame->lastTickSeconds() : 0.0f) * owner_.getMovementSpeed();
    WorldPosition at = owner_.position();
    bool moved = false;
    // Each round uses budget or changes the step's state; a walk never needs
    // more rounds than a path has steps.
    for (int32_t round = 0; budget > 0.0f && round < 2 * ActorPath::kMaxSteps + 4; ++round) {
        if (stepping_) {
            const Vec2 toWaypoint = at.offsetTo(nextWaypoint_);
            const float length = vec2Length(toWaypoint);
            // A length of zero takes the other branch, as the budget is positive here, so the
            // division below cannot be by zero.
            if (budget < length) {
                at = offsetWorldPosition(at, toWaypoint * (budget / length));
                atWaypoint_ = false;
                budget = 0.0f;
            } else {
                at = nextWaypoint_;
                stepping_ = false;
                atWaypoint_ = true;
                budget -= length;
            }
            at.normalize();
            if (atWaypoint_) {
                // Snapping removes rounding drift, which the exact comparison with the snapped
                // goal in positionEquals depends on.
                snapToGrid(at.x, at.y);
                at.normalize();
                // A goal changed in mid-step is planned from the waypoint just reached.
                if (needsPath_) planWalk(at);
            }
            owner_.setFacing(stepDirection_);
            moved = true;
        } else if (path_.stepCount == 0) {
            // A plan refused by the tick's budget comes on a later tick.
            if (moving_ && needsPath_) break;
            // A cut road goes on towards the goal from where it ended.
            if (moving_ && pathCut_ && !positionEquals(at, pathGoal_)) {
                needsPath_ = true;
                planWalk(at);
                // With new steps the same tick walks on. Otherwise a refused plan waits and a
                // failed one has already cleared moving_.
                if (path_.stepCount > 0) continue;
                if (needsPath_ || !moving_) break;
            }
            if (moving_) {
                moving_ = false;
                needsPath_ = false;
                path_.currentStep = 0;
                pathTargetEntity_ = nullptr;
                owner_.raiseEvent(5, nullptr);
            }
            break;
        } else if (atWaypoint_) {
            // Read first, because positionAlongDirection moves currentStep on.
            stepDirection_ = path_.steps[path_.currentStep] & 7;
            nextWaypoint_ = positionAlongDirection(at, path_);
            if (owner_.canStandAt(nextWaypoint_)) {
                // The origin jumps to the waypoint before the body gets there, so walkToEntity,
                // which aims at the origin, heads for where its target is stepping.
                owner_.setOrigin(nextWaypoint_);
                stepping_ = true;
            } else {
                moving_ = false;
                owner_.raiseEvent(4, nullptr);
                break;
            }
        } else {
            break;
        }
    }
    if (moved) {
        owner_.setPosition(at);
        const int32_t current = owner_.currentBehaviorType();
        const bool stroll =
            owner_.npc() && (current == ActorBehavior::Activity || current == ActorBehavior::ReturnHome);
        owner_.playAnimation(stroll ? "walkSlow" : "walk", 5, AnimationLoopMode::Loop, false);
    } else {
        // Both are stopped, since either may have been playing.
        owner_.stopAnimation("walk");
        owner_.stopAnimation("walkSlow");
    }
}

ActorMovement::PathResult ActorMovement::planPath(const WorldPosition& from, const WorldPosition& to, Entity* target,
                                                  ActorPath* out, WorldPosition* closest) {
    // Tested before takePathSearch, so that a missing finder uses up none of the tick's searches.
    if (!gPathFinder) return PathResult::NotFound;
    if (gGame && !gGame->takePathSearch(&owner_)) return PathResult::Refused;
    return gPathFinder->findPath(&owner_, from, to, target, uint32_t(owner_.collisionMask()), out, closest)
               ? PathResult::Found
               : PathResult::NotFound;
}

// Also uses up the step: currentStep advances, and handing out the last one sets stepCount to
// zero. In a path of three steps the third call empties it, while walk still finishes that step
// because it checks stepping_ first.
WorldPosition ActorMovement::positionAlongDirection(const WorldPosition& from, ActorPath& path) {
    WorldPosition next = from;
    if (path.currentStep < 0 || path.currentStep >= path.stepCount) {
        path.stepCount = 0;
        return next;
    }
    const int32_t direction = path.steps[path.currentStep] & 7;
    next.x += float(PathFinder::kStepX[direction]) * gGridSizeX;
    next.y += float(PathFinder::kStepY[direction]) * gGridSizeY;
    next.normalize();
    if (++path.currentStep >= path.stepCount) path.stepCount = 0;
    return next;
}

bool ActorMovement::positionEquals(const WorldPosition& a, const WorldPosition& b) {
    return a.level == b.level && a.x == b.x && a.y == b.y;
}

WorldPosition ActorMovement::offsetPosition(const WorldPosition& from, float dx, float dy) {
    return offsetWorldPosition(from, Vec2{dx, dy});
}

float ActorMovement::positionDistance(const WorldPosition& a, const WorldPosition& b) {
    const Vec2 offset = a.offsetTo(b);
    return std::sqrt(offset.x * offset.x + offset.y * offset.y);
}
// ---- The actor's own answers about where it stands ----

void Actor::findEntitiesNear(ObstacleList& list, const Vec2& offset, uint32_t solidTypeMask) {
    if (!gGame) return;
    std::vector<Entity*> near;
    // The radius is the box's half diagonal, so the circle covers its corners. For an offset of 3
    // by 4 it is 5, and an entity 4 across and 1 up is found here but dropped by the box test.
    gGame->queryEntitiesNear(position(), vec2Length(offset), false, near);
    for (Entity* other : near) {
        if (other == this || !other->solid()) continue;
        const int32_t type = other->solidType();
        // The range check keeps the shift within 32 bits, beyond which its result is undefined.
        if (type < 0 || type >= 32 || !(solidTypeMask & (1u << type))) continue;
        const Vec2 d = position().offsetTo(other->position());
        if (std::fabs(d.x) <= offset.x && std::fabs(d.y) <= offset.y) list.addObstacle(other);
    }
}

void Actor::setPosition(const WorldPosition& where) {
    WorldPosition normalised = where;
    normalised.normalize();
    const WorldPosition before = position();
    const bool moved = before.level != normalised.level || std::fabs(before.x - normalised.x) >= 0.01f ||
                       std::fabs(before.y - normalised.y) >= 0.01f;
    Entity::setPosition(normalised);
    // A spawned actor belongs where it is first placed; without this its walk
    // home would head for a position that does not exist.
    if (!hasHomePosition_) setHomePosition(normalised);
    // Raised after the new position is stored, so handlers see it. A shift of 0.005 on one level
    // is stored without an event.
    if (moved) raiseEvent(1, nullptr);
}
