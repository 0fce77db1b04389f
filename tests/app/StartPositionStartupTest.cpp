#include <gtest/gtest.h>

#include <string>

#include "driver/Driver.h"
#include "engine/core/WorldPosition.h"
#include "gamedata/GameData.h"
#include "gamedata/WorldLookups.h"

// After the real start-up on the sample content a new hero starts in the
// middle tile of level 0, snapped to the rules' grid: tile (24, 24) of 64
// units gives (1536, 1472), and the grid of 32 offset by 16 moves it to
// (1552, 1488).
TEST(StartPositionStartup, SampleContentPlacesHeroesOnTheGrid) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 1;
    WorldPosition start;
    options.afterFrame = [&](int) {
        ASSERT_NE(gGameData, nullptr);
        start = gGameData->getStartPosition();
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(start.level, 0);
    EXPECT_EQ(start.x, 1552.0f);
    EXPECT_EQ(start.y, 1488.0f);
    EXPECT_TRUE(start.valid);
}
