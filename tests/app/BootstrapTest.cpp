#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "app/Application.h"
#include "app/SystemTable.h"
#include "driver/Driver.h"
#include "driver/HeadlessSystems.h"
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

// Every register step runs after the bootstrap rows and every start step at a
// later stage; no two steps share a place, so their order is the table's and
// not an accident of row order.
TEST(TableSteps, EachStepHasAPlaceOfItsOwn) {
    std::vector<std::pair<int, int>> startPlaces, stopPlaces;
    for (const SystemRow& row : systemRows())
        for (const SystemStep& step : row.steps) {
            SCOPED_TRACE(stepName(row, step));
            ASSERT_NE(step.run, nullptr);
            if (step.kind == StepKind::Register) {
                EXPECT_EQ(step.stage, SystemStage::Bootstrap);
            }
            if (step.kind == StepKind::Start) {
                EXPECT_GT(step.stage, SystemStage::Bootstrap);
            }
            auto& places = step.kind == StepKind::Stop ? stopPlaces : startPlaces;
            const std::pair<int, int> place{int(step.stage), step.order};
            EXPECT_EQ(std::count(places.begin(), places.end(), place), 0);
            places.push_back(place);
        }
}

// The real start-up on the sample content: the steps run in the order of
// start-up, and on the way down the loader thread stops first (it may be
// loading for any system), then every started system in the reverse of its
// start.
TEST(TableSteps, StartUpRunsTheStepsInOrderAndStopsInReverse) {
    ProcessStateGuard keep;
    const std::string home = makeTempFolder("thornvale-steps-");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("THORNVALE_HEADLESS", "1", 1);
    ASSERT_EQ(chdir(THORNVALE_SOURCE_DIR "/content"), 0);
    gSystems.stepsRun.clear();
    gSystems.options.graphics = new HeadlessGraphicsSystem();
    gSystems.options.input = new HeadlessInputSystem();
    appInit();
    gSystems.options = SystemOptions{};
    const std::vector<std::string> started = gSystems.stepsRun;
    gApp.running = false;
    appShutdown(true);
    const std::vector<std::string> stopped(gSystems.stepsRun.begin() + ptrdiff_t(started.size()),
                                           gSystems.stepsRun.end());
    gSystems.stepsRun.clear();
    removeTempFolder(home);

    EXPECT_EQ(started, (std::vector<std::string>{
                           "debug.register",        "files.register",    "log.register",        "files.register",
                           "localization.register", "events.register",   "commands.register",   "uservars.register",
                           "profiler.register",     "names.register",    "platform.register",   "resources.register",
                           "shaders.register",      "graphics.register", "effects.register",    "resources.register",
                           "input.register",        "keys.register",     "sound.register",      "movies.register",
                           "sound.register",        "network.register",  "clientHost.register", "serverHost.register",
                           "portal.start",          "database.start",    "lighting.start",      "gameData.start",
                           "graphics.start",        "sound.start",       "world.start",         "ui.start",
                           "worldMap.start",        "miniMap.start",     "systemInfo.start",    "input.start",
                           "debug.start",           "timer.start",       "listeners.start",     "game.start",
                           "commands.start",        "graphics.start",    "gameClient.start",    "movies.start"}));
    EXPECT_EQ(stopped, (std::vector<std::string>{"resources.stop", "clientHost.stop", "serverHost.stop", "movies.stop",
                                                 "gameClient.stop", "input.stop", "miniMap.stop", "worldMap.stop",
                                                 "sound.stop", "portal.stop"}));

    // Past the loader and the hosts (which leave their games and close their
    // sockets before anything else goes), each stop mirrors its row's start.
    std::vector<std::string> startedWithStops;
    for (const std::string& step : started) {
        const std::string row = step.substr(0, step.find('.'));
        const bool stops = std::find(stopped.begin(), stopped.end(), row + ".stop") != stopped.end();
        if (stops && step.ends_with(".start")) startedWithStops.push_back(row + ".stop");
    }
    EXPECT_EQ(std::vector<std::string>(stopped.begin() + 3, stopped.end()),
              std::vector<std::string>(startedWithStops.rbegin(), startedWithStops.rend()));
}

// Tests and benchmarks make their systems only through SystemsSetup
// (tests/support), which runs the table's rows and steps: none keeps a table
// of its own, makes a system into its global, or types a start-up step
// again. Exempt: the support itself, the table's own tests (this file), the
// driver (the real start-up) and the fuzz targets (programs without the test
// framework).
TEST(TableSteps, NoTestBuildsSystemsOutsideTheSetup) {
    const std::regex building(
        R"(\bSystemTable\s+\w+\s*[;{(]|\bg[A-Z]\w*\s*=\s*new\b|\bcreateSystemOnce\(|\breplaceSystem\()"
        R"(|ModelResource::registerTypes\(\)|gWorld->registerResources\(\)|MusicResource::registerType\(\))"
        R"(|gListenerClassRegistry->runRegistrationPasses\(\)|\bg[A-Z]\w*->register(Commands|Vars)\(\))");
    // A line without one of these words cannot match: the regular expression
    // (slow in the sanitizer build) runs only on the few lines that have one.
    const char* const words[] = {
        "SystemTable",       "new",           "createSystemOnce(",     "replaceSystem(",    "registerTypes",
        "registerResources", "registerType(", "runRegistrationPasses", "registerCommands(", "registerVars("};
    // What they measure or test: the registry's passes over classes of the
    // test's own, making and deleting the loaded database row over and over,
    // and a second registration of the console or the variables; the entity
    // visuals make the game client after the sound system, so they run the
    // passes over its classes and the interface's variables themselves.
    const std::vector<std::string> subjects = {
        "tests/engine/data/EventTest.cpp", "bench/DatabaseBench.cpp", "tests/engine/console/DebugSystemTest.cpp",
        "tests/engine/console/UserVarSystemTest.cpp", "tests/client/EntityVisualsTest.cpp"};
    const std::filesystem::path source = THORNVALE_SOURCE_DIR;
    std::vector<std::string> found;
    std::map<std::string, int> files;
    for (const char* folder : {"tests", "bench"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
            const std::string path = entry.path().lexically_relative(source).string();
            if (!entry.is_regular_file() || !(path.ends_with(".cpp") || path.ends_with(".h"))) continue;
            if (path.starts_with("tests/support/") || path.starts_with("tests/driver/") ||
                path.starts_with("tests/fuzz/") || path.starts_with("tests/fixtures/") ||
                path.ends_with("FuzzTarget.cpp") || path == "tests/app/BootstrapTest.cpp" ||
                std::find(subjects.begin(), subjects.end(), path) != subjects.end())
                continue;
            ++files[folder];
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                const bool worded = std::any_of(std::begin(words), std::end(words),
                                                [&](const char* word) { return line.find(word) != std::string::npos; });
                if (worded && std::regex_search(line, building))
                    found.push_back(path + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    EXPECT_GT(files["tests"], 100);
    EXPECT_GT(files["bench"], 20);
    EXPECT_EQ(found, std::vector<std::string>{});
}
