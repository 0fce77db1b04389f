#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/WorldPosition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// The sample world (Standard, seed 2): the town 0 borders heaths 1 and 2;
// the barrows 3 lie below 2, the barrows 8 below 7.
class WorldActivity : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<WorldgenEnvironment>(contentBase());
        buildSampleWorld(*gWorld);
    }
    void TearDown() override { env_.reset(); }

    static std::string held() {
        std::string text;
        for (int32_t i = 0; i < gWorld->levelCount; ++i)
            if (gWorld->getLevel(i)->layout) text += (text.empty() ? "" : " ") + std::to_string(i);
        return text;
    }
    static WorldPosition middleOf(int32_t level) {
        return WorldPosition{level, gLevelWidthUnits * 0.5f, gLevelHeightUnits * 0.5f, true};
    }

    std::unique_ptr<WorldgenEnvironment> env_;
};
}  // namespace

// Keys that exist already change nothing; one town observer at most; an
// unknown key or a position without a level moves nothing.
TEST_F(WorldActivity, ObserversAreAddedOnce) {
    World& w = *gWorld;
    w.addObserver(-1, 1);
    EXPECT_EQ(held(), "0 1 2 3 5 6 7 8");
    w.addObserver(-1, 4);
    EXPECT_EQ(w.observers.at(-1)->centreLevel, 1);
    w.addTownObserver();
    w.addTownObserver();
    EXPECT_EQ(w.observers.size(), 2u);
    EXPECT_EQ(w.observers.count(-2), 1u);

    int32_t centre = 99;
    w.updateObserver(7, middleOf(5), &centre);
    EXPECT_EQ(centre, -1);
    centre = 99;
    w.updateObserver(-1, WorldPosition{-1, 0.0f, 0.0f, true}, &centre);
    EXPECT_EQ(centre, -1);
    EXPECT_EQ(w.observers.at(-1)->centreLevel, 1);
    w.removeObserver(12);
    EXPECT_EQ(w.observers.size(), 2u);

    // An unbuilt world takes no town observer.
    World unbuilt;
    unbuilt.addTownObserver();
    EXPECT_TRUE(unbuilt.observers.empty());
}

// Removing an observer lets go of exactly what it holds: the town observer
// took no stair levels, so its removal leaves the walker's barrows held.
TEST_F(WorldActivity, RemovalReleasesWhatWasHeld) {
    World& w = *gWorld;
    w.addTownObserver();
    EXPECT_EQ(held(), "0 1 2");
    w.addObserver(-1, 1);
    w.removeObserver(-2);
    EXPECT_EQ(held(), "0 1 2 3 5 6 7 8");
    EXPECT_EQ(w.getLevel(3)->layout->uses, 1);
    w.removeObserver(-1);
    EXPECT_EQ(held(), "");

    // A town observer that is moved takes the stairs of its new block and
    // gives back the old block as it took it.
    w.addTownObserver();
    w.addObserver(4, 0);
    int32_t centre = -1;
    w.updateObserver(-2, middleOf(1), &centre);
    EXPECT_EQ(centre, 1);
    w.updateObserver(4, middleOf(1), &centre);
    w.removeObserver(4);
    EXPECT_EQ(held(), "0 1 2 3 5 6 7 8");
    EXPECT_EQ(w.getLevel(3)->layout->uses, 1);
    EXPECT_EQ(w.getLevel(0)->layout->displayUses, 1);
    w.removeObserver(-2);
    EXPECT_EQ(held(), "");
}
