#pragma once
// Short paths for a moving entity: an A* search over eight directions on a
// square of 51 x 51 collision cells centred on the mover. A cell is free when
// the world lets one pass there, no obstacle entity stands on it, and the
// mover's whole radius fits around it. The search either walks to an exact
// goal cell or, chasing a live target, stops as soon as it is close enough;
// it can also report the closest point it reached.
//
// Straight steps cost 1, diagonal ones 1.4142135, each change of direction
// 0.1 more; among open nodes of equal cost the one added last goes first.
// The open nodes live in a binary heap keyed on (cost, newest first) and each
// cell knows its node, which gives the same search as scanning lists would.
//
// One instance serves the whole program (made at start-up, gone at exit);
// searches run on the main thread, one at a time, and allocate nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "shared/EntityBase.h"

// Steps by direction: 0 (0, +1), 1 (+1, +1), 2 (+1, 0), 3 (+1, -1),
// 4 (0, -1), 5 (-1, -1), 6 (-1, 0), 7 (-1, +1).
struct PathRecord {
    static constexpr int32_t kMaxSteps = 250;
    int32_t stepCount = 0;
    int32_t currentStep = 0;
    int32_t steps[kMaxSteps] = {};
};

class PathFinder : public ObstacleList {
public:
    static constexpr int32_t kGridSide = 51;
    static constexpr int32_t kCentre = 25;
    static constexpr int32_t kCellCount = kGridSide * kGridSide;
    static constexpr int32_t kMaxPops = 500;
    // A mover with this flag goes through everything.
    static constexpr uint32_t kIgnoresObstaclesFlag = 0x80;
    static const int32_t kStepX[8];
    static const int32_t kStepY[8];
    static const float kStepCost[8];
    static constexpr float kTurnCost = 0.1f;

    // Cell states.
    enum : uint8_t { Untested = 0, Free = 1, Blocked = 2, Unusable = 3 };

    PathFinder() = default;
    ~PathFinder() override;
    PathFinder(const PathFinder&) = delete;
    PathFinder& operator=(const PathFinder&) = delete;

    // The node pool (one node per cell); a pool that cannot be had stays
    // short, and searches then end early.
    void init();
    void shutdown();

    // A path for mover from `from` to `to`. With a live target it approaches
    // until within 1.9 cells plus both radii. collisionMask: bit n set when
    // entities of SolidType n block the mover; 0 lets it through everything,
    // the world included. The path record gets the steps from the start
    // cell (a path longer than the record keeps its first steps, and the
    // mover plans again at their end); closest (when given) the cell nearest
    // the goal that the search reached. False without a mover, for a goal
    // beyond the square, or when no path was found.
    bool findPath(EntityBase* mover, const WorldPosition& from, const WorldPosition& to, EntityBase* target,
                  uint32_t collisionMask, PathRecord* path, WorldPosition* closest);

    // The mover's findEntitiesNear enters each entity in its way.
    void addObstacle(EntityBase* entity) override;

    // The world position of a cell of the square.
    WorldPosition cellPosition(int32_t x, int32_t y) const;
    // The cell stops the mover; recursive also tests obstacles and the
    // mover's clearance (without, an untested open cell stays untested).
    // Results are kept for the rest of the search.
    bool isCellBlocked(int32_t x, int32_t y, bool recursive);
    // The goal cell, or all eight cells around it, are blocked.
    bool isGoalEnclosed();

    // Read by tests: the state of a cell after a search, the expansions it
    // made, and the pool.
    uint8_t cellState(int32_t x, int32_t y) const { return cells_[index(x, y)]; }
    int32_t expansionCount() const { return expansions_; }
    int32_t poolSize() const { return poolSize_; }
    const std::vector<EntityBase*>& obstacles() const { return obstacles_; }

private:
    static constexpr int16_t kNone = -1;

    struct Node {
        float f = 0.0f;
        float g = 0.0f;
        float h = 0.0f;
        int16_t x = 0;
        int16_t y = 0;
        int16_t parent = kNone;
        int16_t children[8] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
        uint32_t sequence = 0;  // when it was opened: newer wins a tie
        int16_t heapIndex = kNone;
        bool closed = false;
    };

    static int32_t index(int32_t x, int32_t y) { return y * kGridSide + x; }
    static bool inside(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < kGridSide && y < kGridSide; }
    // The direction of a one-cell step.
    static int32_t directionOf(int32_t dx, int32_t dy);

    bool search(PathRecord* path);
    bool isGoal(const Node& node);
    void writePath(int32_t goalNode, PathRecord& path) const;
    // A closed node's cost dropped: its children follow.
    void propagate(int32_t node);

    bool before(int32_t a, int32_t b) const;
    void heapPush(int32_t node);
    int32_t heapPop();
    void heapRaise(int32_t node);

    std::unique_ptr<Node[]> pool_;
    int32_t poolSize_ = 0;
    int32_t freeCount_ = 0;
    int32_t usedNodes_ = 0;
    std::vector<int16_t> heap_;
    int16_t nodeOfCell_[kCellCount] = {};
    uint8_t cells_[kCellCount] = {};
    uint32_t nextSequence_ = 0;
    int32_t expansions_ = 0;

    EntityBase* mover_ = nullptr;
    float moverRadius_ = 0.0f;
    uint32_t collisionMask_ = 0;
    std::vector<EntityBase*> obstacles_;
    WorldPosition origin_{-1, 0.0f, 0.0f, true};
    int32_t goalX_ = 0;
    int32_t goalY_ = 0;
    WorldPosition goalPosition_{-1, 0.0f, 0.0f, true};
    WorldPosition closestPosition_{-1, 0.0f, 0.0f, true};
    float bestDistance_ = -1.0f;
    bool wantClosest_ = false;
    float maxDistance_ = 0.0f;
    bool exactGoal_ = true;
    // GridSize, read at the start of each search.
    float gridX_ = 0.0f;
    float gridY_ = 0.0f;
};

// The program's path finder, made at start-up; null before.
extern PathFinder* gPathFinder;
