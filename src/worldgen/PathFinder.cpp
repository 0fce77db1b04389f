/*
 * Searches for a cheap path over a square of grid cells centred on the mover, lowest cost plus
 * straight distance first. findPath resets the cell states, collects obstacles through addObstacle
 * and places the goal; search then pops nodes, tests each as goal and opens its neighbours.
 * isCellBlocked judges cells on demand and keeps results in cells_. init must run first, since
 * without its node pool no path is found. Searches share these buffers, so one must end before the
 * next starts.
 */
#include "worldgen/PathFinder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/Vector.h"
#include "gamedata/GameData.h"
#include "worldgen/World.h"

PathFinder* gPathFinder = nullptr;

// The three tables and the steps of a path record share one index: even directions are straight,
// odd ones diagonal at the square root of 2.
const int32_t PathFinder::kStepX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int32_t PathFinder::kStepY[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const float PathFinder::kStepCost[8] = {1.0f, 1.4142135f, 1.0f, 1.4142135f, 1.0f, 1.4142135f, 1.0f, 1.4142135f};

namespace {
// Straight distance in cells.
float cellDistance(int32_t dx, int32_t dy) { return std::sqrt(float(dx * dx + dy * dy)); }
// The whole cells a distance spans, to the nearest; false for a distance
// that is not finite or reaches past the square (an int of it would be
// undefined for the first and pointless for the second).
bool cellsAcross(float distance, float grid, int32_t& cells) {
    const float c = std::floor(distance / grid + 0.5f);
    if (!std::isfinite(c) || std::fabs(c) > float(PathFinder::kGridSide)) return false;
    cells = int32_t(c);
    return true;
}
}  // namespace

PathFinder::~PathFinder() { shutdown(); }

void PathFinder::init() {
    std::memset(cells_, Untested, sizeof(cells_));
    std::fill(std::begin(nodeOfCell_), std::end(nodeOfCell_), kNone);
    obstacles_.clear();
    obstacles_.reserve(64);
    goalPosition_ = WorldPosition{-1, 0.0f, 0.0f, true};
    closestPosition_ = WorldPosition{-1, 0.0f, 0.0f, true};
    // One node per cell is enough, as nodeOfCell_ gives a cell at most one. If the allocation
    // fails, the sizes stay 0 and searches end without a path.
    pool_.reset(new (std::nothrow) Node[kCellCount]);
    poolSize_ = pool_ ? kCellCount : 0;
    freeCount_ = poolSize_;
    usedNodes_ = 0;
    heap_.clear();
    heap_.reserve(size_t(poolSize_));
}

void PathFinder::shutdown() {
    pool_.reset();
    poolSize_ = freeCount_ = usedNodes_ = 0;
    heap_.clear();
    heap_.shrink_to_fit();
    obstacles_.clear();
    obstacles_.shrink_to_fit();
    mover_ = nullptr;
}

int32_t PathFinder::directionOf(int32_t dx, int32_t dy) {
    for (int32_t direction = 0; direction < 8; ++direction)
        if (kStepX[direction] == dx && kStepY[direction] == dy) return direction;
    return -1;
}

WorldPosition PathFinder::cellPosition(int32_t x, int32_t y) const {
    return offsetWorldPosition(origin_, Vec2{float(x - kCentre) * gridX_, float(y - kCentre) * gridY_});
}

// ---------------------------------------------------------------------------
// The search

bool PathFinder::findPath(EntityBase* mover, const WorldPosition& from, const WorldPosition& to, EntityBase* target,
                          uint32_t collisionMask, PathRecord* path, WorldPosition* closest) {
    if (!mover) return false;
    gridX_ = gGameData ? gGameData->gridWidth : 0.0f;
    gridY_ = gGameData ? gGameData->gridHeight : 0.0f;
    if (gridX_ <= 0.0f || gridY_ <= 0.0f) return false;

    // The states depend on the mover's radius, place and collision mask, so none may carry over
    // from the last search.
    std::memset(cells_, Untested, sizeof(cells_));
    obstacles_.clear();
    mover_ = mover;
    moverRadius_ = mover->radius();
    collisionMask_ = collisionMask;
    origin_ = mover->origin();
    snapToGrid(origin_.x, origin_.y);
    origin_.normalize();
    // Comes after the mover and the grid are set, because addObstacle places obstacles by them.
    if (!(mover->flags() & kIgnoresObstaclesFlag)) mover->findEntitiesNear(*this, Vec2{320.0f, 240.0f}, collisionMask);

    // The goal keeps the offset between the two given positions, counted from the centre cell
    // where the search starts.
    const Vec2 offset = from.offsetTo(to);
    int32_t cellX = 0, cellY = 0;
    if (!cellsAcross(offset.x, gridX_, cellX) || !cellsAcross(offset.y, gridY_, cellY)) {
        mover_ = nullptr;
        return false;
    }
    goalX_ = cellX + kCentre;
    goalY_ = cellY + kCentre;
    if (!inside(goalX_, goalY_)) {
        mover_ = nullptr;
        return false;
    }

    // How near is near enough when the goal need not be hit exactly: 30.4 units with a grid of 16,
    // and 75.4 once radii of 20 and 25 are added.
    maxDistance_ = 1.9f * gridX_;
    if (target) maxDistance_ += mover->radius() + target->radius();
    // A bare position or a dead target must be reached itself; for a living target a cell close by
    // is enough.
    exactGoal_ = !target || target->isDead();
    expansions_ = 0;

    wantClosest_ = closest != nullptr;
    const bool found = search(path);
    if (closest) *closest = closestPosition_;
    mover_ = nullptr;
    return found;
}

bool PathFinder::search(PathRecord* path) {
    // A goal that cannot be entered would use up the whole search, so a cell within maxDistance_
    // is accepted instead.
    if (exactGoal_ && isGoalEnclosed()) exactGoal_ = false;
    goalPosition_ = cellPosition(goalX_, goalY_);
    closestPosition_ = WorldPosition{-1, 0.0f, 0.0f, true};
    bestDistance_ = -1.0f;

    std::fill(std::begin(nodeOfCell_), std::end(nodeOfCell_), kNone);
    heap_.clear();
    nextSequence_ = 0;
    usedNodes_ = 0;
    freeCount_ = poolSize_;
    bool found = false;
    if (freeCount_ > 0) {
        --freeCount_;
        const int32_t start = usedNodes_++;
        Node& node = pool_[start];
        node = Node{};
        node.x = node.y = kCentre;
        node.h = node.f = cellDistance(goalX_ - kCentre, goalY_ - kCentre);
        nodeOfCell_[index(kCentre, kCentre)] = int16_t(start);
        heapPush(start);
    }

    bool fresh[8];
    for (;;) {
        if (expansions_ >= kMaxPops || heap_.empty()) break;
        ++expansions_;
        const int32_t best = heapPop();
        Node& node = pool_[best];
        node.closed = true;
        if (isGoal(node)) {
            found = true;
            if (path) writePath(best, *path);
            break;
        }
        // The first pass reserves a node for each open neighbour while the pool lasts. The second
        // gives the reservation back if the cell already has a node, so freeCount_ drops just by
        // the nodes made.
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t nx = node.x + kStepX[i], ny = node.y + kStepY[i];
            fresh[i] = inside(nx, ny) && !isCellBlocked(nx, ny, true) && freeCount_ > 0;
            if (fresh[i]) --freeCount_;
        }
        const Node* parent = node.parent == kNone ? nullptr : &pool_[node.parent];
        const int32_t cameFrom = parent ? directionOf(node.x - parent->x, node.y - parent->y) : -1;
        for (int32_t i = 0; i < 8; ++i) {
            node.children[i] = kNone;
            if (!fresh[i]) continue;
            const int32_t nx = node.x + kStepX[i], ny = node.y + kStepY[i];
            float g = node.g + kStepCost[i];
            // Turning costs extra, so of equally long paths the straighter one wins. The first
            // step has no parent and is free of it.
            if (parent && cameFrom != i) g += kTurnCost;
            const int32_t existing = nodeOfCell_[index(nx, ny)];
            if (existing != kNone) {
                ++freeCount_;
                Node& old = pool_[existing];
                node.children[i] = int16_t(existing);
                // A cheaper way to a known cell. An open node rises in the heap; a closed one has
                // left the heap and passes the gain on to its children.
                if (old.g > g) {
                    old.parent = int16_t(best);
                    old.g = g;
                    old.f = old.h + g;
                    if (old.closed)
                        propagate(existing);
                    else
                        heapRaise(existing);
                }
                continue;
            }
            const int32_t made = usedNodes_++;
            Node& child = pool_[made];
            child = Node{};
            child.x = int16_t(nx);
            child.y = int16_t(ny);
            child.parent = int16_t(best);
            child.g = g;
            child.h = cellDistance(goalX_ - nx, goalY_ - ny);
            child.f = child.h + g;
            nodeOfCell_[index(nx, ny)] = int16_t(made);
            heapPush(made);
            node.children[i] = int16_t(made);
        }
    }
    heap_.clear();
    usedNodes_ = 0;
    freeCount_ = poolSize_;
    return found;
}

