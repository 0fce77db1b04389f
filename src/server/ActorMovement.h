#pragma once
// An actor's walking: a goal, a planned path on the level's grid, and one
// step of the tick's distance at a time. A part its actor owns; where the
// actor stands is still the actor's (setPosition).
#include <cstdint>

#include "engine/core/WorldPosition.h"
#include "engine/data/SafeClass.h"
#include "server/Entity.h"
#include "worldgen/PathFinder.h"

class Actor;

// The path an actor walks: up to 250 step directions (0..7), its length
// (stepCount; 0 is empty) and the next step's index (currentStep).
using ActorPath = PathRecord;

class ActorMovement {
public:
    // How a path search for the actor went: found, none, or refused by the
    // game's per-tick budget (ask again next tick).
    enum class PathResult : int32_t { Found = 0, NotFound = 1, Refused = 2 };

    explicit ActorMovement(Actor& owner) : owner_(owner) {}
    ActorMovement(const ActorMovement&) = delete;
    ActorMovement& operator=(const ActorMovement&) = delete;

    // The goal snapped to the grid and normalised; planned on the next tick.
    void walkTo(const WorldPosition& where);
    // Walks to the entity's reserved origin; the path may end within reach.
    void walkToEntity(Entity* entity);
    // resetStep also ends the step under way.
    void stopWalking(bool resetStep);
    // One tick of walking with the tick's distance.
    void walk();
    // Plans the walk from there; a refusal keeps the old path and needsPath.
    void planWalk(const WorldPosition& from);
    // A budgeted path search from `from` to `to` with the actor's collision
    // mask.
    PathResult planPath(const WorldPosition& from, const WorldPosition& to, Entity* target, ActorPath* out,
                        WorldPosition* closest);

    const WorldPosition& pathGoal() const { return pathGoal_; }
    bool moving() const { return moving_; }
    bool needsPath() const { return needsPath_; }
    bool atWaypoint() const { return atWaypoint_; }
    bool stepping() const { return stepping_; }
    Entity* pathTargetEntity() const { return pathTargetEntity_.get(); }
    const ActorPath& path() const { return path_; }
    // The last plan filled the whole path record: the road goes on.
    bool pathCut() const { return pathCut_; }
    const WorldPosition& nextWaypoint() const { return nextWaypoint_; }
    int32_t stepDirection() const { return stepDirection_; }

    // The neighbouring grid position in the path's next direction; advances
    // the index and empties the path at its end.
    static WorldPosition positionAlongDirection(const WorldPosition& from, ActorPath& path);
    static bool positionEquals(const WorldPosition& a, const WorldPosition& b);
    static WorldPosition offsetPosition(const WorldPosition& from, float dx, float dy);
    // Planar, across areas.
    static float positionDistance(const WorldPosition& a, const WorldPosition& b);

private:
    Actor& owner_;
    WorldPosition pathGoal_;
    bool moving_ = false;
    bool needsPath_ = false;
    bool atWaypoint_ = true;
    WorldPosition nextWaypoint_;
    int32_t stepDirection_ = 0;
    bool stepping_ = false;
    SafePointer<Entity> pathTargetEntity_;
    ActorPath path_;
    bool pathCut_ = false;
};
