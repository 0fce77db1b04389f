#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/Driver.h"
#include "engine/core/WorldPosition.h"
#include "gamedata/GameData.h"
#include "gamedata/WorldLookups.h"

namespace {
struct StartSeen {
    WorldPosition start;
    float gridSize = 0.0f, gridHeight = 0.0f, gridOffset = 0.0f, levelWidth = 0.0f, levelHeight = 0.0f;
    int exitCode = -1;
};

StartSeen startOn(const std::string& base) {
    StartSeen seen;
    DriverOptions options;
    options.baseFolder = base;
    options.frames = 1;
    options.afterFrame = [&](int) {
        ASSERT_NE(gGameData, nullptr);
        seen.start = gGameData->getStartPosition();
        seen.gridSize = gGameData->gridWidth;
        seen.gridHeight = gGameData->gridHeight;
        seen.gridOffset = gGameData->gridOffsetX;
        seen.levelWidth = gGameData->levelWidth;
        seen.levelHeight = gGameData->levelHeight;
    };
    seen.exitCode = runDriver(options).exitCode;
    return seen;
}
}  // namespace

// After the real start-up on the content pack a new hero starts on level 0,
// inside it and on the rules' collision grid.
TEST(StartPositionStartup, ContentPlacesHeroesOnTheGridInsideTheFirstLevel) {
    const StartSeen seen = startOn(std::string(THORNVALE_SOURCE_DIR) + "/content");
    EXPECT_EQ(seen.exitCode, 0);
    EXPECT_TRUE(seen.start.valid);
    EXPECT_EQ(seen.start.level, 0);
    EXPECT_GE(seen.start.x, 0.0f);
    EXPECT_LT(seen.start.x, seen.levelWidth);
    EXPECT_GE(seen.start.y, 0.0f);
    EXPECT_LT(seen.start.y, seen.levelHeight);
    ASSERT_GT(seen.gridSize, 0.0f);
    ASSERT_GT(seen.gridHeight, 0.0f);
    EXPECT_EQ(std::fmod(seen.start.x - seen.gridOffset, seen.gridSize), 0.0f);
    EXPECT_EQ(std::fmod(seen.start.y - seen.gridOffset, seen.gridHeight), 0.0f);
}

// On the fixture rules a new hero starts in the middle tile of level 0,
// snapped to the rules' grid: tile (24, 24) of 64 units gives (1536, 1472),
// and the grid of 32 offset by 16 moves it to (1552, 1488).
TEST(StartPositionStartup, FixtureRulesPlaceHeroesOnTheGrid) {
    const StartSeen seen = startOn(std::string(THORNVALE_FIXTURES) + "/startup/rules");
    EXPECT_EQ(seen.exitCode, 0);
    EXPECT_EQ(seen.start.level, 0);
    EXPECT_EQ(seen.start.x, 1552.0f);
    EXPECT_EQ(seen.start.y, 1488.0f);
    EXPECT_TRUE(seen.start.valid);
}
