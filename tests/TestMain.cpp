#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/SystemTable.h"
#include "engine/core/CriticalSection.h"
#include "platform/linux/LinuxCriticalSection.h"
#include "support/TestSupport.h"

#define THORNVALE_LEAK_OPTIONS "suppressions=" THORNVALE_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0"

// Leak detection knows the third-party leaks of tests/lsan.supp in every test
// program, however it is started, and in the programs the tests start.
extern "C" const char* __lsan_default_options() { return THORNVALE_LEAK_OPTIONS; }

namespace {
int threadCount() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 1;
    int count = 0;
    while (dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

// The GL driver and the sound library end their threads from their own exit
// handlers. The leak check stops every thread to scan it, and its tracer can
// crash on a thread caught half-way out under load, failing a test that
// passed. Registered first, this runs after those handlers and before the
// check: it waits (at most two seconds) until this thread is alone.
void waitForOtherThreadsToEnd() {
    for (int i = 0; i < 200 && threadCount() > 1; ++i) usleep(10000);
}

// After every test no system may be left in its global and no hook set, so
// that each test passes alone and in any order. A test that leaves one fails
// the run, named.
class NothingLeftBehind : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        std::vector<std::string> left;
        for (const std::string& hook : hooksLeftSet())
            if (hook != "CriticalSection factory") left.push_back(hook);
        if (CriticalSection::factory() != &LinuxCriticalSection::make) left.emplace_back("CriticalSection factory");
        for (const SystemRow& row : systemRows())
            if (!row.exists || row.exists()) left.emplace_back(row.name);
        if (left.empty()) return;
        std::string names;
        for (const std::string& name : left) names += " " + name;
        ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " left set:" << names;
    }
};
}  // namespace

int main(int argc, char** argv) {
    setenv("LSAN_OPTIONS", THORNVALE_LEAK_OPTIONS, 0);
    atexit(waitForOtherThreadsToEnd);
    // Systems make their locks through the platform's factory, as in the game.
    CriticalSection::setFactory(&LinuxCriticalSection::make);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NothingLeftBehind());
    const std::string runFolder = beginTestRunFolder();
    const int result = RUN_ALL_TESTS();
    endTestRunFolder(runFolder);
    return result;
}
