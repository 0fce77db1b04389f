#include "app/Application.h"

#include <cstdio>

#include "app/PortalSystem.h"
#include "app/SystemTable.h"
#include "client/ClientSystem.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/ProfileSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "engine/files/FileSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/movie/MoviePlayer.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "sound/SoundSystem.h"
#include "worldgen/World.h"

ApplicationState gApp;
uint32_t& frameMilliseconds = gApp.frameMilliseconds;
PortalSystem* gPortalSystem = nullptr;

namespace {
// The expansion is present when its marker file opens.
void detectExpansion() {
    if (FileHandle* marker = gFileSystem->openFile("expansionPresent.txt", FileRead, false, ExpansionAssets)) {
        gFileSystem->closeFile(marker);
        gPlatformSystem->expansionPresent = true;
    }
}

// True when the frame-rate limit paces the loop rather than the idle sleep:
// a hosted multiplayer game, a movie, or an active window that is not
// minimised. There is no movie yet.
bool frameRateLimitApplies() {
    if (gServerHost && gServerHost->networkMode && gServerHost->socket.isOpen) return true;
    return gSystemInfo && gSystemInfo->windowActive && !gSystemInfo->windowMinimised;
}
}  // namespace

uint32_t framePacingSleepMs(bool limitApplies, uint32_t limitMs) { return limitApplies ? limitMs : 100; }

// The memory statistics first, then every system's registration in the
// table's order of places.
void registerSystemCommands() {
    MemorySystem::registerCommands();
    gSystems.runSteps(SystemStage::Bootstrap);
}

// The shell's own commands: quit, then those of games.
void registerApplicationCommands() {
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            gApp.running = false;
            if (gPlatformSystem) gPlatformSystem->quit();
        },
        "", "quit", "", "Quits the game");
    registerGameCommands();
}

void createPlatformSystems() { gSystems.createStage(SystemStage::Bootstrap); }

void appInit() {
    // log.txt reaches the disk after every step, so a start-up that hangs or
    // is killed shows how far it came.
    auto stepDone = [] { DebugSystem::flushLog(); };
    gApp.running = true;
    createPlatformSystems();
    detectExpansion();
    registerSystemCommands();
    stepDone();
    // Each later stage: its rows, then its steps (the portal starting, the
    // database loading, the version printed, graphics, sound and input
    // starting, the listener classes' passes, ...).
    for (int stage = int(SystemStage::Portal); stage < int(SystemStage::Count); ++stage) {
        gSystems.createStage(SystemStage(stage));
        gSystems.runSteps(SystemStage(stage));
        stepDone();
    }
}

void appFrame() {
    if (gProfileSystem) gProfileSystem->beginFrame();
    gApp.previousReading = gApp.currentReading;
    gApp.currentReading = gTimerSystem->currentTimeMs();
    gApp.frameMilliseconds = elapsedMs(gApp.previousReading, gApp.currentReading, gTimerSystem->wrapValue);
    gTimerSystem->updateRunClock(gApp.currentReading);
    // The levels observers brought near are made before anyone looks at them.
    if (gWorld) gWorld->generatePendingLevels();

    const float seconds = float(gApp.frameMilliseconds) / 1000.0f;
    if (gServerHost) gServerHost->update(gApp.frameMilliseconds, gClientSystem && gClientSystem->isPaused());

    if (!gPlatformSystem->pumpMessages()) gApp.running = false;

    if (gClientSystem) {
        gClientSystem->beginFrame();
        gClientSystem->update(seconds);
    }
    if (gServerHost) gServerHost->runTicks(seconds);
    if (gDebugSystem) gDebugSystem->update(seconds);
    // The splashes and movies draw before the frame would (the client host's
    // drawing step will call it once it owns the drawing).
    if (gMoviePlayer) gMoviePlayer->update(seconds);
    if (gClientSystem) gClientSystem->drawOverlay(seconds);
    if (gServerHost && gServerHost->running && gProfileSystem) {
        gProfileSystem->beginSection(ProfileServerEnd);
        gProfileSystem->endSection(ProfileServerEnd);
    }

    gPortalSystem->update();
    ++gApp.framesRun;
    if (gProfileSystem) gProfileSystem->endFrame();
    // A kill or a crash loses at most the frame it happens in.
    DebugSystem::flushLog();

    const bool limitApplies = frameRateLimitApplies();
    const uint32_t limitMs =
        limitApplies && gGraphicsSystem ? gGraphicsSystem->limitFrameRate(gApp.frameMilliseconds) : 0;
    gPlatformSystem->sleep(framePacingSleepMs(limitApplies, limitMs));
}

void appShutdown(bool saveFirst) {
    if (saveFirst) saveGame(false);
    // The hosts, the loader thread, input, sound and the portal.
    gSystems.stopAll();
    gFileSystem->printStats();
    MemorySystem::printStats();
    gDebugSystem->printStats();
    gUserVarSystem->printStats();
    gProfileSystem->printStats();
    gSystems.destroyAll();
}

int runApplication() {
    appInit();
    while (gApp.running) appFrame();
    appShutdown(true);
    return 0;
}
