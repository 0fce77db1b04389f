// An actor's walking part: the grid steps a path record gives, which need no
// actor at all, then a monster's goal, its plan and its stop on the hall
// fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "engine/core/MathUtils.h"
#include "engine/core/Vector.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/MonsterWorld.h"

namespace {

ActorPath pathOf(std::initializer_list<int32_t> steps, int32_t current) {
    ActorPath path;
    for (int32_t step : steps) path.steps[path.stepCount++] = step;
    path.currentStep = current;
    return path;
}

WorldPosition unnormalised(float x, float y) {
    WorldPosition at;
    at.level = 0;
    at.x = x;
    at.y = y;
    return at;
}

TEST(ActorMovementTest, EachStepMovesOneGridCellInItsDirectionAndTheLastEmptiesThePath) {
    const float savedX = gGridSizeX, savedY = gGridSizeY;
    gGridSizeX = 32.0f;
    gGridSizeY = 16.0f;
    struct Case {
        const char* name;
        ActorPath path;
        float x, y;           // where the step lands
        int32_t stepCount;    // the path's length after it
        int32_t currentStep;  // the index after it
    };
    const Case cases[] = {
        {"north", pathOf({0, 2}, 0), 100.0f, 116.0f, 2, 1},
        {"north-east, the high bits ignored", pathOf({1 | 8, 2}, 0), 132.0f, 116.0f, 2, 1},
        {"west, the last step", pathOf({0, 6}, 1), 68.0f, 100.0f, 0, 2},
        {"south-west", pathOf({5}, 0), 68.0f, 84.0f, 0, 1},
        {"an index past the end: no step, the path empties", pathOf({2, 2}, 2), 100.0f, 100.0f, 0, 2},
        {"a negative index: no step, the path empties", pathOf({2}, -1), 100.0f, 100.0f, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorPath path = c.path;
        const WorldPosition next = ActorMovement::positionAlongDirection(unnormalised(100.0f, 100.0f), path);
        EXPECT_EQ(next.level, 0);
        EXPECT_FLOAT_EQ(next.x, c.x);
        EXPECT_FLOAT_EQ(next.y, c.y);
        EXPECT_EQ(path.stepCount, c.stepCount);
        EXPECT_EQ(path.currentStep, c.currentStep);
    }
    // Equal means the same level and the same exact place.
    EXPECT_TRUE(ActorMovement::positionEquals(unnormalised(4.0f, 5.0f), unnormalised(4.0f, 5.0f)));
    EXPECT_FALSE(ActorMovement::positionEquals(unnormalised(4.0f, 5.0f), unnormalised(4.0f, 5.001f)));
    WorldPosition elsewhere = unnormalised(4.0f, 5.0f);
    elsewhere.level = 1;
    EXPECT_FALSE(ActorMovement::positionEquals(unnormalised(4.0f, 5.0f), elsewhere));
    EXPECT_FLOAT_EQ(ActorMovement::positionDistance(unnormalised(1.0f, 2.0f), unnormalised(4.0f, 6.0f)), 5.0f);
    gGridSizeX = savedX;
    gGridSizeY = savedY;
}

TEST(ActorMovementTest, AGoalIsSnappedAndKeptWhileTheSameGoalComesAgain) {
    MonsterWorld world;
    const WorldPosition start = HallTiles::at(4, 4);
    Actor* actor = MonsterWorld::placeAwakeMonster("MonsterFixtureGrunt", start.x, start.y);
    Actor* friendOf = MonsterWorld::placeAwakeMonster("MonsterFixtureGrunt", HallTiles::at(8, 4).x, start.y);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(friendOf, nullptr);
    ActorMovement& walking = actor->movement();
    EXPECT_FALSE(walking.moving());
    EXPECT_TRUE(walking.atWaypoint());

    walking.walkToEntity(friendOf);
    EXPECT_TRUE(walking.moving());
    EXPECT_TRUE(walking.needsPath());
    EXPECT_EQ(walking.pathTargetEntity(), friendOf);
    WorldPosition snapped = friendOf->origin();
    snapToGrid(snapped.x, snapped.y);
    EXPECT_TRUE(ActorMovement::positionEquals(walking.pathGoal(), snapped));
    // The same goal while it walks changes nothing: the entity stays its aim.
    walking.walkTo(friendOf->origin());
    EXPECT_EQ(walking.pathTargetEntity(), friendOf);
    // Another goal is a plain place.
    walking.walkTo(HallTiles::at(4, 8));
    EXPECT_EQ(walking.pathTargetEntity(), nullptr);

    walking.planWalk(actor->position());
    EXPECT_FALSE(walking.needsPath());
    EXPECT_GT(walking.path().stepCount, 0);
    EXPECT_FALSE(walking.pathCut());
    walking.stopWalking(false);
    EXPECT_FALSE(walking.moving());
    EXPECT_FALSE(walking.needsPath());
    EXPECT_EQ(walking.path().stepCount, 0);
    EXPECT_EQ(walking.path().currentStep, 0);
    walking.stopWalking(true);
    EXPECT_FALSE(walking.stepping());
    EXPECT_TRUE(walking.atWaypoint());
    // Each actor walks on its own.
    EXPECT_FALSE(friendOf->movement().moving());
}

}  // namespace
