#include "driver/Driver.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/Application.h"
#include "app/SystemTable.h"
#include "driver/DriverActions.h"
#include "driver/HeadlessSystems.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/UserFiles.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/InputSystem.h"
#include "graphics/movie/MoviePlayer.h"
#include "platform/linux/LinuxPlatformSystem.h"
#include "server/Game.h"
#include "server/Player.h"
#include "support/HeroRecords.h"

bool readScriptFile(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

namespace {
// A run whose frame never ends would hold its test until the test runner's
// limit, and show nothing of where it stood: after this long without a new
// frame the stuck thread is stopped with a signal the sanitizer answers
// with its stack. The fight tables run a whole batch of fights in one frame,
// minutes on a loaded sanitizer build, so the limit sits well above that and
// below the test runner's 900 s.
class StallWatch {
public:
    StallWatch() : runner_(pthread_self()) {
        const char* text = std::getenv("THORNVALE_DRIVER_STALL_SECONDS");
        const int seconds = text ? std::atoi(text) : 600;
        if (seconds <= 0) return;
        watcher_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            int64_t seen = -1;
            auto since = std::chrono::steady_clock::now();
            while (!done_) {
                wake_.wait_for(lock, std::chrono::seconds(1));
                const int64_t now = frames_.load();
                if (now != seen) {
                    seen = now;
                    since = std::chrono::steady_clock::now();
                } else if (!done_ && std::chrono::steady_clock::now() - since > std::chrono::seconds(seconds)) {
                    std::fprintf(stderr,
                                 "driver: no frame has ended for %d s (after %lld); stopping the stuck "
                                 "thread to show where it stands\n",
                                 seconds, static_cast<long long>(now));
                    std::fflush(stderr);
                    pthread_kill(runner_, SIGSEGV);
                    return;
                }
            }
        });
    }
    ~StallWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        if (watcher_.joinable()) watcher_.join();
    }
    void frameEnded() { ++frames_; }

private:
    pthread_t runner_;
    std::atomic<int64_t> frames_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watcher_;
};
}  // namespace

DriverResult runDriver(const DriverOptions& options) {
    // A test process runs many drivers: each leaves the working folder and
    // the environment as it found them.
    ProcessStateGuard keep;
    StallWatch watch;
    DriverResult result;
    // A relative folder is taken from where the driver was started, before it
    // enters the base folder; the file system would ignore it as
    // XDG_DATA_HOME and write into the user's own home.
    result.dataHome = options.dataHome.empty() ? makeTempFolder("thornvale-data-")
                                               : std::filesystem::absolute(options.dataHome).string();
    if (options.dataHome.empty() && !options.keepDataHome)
        result.madeDataHome =
            std::shared_ptr<void>(nullptr, [home = result.dataHome](void*) { removeTempFolder(home); });
    else if (options.dataHome.empty())
        keepTempFolder(result.dataHome);
    result.writableUserFolder = result.dataHome + "/Thornvale/User";
    setenv("XDG_DATA_HOME", result.dataHome.c_str(), 1);
    setenv("THORNVALE_HEADLESS", "1", 1);
    if (!options.baseFolder.empty() && chdir(options.baseFolder.c_str()) != 0) {
        std::fprintf(stderr, "Cannot enter base folder %s\n", options.baseFolder.c_str());
        result.exitCode = 2;
        return result;
    }
    // A close asked of an earlier run in this process is not this run's.
    LinuxPlatformSystem::clearCloseRequest();
    // Nor are the user files an earlier run could not read.
    clearRefusedUserFiles();
    gSystems.options.graphics = options.graphics ? options.graphics
                                : options.window ? nullptr
                                                 : new HeadlessGraphicsSystem();
    gSystems.options.input = options.input ? options.input : options.window ? nullptr : new HeadlessInputSystem();
    appInit();
    // Tests and CI put no traffic beyond the loop-back range: no broadcast.
    if (gUserVarSystem) gUserVarSystem->setTextByName("n_lanBroadcast", "0");
    // The rows took them over.
    gSystems.options.graphics = nullptr;
    gSystems.options.input = nullptr;
    if (options.skipIntro) {
        // Left shift: a key no menu acts on, should the player not take it.
        constexpr int32_t kSkipKey = InputKeyLeftShift;
        while (gApp.running && gMoviePlayer && !gMoviePlayer->idle() && gInputSystem &&
               result.introFramesSkipped < kIntroSkipFrames) {
            gInputSystem->keyDown(kSkipKey);
            gInputSystem->keyUp(kSkipKey);
            appFrame();
            watch.frameEnded();
            ++result.introFramesSkipped;
        }
    }
    beginDriverActions();
    const int frames = std::max(options.frames, int(options.script.size()));
    // A waiting driver action holds the script: its lines then lag the frames.
    size_t nextLine = 0;
    while (gApp.running && result.framesRun < frames) {
        // The script's line of this frame goes through the console's Enter road.
        if (nextLine < options.script.size()) {
            const std::string& line = options.script[nextLine++];
            if (line.find_first_not_of(" \t") != std::string::npos && gDebugSystem) {
                // As for a person typing, the loader has finished what was asked
                // before: its messages never land among the line's own.
                if (gResourceSystem) gResourceSystem->waitUntilLoaded();
                const DriverAction action = runDriverAction(line);
                if (action == DriverAction::NotOne) gDebugSystem->submitLine(line);
                if (action == DriverAction::Waiting) --nextLine;
            }
        }
        appFrame();
        updateDriverActions();
        if (options.afterFrame) options.afterFrame(result.framesRun);
        ++result.framesRun;
        watch.frameEnded();
    }
    gApp.running = false;
    watch.frameEnded();
    appShutdown(true);
    return result;
}

void seedDriverStreams(uint32_t seed) {
    if (gRandomSystem)
        for (int32_t stream = 0; stream < RandomStreamCount; ++stream)
            gRandomSystem->seed(stream, seed + uint32_t(stream));
}

bool startDriverWorld(const DriverWorldChoices& choices) {
    if (!gGame) return false;
    auto userInt = [](const char* name) { return gUserVarSystem ? gUserVarSystem->intByName(name) : 0; };
    std::string adventure = choices.adventure;
    if (adventure.empty() && gUserVarSystem) adventure = gUserVarSystem->textByName("WorldName");
    if (adventure.empty()) adventure = "World";
    const int32_t startingLevel =
        choices.covenantStartingLevel >= 0 ? choices.covenantStartingLevel : userInt("CovenantStartingLevel");
    const int32_t covenants = choices.numCovenants >= 0 ? choices.numCovenants : userInt("NumCovenants");
    seedDriverStreams(choices.randomSeed);
    gGame->startGame(false, startingLevel, userInt("CovenantDifficultyLevel"), userInt("WorldDifficultyLevel"),
                     covenants, adventure, "hero", userInt("MonsterStartingLevel"));
    return gGame->isStarted();
}

Player* joinDriverHero(const std::string& className, const std::string& name) {
    if (!gGame || !gGameData) return nullptr;
    JoinRecord record;
    record.name = name;
    record.classIndex = gGameData->findCharacterClassIndex(className);
    BitStream stream;
    writeJoinRecord(stream, record);
    stream.rewind();
    auto* hero = new Player();
    if (gGame->addEntity(hero, 0, true) < 0) {
        delete hero;
        return nullptr;
    }
    hero->storePosition(gGameData->getStartPosition());
    hero->storeOrigin(hero->position());
    if (hero->readCharacter(stream)) return hero;
    gGame->deleteEntity(hero, true);
    return nullptr;
}
