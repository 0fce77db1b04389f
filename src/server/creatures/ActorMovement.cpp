// The actor's walking: a goal, a planned path on the level's grid, one step
// of the tick's distance at a time.
#include <cmath>

#include "engine/core/MathUtils.h"
#include "engine/core/Vector.h"
#include "server/Actor.h"
#include "server/Game.h"

void Actor::walkTo(const WorldPosition& where) {
    WorldPosition goal = where;
    snapToGrid(goal.x, goal.y);
    goal.normalize();
    if (moving_ && positionEquals(goal, pathGoal_)) return;
    pathGoal_ = goal;
    moving_ = true;
    needsPath_ = true;
    pathTargetEntity_ = nullptr;
}

void Actor::walkToEntity(Entity* entity) {
    if (!entity) return;
    walkTo(entity->origin());
    pathTargetEntity_ = entity;
}

void Actor::stopWalking(bool resetStep) {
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

void Actor::walk() {}

Actor::PathResult Actor::planPath(const WorldPosition& from, const WorldPosition& to, Entity* target, ActorPath* out,
                                  WorldPosition* closest) {
    if (!gPathFinder) return PathResult::NotFound;
    return gPathFinder->findPath(this, from, to, target, uint32_t(collisionMask()), out, closest)
               ? PathResult::Found
               : PathResult::NotFound;
}

void Actor::setPosition(const WorldPosition& where) {
    WorldPosition normalised = where;
    normalised.normalize();
    Entity::setPosition(normalised);
    raiseEvent(1, nullptr);
}

WorldPosition Actor::positionAlongDirection(const WorldPosition& from, ActorPath& path) {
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

bool Actor::positionEquals(const WorldPosition& a, const WorldPosition& b) {
    return a.level == b.level && a.x == b.x && a.y == b.y;
}

WorldPosition Actor::offsetPosition(const WorldPosition& from, float dx, float dy) {
    return offsetWorldPosition(from, Vec2{dx, dy});
}

float Actor::positionDistance(const WorldPosition& a, const WorldPosition& b) {
    const Vec2 offset = a.offsetTo(b);
    return std::sqrt(offset.x * offset.x + offset.y * offset.y);
}
