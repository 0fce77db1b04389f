/*
 * Runs the program's path finder over generated levels and holds it to ListPathFinder, a plain A*
 * search on linked lists that serves as the reference. Both search a window of 51 x 51 cells with
 * the mover in cell (25, 25) and learn of obstacles through the mover's findEntitiesNear. An
 * Outcome keeps the answer, path, closest point, pop count and cell states of one run, and
 * expectSame compares two of them exactly. Further tests pin single rules: ways round walls,
 * refused goals, the cost of turns, and paths longer than a record holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/PathFinder.h"
#include "worldgen/World.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// A mover as the monsters find their obstacles: the other solid entities of
// a masked solid type within 320 x 240 of its position.
class Mover : public EntityBase {
public:
    // Not owned: the test keeps the vector and its entities alive while a search runs. Null means
    // no obstacles.
    std::vector<EntityBase*>* others = nullptr;
    bool anyDistance = false;  // enters the others however far they are
    void findEntitiesNear(ObstacleList& list, const Vec2& offset, uint32_t mask) override {
        if (!others) return;
        for (EntityBase* other : *others) {
            // The mask has one bit per solid type: mask 3 takes types 0 and 1, mask 0 takes none.
            // The mover skips itself, or it would stand in its own way.
            if (other == this || !other->solid() || !((mask >> other->solidType()) & 1u)) continue;
            const Vec2 d = position().offsetTo(other->position());
            if (anyDistance || (std::fabs(d.x) <= offset.x && std::fabs(d.y) <= offset.y)) list.addObstacle(other);
        }
    }
};

// An entity standing at a position.
void place(EntityBase& entity, const WorldPosition& where) {
    // The position is read back from origin() after setOrigin, so the two agree whatever setOrigin
    // stores.
    entity.setOrigin(where);
    entity.setPosition(entity.origin());
}

// The search as written: a free list, an open list kept newest first and
// scanned for the least cost, a closed list, each searched for a cell's
// node. Slow, and the measure of the path finder.
class ListPathFinder : public ObstacleList {
public:
    ListPathFinder() {
        // Sized once and not resized afterwards, because the lists link the nodes by address.
        storage_.resize(size_t(PathFinder::kCellCount));
        for (Node& node : storage_) push(free_, &node);
    }

    // Searches from the mover's cell. It returns false with nothing written when there is no mover
    // or the goal lies outside the window. Otherwise closest, if asked for, is written with or
    // without a path, and path is written on success alone.
    bool findPath(EntityBase* mover, const WorldPosition& from, const WorldPosition& to, EntityBase* target,
                  uint32_t mask, PathRecord* path, WorldPosition* closest) {
        if (!mover) return false;
        grid_ = gGameData->gridWidth;
        gridY_ = gGameData->gridHeight;
        // Cell states are 0 untested, 1 free, 2 blocked, and 3 for a cell without room for the
        // mover or in a level that is not loaded. Clearing them, and setting mover_ and the grid
        // sizes, has to come before findEntitiesNear, because its calls to addObstacle use them to
        // mark cells.
        std::fill(std::begin(cells_), std::end(cells_), 0);
        obstacles_.clear();
        mover_ = mover;
        radius_ = mover->radius();
        mask_ = mask;
        origin_ = mover->origin();
        snapToGrid(origin_.x, origin_.y);
        origin_.normalize();
        if (!(mover->flags() & 0x80)) mover->findEntitiesNear(*this, Vec2{320.0f, 240.0f}, mask);
        const Vec2 offset = from.offsetTo(to);
        // Rounds to the nearest cell. With cells of 32 units, an offset of 9 gives floor(0.28 +
        // 0.5) + 25 = 25, the mover's own cell. An offset of 26 cells gives 51 and is refused
        // below; 25 cells gives 50, the last column.
        gx_ = int32_t(std::floor(offset.x / grid_ + 0.5f)) + 25;
        gy_ = int32_t(std::floor(offset.y / gridY_ + 0.5f)) + 25;
        if (gx_ < 0 || gx_ > 50 || gy_ < 0 || gy_ > 50) return false;
        // How near an approach has to come. 1.9 * 32 = 60.8 units accepts a diagonal neighbour of
        // the goal at 45.3, but not a cell two steps straight off at 64. With a target both radii
        // are added, so radii of 16 and 20 give 96.8.
        maxDistance_ = 1.9f * grid_;
        if (target) maxDistance_ += mover->radius() + target->radius();
        // An exact search has to enter the goal cell itself; otherwise coming within maxDistance_
        // is enough. A dead target is walked to like a bare point.
        exact_ = !target || target->isDead();
        expansions = 0;

        // A goal that cannot be entered is approached instead, as an exact search could not end at
        // it. The test also leaves states in cells_, which are part of the comparison, so when it
        // runs matters.
        if (exact_ && enclosed()) exact_ = false;
        goal_ = cellPosition(gx_, gy_);
        // Level -1 and a negative best_ both mean that no node has been tracked yet.
        closest_ = WorldPosition{-1, 0.0f, 0.0f, true};
        best_ = -1.0f;
        wantClosest_ = closest != nullptr;
        Node* start = pop(free_);
        *start = Node{};
        start->x = start->y = 25;
        start->h = start->f = std::sqrt(float((gx_ - 25) * (gx_ - 25) + (gy_ - 25) * (gy_ - 25)));
        push(open_, start);
        bool found = false;
        for (;;) {
            Node* node = popBest();
            if (!node) break;
            if (isGoal(node)) {
                found = true;
                if (path) writePath(node, *path);
                break;
            }
            Node* slots[8];
            // Nodes for the passable neighbours are taken before a neighbour is handled. One that
            // turns out not to be needed goes back to the free list below. The blocked test comes
            // before the look at free_, so the cell's state is recorded even when no node is left.
            for (int32_t i = 0; i < 8; ++i) {
                const int32_t nx = node->x + PathFinder::kStepX[i], ny = node->y + PathFinder::kStepY[i];
                slots[i] = nx >= 0 && nx <= 50 && ny >= 0 && ny <= 50 && !blocked(nx, ny, true) && free_ ? pop(free_)
                                                                                                         : nullptr;
            }
            for (int32_t i = 0; i < 8; ++i) {
                // The links are rebuilt on expansion, and an impassable neighbour keeps a null
                // link. stepInto and passOn read the direction of a step from these links.
                node->child[i] = nullptr;
                Node* fresh = slots[i];
                if (!fresh) continue;
                fresh->x = node->x + PathFinder::kStepX[i];
                fresh->y = node->y + PathFinder::kStepY[i];
                fresh->parent = node;
                fresh->g = node->g + PathFinder::kStepCost[i];
                // A change of direction costs 0.1 more. The start has no parent, so the first step
                // is free of it.
                if (node->parent && stepInto(node) != i) fresh->g += 0.1f;
                // A cell has at most one node, in the open or the closed list. A cheaper way to an
                // open node changes its parent and costs but leaves its place in the list, so it
                // does not become the newest when costs are equal.
                if (Node* old = find(open_, fresh->x, fresh->y)) {
                    if (old->g > fresh->g) {
                        old->parent = node;
                        old->g = fresh->g;
                        old->f = old->h + fresh->g;
                    }
                    node->child[i] = old;
                    push(free_, fresh);
                } else if (Node* done = find(closed_, fresh->x, fresh->y)) {
                    // A closed node has already handed its cost to its children, so a saving found
                    // now has to be passed on to them.
                    if (done->g > fresh->g) {
                        done->parent = node;
                        done->g = fresh->g;
                        done->f = done->h + fresh->g;
                        passOn(done);
                    }
                    node->child[i] = done;
                    push(free_, fresh);
                } else {
                    fresh->h =
                        std::sqrt(float((gx_ - fresh->x) * (gx_ - fresh->x) + (gy_ - fresh->y) * (gy_ - fresh->y)));
                    fresh->f = fresh->h + fresh->g;
                    // A recycled node may still hold links from its last use, and passOn would
                    // follow them.
                    for (Node*& child : fresh->child) child = nullptr;
                    push(open_, fresh);
                    node->child[i] = fresh;
                }
            }
        }
        if (closest) *closest = closest_;
        while (Node* n = pop(open_)) push(free_, n);
        while (Node* n = pop(closed_)) push(free_, n);
        return found;
    }

    // Marks the obstacle's own cell and keeps the entity for the distance test in blocked().
    // Entities outside the window are kept too, as their radius may reach into it. The offset runs
    // from obstacle to mover, hence the subtraction: an obstacle two cells east has d.x = -64 and
    // lands in column 25 + 2 = 27.
    void addObstacle(EntityBase* entity) override {
        WorldPosition where = entity->origin();
        snapToGrid(where.x, where.y);
        where.normalize();
        const Vec2 d = where.offsetTo(mover_->position());
        const int32_t x = 25 - int32_t(std::floor(d.x / grid_ + 0.5f));
        const int32_t y = 25 - int32_t(std::floor(d.y / gridY_ + 0.5f));
        if (x >= 0 && x <= 50 && y >= 0 && y <= 50) cells_[y * 51 + x] = 2;
        obstacles_.push_back(entity);
    }

    int32_t expansions = 0;
    uint8_t cells_[2601] = {};

private:
    // The cost f is g, the way so far, plus h, the straight distance to the goal in cells.
    // child[i] is the neighbour reached by step i, and parent is the cheapest way back found so
    // far. One next link is enough, because a node is in one list at a time.
    struct Node {
        float f = 0.0f, g = 0.0f, h = 0.0f;
        int32_t x = 0, y = 0;
        Node* parent = nullptr;
        Node* child[8] = {};
        Node* next = nullptr;
    };

    static void push(Node*& list, Node* node) {
        node->next = list;
        list = node;
    }
    static Node* pop(Node*& list) {
        Node* node = list;
        if (node) list = node->next;
        return node;
    }
    static Node* find(Node* list, int32_t x, int32_t y) {
        for (; list; list = list->next)
            if (list->x == x && list->y == y) return list;
        return nullptr;
    }
    // Moves the cheapest open node to the closed list. The strict comparison keeps the first of
    // equal nodes, which is the newest, since push adds at the head. The goal's own pop is
    // counted, so a straight way of 11 steps takes 12. After 500 pops the answer is null, just as
    // with an empty open list.
    Node* popBest() {
        if (expansions >= 500 || !open_) return nullptr;
        ++expansions;
        Node** bestLink = &open_;
        for (Node** link = &open_; *link; link = &(*link)->next)
            if ((*link)->f < (*bestLink)->f) bestLink = link;
        Node* best = *bestLink;
        *bestLink = best->next;
        push(closed_, best);
        return best;
    }
    // The child slot of its parent that holds the node.
    static int32_t stepInto(const Node* node) {
        for (int32_t i = 0; i < 8; ++i)
            if (node->parent->child[i] == node) return i;
        return -1;
    }
    // Spreads a lower cost through the nodes already reached from this one. A child that hangs on
    // the node takes the new cost; a child with another parent is taken over when this way is
    // cheaper. The costs here are plain step costs without the 0.1 for a turn, and adding it would
    // change the order of the pops.
    void passOn(Node* node) {
        for (int32_t i = 0; i < 8; ++i) {
            Node* child = node->child[i];
            if (!child) continue;
            const float g = node->g + PathFinder::kStepCost[i];
            if (child->parent == node) {
                // Moving f by the change in g keeps h: g falling from 5 to 4 takes 1 off f. This
                // has to happen while the child still holds its old g.
                child->f += g - child->g;
                child->g = g;
                passOn(child);
            } else if (g < child->g) {
                child->parent = node;
                child->f += g - child->g;
                child->g = g;
                passOn(child);
            }
        }
    }
    // Collects the steps from the goal back to the start, then stores them in walking order,
    // cutting off the far end if they do not fit. Of 260 steps with room for 250, steps[0] is
    // reversed[259] and steps[249] is reversed[10]. A goal met at the start gives 0 steps.
    void writePath(Node* node, PathRecord& path) {
        std::vector<int32_t> reversed;
        for (; node->parent; node = node->parent) reversed.push_back(stepInto(node));
        path.stepCount = std::min(int32_t(reversed.size()), PathRecord::kMaxSteps);
        path.currentStep = 0;
        for (int32_t i = 0; i < path.stepCount; ++i) path.steps[i] = reversed[reversed.size() - 1 - size_t(i)];
    }
    WorldPosition cellPosition(int32_t x, int32_t y) const {
        WorldPosition p = origin_;
        p.x += float(x - 25) * grid_;
        p.y += float(y - 25) * gridY_;
        p.normalize();
        return p;
    }
    // Decides whether the search may end at this node and, when the caller wants it, tracks the
    // closest point on the way. In an exact search the goal cell is accepted before tracking, so
    // the closest point comes from the nodes popped earlier.
    bool isGoal(Node* node) {
        if (exact_) {
            if (node->x == gx_ && node->y == gy_) return true;
            if (wantClosest_) track(node);
            return false;
        }
        const float distance = wantClosest_ ? track(node) : length(cellPosition(node->x, node->y).offsetTo(goal_));
        if (!(distance < maxDistance_)) return false;
        // At these offsets the cells between node and goal have to be free too, so that the mover
        // does not stop with a wall in between. For node (25, 25) and goal (27, 26), mx is 26 and
        // my is 25, rounded down, so (26, 25) and (26, 26) are tested.
        const int32_t dx = std::abs(node->x - gx_), dy = std::abs(node->y - gy_);
        const int32_t mx = (node->x + gx_) / 2, my = (node->y + gy_) / 2;
        if (dx == 2 && dy == 2) return !blocked(mx, my, true);
        if (dx == 2 && dy == 1) return !blocked(mx, my, true) && !blocked(mx, my + 1, true);
        if (dx == 1 && dy == 2) return !blocked(mx, my, true) && !blocked(mx + 1, my, true);
        return true;
    }
    static float length(const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
    float track(Node* node) {
        const WorldPosition here = cellPosition(node->x, node->y);
        const float distance = length(here.offsetTo(goal_));
        // Of equally near nodes the one popped first stays, so the result depends on the order of
        // the pops.
        if (best_ < 0.0f || distance < best_) {
            closest_ = here;
            best_ = distance;
        }
        return distance;
    }
    // True when the goal cell or its whole ring of eight neighbours is impassable. For a goal at
    // the window's edge the neighbours outside count as impassable, because blocked() answers true
    // for them.
    bool enclosed() {
        if (blocked(gx_, gy_, true)) return true;
        for (int32_t i = 0; i < 8; ++i)
            if (!blocked(gx_ + PathFinder::kStepX[i], gy_ + PathFinder::kStepY[i], true)) return false;
        return true;
    }
    // With recursive set, tells whether the mover fits with its centre in the cell, and stores the
    // answer. Without it, tells whether the cell itself is blocked. A free answer is then not
    // stored, since the room around the cell has not been looked at and state 1 would claim it
    // had.
    bool blocked(int32_t x, int32_t y, bool recursive) {
        // Answered before a state is read or written, so a search with the flag or with mask 0
        // leaves the cells untested.
        if ((mover_->flags() & 0x80) || mask_ == 0) return false;
        if (x < 0 || x > 50 || y < 0 || y > 50) return true;
        uint8_t& state = cells_[y * 51 + x];
        if (state == 1) return false;
        if (state == 2 || state == 3) return true;
        const WorldPosition p = cellPosition(x, y);
        if (!gWorld->isLevelLoaded(p.level)) {
            state = 3;
            return true;
        }
        if (gWorld->isPositionBlocked(p)) {
            state = 2;
            return true;
        }
        if (!recursive) return false;
        for (EntityBase* obstacle : obstacles_) {
            // Radii of 16 and 20 block centres up to 36.5 units from the obstacle: the straight
            // neighbour at 32 is blocked, the diagonal one at 45.3 is free as far as this obstacle
            // goes.
            if (length(p.offsetTo(obstacle->origin())) <= obstacle->radius() + radius_ + 0.5f) {
                state = 2;
                return true;
            }
        }
        // The ring of cells the mover's body reaches. With cells of 32 units and radius 40, n is 1
        // and the corner cells, 45.3 away, lie outside the radius and are skipped; radius 46
        // includes them. Below 32, n is 0 and the cell alone is tested.
        const int32_t n = int32_t(std::floor(radius_ / grid_));
        const bool corners = std::sqrt(2.0f) * float(n) * grid_ <= radius_;
        for (int32_t j = 0; j <= n; ++j) {
            for (int32_t dx = -j; dx <= j; ++dx) {
                for (int32_t dy = -j; dy <= j; ++dy) {
                    if (j == n && !corners && std::abs(dx) == n && std::abs(dy) == n) continue;
                    const int32_t cx = x + dx, cy = y + dy;
                    bool blocks;
                    if (cx < 0 || cx > 50 || cy < 0 || cy > 50)
                        blocks = true;
                    else if (cells_[cy * 51 + cx] == 2)
                        blocks = true;
                    else
                        blocks = cells_[cy * 51 + cx] == 0 && blocked(cx, cy, false);
                    if (blocks) {
                        // Stored as 3 and not 2, because the ring test above takes state 2 for an
                        // obstacle. With 2, the margin round a wall would grow from cell to cell.
                        state = 3;
                        return true;
                    }
                }
            }
        }
        state = 1;
        return false;
    }

    std::vector<Node> storage_;
    Node* free_ = nullptr;
    Node* open_ = nullptr;
    Node* closed_ = nullptr;
    EntityBase* mover_ = nullptr;
    float radius_ = 0.0f;
    uint32_t mask_ = 0;
    std::vector<EntityBase*> obstacles_;
    WorldPosition origin_;
    float grid_ = 0.0f, gridY_ = 0.0f;
    int32_t gx_ = 0, gy_ = 0;
    float maxDistance_ = 0.0f;
    bool exact_ = true;
    WorldPosition goal_;
    WorldPosition closest_;
    float best_ = -1.0f;
    bool wantClosest_ = false;
};

// The sample world of the Standard size, seed 2, every level generated,
// and the program's path finder.
class PathFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<WorldgenEnvironment>(contentBase());
        env_->createRows({"pathFinder"});
        buildSampleWorld(*gWorld);
        holdAllLevels(*gWorld);
        grid_ = gGameData->gridWidth;
    }
    void TearDown() override {
        // The levels are released while the environment still exists.
        releaseAllLevels(*gWorld);
        env_.reset();
    }

    // The position of a cell of the world's grid in a level.
    static WorldPosition cell(int32_t level, int32_t cx, int32_t cy) {
        WorldPosition p{level, float(cx) * gGameData->gridWidth + gGameData->gridOffsetX,
                        float(cy) * gGameData->gridHeight + gGameData->gridOffsetY, true};
        p.normalize();
        return p;
    }
    static WorldPosition moved(const WorldPosition& p, int32_t dx, int32_t dy) {
        return offsetWorldPosition(p, Vec2{float(dx) * gGameData->gridWidth, float(dy) * gGameData->gridHeight});
    }
    // The cells a path walks through, from the mover's cell.
    static std::vector<WorldPosition> walk(const WorldPosition& start, const PathRecord& path) {
        std::vector<WorldPosition> cells = {start};
        for (int32_t i = 0; i < path.stepCount; ++i)
            cells.push_back(moved(cells.back(), PathFinder::kStepX[path.steps[i]], PathFinder::kStepY[path.steps[i]]));
        return cells;
    }
    // A free cell near the wanted one, looking sideways first.
    static WorldPosition freeNear(const WorldPosition& wanted) {
        // Tries offsets 0, 1, -1, 2, -2 and so on up to 7 cells. If none is free the wanted
        // position comes back as it is.
        for (int32_t d = 0; d < 8; ++d)
            for (int32_t side : {d, -d}) {
                const WorldPosition p = moved(wanted, side, 0);
                if (!gWorld->isPositionBlocked(p)) return p;
            }
        return wanted;
    }

    std::unique_ptr<WorldgenEnvironment> env_;
    float grid_ = 0.0f;
};
}  // namespace

// From the town gate a point 20 cells south lies behind the rampart across
// the way in; on the heath a point 20 cells south lies behind the long
// ridge. The paths go round, never through a blocked cell, and end there.
TEST_F(PathFinderTest, PathsGoRoundTheWallsOfTheSampleLevels) {
    // The start points and wall rows below fit one particular world. These checks stop the test at
    // the cause if the sample content or its generation changes.
    ASSERT_EQ(gWorld->levelCount, 12);
    const Level& heath = *gWorld->getLevel(1);
    ASSERT_EQ(heath.area->entry->name, "AreaBrackenreach");
    ASSERT_EQ(heath.layout->slotBlocks[size_t(3 + 3 * 6)], 23);  // the long ridge
    struct Case {
        const char* name;
        WorldPosition start;
        int32_t wallCellY;  // a cell row of the wall, in the start's level
    };
    const Case cases[] = {
        {"town gate", gWorld->getTownGatePosition(0), 85},
        {"heath ridge", WorldPosition{1, 27.5f * 64.0f, 30.5f * 64.0f, true}, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover mover;
        place(mover, c.start);
        // y grows to the north, so 20 cells south is -20. The heath start in cell row 61 gets a
        // goal in row 41, beyond the ridge in row 57.
        const WorldPosition goal = freeNear(moved(mover.origin(), 0, -20));
        // The straight way is walled.
        ASSERT_TRUE(gWorld->isPositionBlocked(cell(c.start.level, int32_t(mover.origin().x / grid_), c.wallCellY)));
        PathRecord path;
        ASSERT_TRUE(gPathFinder->findPath(&mover, mover.position(), goal, nullptr, 1u, &path, nullptr));
        const std::vector<WorldPosition> cells = walk(mover.origin(), path);
        bool wentRound = false;
        for (const WorldPosition& p : cells) {
            EXPECT_FALSE(gWorld->isPositionBlocked(p)) << p.level << " " << p.x << " " << p.y;
            // The wall is 16 cells long, the start 7 from its nearer end.
            if (int32_t(p.y / grid_) == c.wallCellY) wentRound = std::fabs(p.x - mover.origin().x) >= 8.0f * grid_;
        }
        EXPECT_TRUE(wentRound);
        // The goal is moved by whole cells from the mover's origin, so the walked cells should end
        // on it but for rounding.
        const Vec2 end = cells.back().offsetTo(goal);
        EXPECT_LT(std::fabs(end.x), 1.0f);
        EXPECT_LT(std::fabs(end.y), 1.0f);
    }
}

namespace {
struct Outcome {
    bool found = false;
    PathRecord path;
    // Level -7 here and a step count of 77 in the run helpers are marks for "not written". The
    // search's own empty value is level -1, so the two can be told apart.
    WorldPosition closest{-7, 0.0f, 0.0f, true};
    int32_t expansions = 0;
    std::vector<uint8_t> cells;
};

Outcome runFinder(EntityBase& mover, const WorldPosition& to, EntityBase* target, uint32_t mask, bool wantClosest) {
    Outcome out;
    out.path.stepCount = 77;
    out.found = gPathFinder->findPath(&mover, mover.position(), to, target, mask, &out.path,
                                      wantClosest ? &out.closest : nullptr);
    out.expansions = gPathFinder->expansionCount();
    // Row by row, the order of cells_[y * 51 + x] in the list search, so the two vectors compare
    // directly.
    for (int32_t y = 0; y < PathFinder::kGridSide; ++y)
        for (int32_t x = 0; x < PathFinder::kGridSide; ++x) out.cells.push_back(gPathFinder->cellState(x, y));
    return out;
}

Outcome runList(ListPathFinder& list, EntityBase& mover, const WorldPosition& to, EntityBase* target, uint32_t mask,
                bool wantClosest) {
    Outcome out;
    out.path.stepCount = 77;
    out.found =
        list.findPath(&mover, mover.position(), to, target, mask, &out.path, wantClosest ? &out.closest : nullptr);
    out.expansions = list.expansions;
    out.cells.assign(std::begin(list.cells_), std::end(list.cells_));
    return out;
}

void expectSame(const Outcome& fast, const Outcome& slow) {
    EXPECT_EQ(fast.found, slow.found);
    EXPECT_EQ(fast.expansions, slow.expansions);
    // A failed ASSERT leaves this helper alone, not the test, so a caller that loops has to ask
    // HasFatalFailure afterwards.
    ASSERT_EQ(fast.path.stepCount, slow.path.stepCount);
    for (int32_t i = 0; i < fast.path.stepCount && i < PathRecord::kMaxSteps; ++i)
        ASSERT_EQ(fast.path.steps[i], slow.path.steps[i]) << "step " << i;
    EXPECT_EQ(fast.closest.level, slow.closest.level);
    EXPECT_EQ(fast.closest.x, slow.closest.x);
    EXPECT_EQ(fast.closest.y, slow.closest.y);
    EXPECT_EQ(fast.cells, slow.cells);
}
}  // namespace

// Seeded queries over the town, the heath, the barrows and the kiln, with
// every kind of mover, target and obstacle: the heap and the cell index give
// the search of the lists step for step (the same pops, paths, closest
// points and cell states).
TEST_F(PathFinderTest, SearchEqualsTheListSearchStepForStep) {
    // One object serves all the queries, so its nodes are recycled from search to search as well.
    ListPathFinder list;
    // The fixed seed repeats the queries on one standard library. Another library may map the same
    // random numbers to other values, which is why the counts at the end are bounds and not exact
    // numbers.
    std::mt19937 random(2024);
    auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    const int32_t levels[] = {0, 1, 3, 5, 7, 8};
    // Chosen around the steps of the room test: 24 stays within one cell, 32 and 40 add the ring
    // without its corners, 46 adds the corners, and 64 and 70 take a second ring.
    const float radii[] = {0.0f, 10.0f, 16.0f, 24.0f, 32.0f, 40.0f, 46.0f, 64.0f, 70.0f};
    int32_t found = 0, approached = 0, closestWritten = 0;
    for (int32_t query = 0; query < 500; ++query) {
        SCOPED_TRACE(query);
        const int32_t level = levels[pick(0, 5)];
        const LevelGeometry& g = gWorld->getLevel(level)->geometry();
        Mover mover;
        place(mover, cell(level, pick(2, g.levelCellWidth - 3), pick(2, g.levelCellHeight - 3)));
        mover.setRadius(radii[pick(0, 8)]);
        if (pick(0, 19) == 0) mover.setFlags(mover.flags() | PathFinder::kIgnoresObstaclesFlag);
        std::vector<std::unique_ptr<EntityBase>> entities;
        std::vector<EntityBase*> others;
        for (int32_t i = pick(0, 8); i > 0; --i) {
            entities.push_back(std::make_unique<EntityBase>());
            EntityBase& other = *entities.back();
            // Up to 12 x 9 cells is 384 x 288 units, beyond the mover's 320 x 240, so some
            // entities are out of its sight.
            place(other, moved(mover.origin(), pick(-12, 12), pick(-9, 9)));
            other.setRadius(float(pick(0, 40)));
            other.setSolidType(pick(0, 3));
            other.setSolid(pick(0, 9) != 0);
            others.push_back(&other);
        }
        mover.others = &others;
        EntityBase* target = nullptr;
        // One query in ten may ask for up to 27 cells, past the window's 25, and so covers refused
        // goals. The extra 15 units stay below half a cell and do not change the goal's cell.
        const int32_t reach = pick(0, 9) == 0 ? 27 : 20;
        const WorldPosition to =
            offsetWorldPosition(mover.position(), Vec2{float(pick(-reach, reach)) * grid_ + float(pick(-15, 15)),
                                                       float(pick(-reach, reach)) * grid_ + float(pick(-15, 15))});
        // Declared outside the branch, because target points to it until both searches are done.
        EntityBase chased;
        if (pick(0, 2) == 0) {
            place(chased, to);
            chased.setRadius(float(pick(0, 30)));
            chased.setMaxHealth(10);
            // One target in four is dead, which turns the query back into an exact search.
            chased.setHealth(pick(0, 3) == 0 ? 0 : 10);
            target = &chased;
            approached += !chased.isDead();
        }
        const uint32_t masks[] = {0u, 1u, 3u, 15u};
        // One query in twenty uses mask 0; the others see solid type 0, types 0 and 1, or all four
        // types drawn above.
        const uint32_t mask = masks[pick(0, 19) == 0 ? 0 : pick(1, 3)];
        const bool wantClosest = pick(0, 1) == 1;
        const Outcome fast = runFinder(mover, to, target, mask, wantClosest);
        const Outcome slow = runList(list, mover, to, target, mask, wantClosest);
        expectSame(fast, slow);
        if (HasFatalFailure()) return;
        found += fast.found;
        closestWritten += wantClosest && fast.closest.level != -7;
    }
    // The queries reach every branch of the search.
    EXPECT_GT(found, 200);
    // An upper bound as well, so that failing searches are sure to be among the queries.
    EXPECT_LT(found, 490);
    EXPECT_GT(approached, 50);
    EXPECT_GT(closestWritten, 100);
}

// The cases of the search, near the heath's long ridge (cells 56 and 57 of
// the ridge lie between the start, cell (55, 61), and cell row 50).
TEST_F(PathFinderTest, Cases) {
    const WorldPosition start{1, 27.5f * 64.0f, 30.5f * 64.0f, true};
    struct Case {
        const char* name;
        int32_t dx, dy;  // destination, in cells from the mover
        float extraX;    // and units beyond
        int32_t target;  // 0 none, 1 alive, 2 dead
        uint32_t flags, mask;
        bool found;
        int32_t steps;  // -1: not checked
        int32_t expansions;
    };
    const Case cases[] = {
        {"own cell", 0, 0, 9.0f, 0, 0, 1, true, 0, 1},
        {"26 cells east: no search", 26, 0, 0.0f, 0, 0, 1, false, 77, -1},
        {"26 cells north: no search", 0, 26, 0.0f, 0, 0, 1, false, 77, -1},
        {"25 cells west is searched", -25, 0, 0.0f, 0, 0, 1, true, -1, -1},
        {"live target in reach", 1, 1, 0.0f, 1, 0, 1, true, 0, 1},
        {"dead target is walked to", 3, 0, 0.0f, 2, 0, 1, true, 3, -1},
        {"goal in the ridge: approached", 0, -4, 0.0f, 0, 0, 1, true, 3, -1},
        {"live target behind the ridge", 0, -11, 0.0f, 1, 0, 1, true, -1, -1},
        {"flag 0x80 walks straight through", 0, -11, 0.0f, 0, 0x80, 1, true, 11, 12},
        {"mask 0 walks straight through", 0, -11, 0.0f, 0, 0, 0, true, 11, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover mover;
        place(mover, start);
        mover.setRadius(16.0f);
        mover.setFlags(c.flags);
        const WorldPosition to = offsetWorldPosition(moved(mover.position(), c.dx, c.dy), Vec2{c.extraX, 0.0f});
        EntityBase chased;
        chased.setRadius(20.0f);
        chased.setMaxHealth(10);
        chased.setHealth(c.target == 2 ? 0 : 10);
        place(chased, to);
        // The closest point is requested in each case, so that a refused goal can be shown to
        // leave it alone.
        const Outcome out = runFinder(mover, to, c.target ? &chased : nullptr, c.mask, true);
        EXPECT_EQ(out.found, c.found);
        if (c.steps >= 0) {
            EXPECT_EQ(out.path.stepCount, c.steps);
        }
        if (c.expansions >= 0) {
            EXPECT_EQ(out.expansions, c.expansions);
        }
        if (!out.found) {
            EXPECT_EQ(out.closest.level, -7);  // not written
            continue;
        }
        const std::vector<WorldPosition> cells = walk(mover.origin(), out.path);
        const Vec2 left = cells.back().offsetTo(cell(1, 55 + c.dx, 61 + c.dy));
        const float distance = std::sqrt(left.x * left.x + left.y * left.y);
        const bool straight = c.flags || !c.mask;
        if (straight) {
            // Step 4 leads one cell south, and the straight cases go 11 cells south.
            for (int32_t i = 0; i < out.path.stepCount; ++i) EXPECT_EQ(out.path.steps[i], 4);
            for (uint8_t state : out.cells) EXPECT_EQ(state, PathFinder::Untested);
        } else {
            for (const WorldPosition& p : cells) EXPECT_FALSE(gWorld->isPositionBlocked(p));
        }
        if (c.target == 1) {
            // Stopped within 1.9 cells plus both radii, short of the goal.
            EXPECT_LT(distance, 1.9f * grid_ + 16.0f + 20.0f);
        } else if (c.dy == -4) {
            // The goal, four cells south, lies in the ridge. After two steps it is 64 units away,
            // more than the 60.8 allowed, so a third step is needed and ends 32 units from it.
            EXPECT_GT(distance, 0.0f);
            EXPECT_LT(distance, 1.9f * grid_);
        } else if (!straight || c.flags || !c.mask) {
            EXPECT_LT(distance, 1.0f);
        }
    }
}

// Towards a point beyond the town's southern edge, where no level lies: no
// path, and the closest point is the open ground at the town's edge.
TEST_F(PathFinderTest, NoPathStillGivesTheClosestPoint) {
    Mover mover;
    place(mover, WorldPosition{0, 1536.0f, 208.0f, true});
    const WorldPosition goal = moved(mover.position(), 0, -10);
    EXPECT_EQ(goal.y, 208.0f - 320.0f);  // nowhere: the town has no southern neighbour
    const Outcome out = runFinder(mover, goal, nullptr, 1u, true);
    EXPECT_FALSE(out.found);
    // The goal is inside the window, ten cells from its centre, so the search does run. It ends at
    // the limit of pops and not because the open nodes ran out.
    EXPECT_EQ(out.expansions, PathFinder::kMaxPops);
    EXPECT_EQ(out.closest.level, 0);
    EXPECT_EQ(out.closest.x, mover.origin().x);
    EXPECT_LT(out.closest.y, 2.0f * grid_);
    EXPECT_FALSE(gWorld->isPositionBlocked(out.closest));
}

// A goal offset that is not finite, or too large for any cell, is refused
// before the search, with nothing written.
TEST_F(PathFinderTest, GoalsBeyondAnyCellAreRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    // Converting such a value to int32_t is undefined in C++, so the refusal has to come before a
    // cell is computed. 3.0e38 is finite, yet divided by the cell size it is still far beyond the
    // integer range.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3.0e38f, -3.0e38f};
    for (float value : bad) {
        for (bool alongX : {true, false}) {
            Mover mover;
            place(mover, WorldPosition{1, 27.5f * 64.0f, 30.5f * 64.0f, true});
            WorldPosition goal = mover.position();
            (alongX ? goal.x : goal.y) = value;
            const Outcome out = runFinder(mover, goal, nullptr, 1u, true);
            EXPECT_FALSE(out.found) << value << alongX;
            EXPECT_EQ(out.path.stepCount, 77);
            EXPECT_EQ(out.closest.level, -7);
        }
    }
}

// Equal costs: the node added last goes first; two equally long ways, the
// one with fewer turns wins.
TEST_F(PathFinderTest, TurnsCostAndTiesGoToTheNewest) {
    Mover mover;
    place(mover, WorldPosition{1, 27.5f * 64.0f, 30.5f * 64.0f, true});
    PathRecord path;
    ASSERT_TRUE(
        gPathFinder->findPath(&mover, mover.position(), moved(mover.position(), 3, 1), nullptr, 0u, &path, nullptr));
    ASSERT_EQ(path.stepCount, 3);
    // The way is two straight steps and a diagonal one. With the diagonal in the middle it turns
    // twice and costs 0.2 more; with the diagonal first or last it turns once and costs 0.1.
    // Between those two the tie rule decides.
    int32_t turns = 0;
    for (int32_t i = 1; i < path.stepCount; ++i) turns += path.steps[i] != path.steps[i - 1];
    EXPECT_EQ(turns, 1);
    // With no cell tested every way is open: the expansion order alone
    // decides, so the list search must agree.
    ListPathFinder list;
    const Outcome slow = runList(list, mover, moved(mover.position(), 3, 1), nullptr, 0u, false);
    EXPECT_EQ(std::vector<int32_t>(path.steps, path.steps + 3),
              std::vector<int32_t>(slow.path.steps, slow.path.steps + 3));
}

// A way of more than 250 steps keeps its first 250 and answers true; the
// mover plans again at their end. Built on open fixture levels with a
// winding corridor of obstacle entities.
TEST(PathFinderLong, PathLongerThanTheRecordKeepsItsFirstSteps) {
    WorldgenEnvironment env(worldgenFixtureBase());
    env.createRows({"pathFinder"});
    std::unique_ptr<AreaDefinition> area = env.area("AreaCells");
    World& world = *gWorld;
    // Four open levels, two by two, open to each other.
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 2; ++column) {
            std::unique_ptr<Level> level = world.createLevel(area.get(), nullptr, column, row, 0);
            level->seed = column + 2 * row;
            world.appendLevel(std::move(level));
        }
    for (int32_t i = 0; i < 4; ++i) {
        Level& level = *world.getLevel(i);
        const int32_t column = i % 2, row = i / 2;
        for (int32_t direction = 0; direction < 8; ++direction) {
            // The directions run clockwise from the upper left: index 1 is above, 3 to the right,
            // 5 below and 7 to the left. Level column + 2 * row lies there, or -1 outside the two
            // by two square.
            static const int32_t dc[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dr[8] = {1, 1, 1, 0, -1, -1, -1, 0};
            const int32_t c = column + dc[direction], r = row + dr[direction];
            level.neighbours[direction] = c >= 0 && c < 2 && r >= 0 && r < 2 ? c + 2 * r : -1;
        }
        // The sides facing another level are open and the outer ones closed. Like the neighbours,
        // they are set before holdAllLevels.
        level.sideStates[0] = row == 0 ? EdgeOpen : EdgeClosed;
        level.sideStates[3] = row == 1 ? EdgeOpen : EdgeClosed;
        level.sideStates[2] = column == 0 ? EdgeOpen : EdgeClosed;
        level.sideStates[1] = column == 1 ? EdgeOpen : EdgeClosed;
    }
    holdAllLevels(world);

    // The mover at global cell (30, 30): window cell (x, y) is global
    // (x + 5, y + 5). Corridors run along the odd window rows from 25 up,
    // walls on the even rows between them, open at alternate ends.
    Mover mover;
    const float grid = gGameData->gridWidth;
    place(mover, WorldPosition{0, 30.0f * grid + 16.0f, 30.0f * grid + 16.0f, true});
    std::vector<std::unique_ptr<EntityBase>> walls;
    std::vector<EntityBase*> others;
    auto wall = [&](int32_t x, int32_t y) {
        // Held by unique_ptr, so the pointers in others stay valid while the vector grows.
        walls.push_back(std::make_unique<EntityBase>());
        place(*walls.back(), offsetWorldPosition(mover.origin(), Vec2{float(x - 25) * grid, float(y - 25) * grid}));
        others.push_back(walls.back().get());
    };
    for (int32_t y = 24; y <= 40; y += 2) {
        // For y = 26, y / 2 is 13, odd, and the gap is at x = 45; for y = 28 it is at x = 5. The
        // way therefore has to cross the full width between two gaps. Rows 24 and 40 have no gap
        // and close the maze.
        const int32_t gap = (y / 2) % 2 == 1 ? 45 : 5;
        for (int32_t x = 4; x <= 46; ++x)
            if (y == 24 || y == 40 || x != gap) wall(x, y);
    }
    for (int32_t y = 25; y <= 39; y += 2) {
        wall(4, y);
        wall(46, y);
    }
    mover.others = &others;
    // The outermost walls are 21 cells or 672 units from the mover, beyond the 320 x 240 it
    // normally looks at.
    mover.anyDistance = true;
    // A step changes x by at most one, so the way takes at least 20 steps to the first gap, 5
    // times 40 between the six gaps, and 40 along row 37: 260, more than the 250 a record keeps.
    const WorldPosition goal = offsetWorldPosition(mover.origin(), Vec2{20.0f * grid, 12.0f * grid});  // (45, 37)

    const Outcome fast = runFinder(mover, goal, nullptr, 1u, false);
    ASSERT_TRUE(fast.found);
    EXPECT_EQ(fast.path.stepCount, PathRecord::kMaxSteps);
    EXPECT_LE(fast.expansions, PathFinder::kMaxPops);
    // The steps kept never enter a wall and lead towards the goal.
    int32_t x = 25, y = 25;
    for (int32_t i = 0; i < fast.path.stepCount; ++i) {
        x += PathFinder::kStepX[fast.path.steps[i]];
        y += PathFinder::kStepY[fast.path.steps[i]];
        ASSERT_NE(fast.cells[size_t(y * 51 + x)], PathFinder::Blocked) << i;
    }
    // Row 33 is the fifth corridor, counted from row 25, so the kept steps must have passed at
    // least four gaps.
    EXPECT_GE(y, 33);
    ListPathFinder list;
    expectSame(fast, runList(list, mover, goal, nullptr, 1u, false));
    releaseAllLevels(world);
    // The levels were created with a plain pointer to area, so the world lets go of them before
    // area is destroyed at the end of the test.
    world.reset();
}
