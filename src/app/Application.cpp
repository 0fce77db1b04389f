#include "app/Application.h"

#include <cstdio>

#include "app/PortalSystem.h"
#include "app/SystemTable.h"
#include "client/ClientSystem.h"
#include "client/InputRouting.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/LogSystem.h"
#include "engine/console/ProfileSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/Matrix.h"
#include "engine/core/Memory.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/NameGenerator.h"
#include "engine/files/FileSystem.h"
#include "engine/net/NetworkSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"
#include "ui/core/UISystem.h"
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

void registerSystemCommands() {
    MemorySystem::registerCommands();
    gDebugSystem->registerCommands();
    // After the log opens, so that what mounting reports reaches log.txt.
    gFileSystem->mountArchives();
    gLogSystem->init();
    gFileSystem->printFolders();
    gLocalizationSystem->registerCommands();
    gEventSystem->fillPool();
    gCommandSystem->registerCommands();
    gUserVarSystem->registerCommands();
    gProfileSystem->registerCommands();
    gNameGenerator->registerCommands();
    gPlatformSystem->init();
    gResourceSystem->init();
    gShaderSystem->registerCommands();
    if (gGraphicsSystem) gGraphicsSystem->registerCommands();
    ModelResource::registerTypes();
    if (gInputSystem) gInputSystem->registerVars();
    gVirtualKeySystem->registerCommands();
    if (gSoundSystem) gSoundSystem->registerCommands();
    MusicResource::registerType();
    gNetworkSystem->registerVars();
    if (gClientSystem) gClientSystem->registerCommands();
    if (gServerHost) gServerHost->registerCommands();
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
    gSystems.createStage(SystemStage::Portal);
    gPortalSystem->start();
    stepDone();
    gDatabase->load();
    stepDone();
    gSystems.createStage(SystemStage::GameData);
    printDeveloper("Version %s\n\n", gGameData->dataVersion.c_str());
    stepDone();
    initAxisMatrix();
    if (gGraphicsSystem) gGraphicsSystem->initialize(nullptr);
    if (!gSoundSystem || !gSoundSystem->initialize(new OpenALDriver())) {
        gApp.running = false;
        gPlatformSystem->fatalError("Sound system failed to initialize!  See User/log.txt for more info.");
    }
    stepDone();
    gSystems.createStage(SystemStage::World);
    gWorld->registerResources();
    if (gUISystem) gUISystem->initialize();
    gSystemInfo->gatherReport();
    if (!gInputSystem || !gInputSystem->init(nullptr) || !gInputSystem->initDone()) {
        gApp.running = false;
        gPlatformSystem->fatalError("Input system failed to initialize!  See User/log.txt for more info.");
    }
    stepDone();
    gDebugSystem->start();
    gApp.currentReading = gTimerSystem->currentTimeMs();
    gApp.previousReading = gApp.currentReading;
    gSystems.createStage(SystemStage::Game);
    gListenerClassRegistry->runRegistrationPasses();
    registerApplicationCommands();
    if (gGraphicsSystem) gGraphicsSystem->showCursor();
    stepDone();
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
    if (gClientSystem) gClientSystem->drawOverlay(seconds);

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
    // The hosts tell their peers and close their sockets while the Game
    // they clear still exists.
    if (gClientSystem) gClientSystem->shutdown();
    if (gServerHost) gServerHost->shutdown();
    if (gResourceSystem) {
        gResourceSystem->setExiting();
        while (gResourceSystem->isRunning()) gPlatformSystem->sleep(0);
    }
    if (gSoundSystem) gSoundSystem->shutdown();
    if (gInputSystem) gInputSystem->shutdown();
    gFileSystem->printStats();
    MemorySystem::printStats();
    gDebugSystem->printStats();
    gUserVarSystem->printStats();
    gProfileSystem->printStats();
    if (gPortalSystem) gPortalSystem->stop();
    gSystems.destroyAll();
}

int runApplication() {
    appInit();
    while (gApp.running) appFrame();
    appShutdown(true);
    return 0;
}
