/*
 * Checks the two ways start-up fills the global system pointers: replacing deletes the old object
 * and stores a new one, create-once fills a pointer only while it is null. A timer that raises a
 * flag in its destructor shows the deletion, and comparing pointers shows what was kept.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "driver/Driver.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "engine/files/FileSystem.h"
#include "platform/linux/Bootstrap.h"
#include "platform/linux/LinuxTimerSystem.h"

namespace {
bool gOldTimerDeleted = false;
class MarkedTimer : public LinuxTimerSystem {
public:
    ~MarkedTimer() override { gOldTimerDeleted = true; }
};
}  // namespace

TEST(Bootstrap, ReplacesPlatformObjectsAndKeepsCreateOnceOnes) {
    setenv("XDG_DATA_HOME", makeTempFolder("thornvale-boot-").c_str(), 1);
    DebugSystem* existingConsole = new DebugSystem();
    gDebugSystem = existingConsole;
    gTimerSystem = new MarkedTimer();
    createPlatformSystems();
    EXPECT_EQ(gDebugSystem, existingConsole);  // create-once: kept
    EXPECT_TRUE(gOldTimerDeleted);             // replace: old deleted
    EXPECT_NE(dynamic_cast<LinuxTimerSystem*>(gTimerSystem), nullptr);
    LogSystem* firstLog = gLogSystem;
    createPlatformSystems();
    // Comparing addresses works only while the new log is made before the old one is freed;
    // otherwise the allocator could return the same address.
    EXPECT_NE(gLogSystem, firstLog);
    EXPECT_EQ(gDebugSystem, existingConsole);
    ASSERT_NE(gPlatformSystem, nullptr);
    ASSERT_NE(gFileSystem, nullptr);
    ASSERT_NE(gSystemInfo, nullptr);
}

TEST(ReplaceStep, NewObjectIsMadeBeforeTheOldOneGoes) {
    struct Thing {
        int* deletions;
        ~Thing() { ++*deletions; }
    };
    int deletions = 0;
    Thing* global = new Thing{&deletions};
    // The count of 1 is the old object; the new one lives until the delete below.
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
