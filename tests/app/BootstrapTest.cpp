#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "app/Application.h"
#include "app/SystemTable.h"
#include "driver/Driver.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "platform/linux/LinuxTimerSystem.h"

namespace {
bool gOldTimerDeleted = false;
class MarkedTimer : public LinuxTimerSystem {
public:
    ~MarkedTimer() override { gOldTimerDeleted = true; }
};

// A table of the test's own and a temporary user folder for the rows that
// open files; whatever the table made goes, even after a failed assertion.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        locks_ = CriticalSection::factory();
        home_ = makeTempFolder("thornvale-boot-");
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        setenv("THORNVALE_HEADLESS", "1", 1);
    }
    void TearDown() override {
        table.destroyAll();
        CriticalSection::setFactory(locks_);
        removeTempFolder(home_);
    }
    SystemTable table;

private:
    ProcessStateGuard keep_;
    std::string home_;
    CriticalSection::Factory locks_ = nullptr;
};
}  // namespace

TEST_F(TableTest, BootstrapReplacesPlatformObjectsAndKeepsCreateOnceOnes) {
    DebugSystem* existingConsole = new DebugSystem();
    gDebugSystem = existingConsole;
    gTimerSystem = new MarkedTimer();
    gOldTimerDeleted = false;
    table.createStage(SystemStage::Bootstrap);
    EXPECT_EQ(gDebugSystem, existingConsole);  // create-once: kept
    EXPECT_TRUE(gOldTimerDeleted);             // replace: old deleted
    EXPECT_NE(dynamic_cast<LinuxTimerSystem*>(gTimerSystem), nullptr);
    LogSystem* firstLog = gLogSystem;
    table.createStage(SystemStage::Bootstrap);
    EXPECT_NE(gLogSystem, firstLog);
    EXPECT_EQ(gDebugSystem, existingConsole);
    ASSERT_NE(gPlatformSystem, nullptr);
    ASSERT_NE(gFileSystem, nullptr);
    ASSERT_NE(gSystemInfo, nullptr);
    table.destroyAll();
    EXPECT_EQ(gDebugSystem, nullptr);
    EXPECT_EQ(gTimerSystem, nullptr);
}

TEST(ReplaceStep, NewObjectIsMadeBeforeTheOldOneGoes) {
    struct Thing {
        int* deletions;
        ~Thing() { ++*deletions; }
    };
    int deletions = 0;
    Thing* global = new Thing{&deletions};
    replaceSystem(global, new Thing{&deletions});
    EXPECT_EQ(deletions, 1);
    delete global;
    int* counter = nullptr;
    createSystemOnce(counter);
    int* kept = counter;
    createSystemOnce(counter);
    EXPECT_EQ(counter, kept);
    delete counter;
}

// The whole table on the sample content: every row is made, each system is
// deleted in exactly the reverse order of its making, and nothing a row
// installed is left behind.
TEST_F(TableTest, FullTableGoesDownInExactReverseAndClearsEveryHook) {
    CriticalSection::setFactory(nullptr);
    ASSERT_TRUE(hooksLeftSet().empty());

    ASSERT_EQ(chdir(THORNVALE_SOURCE_DIR "/content"), 0);
    for (int stage = 0; stage < int(SystemStage::Count); ++stage) {
        if (SystemStage(stage) == SystemStage::GameData) gDatabase->load();
        table.createStage(SystemStage(stage));
    }
    EXPECT_EQ(table.created.size(), systemRows().size());
    EXPECT_FALSE(hooksLeftSet().empty());
    table.destroyAll();

    std::vector<std::string> reversed(table.created.rbegin(), table.created.rend());
    EXPECT_EQ(table.destroyed, reversed);
    // The database goes after the game data whose lists point into it.
    auto at = [&](const char* name) {
        return std::find(table.destroyed.begin(), table.destroyed.end(), name) - table.destroyed.begin();
    };
    EXPECT_LT(at("gameData"), at("database"));
    EXPECT_EQ(hooksLeftSet(), std::vector<std::string>{});
}