// Carries a lowered cost down the tree. Children that already come from this node are updated in
// any case, others when this way is cheaper; the recursion stops at children left as they are.
void PathFinder::propagate(int32_t from) {
    const Node& node = pool_[from];
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t c = node.children[i];
        if (c == kNone) continue;
        Node& child = pool_[c];
        const float g = node.g + kStepCost[i];
        if (child.parent == from) {
            // Done while child.g still holds the old cost, so that f stays h plus g; setting g
            // first would make the difference zero.
            child.f += g - child.g;
            child.g = g;
        } else if (g < child.g) {
            child.parent = int16_t(from);
            child.f += g - child.g;
            child.g = g;
        } else {
            continue;
        }
        if (!child.closed) heapRaise(c);
        propagate(c);
    }
}

// Also notes the nearest cell so far if the caller wants one, which is why search calls it for
// each popped node. With an exact goal, nearness does not count as arrival.
bool PathFinder::isGoal(const Node& node) {
    if (exactGoal_ && node.x == goalX_ && node.y == goalY_) return true;
    if (exactGoal_ && !wantClosest_) return false;
    const WorldPosition here = cellPosition(node.x, node.y);
    const Vec2 offset = here.offsetTo(goalPosition_);
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    if (wantClosest_ && (bestDistance_ < 0.0f || distance < bestDistance_)) {
        closestPosition_ = here;
        bestDistance_ = distance;
    }
    if (exactGoal_ || distance >= maxDistance_) return false;
    const int32_t dx = std::abs(node.x - goalX_), dy = std::abs(node.y - goalY_);
    // The cells between are tested, so that a near cell is not accepted through a blocked one.
    // From 10, 10 to goal 12, 11 the halves are 11 and 10, and both 11, 10 and 11, 11 must be
    // open.
    const int32_t mx = (node.x + goalX_) / 2, my = (node.y + goalY_) / 2;
    if (dx == 2 && dy == 2) return !isCellBlocked(mx, my, true);
    if (dx == 2 && dy == 1) return !isCellBlocked(mx, my, true) && !isCellBlocked(mx, my + 1, true);
    if (dx == 1 && dy == 2) return !isCellBlocked(mx, my, true) && !isCellBlocked(mx + 1, my, true);
    return true;
}

