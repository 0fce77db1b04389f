/*
 * Runs the program from start to exit: runApplication sets the systems up, repeats frames while
 * gApp.running is set, then takes the systems down. A frame moves the timer reading on, feeds the
 * elapsed milliseconds to the server tick counter, pumps platform messages, updates the portal
 * system and sleeps. The systems are reached through global pointers, so appInit must come before
 * the first frame and appShutdown after the last.
 */
#include "engine/core/shell/Application.h"

#include <cstdio>

#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/core/Matrix.h"
#include "engine/core/Memory.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "engine/core/shell/PortalSystem.h"
#include "engine/files/FileSystem.h"
#include "platform/linux/Bootstrap.h"

ApplicationState gApp;
uint32_t frameMilliseconds = 0;
PortalSystem* gPortalSystem = nullptr;

namespace {
// Taken by reference so that the global itself becomes null; a second call then deletes null,
// which does nothing.
template <typename T>
void deleteSystem(T*& global) {
    delete global;
    global = nullptr;
}

// The expansion is present when its marker file opens.
void detectExpansion() {
    std::string marker = gFileSystem->getFullPath("expansionPresent.txt", ExpansionAssets);
    if (std::FILE* file = std::fopen(marker.c_str(), "rb")) {
        std::fclose(file);
        gPlatformSystem->expansionPresent = true;
    }
}

// True when the frame-rate limit paces the loop rather than the idle sleep:
// a hosted multiplayer game, a movie, or an active window. There is no
// window, movie or hosted game yet, so the loop idles.
bool frameRateLimitApplies() {
    bool windowActive = false;
    return windowActive && gSystemInfo && !gSystemInfo->windowMinimised;
}
}  // namespace

// Without the limit a frame sleeps 100 ms, which keeps the loop below about ten frames a second.
uint32_t framePacingSleepMs(bool limitApplies, uint32_t limitMs) { return limitApplies ? limitMs : 100; }

void registerSystemCommands() {
    gDebugSystem->registerCommands();
    gLogSystem->init();
    gFileSystem->printFolders();
    gPlatformSystem->init();
}

void appInit() {
    gApp.running = true;
    createPlatformSystems();
    // Uses gFileSystem and gPlatformSystem, so both must exist by now.
    detectExpansion();
    registerSystemCommands();
    if (!gPortalSystem) gPortalSystem = new PortalSystem();
    gPortalSystem->start();
    initAxisMatrix();
    gSystemInfo->gatherReport();
    // Read last, so that the first frame's elapsed time leaves out the start-up work above.
    gApp.currentReading = gTimerSystem->currentTimeMs();
    gApp.previousReading = gApp.currentReading;
}

void appFrame() {
    gApp.previousReading = gApp.currentReading;
    gApp.currentReading = gTimerSystem->currentTimeMs();
    gApp.frameMilliseconds = elapsedMs(gApp.previousReading, gApp.currentReading, gTimerSystem->wrapValue);
    frameMilliseconds = gApp.frameMilliseconds;

    const bool paused = false;
    gApp.serverTicks.add(gApp.frameMilliseconds, paused);

    // The rest of this frame still runs; runApplication sees the cleared flag before the next one.
    if (!gPlatformSystem->pumpMessages()) gApp.running = false;

    while (gApp.serverTicks.takeTick()) {
    }

    gPortalSystem->update();
    ++gApp.framesRun;

    gPlatformSystem->sleep(framePacingSleepMs(frameRateLimitApplies(), 0));
}

void appShutdown(bool saveFirst) {
    (void)saveFirst;
    MemorySystem::printStats();
    // Must come before the deletions, which leave gDebugSystem null.
    gDebugSystem->printStats();
    if (gPortalSystem) gPortalSystem->stop();
    deleteSystem(gPortalSystem);
    deleteSystem(gSystemInfo);
    deleteSystem(gPlatformSystem);
    deleteSystem(gTimerSystem);
    deleteSystem(gLogSystem);
    deleteSystem(gDebugSystem);
    deleteSystem(gFileSystem);
}

int runApplication() {
    appInit();
    while (gApp.running) appFrame();
    appShutdown(true);
    return 0;
}
