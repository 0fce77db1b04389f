// What the local hero can see: shadow grids cast from where it stands over
// the level and the mirrors that block sight, held against a plain casting
// of the same rays, and the questions asked of them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "gamedata/GameData.h"
#include "server/Player.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {

// Checks the client's shadow grids against a second, slower casting of the same rays, and then the
// visibility answers drawn from them. The fixture joins a local game, moves the hero to a fixed
// home and lets tests place sight-blocking pillars round it. Some tests cast into grids of their
// own with computeSightGrids; others let updateSight fill the shared gGameClient->sight, which
// isPositionVisible and getVisibilityFactor read. A set bit means a shaded cell: the strict grid
// marks what a ray meets after its blocking sample, and the lenient grid leaves out the first of
// these cells.
constexpr float kFrame = 0.05f;
// The reference casting counts 192 border cells, which is 4 * (49 - 1), so the side is 49 cells
// and the centre is cell 24 in both directions.
constexpr int32_t kSide = GameClient::kSightSide;
constexpr int32_t kCentre = GameClient::kSightCentre;
// Slots the server's few entities never reach.
constexpr int32_t kFirstBlockerSlot = 1300;

using Cells = std::vector<bool>;

// The rays as the rules state them, one border cell at a time, without any
// of the client's shortcuts.
void referenceGrids(const WorldPosition& viewpoint, Cells& strict, Cells& lenient) {
    // Cells are stored row by row, at row * kSide + column. Both grids start empty, so the result
    // does not depend on what the caller passed in.
    strict.assign(kSide * kSide, false);
    lenient.assign(kSide * kSide, false);
    struct Blocker {
        WorldPosition at;
        float radius;
    };
    // Collected once for all rays. An entity counts only when it is solid, of solid type 0 and
    // blocks sight.
    std::vector<Blocker> blockers;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        const EntityClient* e = gGameClient->getEntity(n);
        if (e && e->solid() && e->solidType() == 0 && GameClient::blocksSight(*e))
            blockers.push_back({e->position(), e->radius()});
    }
    std::vector<std::pair<int32_t, int32_t>> border;
    // The first and last rows include the corners and the two side columns leave them out, so no
    // border cell is cast twice: 49 + 47 + 47 + 49 = 192.
    for (int32_t c = 0; c < kSide; ++c) border.push_back({c, kSide - 1});
    for (int32_t r = kSide - 2; r >= 1; --r) border.push_back({0, r});
    for (int32_t r = kSide - 2; r >= 1; --r) border.push_back({kSide - 1, r});
    for (int32_t c = 0; c < kSide; ++c) border.push_back({c, 0});
    EXPECT_EQ(border.size(), 192u);
    const float grid = gGameData->gridWidth;
    for (const auto& [column, row] : border) {
        const int32_t dx = column - kCentre, dy = row - kCentre;
        // The longer axis sets the number of steps, so each step moves one whole cell along it and
        // at most one along the other. The border cell (48, 36) has dx 24 and dy 12, which gives
        // 24 steps of (1, 0.5).
        const int32_t n = std::max(std::abs(dx), std::abs(dy));
        const float sx = float(dx) / float(n), sy = float(dy) / float(n);
        float x = 24.0f, y = 24.0f;
        bool blocked = false;
        int32_t marks = 0;
        for (int32_t k = 0; k < n; ++k) {
            // The position is built up by adding the step. A product k * sx may round differently,
            // and the rounding to a cell below can turn that into another cell, so the form of
            // this sum matters for an exact comparison.
            x += sx;
            y += sy;
            // Once a ray is blocked, its remaining samples are only marked and no longer tested.
            // The blocking sample itself stays unmarked, because the flag is set after this check.
            if (blocked) {
                // Adding 0.5 before the floor picks the nearest cell; a sample at 25.5 belongs to
                // cell 26.
                const int32_t cell = int32_t(std::floor(y + 0.5f)) * kSide + int32_t(std::floor(x + 0.5f));
                strict[size_t(cell)] = true;
                // The first marked sample of each ray is left out of the lenient grid. Another ray
                // may still mark that same cell, since bits are only ever added.
                if (marks++ > 0) lenient[size_t(cell)] = true;
                continue;
            }
            // The offset from the viewpoint to the sample in world units. The whole stretch is
            // used below, not just the last step.
            const Vec2 step{(x - 24.0f) * grid, (y - 24.0f) * grid};
            const WorldPosition sample = offsetWorldPosition(viewpoint, step);
            if (gWorld->isPositionSightBlocked(sample)) {
                blocked = true;
                continue;
            }
            for (const Blocker& b : blockers) {
                const Vec2 p = viewpoint.offsetTo(b.at);
                const float len2 = step.x * step.x + step.y * step.y;
                // The nearest point of the stretch to the blocker, held between its two ends. A
                // blocker at (64, 10) with radius 16 does not block the sample at (32, 0): t is
                // cut from 2 to 1 and the distance is about 33.5. For the sample at (64, 0) the
                // distance is 10, and the ray is blocked.
                float t = len2 > 0.0f ? (p.x * step.x + p.y * step.y) / len2 : 0.0f;
                t = std::min(1.0f, std::max(0.0f, t));
                const float ex = p.x - t * step.x, ey = p.y - t * step.y;
                // A ray that just touches the circle is not blocked, since the distance must be
                // smaller than the radius.
                if (std::sqrt(ex * ex + ey * ey) < b.radius) blocked = true;
            }
        }
    }
}