void PathFinder::writePath(int32_t goalNode, PathRecord& path) const {
    int32_t length = 0;
    for (int32_t n = goalNode; pool_[n].parent != kNone; n = pool_[n].parent) ++length;
    // Steps past the record's room are left for the next plan.
    path.stepCount = std::min(length, PathRecord::kMaxSteps);
    path.currentStep = 0;
    // Parents lead back from the goal, so the record fills from its end: three steps go to places
    // 2, 1 and 0. A goal at the start gives none.
    int32_t position = length - 1;
    for (int32_t n = goalNode; pool_[n].parent != kNone; n = pool_[n].parent, --position) {
        const Node& step = pool_[n];
        const Node& parent = pool_[step.parent];
        if (position < PathRecord::kMaxSteps) path.steps[position] = directionOf(step.x - parent.x, step.y - parent.y);
    }
}

// An open goal cell counts as enclosed too when its eight neighbours are blocked, since no step
// could lead into it.
bool PathFinder::isGoalEnclosed() {
    if (isCellBlocked(goalX_, goalY_, true)) return true;
    for (int32_t i = 0; i < 8; ++i)
        if (!isCellBlocked(goalX_ + kStepX[i], goalY_ + kStepY[i], true)) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Cells

void PathFinder::addObstacle(EntityBase* entity) {
    if (!entity) return;
    if (mover_ && gridX_ > 0.0f && gridY_ > 0.0f) {
        WorldPosition where = entity->origin();
        snapToGrid(where.x, where.y);
        where.normalize();
        // Runs from the obstacle to the mover, hence the minus signs below: an obstacle 3 cells to
        // the right gives -3 and so column kCentre + 3.
        const Vec2 offset = where.offsetTo(mover_->position());
        int32_t cellX = 0, cellY = 0;
        if (cellsAcross(offset.x, gridX_, cellX) && cellsAcross(offset.y, gridY_, cellY) &&
            inside(kCentre - cellX, kCentre - cellY))
            cells_[index(kCentre - cellX, kCentre - cellY)] = Blocked;
    }
    obstacles_.push_back(entity);
}

bool PathFinder::isCellBlocked(int32_t x, int32_t y, bool recursive) {
    // Here even cells outside the square count as open, so search has to test the bounds itself.
    if ((mover_ && (mover_->flags() & kIgnoresObstaclesFlag)) || collisionMask_ == 0) return false;
    if (!inside(x, y)) return true;
    uint8_t& state = cells_[index(x, y)];
    if (state == Free) return false;
    if (state != Untested) return true;
    const WorldPosition p = cellPosition(x, y);
    const World* world = gWorld;
    if (!world || !world->isLevelLoaded(p.level)) {
        state = Unusable;
        return true;
    }
    if (world->isPositionBlocked(p)) {
        state = Blocked;
        return true;
    }
    // A clearance probe ends here and leaves the cell Untested. Storing Free would let a later
    // full test skip the obstacles and the clearance.
    if (!recursive) return false;

    for (EntityBase* obstacle : obstacles_) {
        const Vec2 offset = p.offsetTo(obstacle->origin());
        if (std::sqrt(offset.x * offset.x + offset.y * offset.y) <= obstacle->radius() + moverRadius_ + 0.5f) {
            state = Blocked;
            return true;
        }
    }

    // Clearance: the rings of cells the mover's radius covers, corners of
    // the outermost ring only when they lie within it; each cell once.
    const int32_t n = int32_t(std::floor(moverRadius_ / gridX_));
    const bool corners = std::sqrt(2.0f) * float(n) * gridX_ <= moverRadius_;
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t dx = -j; dx <= j; ++dx) {
            for (int32_t dy = -j; dy <= j; ++dy) {
                if (std::max(std::abs(dx), std::abs(dy)) != j) continue;
                if (j == n && !corners && std::abs(dx) == std::abs(dy)) continue;
                const int32_t cx = x + dx, cy = y + dy;
                bool blocks;
                if (!inside(cx, cy)) {
                    blocks = true;
                } else {
                    const uint8_t around = cells_[index(cx, cy)];
                    // An Unusable neighbour does not count, as it may have been refused just for
                    // its own lack of clearance; counting it would widen the margin cell by cell.
                    blocks = around == Blocked || (around == Untested && isCellBlocked(cx, cy, false));
                }
                if (blocks) {
                    state = Unusable;
                    return true;
                }
            }
        }
    }
    state = Free;
    return false;
}

