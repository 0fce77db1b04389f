// The local hero's frame on a running local game: the area notices, the
// last minute's ticks, a walk at no speed, a step that is taken away, a walk
// round a bulky entity, a target that is too far and a hero that dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/GameClock.h"
#include "engine/core/Vector.h"
#include "gamedata/GameData.h"
#include "gamedata/QuestDefinition.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "support/TestSupport.h"
#include "worldgen/Level.h"
#include "worldgen/PathFinder.h"
#include "worldgen/World.h"

namespace {

// Client and server run in one process here. The fixture joins a local game, puts the server's
// hero and the client's hero on the same spot and hands the client's hero to the test. From then
// on the tests call the hero's update themselves instead of stepping both hosts, so what they
// change in the client's tables is not mixed with new server records. Obstacles and targets are
// entities made in the client's table alone. Path tests first look for open ground or carve their
// own, then compare where the hero ends up with the planned goal.
constexpr float kFrame = 0.05f;
// A slot the server's few entities never reach.
constexpr int32_t kSpareSlot = 1400;

WorldPosition offsetFrom(const WorldPosition& at, float dx, float dy) {
    WorldPosition out = at;
    out.x += dx;
    out.y += dy;
    out.normalize();
    return out;
}

// env_ owns the running systems, while hero_ is borrowed from gClientSystem. A test that ends the
// client's game must therefore clear hero_ itself.
class PlayerClientTest : public ::testing::Test {
protected:
    // The order matters: join, place the server's hero, wait for its table entity, warp the
    // client, then lay out the levels. A failed ASSERT stops the setup, and the test body does not
    // run.
    void SetUp() override {
        env_ = std::make_unique<SystemsEnvironment>(localHeroSetup(fixturePath("client/world"), "thornvale-hero-"));
        Player* server = joinLocalGame(kFrame);
        ASSERT_EQ(gClientSystem->state, ClientState::InGame) << env_->log();
        ASSERT_NE(server, nullptr);
        // The warp command below repeats this spot as text, level 0 at 512, 512, so the two must
        // change together.
        home_ = WorldPosition{0, 512.0f, 512.0f, true};
        server->setPosition(home_);
        server->storeOrigin(home_);
        // This base's hero class shows no model: sent as one would be.
        server->setAlwaysRelevant(true);
        hero_ = gClientSystem->hero.get();
        ASSERT_NE(hero_, nullptr);
        // The table entity comes with the server's records, so frames are run until it is there,
        // at most 100 of them or 5 seconds of game time.
        for (int i = 0; i < 100 && !hero_->tableEntity(); ++i) frameBothHosts(kFrame);
        ASSERT_NE(hero_->tableEntity(), nullptr);
        // The server places the hero; its own client is told where by a warp.
        gCommandSystem->executeLine("warp 0 512 512", true);
        frameBothHosts(kFrame);
        // The application lays out the levels near the observers each frame.
        gWorld->generatePendingLevels();
        EXPECT_EQ(hero_->position().level, 0);
        EXPECT_NEAR(hero_->position().x, home_.x, 0.01f);
        // The warp is checked to within 0.01. This sets the exact spot, which later comparisons
        // with home_ rely on.
        hero_->teleportTo(home_);
        // A stat of 100 walks 100 units a second, so 5 units in a frame of 0.05. The frame counts
        // in the walking tests are chosen from this.
        hero_->stats.set(PlayerClient::kMovementStat, 100);
    }
    // hero_ points into the client system, so it is cleared before the environment that holds that
    // system goes.
    void TearDown() override {
        hero_ = nullptr;
        env_.reset();
    }
    // The entity exists in the client's table but not on the server. Callers set the solidity,
    // radius, place or covenant they depend on, since the same slot is used again within a test.
    EntityClient& spare() {
        EntityClient* e = gGameClient->makeEntity(kSpareSlot);
        e->setMaxHealth(10);
        e->setHealth(10);
        return *e;
    }