// Copies the bits into the cell order of referenceGrids, so that the two results can be compared
// as plain vectors.
Cells cellsOf(const GameClient::SightGrid& grid) {
    Cells out(kSide * kSide, false);
    for (int32_t r = 0; r < kSide; ++r)
        for (int32_t c = 0; c < kSide; ++c) out[size_t(r * kSide + c)] = grid.test(c, r);
    return out;
}

// One text line for each row, with '#' for shaded cells and '@' at the viewpoint. Rays take their
// first sample one step away from the centre, so the '@' hides no mark.
std::string drawn(const GameClient::SightGrid& grid) {
    std::string out;
    for (int32_t r = 0; r < kSide; ++r) {
        for (int32_t c = 0; c < kSide; ++c) out += c == kCentre && r == kCentre ? '@' : (grid.test(c, r) ? '#' : '.');
        out += '\n';
    }
    return out;
}

// The client needs a hero that has joined and a generated level before it can cast, so the setup
// plays a real local game up to that point. hero_ only points to the hero that gClientSystem owns.
class SightTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<SystemsEnvironment>(localHeroSetup(fixturePath("client/hero"), "thornvale-sight-"));
        Player* server = joinLocalGame(kFrame);
        ASSERT_EQ(gClientSystem->state, ClientState::InGame) << env_->log();
        ASSERT_NE(server, nullptr);
        server->setAlwaysRelevant(true);
        hero_ = gClientSystem->hero.get();
        // The hero's entity arrives from the server over some frames. The wait is limited to 100
        // frames of 0.05 s, that is 5 s, and the check below then fails instead of hanging.
        for (int i = 0; i < 100 && !hero_->tableEntity(); ++i) frameBothHosts(kFrame);
        ASSERT_NE(hero_->tableEntity(), nullptr);
        gCommandSystem->executeLine("warp 0 528 528", true);
        frameBothHosts(kFrame);
        // The warp may leave levels waiting to be generated. They must exist before any casting,
        // because the rays ask the world whether a position blocks sight.
        gWorld->generatePendingLevels();
        home_ = WorldPosition{0, 528.0f, 528.0f, true};
        // Puts the client's hero exactly on the spot that the pillars are measured from, whatever
        // the server has sent so far.
        hero_->teleportTo(home_);
        // Switched on only after the last frame: the first test relies on no grid having been cast
        // by then.
        gGameData->showLineOfSight = true;
    }
    void TearDown() override {
        // TearDown also runs when an assertion ended SetUp early, so the game data may not exist.
        if (gGameData) gGameData->showLineOfSight = false;
        hero_ = nullptr;
        env_.reset();
    }
    // A sight-blocking mirror `cells` grid cells from home.
    EntityClient& pillar(int32_t slot, float dxCells, float dyCells, float radius = 16.0f) {
        EntityClient* e = gGameClient->makeEntity(slot);
        WorldPosition at = home_;
        at.x += dxCells * gGameData->gridWidth;
        at.y += dyCells * gGameData->gridHeight;
        // Large offsets leave the level: with cells of 32 units, -20 cells takes x from 528 to
        // -112. The position is brought into its normal form before it is stored.
        at.normalize();
        e->storePosition(at);
        e->setRadius(radius);
        e->setSolid(true);
        e->setSolidType(0);
        e->setBlocksSight(true);
        return *e;
    }
    // Compares both grids bit by bit with the reference casting, from the same viewpoint and the
    // same entities.
    void expectReference(const WorldPosition& viewpoint) {
        GameClient::SightGrid strict, lenient;
        gGameClient->computeSightGrids(viewpoint, strict, lenient);
        Cells refStrict, refLenient;
        referenceGrids(viewpoint, refStrict, refLenient);
        EXPECT_EQ(cellsOf(strict), refStrict) << viewpoint.x << ", " << viewpoint.y;
        EXPECT_EQ(cellsOf(lenient), refLenient) << viewpoint.x << ", " << viewpoint.y;
    }

    std::unique_ptr<SystemsEnvironment> env_;
    PlayerClient* hero_ = nullptr;
    WorldPosition home_;
};

