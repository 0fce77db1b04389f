/*
 * Checks that start-up builds gGameData from the rules in a base folder, hands the grid and level
 * size on to the engine's globals, and ends the program when the data carry another version. Good
 * data run inside the test process through runDriver, where a callback copies the live values into
 * RulesSeen before shutdown deletes gGameData. The mismatch runs in a child process, as it would
 * otherwise end the tests too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/Driver.h"
#include "engine/core/MathUtils.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
const std::string kRules = std::string(THORNVALE_FIXTURES) + "/startup/rules";

// Runs the driver in a child process on base; returns its exit status and
// what it wrote to stderr.
int runDriverProcess(const std::string& base, std::string& errors) {
    std::string dataHome = makeTempFolder("thornvale-gdstart-");
    std::string errFile = dataHome + "/stderr.txt";
    const int status = runProgram(THORNVALE_DRIVER, {base, "--frames", "1", "--data-home", dataHome}, errFile);
    // The error file lies inside the data home, so it must be read before the folder is removed.
    errors = readWholeFile(errFile);
    removeTempFolder(dataHome);
    return status;
}

// What one frame of the real start-up on base shows of the rules.
struct RulesSeen {
    // The paired defaults differ (0 against -1), so a snapshot that was never filled cannot pass
    // the equality checks.
    int32_t maxLevel = 0, rulesMaxLevel = -1;
    float gridSize = 0.0f, gridOffset = 0.0f, levelWidth = 0.0f;
    float rulesGridSize = -1.0f, rulesGridOffset = -1.0f, rulesLevelWidth = -1.0f;
    DriverResult result;
};

RulesSeen startOn(const std::string& base) {
    RulesSeen seen;
    DriverOptions options;
    options.baseFolder = base;
    options.frames = 1;
    options.afterFrame = [&](int) {
        // A failed ASSERT leaves only this lambda; startOn goes on and returns the defaults.
        ASSERT_NE(gGameData, nullptr);
        const DatabaseEntry* rules = gDatabase->findEntry("GameSystem");
        ASSERT_NE(rules, nullptr);
        seen.maxLevel = gGameData->maxLevel;
        // Taken from the database entry itself, so it checks gGameData against its source. The
        // three rules values below come from gGameData and check the engine's globals instead.
        seen.rulesMaxLevel = rules->getInt("MaxLevel");
        seen.gridSize = gGridSizeX;
        seen.gridOffset = gGridOffset;
        seen.levelWidth = gLevelWidthUnits;
        seen.rulesGridSize = gGameData->gridWidth;
        seen.rulesGridOffset = gGameData->gridOffsetX;
        seen.rulesLevelWidth = gGameData->levelWidth;
    };
    seen.result = runDriver(options);
    return seen;
}
}  // namespace

TEST(GameDataStartup, ContentBuildsTheRegistry) {
    const RulesSeen seen = startOn(kContent);
    EXPECT_EQ(seen.result.exitCode, 0);
    EXPECT_GT(seen.maxLevel, 0);
    // Equality alone would also hold for two zeros, hence the check above that the level is
    // positive.
    EXPECT_EQ(seen.maxLevel, seen.rulesMaxLevel);
    // The shell copies the rules' grid into the maths' grid settings, and the
    // level size into world positions.
    EXPECT_GT(seen.gridSize, 0.0f);
    EXPECT_EQ(seen.gridSize, seen.rulesGridSize);
    EXPECT_EQ(seen.gridOffset, seen.rulesGridOffset);
    EXPECT_GT(seen.levelWidth, 0.0f);
    EXPECT_EQ(seen.levelWidth, seen.rulesLevelWidth);
    EXPECT_EQ(gGameData, nullptr);  // deleted at shutdown
    std::string log = readWholeFile(seen.result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Version 1.029\n\n"), std::string::npos);
    EXPECT_EQ(log.find("don't match"), std::string::npos);
}

TEST(GameDataStartup, FixtureRulesSetTheGridAndTheLevelSize) {
    const RulesSeen seen = startOn(kRules);
    EXPECT_EQ(seen.result.exitCode, 0);
    EXPECT_EQ(seen.maxLevel, 30);
    EXPECT_EQ(seen.gridSize, 32.0f);
    EXPECT_EQ(seen.gridOffset, 16.0f);
    // 48 * 64 = 3072 is exact in a float, so plain equality is enough. Fixed numbers also catch an
    // error that both sides of a comparison would share.
    EXPECT_EQ(seen.levelWidth, 48.0f * 64.0f);
    EXPECT_EQ(gGameData, nullptr);
    std::string log = readWholeFile(seen.result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Version 1.029\n\n"), std::string::npos);
    EXPECT_EQ(log.find("don't match"), std::string::npos);
}

TEST(GameDataStartup, DataOfAnotherVersionEndTheProgram) {
    std::string base = makeTempFolder("thornvale-gdbase-");
    // Works on a copy, so the shared fixture keeps its version for the other test.
    std::filesystem::copy(kRules, base, std::filesystem::copy_options::recursive);
    std::string rulesPath = base + "/Assets/Database/rules.gdb";
    std::string rules = readWholeFile(rulesPath);
    size_t at = rules.find("Version \"1.029\"");
    ASSERT_NE(at, std::string::npos);
    // The 15 characters are the word, the space and the quoted number: 7 + 1 + 7. Only the version
    // changes, and the length of the file stays the same.
    rules.replace(at, 15, "Version \"1.030\"");
    ASSERT_TRUE(writeWholeFile(rulesPath, rules));

    std::string errors;
    EXPECT_EQ(runDriverProcess(base, errors), 1);
    EXPECT_NE(errors.find("Version mismatch! Please apply the latest patch (even if you have applied it before). "
                          "Note: some mods can also cause this issue."),
              std::string::npos)
        << errors;
    removeTempFolder(base);
}