    std::unique_ptr<SystemsEnvironment> env_;
    PlayerClient* hero_ = nullptr;
    WorldPosition home_;
};

TEST_F(PlayerClientTest, AreaNoticesSayEnteringOrDiscovered) {
    ASSERT_GE(gWorld->getLevelCount(), 2);
    const std::string town = gWorld->getLevelName(0);
    const std::string field = gWorld->getLevelName(1);
    ASSERT_FALSE(field.empty());
    struct Case {
        const char* name;
        int32_t level;
        std::vector<bool> known;
        std::string shown;
    };
    // Level 0 says Entering although its flag is false. For level 1, index 1 of {true, false} is
    // unset and gives Discovered, while {false} has no index 1 and falls back to Entering.
    const Case cases[] = {
        {"the town, never marked", 0, {false, false}, "$$Entering$$ " + town},
        {"an undiscovered level", 1, {true, false}, "$$Discovered$$ " + field},
        {"a discovered level", 1, {false, true}, "$$Entering$$ " + field},
        {"past the end of the set", 1, {false}, "$$Entering$$ " + field},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three cases in a row use level 1. Without emptying the remembered name, the later ones
        // would count as staying there and show nothing.
        hero_->areaName.clear();
        hero_->textEvents.clear();
        hero_->knownLevels = c.known;
        hero_->teleportTo(WorldPosition{c.level, 500.0f, 500.0f, true});
        hero_->update(kFrame);
        ASSERT_EQ(hero_->textEvents.size(), 1u);
        EXPECT_EQ(hero_->textEvents[0].text, c.shown);
        // The full 5 seconds remain after the update that made the notice, so that frame takes
        // nothing off it.
        EXPECT_EQ(hero_->textEvents[0].seconds, 5.0f);
        EXPECT_EQ(hero_->textEvents[0].x, 320.0f);
        EXPECT_EQ(hero_->textEvents[0].y, 100.0f);
        // Staying in the level shows nothing more.
        hero_->update(kFrame);
        EXPECT_EQ(hero_->textEvents.size(), 1u);
    }
}

TEST_F(PlayerClientTest, TheLastMinuteTicksOncePerWholeSecond) {
    QuestDefinition timed;
    timed.maxTime = 600.0f;
    timed.important = true;
    auto quest = std::make_unique<QuestClient>();
    quest->definition = &timed;
    quest->level = 0;
    quest->questId = 77;
    quest->goal = 3;
    // The clock and the deadlines share the first value, 10, so the seconds given to a deadline
    // are the time left.
    gGameClient->clock = GameClock::make(10, 0.0f);
    // The plain pointer is taken before the move. It stays good while the list holds the quest,
    // because moving a unique_ptr does not move its object.
    QuestClient* held = quest.get();
    gGameClient->quests.push_back(std::move(quest));
    struct Step {
        float left;
        int32_t tickedSecond;
    };
    // Rounded up: 60.5 is 61 and stays quiet; 59.5 is 60, still a minute.
    const Step steps[] = {{60.5f, -1}, {59.5f, -1}, {30.5f, 31}, {30.2f, 31}, {29.9f, 30}, {0.4f, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.left);
        held->deadline = GameClock::make(10, s.left);
        hero_->update(kFrame);
        EXPECT_EQ(hero_->lastTickSecond, s.tickedSecond);
    }
    EXPECT_EQ(hero_->getMostUrgentQuest(), held);
    // A failed quest no longer counts as urgent, even with time left on its deadline.
    held->failed = true;
    EXPECT_EQ(hero_->getMostUrgentQuest(), nullptr);
    // The quest points to the local definition above, so it must leave the list before this
    // function returns.
    gGameClient->quests.pop_back();
}

// With no speed the first step could never be reached, so a single update has to drop both the
// request and the plan, leaving the hero where it stood.
TEST_F(PlayerClientTest, AWalkAtNoSpeedStopsAtOnce) {
    hero_->stats.set(PlayerClient::kMovementStat, 0);
    hero_->moveTo(offsetFrom(home_, 160.0f, 0.0f));
    hero_->update(kFrame);
    EXPECT_FALSE(hero_->moveRequested);
    EXPECT_FALSE(hero_->pathValid);
    EXPECT_EQ(hero_->path.stepCount, 0);
    EXPECT_FLOAT_EQ(hero_->position().x, home_.x);
    EXPECT_FLOAT_EQ(hero_->position().y, home_.y);
}

TEST_F(PlayerClientTest, AStepThatFailsTheTestDropsTheWalk) {
    // A row of the town clear for ten cells.
    WorldPosition start = home_;
    // Rows are tried from ten cells on one side of home to nine on the other. Eleven cells, 0 to
    // 10, cover the ten steps of 32 units to the goal.
    for (int32_t row = 0; row < 20; ++row) {
        start = offsetFrom(home_, -160.0f, float(row - 10) * 32.0f);
        snapToGrid(start.x, start.y);
        bool clear = true;
        for (int32_t cell = 0; cell <= 10 && clear; ++cell)
            clear = hero_->testPosition(offsetFrom(start, float(cell) * 32.0f, 0.0f), PlayerClient::kMoveMask);
        if (clear) break;
    }
    hero_->teleportTo(start);
    const WorldPosition goal = offsetFrom(start, 320.0f, 0.0f);
    hero_->moveTo(goal);
    // 5 units of the first 32-unit step.
    hero_->update(kFrame);
    ASSERT_TRUE(hero_->waypointActive);
    ASSERT_GT(hero_->path.stepCount, 2);
    const WorldPosition first = hero_->waypoint;
    // The low three bits of a step hold its direction. Entry 1 is the step after the one under
    // way, so adding it to the current waypoint gives the second cell of the walk.
    const Vec2 step = directionToGridStep(hero_->path.steps[1] & 7);
    EntityClient& block = spare();
    block.setSolid(true);
    block.setSolidType(0);
    block.setRadius(12.0f);
    const WorldPosition second = offsetFrom(first, step.x, step.y);
    // The block is placed after the plan was made, so the path still leads through it and the
    // refusal comes in mid-walk.
    block.storePosition(second);
    block.storeOrigin(second);
    // 40 updates could cover 200 units, far more than the 32 to the first cell, so a walk that was
    // not dropped would show.
    for (int i = 0; i < 40; ++i) hero_->update(kFrame);
    EXPECT_FALSE(hero_->moveRequested);
    EXPECT_EQ(hero_->path.stepCount, 0);
    // The hero finishes the step it had begun and stands on the first waypoint, not between two
    // cells.
    EXPECT_NEAR(hero_->position().x, first.x, 0.01f);
    EXPECT_NEAR(hero_->position().y, first.y, 0.01f);
    block.setSolid(false);
    // With the way open again a new walk arrives.
    hero_->moveTo(goal);
    // About 288 units remain on the straight row, some 58 updates at 5 units each.
    for (int i = 0; i < 100; ++i) hero_->update(kFrame);
    EXPECT_NEAR(hero_->position().x, goal.x, 0.01f);
    EXPECT_NEAR(hero_->position().y, goal.y, 0.01f);
}

TEST_F(PlayerClientTest, AWalkStraightThroughABulkyEntityGoesRoundIt) {
    // A stretch of the town clear for eleven cells by five.
    WorldPosition start = home_;
    bool clear = false;
    // The search stops at the first open stretch. Two cells to either side leave room for the way
    // round.
    for (int32_t row = 0; row < 20 && !clear; ++row) {
        start = offsetFrom(home_, -160.0f, float(row - 10) * 32.0f);
        snapToGrid(start.x, start.y);
        clear = true;
        for (int32_t cell = 0; cell <= 10 && clear; ++cell)
            for (int32_t across = -2; across <= 2 && clear; ++across)
                clear = hero_->testPosition(offsetFrom(start, float(cell) * 32.0f, float(across) * 32.0f),
                                            PlayerClient::kMoveMask);
    }
    ASSERT_TRUE(clear);
    hero_->teleportTo(start);
    // The hero's mirror as wide as the sample content's heroes.
    hero_->tableEntity()->setRadius(16.0f);
    // As wide as a lifestone, on the straight way's fourth cell: its bulk
    // refuses the cells beside it as well as its own.
    EntityClient& stone = spare();
    stone.setSolid(true);
    stone.setSolidType(0);
    // With the hero's 16 this keeps the two middles 40 apart. The cell beside the stone, 32 away,
    // is refused, while the one two rows over, 64 away, is open.
    stone.setRadius(24.0f);
    const WorldPosition middle = offsetFrom(start, 128.0f, 0.0f);
    stone.storePosition(middle);
    stone.storeOrigin(middle);
    const WorldPosition goal = offsetFrom(start, 256.0f, 0.0f);
    hero_->moveTo(goal);
    float closest = 1e9f;
    for (int i = 0; i < 200; ++i) {
        hero_->update(kFrame);
        // The distance is taken after each update, so cutting through the stone on the way would
        // be caught even if the goal is reached.
        closest = std::min(closest, vec2Length(hero_->position().offsetTo(middle)));
    }
    EXPECT_NEAR(hero_->position().x, goal.x, 0.01f);
    EXPECT_NEAR(hero_->position().y, goal.y, 0.01f);
    EXPECT_GE(closest, hero_->getRadius() + stone.radius()) << "never inside the bulk";
    stone.setSolid(false);
}

// Walls over the whole level but for a winding corridor one cell wide: rows
// 1, 3 .. 25 joined at their ends by turns at x 26 and x 1, all within the
// path finder's square around (1, 1). The road from (1, 1) to (16, 21) is
// longer than a path holds.
void carveWindingCorridor(Level& level) {
    const int32_t width = level.layout->geometry.levelCellWidth;
    // Every slot's cells are made before they are overwritten.
    for (int32_t y = 0; y < width; ++y)
        for (int32_t x = 0; x < width; ++x) level.isCellBlocked(x, y);
    BitGrid& cells = level.layout->blockedCells;
    for (int32_t y = 0; y < width; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inside = x >= 1 && x <= 26 && y >= 1 && y <= 25;
            const bool corridor = inside && y % 2 == 1;
            // Row 2 opens at x 26 (2 / 2 is odd) and row 4 at x 1 (4 / 2 is even), so the corridor
            // runs right along row 1, left along row 3 and so on.
            const bool turn = inside && y % 2 == 0 && x == ((y / 2) % 2 == 1 ? 26 : 1);
            // Cells are stored row by row. A set bit is a wall and a cleared one is open.
            const size_t at = size_t(x) + size_t(y) * size_t(width);
            if (corridor || turn)
                cells.reset(at);
            else
                cells.set(at);
        }
    }
}

