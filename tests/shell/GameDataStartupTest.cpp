/*
 * Checks that start-up builds the game data from the sample content and refuses rules of another
 * version. The first test runs the driver in-process and copies values out in the frame callback,
 * because the global is null again once the driver returns. The second changes a copy of the
 * content and runs the driver as a child process, reading its exit status and stderr.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        execl(THORNVALE_DRIVER, THORNVALE_DRIVER, base.c_str(), "--frames", "1", "--data-home", dataHome.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit ends the forked copy without running the test
        // program's exit handlers.
        _exit(98);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    errors = readWholeFile(errFile);
    // A child ended by a signal gives -1, which no real exit status equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    EXPECT_EQ(gGameData, nullptr);  // deleted at shutdown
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
    // 15 is the length of the searched text, quotes included, so only the version changes.
    rules.replace(at, 15, "Version \"1.030\"");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the child reads it.
    std::ofstream(rulesPath, std::ios::binary | std::ios::trunc) << rules;

    std::string errors;
    EXPECT_EQ(runDriverProcess(base, errors), 1);
    EXPECT_NE(errors.find("Version mismatch! Please apply the latest patch (even if you have applied it before). "
                          "Note: some mods can also cause this issue."),
              std::string::npos)
        << errors;
}