TEST_F(SightTest, OffEverythingIsSeenOnEverythingIsHiddenUntilComputed) {
    const WorldPosition near{0, 560.0f, 528.0f, true};
    EXPECT_FALSE(gGameClient->isPositionVisible(near)) << "never computed: no bits";
    gGameData->showLineOfSight = false;
    EXPECT_TRUE(gGameClient->isPositionVisible(near));
    EXPECT_EQ(gGameClient->getVisibilityFactor(near, false), 1.0f);
    // With the rule off, updateSight must return before any casting, so the grid is not even given
    // its size.
    gGameClient->updateSight();
    EXPECT_FALSE(gGameClient->sight.currentStrict.sized) << "the rules off: no casting";
    gGameData->showLineOfSight = true;
    gGameClient->updateSight();
    EXPECT_TRUE(gGameClient->isPositionVisible(near));
    // Off again: whatever the grids hold, everything is seen.
    pillar(kFirstBlockerSlot, 2, 0);
    // Cast straight into the shared grids, so that the next questions are answered from a grid in
    // which the pillar throws a shadow.
    gGameClient->computeSightGrids(home_, gGameClient->sight.currentStrict, gGameClient->sight.currentLenient);
    const WorldPosition behind{0, 528.0f + 10 * 32.0f, 528.0f, true};
    EXPECT_FALSE(gGameClient->isPositionVisible(behind));
    gGameData->showLineOfSight = false;
    // The grid still holds the shadow, so a true answer shows that the switch is checked before
    // the grid.
    EXPECT_TRUE(gGameClient->isPositionVisible(behind));
    EXPECT_EQ(gGameClient->getVisibilityFactor(behind, false), 1.0f);
}