// Cell (0, 0) stands at the grid offset itself, so cell 16 is 16 widths further on. The level is
// fixed at 0, the one the corridor is carved in.
WorldPosition cellMiddle(int32_t x, int32_t y) {
    return WorldPosition{0, gGameData->gridOffsetX + float(x) * gGameData->gridWidth,
                         gGameData->gridOffsetY + float(y) * gGameData->gridHeight, true};
}

TEST_F(PlayerClientTest, ARoadLongerThanAPathHoldsIsPlannedOnWhereItWasCut) {
    Level* level = gWorld->getLevel(0);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->layout, nullptr);
    // This is a copy, not a reference, so carving leaves it untouched and it can be put back after
    // the walk.
    const BitGrid kept = level->layout->blockedCells;
    carveWindingCorridor(*level);
    ASSERT_LT(hero_->getRadius(), gGameData->gridWidth) << "the corridor is one cell wide";
    // Ten full rows of 25 steps, ten turns of 2 and 15 steps along row 21 make about 285 steps.
    const WorldPosition goal = cellMiddle(16, 21);
    hero_->teleportTo(cellMiddle(1, 1));
    // At 4000 the hero covers 200 units a frame, so the long road fits into the 200 updates below.
    hero_->stats.set(PlayerClient::kMovementStat, 4000);
    hero_->moveTo(goal);
    hero_->update(kFrame);
    EXPECT_EQ(hero_->path.stepCount, PathRecord::kMaxSteps);
    EXPECT_TRUE(hero_->pathCut);
    int32_t plans = 1;
    for (int i = 0; i < 200 && hero_->pathValid; ++i) {
        const bool cutBefore = hero_->pathCut;
        hero_->update(kFrame);
        // A new plan shows as the cut flag dropping while the path is still valid. Arrival also
        // ends the path, so it is not counted as a plan.
        if (cutBefore && !hero_->pathCut && hero_->pathValid) ++plans;
    }
    level->layout->blockedCells = kept;
    EXPECT_EQ(plans, 2) << "planned once more where the first record ran out";
    EXPECT_NEAR(hero_->position().x, goal.x, 0.01f);
    EXPECT_NEAR(hero_->position().y, goal.y, 0.01f);
    EXPECT_FALSE(hero_->pathValid);
}