// ---------------------------------------------------------------------------
// The open heap: least cost first, the newest of equal costs first.

bool PathFinder::before(int32_t a, int32_t b) const {
    const Node& na = pool_[a];
    const Node& nb = pool_[b];
    if (na.f != nb.f) return na.f < nb.f;
    return na.sequence > nb.sequence;
}

void PathFinder::heapPush(int32_t node) {
    // Given on push alone, so raising a node later does not make it newer.
    pool_[node].sequence = nextSequence_++;
    pool_[node].heapIndex = int16_t(heap_.size());
    heap_.push_back(int16_t(node));
    heapRaise(node);
}

void PathFinder::heapRaise(int32_t node) {
    // Parents that come after the node move down one place, and the node is written once at the
    // end; place 5 has parent 2. Each move updates heapIndex, or a later raise would start from
    // the wrong place.
    int32_t i = pool_[node].heapIndex;
    while (i > 0) {
        const int32_t parent = (i - 1) / 2;
        if (!before(node, heap_[size_t(parent)])) break;
        heap_[size_t(i)] = heap_[size_t(parent)];
        pool_[heap_[size_t(i)]].heapIndex = int16_t(i);
        i = parent;
    }
    heap_[size_t(i)] = int16_t(node);
    pool_[node].heapIndex = int16_t(i);
}

// The heap must not be empty. The last entry fills the gap at the root and sinks past the better
// child at each level until neither child goes before it.
int32_t PathFinder::heapPop() {
    const int32_t top = heap_.front();
    const int16_t last = heap_.back();
    heap_.pop_back();
    pool_[top].heapIndex = kNone;
    if (heap_.empty()) return top;
    const int32_t size = int32_t(heap_.size());
    int32_t i = 0;
    for (;;) {
        int32_t child = 2 * i + 1;
        if (child >= size) break;
        if (child + 1 < size && before(heap_[size_t(child + 1)], heap_[size_t(child)])) ++child;
        if (!before(heap_[size_t(child)], last)) break;
        heap_[size_t(i)] = heap_[size_t(child)];
        pool_[heap_[size_t(i)]].heapIndex = int16_t(i);
        i = child;
    }
    heap_[size_t(i)] = last;
    pool_[last].heapIndex = int16_t(i);
    return top;
}
