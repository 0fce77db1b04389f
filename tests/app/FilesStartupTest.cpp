#include <gtest/gtest.h>

#include "driver/Driver.h"
#include "engine/core/PlatformSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/files/ZipMaker.h"
#include "engine/resources/ResourceSystem.h"

// The real start-up mounts the archives after the log opens, prints the
// folders, runs the loader thread and stops it, and reports file statistics.
TEST(FilesStartup, ArchivesFoldersLoaderAndStatistics) {
    TempFolder baseFolder("thornvale-files-base-");
    const std::string& base = baseFolder.path;
    ASSERT_TRUE(writeWholeFile(base + "/User/default.cfg", ""));
    ASSERT_TRUE(writeWholeFile(base + "/Expansions/Ashgrave/Assets/expansionPresent.txt", ""));
    // The start-up loads the database: its list files must exist, empty or not.
    ASSERT_TRUE(writeWholeFile(base + "/Assets/Database/database.dbl", "rules.gdb 0\n"));
    // The game data need the rules' data version.
    ASSERT_TRUE(writeWholeFile(base + "/Assets/Database/rules.gdb", "GameSystem {\n    Version \"1.029\"\n}\n"));
    ASSERT_TRUE(writeWholeFile(base + "/Expansions/Ashgrave/Assets/Database/databaseExp1.dbl", ""));
    ASSERT_TRUE(writeZip(base + "/Assets/pack.zip", {{"../evil.txt", "evil"}, {"Text/hello.txt", "hi"}}));

    DriverOptions options;
    options.baseFolder = base;
    options.frames = 3;
    // A text resource inside the archive, asked for in other letter case,
    // through the console command and the loader thread.
    options.script = {"printResourceInfo TEXT\\Hello.TXT", "printResourceInfo nothere.txt"};
    bool loaderRan = false, expansionSeen = false;
    options.afterFrame = [&](int) {
        loaderRan = loaderRan || (gResourceSystem && gResourceSystem->isRunning());
        expansionSeen = gPlatformSystem && gPlatformSystem->expansionPresent;
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(loaderRan);
    EXPECT_TRUE(expansionSeen);
    EXPECT_EQ(gResourceSystem, nullptr);
    EXPECT_EQ(gFileSystem, nullptr);

    std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Asset dir - " + base + "/Assets\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Writable user dir - " + result.writableUserFolder + "\n"), std::string::npos);
    EXPECT_NE(log.find("pack.zip: member \"../evil.txt\" left out (unsafe path)"), std::string::npos);
    EXPECT_NE(log.find("This type doesn't support printInfo yet"), std::string::npos);
    EXPECT_NE(log.find("nothere.txt file doesn't exist"), std::string::npos);
    EXPECT_NE(log.find("Virtual Files opened : "), std::string::npos);
    EXPECT_EQ(log.find("Virtual Files opened : 0\n"), std::string::npos);
    EXPECT_NE(log.find("File System Stats"), std::string::npos);
    EXPECT_NE(log.find("Real Files opened    : "), std::string::npos);
    EXPECT_NE(log.find("No files are open"), std::string::npos);
    EXPECT_LT(log.find("File System Stats"), log.find("Memory System Stats"));
    EXPECT_EQ(readWholeFile(base + "/evil.txt"), "");
}