TEST_F(PlayerClientTest, TheHeroObservesUnderItsOwnKeyUntilItGoes) {
    // Client and server share one gWorld, so the client's hero needs a key apart from the server
    // hero's, which is its entity number.
    const World::Observer* observer = gWorld->findObserver(PlayerClient::kObserverKey);
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(observer->currentLevel, 0);
    hero_->teleportTo(WorldPosition{1, 500.0f, 500.0f, true});
    EXPECT_EQ(gWorld->findObserver(PlayerClient::kObserverKey), observer) << "one key, moved along";
    EXPECT_EQ(observer->currentLevel, 1);
    const int32_t serverKey = gServerHost->connectionAt(0)->hero->entityNumber();
    ASSERT_NE(gWorld->findObserver(serverKey), nullptr);
    gClientSystem->leaveGame(false);
    // Leaving the game ends the client's hero, so the borrowed pointer is cleared. The observer
    // found earlier is not read again either.
    hero_ = nullptr;
    EXPECT_EQ(gWorld->findObserver(PlayerClient::kObserverKey), nullptr);
    EXPECT_EQ(gWorld->findObserver(-1), nullptr) << "nor the client's own";
    EXPECT_NE(gWorld->findObserver(serverKey), nullptr) << "the server's hero stays";
}

TEST_F(PlayerClientTest, AFarTargetIsLetGoUnlessItIsAnOwnNpc) {
    hero_->maxSelectedDistance = 600.0f;
    hero_->covenant = 2;
    struct Case {
        const char* name;
        float distance;
        bool npc;
        int32_t covenant;
        bool kept;
    };
    // The limit is 600, so 620 is just beyond it. The covenant 2 matches the hero's and keeps the
    // NPC, while 3 does not.
    const Case cases[] = {
        {"near", 300.0f, false, -1, true},
        {"far", 620.0f, false, -1, false},
        {"far own NPC", 620.0f, true, 2, true},
        {"far NPC of another covenant", 620.0f, true, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityClient& other = spare();
        other.isNpc = c.npc;
        other.covenant = c.covenant;
        other.storePosition(offsetFrom(home_, 0.0f, c.distance));
        hero_->targetNumber(kSpareSlot);
        // The pending skill is set anew for each case, because losing the target also drops it to
        // -1.
        hero_->pendingSkillTree = 1;
        hero_->pendingSkillIndex = 2;
        hero_->update(kFrame);
        EXPECT_EQ(hero_->target, c.kept ? kSpareSlot : -1);
        EXPECT_EQ(hero_->pendingSkillTree, c.kept ? 1 : -1);
    }
}

TEST_F(PlayerClientTest, ADeadHeroIsKindOneUnlessTheLostGameIsNotYetEnding) {
    EntityClient& table = *hero_->tableEntity();
    struct Case {
        const char* name;
        bool lost;
        bool endPending;
        int32_t kind;
    };
    const Case cases[] = {
        {"dead", false, false, 1},
        {"dead in a lost game", true, false, 0},
        {"dead once the lost game ends", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind starts from 0 in each case, so a 1 left by the case before cannot pass for a
        // result.
        hero_->interactionKind = 0;
        gGameClient->lost = c.lost;
        gGameClient->endPending = c.endPending;
        table.setMaxHealth(50);
        table.setHealth(0);
        hero_->update(kFrame);
        EXPECT_EQ(hero_->interactionKind, c.kind);
    }
    gGameClient->lost = false;
    gGameClient->endPending = false;
    table.setHealth(50);
    hero_->update(kFrame);
    // The last case left the kind at 1, so this shows that an update takes it back once the hero
    // has health again.
    EXPECT_EQ(hero_->interactionKind, 0);
}

}  // namespace
