#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/SystemTable.h"
#include "driver/Driver.h"
#include "driver/HeadlessSystems.h"
#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/files/ZipMaker.h"

namespace {
const std::string kFixtures = std::string(THORNVALE_FIXTURES) + "/database";

// Starts the real program on a base folder, as the driver does, and leaves it
// running so that the test can look at what it loaded.
void startOn(const std::string& base, const std::string& dataHome) {
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("THORNVALE_HEADLESS", "1", 1);
    ASSERT_EQ(chdir(base.c_str()), 0);
    // No window: graphics and input are the headless ones.
    gSystems.options.graphics = new HeadlessGraphicsSystem();
    gSystems.options.input = new HeadlessInputSystem();
    appInit();
    gSystems.options.graphics = nullptr;
    gSystems.options.input = nullptr;
}

void stop() {
    gApp.running = false;
    appShutdown(true);
}

std::vector<std::string> list(const char* entry, const char* key) {
    std::vector<std::string> out;
    gDatabase->findEntry(entry)->getStringList(key, out);
    return out;
}
}  // namespace

TEST(DatabaseStartup, FixtureLoadsThroughTheRealStartUp) {
    ProcessStateGuard keep;
    // A copy of the fixture with one more database file, inside an archive.
    std::string base = makeTempFolder("thornvale-dbbase-");
    std::filesystem::copy(kFixtures + "/startup", base, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(
        writeZip(base + "/Assets/Extras.zip", {{"Database/zipped.gdb", "Third addsTo Parent {\n    List z1\n}\n"}}));
    const std::string dataHome = makeTempFolder("thornvale-dbstart-");
    startOn(base, dataHome);
    ASSERT_NE(gDatabase, nullptr);
    ASSERT_NE(gDatabase->findEntry("Child"), nullptr);
    EXPECT_EQ(gDatabase->findEntry("Child")->getString("RootOnly"), "fromRoot");
    // The override comes from the file found only by the folder scan.
    EXPECT_EQ(gDatabase->findEntry("Parent")->getString("Shared"), "patched");
    EXPECT_EQ(gDatabase->findEntry("Child")->getString("Shared"), "patched");
    EXPECT_EQ(list("Child", "List"), (std::vector<std::string>{"a1", "b1", "b2", "z1", "p1", "r1"}));
    EXPECT_EQ(subDatabaseOf(gDatabase->findEntry("First")->index), 8);  // the next free index
    EXPECT_EQ(subDatabaseOf(gDatabase->findEntry("Third")->index), 9);  // from the archive, scanned last

    std::vector<std::string> items;
    for (DatabaseEntry* e = gDatabase->firstEntryOfType(EntryTypeItem); e; e = gDatabase->nextEntryOfType(e))
        items.push_back(e->name);
    EXPECT_EQ(items, (std::vector<std::string>{"Sword", "Axe"}));  // GearBase is BaseOnly

    DatabaseEntry* sword = gDatabase->findEntry("Sword");
    EXPECT_EQ(sword->index, makeDatabaseIndex(3, 1));
    DatabaseEntry* fine = gDatabase->addGeneratedEntry("Sword-Fine", sword);
    ASSERT_NE(fine, nullptr);
    fine->setValue("Base", "Sword");
    EXPECT_EQ(fine->index, makeDatabaseIndex(7, 0));
    EXPECT_EQ(fine->getInt("Weight"), 3);

    // The event registry and the listener classes are up, the pool filled.
    ASSERT_NE(gEventSystem, nullptr);
    EXPECT_EQ(gEventSystem->poolSize(), size_t(EventSystem::kPoolFill));
    EXPECT_NE(gListenerClassRegistry, nullptr);
    stop();
    EXPECT_EQ(gDatabase, nullptr);
    EXPECT_EQ(gEventSystem, nullptr);
    EXPECT_EQ(gListenerClassRegistry, nullptr);
    removeTempFolder(base);
    removeTempFolder(dataHome);
}

TEST(DatabaseStartup, SampleContentLoads) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 1;
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Database: "), std::string::npos);
    EXPECT_EQ(log.find("Unknown"), std::string::npos);
}

TEST(DatabaseStartup, DuplicateSubDatabaseIndexIsFatal) {
    TempFolder home("thornvale-dbdup-");
    const std::string& dataHome = home.path;
    std::string errFile = dataHome + "/stderr.txt";
    EXPECT_EQ(
        runProgram(THORNVALE_DRIVER, {kFixtures + "/duplicate", "--frames", "1", "--data-home", dataHome}, errFile), 1);
    EXPECT_NE(readWholeFile(errFile).find("Critical Error: SubDatabase other.gdb has a duplicate index 2!"),
              std::string::npos);
    EXPECT_NE(readWholeFile(dataHome + "/Thornvale/User/log.txt").find("SubDatabase other.gdb has a duplicate"),
              std::string::npos);
}
