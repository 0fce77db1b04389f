#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/Driver.h"
#include "engine/core/MathUtils.h"
#include "engine/core/WorldPosition.h"
#include "gamedata/GameData.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Runs the driver in a child process on base; returns its exit status and
// what it wrote to stderr.
int runDriverProcess(const std::string& base, std::string& errors) {
    std::string dataHome = makeTempFolder("thornvale-gdstart-");
    std::string errFile = dataHome + "/stderr.txt";
    const int status = runProgram(THORNVALE_DRIVER, {base, "--frames", "1", "--data-home", dataHome}, errFile);
    errors = readWholeFile(errFile);
    return status;
}
}  // namespace

TEST(GameDataStartup, SampleContentBuildsTheRegistry) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    float gridSize = 0.0f, gridOffset = 0.0f, levelWidth = 0.0f;
    int32_t maxLevel = 0;
    options.afterFrame = [&](int) {
        ASSERT_NE(gGameData, nullptr);
        maxLevel = gGameData->maxLevel;
        gridSize = gGridSizeX;
        gridOffset = gGridOffset;
        levelWidth = gLevelWidthUnits;
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(maxLevel, 30);
    // The shell copies the rules' grid into the maths' grid settings.
    EXPECT_EQ(gridSize, 32.0f);
    EXPECT_EQ(gridOffset, 16.0f);
    EXPECT_EQ(levelWidth, 48.0f * 64.0f);  // and the level size into world positions
    EXPECT_EQ(gGameData, nullptr);         // deleted at shutdown
    std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Version 1.029\n\n"), std::string::npos);
    EXPECT_EQ(log.find("don't match"), std::string::npos);
}

TEST(GameDataStartup, DataOfAnotherVersionEndTheProgram) {
    std::string base = makeTempFolder("thornvale-gdbase-");
    std::filesystem::copy(kContent, base, std::filesystem::copy_options::recursive);
    std::string rulesPath = base + "/Assets/Database/gamesystem.gdb";
    std::string rules = readWholeFile(rulesPath);
    size_t at = rules.find("Version \"1.029\"");
    ASSERT_NE(at, std::string::npos);
    rules.replace(at, 15, "Version \"1.030\"");
    ASSERT_TRUE(writeWholeFile(rulesPath, rules));

    std::string errors;
    EXPECT_EQ(runDriverProcess(base, errors), 1);
    EXPECT_NE(errors.find("Version mismatch! Please apply the latest patch (even if you have applied it before). "
                          "Note: some mods can also cause this issue."),
              std::string::npos)
        << errors;
}