TEST_F(SightTest, APillarShadesTheCellsBehindItAndTheLenientGridKeepsTheFirst) {
    GameClient::SightGrid clearStrict, clearLenient;
    // Cast before the pillar stands, to learn which cells the level's own walls already shade.
    gGameClient->computeSightGrids(home_, clearStrict, clearLenient);
    // A way the town's own walls leave open for a dozen cells.
    const int32_t ways[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int32_t sx = 0, sy = 0;
    for (const auto& way : ways) {
        bool open = true;
        // All 12 cells must be open in the strict grid. The checks below look at the same 12 cells
        // and can then blame a mark on the pillar alone.
        for (int32_t k = 1; k <= 12; ++k) open = open && !clearStrict.test(kCentre + k * way[0], kCentre + k * way[1]);
        if (open) {
            sx = way[0];
            sy = way[1];
            break;
        }
    }
    ASSERT_TRUE(sx != 0 || sy != 0) << "no open way round home";
    // One cell from home: the sample at k = 1 blocks, k = 2 is the first marked one and so only in
    // the strict grid, and from k = 3 on both grids are marked.
    pillar(kFirstBlockerSlot, float(sx), float(sy), 8.0f);
    GameClient::SightGrid strict, lenient;
    gGameClient->computeSightGrids(home_, strict, lenient);
    // The sample at the pillar blocks and is not marked; every cell beyond is.
    EXPECT_FALSE(strict.test(kCentre + sx, kCentre + sy));
    for (int32_t k = 2; k <= 12; ++k) EXPECT_TRUE(strict.test(kCentre + k * sx, kCentre + k * sy)) << k;
    EXPECT_FALSE(lenient.test(kCentre + 2 * sx, kCentre + 2 * sy)) << "the wall's face stays in sight";
    for (int32_t k = 3; k <= 12; ++k) EXPECT_TRUE(lenient.test(kCentre + k * sx, kCentre + k * sy)) << k;
    expectReference(home_);
}

TEST_F(SightTest, OnlySolidNormalSightBlockersCount) {
    struct Row {
        const char* name;
        bool solid;
        int32_t solidType;
        bool blocksSight;
        bool shades;
    };
    const Row rows[] = {
        {"a solid Normal blocker", true, 0, true, true},  {"not solid", false, 0, true, false},
        {"solid type Transparent", true, 2, true, false}, {"solid type Gate", true, 1, true, false},
        {"no BlocksSight", true, 0, false, false},
    };
    GameClient::SightGrid clearStrict, clearLenient;
    // The level without the pillar is the measure: a row shades if its strict grid differs from
    // this one in any cell.
    gGameClient->computeSightGrids(home_, clearStrict, clearLenient);
    for (const Row& row : rows) {
        // The same slot is used for every row and all three properties are set anew, so nothing
        // carries over from the row before.
        EntityClient& e = pillar(kFirstBlockerSlot, 2, 0, 40.0f);
        e.setSolid(row.solid);
        e.setSolidType(row.solidType);
        e.setBlocksSight(row.blocksSight);
        GameClient::SightGrid strict, lenient;
        gGameClient->computeSightGrids(home_, strict, lenient);
        EXPECT_EQ(!(strict == clearStrict), row.shades) << row.name;
    }
}

TEST_F(SightTest, VisibilityLooksAtTheNineCellsRoundThePosition) {
    const float g = gGameData->gridWidth;
    // A cleared grid has its size and no marks, so everything inside it is seen. A grid that was
    // never computed answers the opposite, as the first test shows.
    GameClient::SightGrid open;
    open.clear();
    // Every cell shaded but (30, 24): visible from the cell itself and its
    // eight neighbours, nowhere else.
    GameClient::SightGrid shaded;
    shaded.clear();
    for (int32_t r = 0; r < kSide; ++r)
        for (int32_t c = 0; c < kSide; ++c)
            if (c != 30 || r != kCentre) shaded.set(c, r);
    struct Row {
        const char* name;
        const GameClient::SightGrid* grid;
        float dx, dy;
        bool visible;
    };
    // From column 24, 25 cells east is column 49, just outside 0 to 48, but its neighbour 48 is
    // inside and open. At 26 cells all nine columns are outside, and cells outside the grid do not
    // count as seen. Likewise (31, 25) touches the open cell (30, 24), while (32, 24) does not.
    const Row rows[] = {
        {"the viewpoint", &open, 0, 0, true},
        {"24 cells east", &open, 24 * g, 0, true},
        {"25 cells east: one column of the nine in the grid", &open, 25 * g, 0, true},
        {"26 cells east", &open, 26 * g, 0, false},
        {"26 cells north", &open, 0, -26 * g, false},
        {"26 cells west", &open, -26 * g, 0, false},
        {"26 cells south", &open, 0, 26 * g, false},
        {"far away", &open, 5000 * g, 0, false},
        {"on the open cell", &shaded, 6 * g, 0, true},
        {"a neighbour of the open cell", &shaded, 7 * g, g, true},
        {"two cells from it", &shaded, 8 * g, 0, false},
        {"the shaded viewpoint", &shaded, 0, 0, false},
    };
    for (const Row& row : rows) {
        WorldPosition p = home_;
        p.x += row.dx;
        p.y += row.dy;
        EXPECT_EQ(gGameClient->isPositionVisibleFrom(p, *row.grid, home_), row.visible) << row.name;
    }
    // isPositionVisible takes its viewpoint and strict grid from the shared state, so both are set
    // by hand here.
    gGameClient->sight.current = home_;
    gGameClient->sight.currentStrict = open;
    WorldPosition notFinite = home_;
    // Neither NaN nor infinity can be turned into a cell, so such a position must give false
    // before it is used as an index.
    notFinite.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(gGameClient->isPositionVisible(notFinite));
    notFinite.x = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(gGameClient->isPositionVisible(notFinite));
    // A position that is not valid gets the full factor, unlike the two coordinates above, which
    // count as hidden.
    EXPECT_EQ(gGameClient->getVisibilityFactor(WorldPosition{-1, 0, 0, false}, false), 1.0f);
}

TEST_F(SightTest, ABlockerTurningSolidRecastsBothGridsWhileTheHeroStandsStill) {
    EntityClient& wall = pillar(kFirstBlockerSlot, 2, 0);
    // The wall starts as not solid, so the first grids are cast without its shadow and the later
    // change has something to add.
    wall.setSolid(false);
    gGameClient->updateSight();
    hero_->teleportTo(WorldPosition{0, 528.0f, 560.0f, true});
    // Two updates from two places fill both the previous and the current grid, which the recast
    // below must renew together.
    gGameClient->updateSight();
    const GameClient::SightGrid previousBefore = gGameClient->sight.previousStrict;
    const GameClient::SightGrid currentBefore = gGameClient->sight.currentStrict;
    gGameClient->updateSight();
    EXPECT_TRUE(gGameClient->sight.previousStrict == previousBefore) << "no change, nothing cast";
    wall.setSolid(true);
    // The change is reported by hand. It only sets the flag; the casting waits for the next
    // updateSight, which clears the flag again.
    gGameClient->onEntitySolidChanged(&wall);
    EXPECT_TRUE(gGameClient->sight.blockersChanged);
    gGameClient->updateSight();
    EXPECT_FALSE(gGameClient->sight.blockersChanged);
    // The previous grid must change as well, although the hero has not moved. A blend between an
    // old and a new grid would otherwise still show the area behind the wall.
    EXPECT_FALSE(gGameClient->sight.previousStrict == previousBefore);
    EXPECT_FALSE(gGameClient->sight.currentStrict == currentBefore);
    // A mirror that does not block sight changes nothing; neither does none.
    EntityClient& plain = pillar(kFirstBlockerSlot + 1, -3, 0);
    plain.setBlocksSight(false);
    gGameClient->onEntitySolidChanged(&plain);
    gGameClient->onEntitySolidChanged(nullptr);
    EXPECT_FALSE(gGameClient->sight.blockersChanged);
}

TEST_F(SightTest, TheFactorBlendsThePreviousAndCurrentAnswersWithinZeroToOne) {
    // Seen from the previous viewpoint, hidden from the current one.
    GameClient::SightState& sight = gGameClient->sight;
    // The two viewpoints lie 96 units apart. The grids are filled by hand: nothing is shaded in
    // the previous one and every cell in the current one.
    sight.previous = home_;
    sight.current = WorldPosition{0, home_.x, home_.y + 96.0f, true};
    sight.previousStrict.clear();
    sight.currentStrict.clear();
    for (int32_t r = 0; r < kSide; ++r)
        for (int32_t c = 0; c < kSide; ++c) sight.currentStrict.set(c, r);
    // 160 units east of home, which lies well inside both grids, so its answer comes from their
    // marks and not from their edges.
    const WorldPosition target{0, home_.x + 160.0f, home_.y, true};
    hero_->teleportTo(sight.current);
    EXPECT_EQ(gGameClient->getVisibilityFactor(target, false), 0.0f) << "on the viewpoint: the current answer";
    struct Row {
        float heroDy;  // from the current viewpoint
        float factor;
    };
    // t = distance from the current viewpoint over the span of 96 units.
    const Row rows[] = {{-48.0f, 0.5f}, {-24.0f, 0.25f}, {24.0f, 0.25f}, {-96.0f, 1.0f}, {192.0f, 1.0f}};
    // The factor is t * previous + (1 - t) * current, here t * 1 + (1 - t) * 0. 48 / 96 gives 0.5,
    // and 24 units to either side give 0.25, since only the distance counts. 192 / 96 would be 2
    // and is held at 1.
    for (const Row& row : rows) {
        hero_->teleportTo(WorldPosition{0, sight.current.x, sight.current.y + row.heroDy, true});
        const float f = gGameClient->getVisibilityFactor(target, false);
        EXPECT_NEAR(f, row.factor, 1e-5f) << row.heroDy;
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    // The same answer both ways, or one viewpoint: no blend.
    sight.previousStrict = sight.currentStrict;
    EXPECT_EQ(gGameClient->getVisibilityFactor(target, false), 0.0f);
    // With both viewpoints in one place the span is zero and nothing can be divided by it, so the
    // current answer is taken although the previous grid would say visible.
    sight.previous = sight.current;
    sight.previousStrict.clear();
    EXPECT_EQ(gGameClient->getVisibilityFactor(target, false), 0.0f);
    EXPECT_EQ(gGameClient->getVisibilityFactor(target, true), 0.0f) << "lenient grids never computed";
}

TEST_F(SightTest, RandomViewpointsGiveTheReferenceGrids) {
    // A fixed seed gives the same pillars and viewpoints on each run, so a failure can be
    // repeated.
    std::mt19937 random(63);
    std::uniform_real_distribution<float> cell(-20.0f, 20.0f);
    // The radii run through 6, 11, 16 and 21 units, from small pillars to ones that reach into
    // neighbouring cells.
    for (int32_t i = 0; i < 12; ++i) pillar(kFirstBlockerSlot + i, cell(random), cell(random), 6.0f + float(i % 4) * 5);
    // The pillars stand round home while the viewpoints are spread over the level, so some
    // castings meet many pillars and others mostly the level's own walls.
    std::uniform_real_distribution<float> place(64.0f, 1984.0f);
    for (int32_t i = 0; i < 1000; ++i) {
        const WorldPosition viewpoint{0, place(random), place(random), true};
        expectReference(viewpoint);
        // Stops at the first viewpoint that differs. Each failure prints whole grids, and a
        // thousand of them would bury the first.
        if (HasFailure()) break;
    }
}

TEST_F(SightTest, ThreeViewpointsGiveTheRecordedGrids) {
    pillar(kFirstBlockerSlot, 3, -2, 16.0f);
    pillar(kFirstBlockerSlot + 1, -4, 1, 12.0f);
    // A wall of 13 pillars, seven cells east of home. r from -6 to 6 gives the slots 2 to 14 above
    // the first one, clear of the two pillars placed before.
    for (int32_t r = -6; r <= 6; ++r) pillar(kFirstBlockerSlot + 2 + r + 6, 7, float(r), 16.0f);
    std::string text;
    // The second viewpoint is five cells nearer to the wall, so the wall stands two cells away
    // from it and shades a wider part of the grid.
    const WorldPosition viewpoints[] = {home_, {0, 528.0f + 5 * 32.0f, 528.0f, true}, {0, 400.0f, 700.0f, true}};
    for (const WorldPosition& v : viewpoints) {
        GameClient::SightGrid strict, lenient;
        gGameClient->computeSightGrids(v, strict, lenient);
        text += "viewpoint " + std::to_string(int(v.x)) + " " + std::to_string(int(v.y)) + " strict\n" + drawn(strict);
        text += "lenient\n" + drawn(lenient);
        // The recorded text only shows that nothing has changed. Checking against the reference as
        // well keeps a newly recorded file from accepting wrong grids.
        expectReference(v);
    }
    expectMatchesGolden("client/sight_grids.txt", text);
}

}  // namespace
