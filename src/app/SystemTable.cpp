/*
 * Builds, starts, stops and deletes the program's systems from one ordered table of rows. A row
 * makes its system and sets the hooks through which other systems reach it; its steps carry a
 * stage and an order number that decide when they run. createStage runs the create functions in
 * table order, then runSteps runs the register and start steps due in that stage. On the way down
 * stopAll runs the stop steps from the latest place to the earliest, and destroyAll deletes in the
 * reverse of creation. hooksLeftSet then lists the globals that are still set.
 */
#include "app/SystemTable.h"

#include <algorithm>
#include <cmath>

#include "app/Application.h"
#include "app/PortalSystem.h"
#include "app/WorldGround.h"
#include "client/ClientEffectHost.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InputRouting.h"
#include "client/MiniMap.h"
#include "client/PlayerClient.h"
#include "client/UIClientBridge.h"
#include "client/UserProfile.h"
#include "client/WeatherClient.h"
#include "client/WorldMap.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/HostContracts.h"
#include "engine/console/LogSystem.h"
#include "engine/console/ProfileSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/MathUtils.h"
#include "engine/core/Matrix.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TextParser.h"
#include "engine/core/TimerSystem.h"
#include "engine/core/WorldGrid.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/NameGenerator.h"
#include "engine/files/FileSystem.h"
#include "engine/net/FieldRecord.h"
#include "engine/net/NetworkSystem.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/ShaderSystem.h"
#include "engine/resources/Skin.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/VideoRestart.h"
#include "graphics/effects/EffectHost.h"
#include "graphics/effects/EffectSystem.h"
#include "graphics/lighting/LightingSystem.h"
#include "graphics/movie/MoviePlayer.h"
#include "graphics/shaders/ShaderStage.h"
#include "graphics/shaders/WeatherView.h"
#include "graphics/textures/TextureResource.h"
#include "netplay/ServerHost.h"
#include "platform/linux/LinuxPlatform.h"
#include "server/Entity.h"
#include "server/FallenHeroes.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/creatures/CombatSystem.h"
#include "shared/ModifierTemplate.h"
#include "shared/SharedModels.h"
#include "shared/StatusEffectBase.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"
#include "ui/core/UIMapHooks.h"
#include "ui/core/UISystem.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/PathFinder.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

// The table that appInit and appShutdown drive. A row's create function reads the options at the
// moment it runs, so a substitute platform, timer or graphics system has to be in the options
// before the stage of its row is created.
SystemTable gSystems;

namespace {
// Takes the pointer by reference, so the global itself becomes null and the rows' "is it there"
// tests turn false. A null pointer is fine, since delete ignores it. The global is cleared after
// the delete, so a destructor still sees the old pointer in it.
template <typename T>
void deleteSystem(T*& global) {
    delete global;
    global = nullptr;
}

// The lock factory in place before the platform row installed its own; the
// row puts it back, so a test process keeps the one its main installed.
CriticalSection::Factory gPreviousLockFactory = nullptr;

// A thread waiting for a resource hands the rendering context to the loader.
const RenderContextHooks kContextHooks{
    .heldByThisThread = [] { return gGraphicsSystem && gGraphicsSystem->contextHeldByThisThread(); },
    .leave =
        [] {
            // The graphics system is looked up at each call instead of being captured, so the hook
            // does nothing when a loader thread waits while no graphics system exists.
            if (gGraphicsSystem) gGraphicsSystem->handContextOver();
        },
    .enter =
        [] {
            if (gGraphicsSystem) gGraphicsSystem->takeContextBack();
        },
};

// A start-up step failed: the loop never runs and the program ends.
void failStart(const char* message) {
    // appInit sets the flag to true before the first stage and runApplication tests it once
    // appInit returns, so clearing it in a start step is enough to skip the frame loop. It is
    // cleared before the message, so the flag already holds whatever fatalError does.
    gApp.running = false;
    gPlatformSystem->fatalError(message);
}

// Register steps belong to the Bootstrap stage whatever their row, so the order number alone
// places them: debug at 10, files at 20, log at 30, files again at 40, and so on up to the server
// host at 220. Leave gaps between the numbers, as 145 for the effects and 185 for the movies make
// use of them.
SystemStep registerAt(uint16_t order, void (*run)()) {
    return {StepKind::Register, SystemStage::Bootstrap, order, run};
}
// The stage given here is the one the step runs in and may be later than the stage that creates
// its row: the movies row is made in Bootstrap and starts in Game at 90.
SystemStep startAt(SystemStage stage, uint16_t order, void (*run)()) { return {StepKind::Start, stage, order, run}; }
// Stop steps are sorted the other way round, so a system that gives its stop the same place as its
// start is stopped in the mirror of start-up. The mini map starts at 22 after the world map at 21,
// and stops before it.
SystemStep stopAt(SystemStage stage, uint16_t order, void (*run)()) { return {StepKind::Stop, stage, order, run}; }
// The latest place: a stop placed here runs before all others.
constexpr uint16_t kFirstStop = 0xffff;

// Rows, in the order of start-up. Each system is deleted in the reverse.
// Their steps run in the order of their places (SystemStep).
const std::vector<SystemRow> kRows = {
    {"platform",
     SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         // Has to be read before the next line installs the platform's factory, otherwise destroy
         // would have nothing but that factory to put back.
         gPreviousLockFactory = CriticalSection::factory();
         // Comes before any system is made, so locks that later rows create through the factory
         // are of the platform's kind. It is the Linux lock even when the options supply another
         // platform object.
         CriticalSection::setFactory(linuxPlatform().lock);
         // The options win over the Linux default, which is not even made when a substitute is
         // given. The row's destroy deletes whatever gPlatformSystem points to, so a substitute
         // belongs to the table once it is handed in and its owner must not delete it as well.
         replaceSystem(gPlatformSystem, o.platform ? o.platform : linuxPlatform().platform());
     },
     [] {
         // This row is the first in the table and so the last to be destroyed in a full run. Later
         // rows rely on that: the graphics row, for one, may still sleep through gPlatformSystem
         // while it waits for the loader thread.
         deleteSystem(gPlatformSystem);
         CriticalSection::setFactory(gPreviousLockFactory);
         gPreviousLockFactory = nullptr;
     },
     [] { return gPlatformSystem != nullptr; },
     {registerAt(110, [] { gPlatformSystem->init(); })}},
    {"files",
     SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         FileSystem::install(o.fileSystem ? o.fileSystem : linuxPlatform().files(), "Assets");
     },
     [] { deleteSystem(gFileSystem); },
     [] { return gFileSystem != nullptr; },
     {// After the log opens, so that what mounting reports reaches log.txt.
      registerAt(20, [] { gFileSystem->mountArchives(); }), registerAt(40, [] { gFileSystem->printFolders(); })}},
    {"debug",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { createSystemOnce(gDebugSystem); },
     [] { deleteSystem(gDebugSystem); },
     [] { return gDebugSystem != nullptr; },
     {registerAt(10, [] { gDebugSystem->registerCommands(); }),
      startAt(SystemStage::World, 50, [] { gDebugSystem->start(); })}},
    {"log",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { replaceSystem(gLogSystem, new LogSystem()); },
     [] { deleteSystem(gLogSystem); },
     [] { return gLogSystem != nullptr; },
     {registerAt(30, [] { gLogSystem->init(); })}},
    // Every message is translated on its way to the console and the log, and
    // "$$lang$$" in a path becomes the language's folder; UTF-16 files are
    // narrowed through the language's code page.
    {"localization",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // The system is made first because keyNames keeps a plain pointer to it. The path
         // translator needs the files row, which stands earlier in the table; the test allows this
         // row to be made alone from a chosen set of names.
         createSystemOnce(gLocalizationSystem);
         VirtualKeySystem::keyNames = gLocalizationSystem;
         DebugSystem::hooks.translate = &translateMessage;
         TextParser::setCodePage(&codePageValue);
         if (gFileSystem) gFileSystem->setPathTranslator(&translateFilePath);
     },
     [] {
         // The hooks go before the object, so a message printed or a file opened during the rest
         // of the shutdown no longer goes through the translation. The file system still exists
         // here in a full run, as its row is destroyed after this one.
         DebugSystem::hooks.translate = nullptr;
         TextParser::setCodePage(nullptr);
         VirtualKeySystem::keyNames = nullptr;
         if (gFileSystem) gFileSystem->setPathTranslator(nullptr);
         deleteSystem(gLocalizationSystem);
     },
     [] { return gLocalizationSystem != nullptr; },
     {registerAt(50, [] { gLocalizationSystem->registerCommands(); })}},
    {"listeners",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { createSystemOnce(gListenerClassRegistry); },
     [] { deleteSystem(gListenerClassRegistry); },
     [] { return gListenerClassRegistry != nullptr; },
     {startAt(SystemStage::Game, 10, [] { gListenerClassRegistry->runRegistrationPasses(); })}},
    {"events",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { EventSystem::create(); },
     [] { deleteSystem(gEventSystem); },
     [] { return gEventSystem != nullptr; },
     {registerAt(60, [] { gEventSystem->fillPool(); })}},
    {"commands",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { createSystemOnce(gCommandSystem); },
     [] { deleteSystem(gCommandSystem); },
     [] { return gCommandSystem != nullptr; },
     {registerAt(70, [] { gCommandSystem->registerCommands(); }),
      startAt(SystemStage::Game, 20, &registerApplicationCommands)}},
    // The key bindings are lines of the configuration files.
    {"keys",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // This row must stay above the user variables: their create function reads the
         // configuration files at once, and the binding lines in those files need the reader to be
         // set by then.
         createSystemOnce(gVirtualKeySystem);
         UserVarSystem::keyBindingReader = &VirtualKeySystem::readBindingLine;
         UserVarSystem::keyBindingWriter = &VirtualKeySystem::writeBindingLines;
     },
     [] {
         // In a full run the user variables are deleted before this point, since their row comes
         // later in the table, so they had the binding writer for as long as they existed.
         UserVarSystem::keyBindingReader = nullptr;
         UserVarSystem::keyBindingWriter = nullptr;
         deleteSystem(gVirtualKeySystem);
     },
     [] { return gVirtualKeySystem != nullptr; },
     {registerAt(170, [] { gVirtualKeySystem->registerCommands(); })}},
    // The user variables read the configuration files at once, before any
    // system registers a variable.
    {"uservars",
     SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         // Reading the files is optional, so a run can start from defaults with readConfigFiles
         // off. The ready flag is set in both cases, and after the reading, so it tells apart
         // values that come from the files and changes made later.
         replaceSystem(gUserVarSystem, new UserVarSystem());
         if (o.readConfigFiles) gUserVarSystem->loadConfigFiles();
         gUserVarSystem->ready = true;
     },
     [] { deleteSystem(gUserVarSystem); },
     [] { return gUserVarSystem != nullptr; },
     {registerAt(80, [] { gUserVarSystem->registerCommands(); })}},
    {"timer",
     SystemStage::Bootstrap,
     [](const SystemOptions& o) { replaceSystem(gTimerSystem, o.timer ? o.timer : linuxPlatform().timer()); },
     [] { deleteSystem(gTimerSystem); },
     [] { return gTimerSystem != nullptr; },
     {// The frame loop's first frame measures from here.
      startAt(SystemStage::World, 60,
              [] {
                  // appFrame first moves currentReading into previousReading and then reads the
                  // clock, so this value is where the first frame begins. With 5000 read here and
                  // 5016 in the first frame, that frame lasts 16 ms; with currentReading left at 0
                  // it would last 5016 ms. Time spent in steps that run after this one counts into
                  // the first frame.
                  gApp.currentReading = gTimerSystem->currentTimeMs();
                  gApp.previousReading = gApp.currentReading;
              })}},
    {"profiler",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { createSystemOnce(gProfileSystem); },
     [] { deleteSystem(gProfileSystem); },
     [] { return gProfileSystem != nullptr; },
     {registerAt(90, [] { gProfileSystem->registerCommands(); })}},
    {"colors", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gColorSystem); },
     [] { deleteSystem(gColorSystem); }, [] { return gColorSystem != nullptr; }},
    {"names",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { createSystemOnce(gNameGenerator); },
     [] { deleteSystem(gNameGenerator); },
     [] { return gNameGenerator != nullptr; },
     {registerAt(100, [] { gNameGenerator->registerCommands(); })}},
    {"random", SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         // A seed of 0 in the options means that none was given and picks the default constructor.
         // A generator that already exists is kept with its state, so running the row again does
         // not restart the sequence.
         if (!gRandomSystem) gRandomSystem = o.randomSeed ? new RandomSystem(o.randomSeed) : new RandomSystem();
     },
     [] { deleteSystem(gRandomSystem); }, [] { return gRandomSystem != nullptr; }},
    {"fieldRecords", SystemStage::Bootstrap, [](const SystemOptions&) { createSystemOnce(gFieldRecordPool); },
     [] { deleteSystem(gFieldRecordPool); }, [] { return gFieldRecordPool != nullptr; }},
    // Loaded texts are read again when the language changes.
    {"resources",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // The language hook looks the resource system up at each call, so changing the language
         // while there is none reloads nothing.
         createSystemOnce(gResourceSystem);
         LocalizationSystem::reloadTexts = [] {
             if (gResourceSystem) gResourceSystem->reloadExtension("txt", false, -1);
         };
     },
     [] {
         // The hook is removed before the system it reloads through, so a language change cannot
         // reach for texts during the deletion.
         LocalizationSystem::reloadTexts = nullptr;
         deleteSystem(gResourceSystem);
     },
     [] { return gResourceSystem != nullptr; },
     {// init starts the loader thread. It may be loading for any system, so it
      // stops before every other stop.
      registerAt(120, [] { gResourceSystem->init(); }), registerAt(150, &ModelResource::registerTypes),
      stopAt(SystemStage::Game, kFirstStop,
             [] {
                 // setExiting only asks the loader to end, so the loop polls until the thread is
                 // gone. gPlatformSystem is used without a test because stop steps run before any
                 // row is destroyed. After this step the loader cannot touch the systems whose
                 // stops follow.
                 gResourceSystem->setExiting();
                 while (gResourceSystem->isRunning()) gPlatformSystem->sleep(0);
             })}},
    // Models ask for their skins' and map shaders through the shader system.
    {"shaders",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // Model loading reaches the shader system through this function pointer. It is set at
         // creation, so it stands before the register step at 150 that makes the model types
         // known.
         createSystemOnce(gShaderSystem);
         gModelShaderLoader = &loadShader;
     },
     [] {
         gModelShaderLoader = nullptr;
         // The loader may be building a shader from the scripts.
         if (gResourceSystem) gResourceSystem->waitUntilLoaded();
         // The wait above must come first: a load in progress may still hold pointers into the
         // shader scripts. The resource row stands earlier in the table, so in a full run its
         // system is still there to be asked.
         deleteSystem(gShaderSystem);
     },
     [] { return gShaderSystem != nullptr; },
     {registerAt(130, [] { gShaderSystem->registerCommands(); })}},
    // No window yet: initialize opens it at start-up. Default shaders ask for
    // their textures in the form the driver uploads; shaders get their
    // texture stages.
    {"graphics",
     SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         // The texture device on the next line is a second pointer to the same object, so the two
         // have to change together. As with the platform, a graphics system given in the options
         // is deleted by this row.
         replaceSystem(gGraphicsSystem, o.graphics ? o.graphics : linuxPlatform().graphics());
         TextureResource::device = gGraphicsSystem;
         // The resource row comes earlier in the table, so in a full start-up the hooks are in
         // place before the register step at 120 starts the loader thread. The test covers a run
         // that makes the graphics without resources.
         if (gResourceSystem) gResourceSystem->setContextHooks(kContextHooks);
         // Asked again at each use, so the answer follows the graphics system of the moment.
         // Without one the extension is "rtx".
         Shader::textureExtension = []() -> std::string {
             return gGraphicsSystem ? gGraphicsSystem->textureExtension() : "rtx";
         };
         Shader::stageBuilder = &buildShaderStages;
         // The console draws through the graphics.
         DebugSystem::hooks.drawImage = [](int32_t index, float x1, float y1, float x2, float y2, const float color[3],
                                           float alpha) {
             // The index counts the standard images; the graphics system turns it into a handle.
             // With no graphics the console's drawing calls do nothing.
             if (gGraphicsSystem)
                 gGraphicsSystem->drawImage(gGraphicsSystem->standardHandle(index), x1, y1, x2, y2, color, alpha, false,
                                            false, false);
         };
         // Console text is drawn in white with the standard image of index 3, whatever the caller
         // had set up.
         DebugSystem::hooks.drawText = [](const std::string& text, float x, float y) {
             const float white[3] = {1.0f, 1.0f, 1.0f};
             if (gGraphicsSystem)
                 gGraphicsSystem->drawText(text, gGraphicsSystem->standardHandle(3), x, y, white, false, 1.0f);
         };
     },
     [] {
         // The console's hooks are removed first, so a message shown while the graphics go down
         // does not start a drawing call.
         DebugSystem::hooks.drawImage = nullptr;
         DebugSystem::hooks.drawText = nullptr;
         // The loader uploads and deletes textures through the graphics
         // system and builds shader stages: it stops before the graphics go.
         if (gResourceSystem && gResourceSystem->isRunning()) {
             // In a normal shutdown the resource row's stop step has already ended the loader and
             // this branch is skipped. It matters when rows were created but the resource row's
             // steps did not run, because stopAll passes over rows that never ran a step.
             gResourceSystem->setExiting();
             // Unlike the stop step this loop tests gPlatformSystem, since a partial set of rows
             // may have no platform. It then polls without sleeping.
             while (gResourceSystem->isRunning())
                 if (gPlatformSystem) gPlatformSystem->sleep(0);
         }
         // These are cleared only after the loader has ended, because the loader builds shader
         // stages and asks for texture extensions through them.
         Shader::stageBuilder = nullptr;
         Shader::textureExtension = nullptr;
         TextureResource::device = nullptr;
         // An empty set of hooks replaces the graphics ones, so a thread that waits for a resource
         // from now on no longer tries to hand over a rendering context.
         if (gResourceSystem) gResourceSystem->setContextHooks(RenderContextHooks{});
         if (gGraphicsSystem) {
             // The calls go through the pointer and so need the test, while deleteSystem copes
             // with null. The gamma ramp is put back while the graphics system is still up, before
             // its shutdown.
             gGraphicsSystem->restoreGammaRamp();
             gGraphicsSystem->shutdown();
             gGraphicsSystem->freeCursors();
         }
         deleteSystem(gGraphicsSystem);
     },
     [] { return gGraphicsSystem != nullptr; },
     {registerAt(140, [] { gGraphicsSystem->registerCommands(); }),
      // The window opens once the game data give its settings.
      startAt(SystemStage::GameData, 20,
              [] {
                  // GameData::create ran in createStage, before any step of this stage, so the
                  // settings are there. Place 20 puts the window after the version line at 10 and
                  // before the sound at 30.
                  initAxisMatrix();
                  gGraphicsSystem->initialize(nullptr);
              }),
      startAt(SystemStage::Game, 30, [] { gGraphicsSystem->showCursor(); })}},
    // Particle effects, beams and swipes: their script kinds, and the frame
    // queues them before it draws.
    {"effects",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // The drawing hook tests the pointer itself, so the graphics, made by an earlier row, can
         // draw frames before and after this system exists.
         createSystemOnce(gEffectSystem);
         GraphicsSystem::frameHooks.queueEffects = [] {
             if (gEffectSystem) gEffectSystem->queueSurfaces();
         };
     },
     [] {
         // The frame hook goes first, so no frame can queue effects from a system that is shutting
         // down. In a full run the graphics system still exists at this point, because its row is
         // destroyed later.
         GraphicsSystem::frameHooks.queueEffects = nullptr;
         if (gEffectSystem) gEffectSystem->shutdown();
         deleteSystem(gEffectSystem);
     },
     [] { return gEffectSystem != nullptr; },
     {registerAt(145, &EffectSystem::registerTypes)}},
    // The frame's light slots; its falloff and sphere weights come from the
    // database once it loaded.
    {"lighting",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { createSystemOnce(gLightingSystem); },
     [] { deleteSystem(gLightingSystem); },
     [] { return gLightingSystem != nullptr; },
     {startAt(SystemStage::Portal, 30, [] { gLightingSystem->load(); })}},
    {"database",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { createSystemOnce(gDatabase); },
     [] { deleteSystem(gDatabase); },
     [] { return gDatabase != nullptr; },
     {startAt(SystemStage::Portal, 20, [] { gDatabase->load(); })}},
    // Fills the interface's name tables; start-up reads the menus. The 2-D
    // mapping centres with the interface's setting, the frame draws the
    // menus and the cursor, and the window asks for the cursor on motion.
    {"ui",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // The hooks below capture nothing and test gUISystem at each call. Each has an answer for
         // the time without an interface: no centring, no full-screen menu, no events shown, full
         // alpha.
         createSystemOnce(gUISystem);
         InputSystem::centresOnWideScreens = [] { return gUISystem && gUISystem->useWidescreenCentering(); };
         // The item labels lie under the menus, the pop-up over every menu
         // and under the cursor.
         GraphicsSystem::frameHooks.drawInterface = [](float seconds) {
             // One test serves the three draw calls below, whose order is also the layering: what
             // is drawn later covers what came before.
             if (!gUISystem) return;
             gUISystem->drawHelpBottom(seconds);
             gUISystem->updateAndDraw(seconds);
             gUISystem->drawHelpTop(seconds);
         };
         GraphicsSystem::frameHooks.drawDragObjectAndCursor = [] {
             if (gUISystem) gUISystem->drawDragObjectAndCursor();
         };
         GraphicsSystem::frameHooks.updateCursor = [] {
             if (gUISystem) gUISystem->updateCursor();
         };
         GraphicsSystem::frameHooks.fullScreenMenuShown = [] {
             return gUISystem && gUISystem->isFullScreenMenuShown();
         };
         // The get() test stands before the value is read, so the hook answers false while there
         // is no user variable behind drawUI. maxShown below does the same and answers 0.
         GraphicsSystem::textEventHooks.drawUI = [] {
             return gUISystem && gUISystem->drawUI.get() && gUISystem->drawUI.boolValue();
         };
         GraphicsSystem::textEventHooks.maxShown = [] {
             return gUISystem && gUISystem->ui_maxTextEventsShown.get() ? gUISystem->ui_maxTextEventsShown.intValue()
                                                                        : 0;
         };
         // Without an interface the event text is fully opaque, as 1.0 is the factor that changes
         // nothing.
         GraphicsSystem::textEventHooks.eventTextAlpha = [] {
             return gUISystem ? gUISystem->getEventTextAlpha() : 1.0f;
         };
     },
     [] {
         // The interface sets just these three of the text event hooks. The client host's two,
         // connected and paused, belong to that row and are left alone here.
         GraphicsSystem::textEventHooks.drawUI = nullptr;
         GraphicsSystem::textEventHooks.maxShown = nullptr;
         GraphicsSystem::textEventHooks.eventTextAlpha = nullptr;
         GraphicsSystem::frameHooks.fullScreenMenuShown = nullptr;
         InputSystem::centresOnWideScreens = nullptr;
         GraphicsSystem::frameHooks.drawInterface = nullptr;
         GraphicsSystem::frameHooks.drawDragObjectAndCursor = nullptr;
         GraphicsSystem::frameHooks.updateCursor = nullptr;
         deleteSystem(gUISystem);
     },
     [] { return gUISystem != nullptr; },
     {startAt(SystemStage::World, 20, [] { gUISystem->initialize(); })}},
    // The explored map, kept with the character; it shades the lighting's
    // fog and is updated every frame.
    {"worldMap",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         createSystemOnce(gWorldMap);
         // Turns a world position into a tile of the explored map. floor is needed because a plain
         // cast rounds towards zero: with tiles of 2 units, x = -0.5 gives -0.25 and so tile -1,
         // where a cast would give tile 0. A missing or non-positive tile size counts as 1, which
         // avoids a division by zero. Without a map the answer is 0.
         LightingSystem::hooks.exploredAt = [](const WorldPosition& position) {
             const float tile = gGameData && gGameData->tileSize > 0.0f ? gGameData->tileSize : 1.0f;
             return gWorldMap ? gWorldMap->visibilityAt(int32_t(std::floor(position.x / tile)),
                                                        int32_t(std::floor(position.y / tile)), position.level)
                              : 0.0f;
         };
         GraphicsSystem::frameHooks.updateWorldMap = [] {
             if (gWorldMap) gWorldMap->update();
         };
         GraphicsSystem::frameHooks.worldMapOpen = [] { return gWorldMap && gWorldMap->isShown(); };
         GraphicsSystem::frameHooks.drawWorldMap = [] {
             if (gWorldMap) gWorldMap->draw();
         };
         // A video restart loses the textures of both maps, so both are loaded again here. The
         // mini map belongs to the next row and may not exist, hence its own test.
         gAfterVideoRestart = [] {
             if (gWorldMap) gWorldMap->reloadTextures();
             if (gMiniMap) gMiniMap->reloadTexture();
         };
         // The menus have the mouse first; what they leave reaches the map.
         worldMapButtonTaker = &WorldMap::capturedMouseButton;
         // Answers -1 when the map is closed, which leaves the cursor to others; an open map gives
         // cursor 5 while it is dragged and 1 otherwise.
         gUIMapHooks.worldMapCursor = [] {
             if (!gWorldMap || !gWorldMap->isShown()) return -1;
             return gWorldMap->isDragging() ? 5 : 1;
         };
         // The world map is asked first, and the mini map only when the world map has no tip,
         // because || stops at the first true. The same four references go to both.
         gUIMapHooks.toolTip = [](std::string& text, Vec2& position, Vec2& size, float& alpha) {
             return (gWorldMap && gWorldMap->getToolTip(text, position, size, alpha)) ||
                    (gMiniMap && gMiniMap->getToolTip(text, position, size, alpha));
         };
         // The map's widgets live in the menus, so they are bound each time the menus report that
         // they were loaded.
         gUIMapHooks.menusLoaded = [] {
             if (gWorldMap) gWorldMap->bindWidgets();
         };
     },
     [] {
         // Assigning a fresh object clears the whole set of hooks in one go, so a hook added to
         // UIMapHooks later needs no line of its own here.
         gUIMapHooks = UIMapHooks{};
         worldMapButtonTaker = nullptr;
         gAfterVideoRestart = nullptr;
         GraphicsSystem::frameHooks.drawWorldMap = nullptr;
         GraphicsSystem::frameHooks.worldMapOpen = nullptr;
         GraphicsSystem::frameHooks.updateWorldMap = nullptr;
         LightingSystem::hooks.exploredAt = nullptr;
         deleteSystem(gWorldMap);
     },
     [] { return gWorldMap != nullptr; },
     {startAt(SystemStage::World, 21, [] { gWorldMap->initialize(); }),
      stopAt(SystemStage::World, 21, [] { gWorldMap->shutdown(); })}},
    // The small map over the world's lower left corner.
    {"miniMap",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // Has its own frame hook, apart from the world map's three. What the two maps share, the
         // tool tip and the reload after a video restart, is wired by the world map's row, which
         // tests gMiniMap for that reason.
         createSystemOnce(gMiniMap);
         GraphicsSystem::frameHooks.drawMiniMap = [] {
             if (gMiniMap) gMiniMap->draw();
         };
     },
     [] {
         // The frame hook is cleared before the delete. In a full run this happens before the
         // world map's row is destroyed, as that row stands earlier in the table.
         GraphicsSystem::frameHooks.drawMiniMap = nullptr;
         deleteSystem(gMiniMap);
     },
     [] { return gMiniMap != nullptr; },
     {startAt(SystemStage::World, 22, [] { gMiniMap->initialize(); }),
      stopAt(SystemStage::World, 22, [] { gMiniMap->shutdown(); })}},
    {"systemInfo",
     SystemStage::Bootstrap,
     [](const SystemOptions&) { replaceSystem(gSystemInfo, linuxPlatform().systemInfo()); },
     [] { deleteSystem(gSystemInfo); },
     [] { return gSystemInfo != nullptr; },
     {startAt(SystemStage::World, 30, [] { gSystemInfo->gatherReport(); })}},
    // No device is opened yet. The console reads the keys through the input
    // and becomes the routing's key hook while it is open; choosing a key
    // binding clears the key's press.
    {"input",
     SystemStage::Bootstrap,
     [](const SystemOptions& o) {
         // The console and the key bindings belong to rows made earlier, so they get function
         // hooks instead of a pointer to the input system. That way they work, with nothing
         // pressed, when there is no input.
         replaceSystem(gInputSystem, o.input ? o.input : linuxPlatform().input());
         DebugSystem::hooks.keyWentDown = [](int32_t keyCode) {
             return gInputSystem && gInputSystem->keyWentDown(keyCode);
         };
         DebugSystem::hooks.keyToChar = [](int32_t keyCode) -> char {
             return gInputSystem ? gInputSystem->keyToChar(keyCode) : 0;
         };
         DebugSystem::hooks.setKeyHook = &setConsoleKeyHook;
         // The key code indexes the keysPressed array, so validKey has to pass before the write;
         // any other code is ignored.
         VirtualKeySystem::clearKeyWentDown = [](int32_t keyCode) {
             if (gInputSystem && InputSystem::validKey(keyCode)) gInputSystem->keysPressed[keyCode] = false;
         };
     },
     [] {
         DebugSystem::hooks.keyWentDown = nullptr;
         DebugSystem::hooks.keyToChar = nullptr;
         DebugSystem::hooks.setKeyHook = nullptr;
         VirtualKeySystem::clearKeyWentDown = nullptr;
         // create does not set this pointer. setConsoleKeyHook does while the console is open, so
         // a shutdown with an open console would otherwise leave it set.
         inputKeyHook = nullptr;
         deleteSystem(gInputSystem);
     },
     [] { return gInputSystem != nullptr; },
     {registerAt(160, [] { gInputSystem->registerVars(); }),
      startAt(SystemStage::World, 40,
              [] {
                  // init is asked first and initDone only when init succeeded, so either of them
                  // answering false ends the start. Place 40 of the World stage comes after the
                  // interface at 20 and the two maps at 21 and 22.
                  if (!gInputSystem->init(nullptr) || !gInputSystem->initDone())
                      failStart("Input system failed to initialize!  See User/log.txt for more info.");
              }),
      stopAt(SystemStage::World, 40, [] { gInputSystem->shutdown(); })}},
    // No driver is opened yet: start-up hands it one. The console's beep
    // comes from the sound system, and the streams wait while the interface
    // shows the busy cursor (kind 7).
    {"sound",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // The sound system is made without a driver, so commands and the music type can be
         // registered in Bootstrap. The driver comes in the start step of the GameData stage.
         createSystemOnce(gSoundSystem);
         DebugSystem::hooks.requestBeep = [] {
             if (gSoundSystem) gSoundSystem->requestDebugBeep();
         };
         DebugSystem::hooks.playBeep = [] {
             if (gSoundSystem) gSoundSystem->playDebugBeep();
         };
         // The start command sets cursor 7 when it draws the loading screen, so this hook is true
         // during such a load.
         SoundSystem::hooks.busyCursorShown = [] { return gGraphicsSystem && gGraphicsSystem->currentCursor == 7; };
     },
     [] {
         DebugSystem::hooks.requestBeep = nullptr;
         DebugSystem::hooks.playBeep = nullptr;
         SoundSystem::hooks.busyCursorShown = nullptr;
         // A normal shutdown has already called shutdown from the stop step, so
         // SoundSystem::shutdown has to accept a second call. The driver is released after it and
         // before the delete.
         if (gSoundSystem) {
             gSoundSystem->shutdown();
             gSoundSystem->releaseDriver();
         }
         deleteSystem(gSoundSystem);
     },
     [] { return gSoundSystem != nullptr; },
     {registerAt(180, [] { gSoundSystem->registerCommands(); }), registerAt(190, &MusicResource::registerType),
      // The sound system owns the driver from here on.
      startAt(SystemStage::GameData, 30,
              [] {
                  // The new driver is handed over even if initialize then fails, so it must not be
                  // deleted here on failure.
                  if (!gSoundSystem->initialize(new OpenALDriver()))
                      failStart("Sound system failed to initialize!  See User/log.txt for more info.");
              }),
      stopAt(SystemStage::GameData, 30, [] { gSoundSystem->shutdown(); })}},
    // The splashes and the intro movies start once everything else runs;
    // while they play, the frame leaves the screen to them.
    {"movies",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // The player reaches the sound system solely through these hooks. Each tests gSoundSystem
         // and has a fallback: -1 for a stream that did not open, 0 for frames taken, 0.0 for the
         // position.
         createSystemOnce(gMoviePlayer);
         MoviePlayer::SoundHooks& sound = MoviePlayer::soundHooks;
         sound.running = [] { return gSoundSystem && gSoundSystem->initialised; };
         // The stream is opened on a channel that the sound system picks as free at that moment.
         // The number returned is what the player passes back to the other stream hooks.
         sound.openPcmStream = [](int32_t channels, int32_t rate) {
             return gSoundSystem ? gSoundSystem->openPcmStream(gSoundSystem->findFreeChannel(), channels, rate) : -1;
         };
         sound.pcmStreamNeedsData = [](int32_t stream) {
             return gSoundSystem && gSoundSystem->pcmStreamNeedsData(stream);
         };
         sound.queuePcmData = [](int32_t stream, const int16_t* samples, int32_t frames) {
             return gSoundSystem ? gSoundSystem->queuePcmData(stream, samples, frames) : 0;
         };
         sound.pcmStreamPosition = [](int32_t stream) {
             return gSoundSystem ? gSoundSystem->pcmStreamPosition(stream) : 0.0;
         };
         sound.closePcmStream = [](int32_t stream) {
             if (gSoundSystem) gSoundSystem->closePcmStream(stream);
         };
         sound.update = [] {
             if (gSoundSystem) gSoundSystem->update();
         };
         // True while the player is not idle, so the frame leaves the screen alone. appFrame
         // updates the player before it lets the client draw, so a movie that begins in a frame
         // already holds the screen in that frame.
         GraphicsSystem::frameHooks.screenHeldElsewhere = [] { return gMoviePlayer && !gMoviePlayer->idle(); };
     },
     [] {
         // The hooks are reset before this second shutdown, which therefore has no sound to call.
         // The stop step at place 90 ran earlier with the hooks in place, and that is where a
         // playing movie can still close its stream.
         MoviePlayer::soundHooks = MoviePlayer::SoundHooks{};
         GraphicsSystem::frameHooks.screenHeldElsewhere = nullptr;
         if (gMoviePlayer) gMoviePlayer->shutdown();
         deleteSystem(gMoviePlayer);
     },
     [] { return gMoviePlayer != nullptr; },
     {registerAt(185, [] { gMoviePlayer->registerCommands(); }),
      startAt(SystemStage::Game, 90, [] { gMoviePlayer->initialize(); }),
      stopAt(SystemStage::Game, 90, [] { gMoviePlayer->shutdown(); })}},
    {"network",
     SystemStage::Bootstrap,
     [](const SystemOptions& o) { replaceSystem(gNetworkSystem, o.network ? o.network : linuxPlatform().network()); },
     [] {
         // There is no stop step for the network: it goes down when its row is destroyed. In a
         // full run that is after both host rows, which stand later in the table, so the hosts
         // have finished with their sockets by then.
         if (gNetworkSystem) gNetworkSystem->shutdown();
         deleteSystem(gNetworkSystem);
     },
     [] { return gNetworkSystem != nullptr; },
     {registerAt(200, [] { gNetworkSystem->registerVars(); })}},
    // Command lines that only the server can run go to it through the
    // client host. Both hosts go before any other stop: they tell their peers
    // and close their sockets while the Game they clear still exists.
    {"clientHost",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // A second run of the row leaves the existing client and the hooks untouched, because
         // everything below belongs to the object that is made once.
         if (gClientSystem) return;
         gClientSystem = new ClientSystem();
         // The same object is published a second time as a contract, so code lower down can reach
         // the client without knowing its class. Both pointers have to be dropped together in
         // destroy.
         gGameClientContract = gClientSystem;
         setUIClientAccess(&clientUIAccess());
         GraphicsSystem::frameHooks.renderEntities = [] {
             if (gClientSystem) gClientSystem->renderEntities();
         };
         gEffectHost = &clientEffectHost();
         WeatherClient::hooks.precacheEffects = &startWeatherEffects;
         GraphicsSystem::frameHooks.updateEntityVisuals = [] {
             if (gClientSystem) gClientSystem->updateEntityVisuals();
         };
         GraphicsSystem::frameHooks.localView = [](WorldPosition& hero) {
             return gClientSystem && gClientSystem->localView(hero);
         };
         GraphicsSystem::frameHooks.localHeroModel = [](ResourceHandle& model, WorldPosition& position, float& time,
                                                        float& scale) {
             return gClientSystem && gClientSystem->localHeroModel(model, position, time, scale);
         };
         // Without a game client the factor is 1.0, so the lighting is not dimmed. The
         // explored-map hook of the worldMap row answers 0 in the matching case.
         LightingSystem::hooks.visibilityFactor = [](const WorldPosition& position) {
             return gGameClient ? gGameClient->getVisibilityFactor(position, true) : 1.0f;
         };
         // Translates between entity numbers and objects, with -1 for "nothing picked". The hero
         // is held by the client system, so its number is compared first: with hero 3, excluded 3
         // gives the hero's own object, while excluded 8 is looked up in the game client. The
         // conditional covers the whole && chain, so a run without a hero also goes to the lookup.
         GameClient::hooks.pickEntity = [](int32_t x, int32_t y, int32_t excluded) {
             if (!gClientSystem || !gGameClient) return -1;
             const PlayerClient* hero = gClientSystem->hero.get();
             const EntityClient* left =
                 hero && excluded >= 0 && excluded == hero->entityNumber() ? hero : gGameClient->getEntity(excluded);
             const EntityClient* picked = gClientSystem->pickEntity(x, y, left, true);
             return picked ? picked->entityNumber() : -1;
         };
         GraphicsSystem::textEventHooks.connected = [] { return gClientSystem && gClientSystem->isConnected(); };
         GraphicsSystem::textEventHooks.paused = [] { return gClientSystem && gClientSystem->isPaused(); };
         // Copies the fields of an overlay text into a text event of the graphics system. A text
         // posted while there are no graphics is dropped.
         ClientSystem::textEventPoster = [](const ClientSystem::OverlayText& text) {
             if (gGraphicsSystem)
                 gGraphicsSystem->addTextEvent(text.text, text.x, text.y, text.seconds, text.kind, text.centred, false);
         };
         // With no weather client the function returns without writing, so the caller's four
         // values stay as they were and must be set before the call.
         WeatherView::source = [](float& windX, float& windY, float& value, float& multiplier) {
             if (!gWeatherClient) return;
             const WeatherClient& weather = *gWeatherClient;
             windX = weather.wind().x;
             windY = weather.wind().y;
             value = weather.intensity();
             multiplier = weather.getAreaWeatherMult();
         };
     },
     [] {
         WeatherView::source = nullptr;
         LightingSystem::hooks.visibilityFactor = nullptr;
         // Cleared only if this row's host is still the installed one, so a host that someone else
         // put in its place survives.
         if (gEffectHost == &clientEffectHost()) gEffectHost = nullptr;
         WeatherClient::hooks.precacheEffects = nullptr;
         GameClient::hooks.pickEntity = nullptr;
         ClientSystem::textEventPoster = nullptr;
         GraphicsSystem::frameHooks.updateEntityVisuals = nullptr;
         GraphicsSystem::textEventHooks.connected = nullptr;
         GraphicsSystem::textEventHooks.paused = nullptr;
         GraphicsSystem::frameHooks.renderEntities = nullptr;
         GraphicsSystem::frameHooks.localView = nullptr;
         GraphicsSystem::frameHooks.localHeroModel = nullptr;
         setUIClientAccess(nullptr);
         // The comparison needs gClientSystem as it was, so it must come before deleteSystem makes
         // that pointer null. A contract that another object has taken over stays.
         if (gGameClientContract == gClientSystem) gGameClientContract = nullptr;
         deleteSystem(gClientSystem);
     },
     [] { return gClientSystem != nullptr; },
     {registerAt(210, [] { gClientSystem->registerCommands(); }),
      stopAt(SystemStage::Game, kFirstStop - 1, [] { gClientSystem->shutdown(); })}},
    // The server host is the Game's server system and answers which client
    // hosts the game.
    {"serverHost",
     SystemStage::Bootstrap,
     [](const SystemOptions&) {
         // As in the client's row, an existing host is kept with its two published pointers.
         if (gServerHost) return;
         gServerHost = new ServerHost();
         // One object is published under two roles: gServerSystem for the game and
         // gServerHostContract for lower layers.
         gServerSystem = gServerHost;
         gServerHostContract = gServerHost;
     },
     [] {
         // Both published pointers are dropped before the delete. This row is destroyed before the
         // client host's, the reverse of the order in which they stop: there the client has 65534
         // and the server 65533, and the higher place goes first.
         if (gServerHostContract == gServerHost) gServerHostContract = nullptr;
         gServerSystem = nullptr;
         deleteSystem(gServerHost);
     },
     [] { return gServerHost != nullptr; },
     {registerAt(220, [] { gServerHost->registerCommands(); }),
      stopAt(SystemStage::Game, kFirstStop - 2, [] { gServerHost->shutdown(); })}},
    {"portal",
     SystemStage::Portal,
     [](const SystemOptions&) { createSystemOnce(gPortalSystem); },
     [] { deleteSystem(gPortalSystem); },
     [] { return gPortalSystem != nullptr; },
     {startAt(SystemStage::Portal, 10, [] { gPortalSystem->start(); }),
      stopAt(SystemStage::Portal, 10, [] { gPortalSystem->stop(); })}},
    // The skill definitions build their status effects through the shared
    // models while the game data load.
    {"sharedModels", SystemStage::Portal, [](const SystemOptions&) { installSharedModels(); },
     [] { removeSharedModels(); }, [] { return SkillDefinition::statusEffectMaker != nullptr; }},
    // Ends the program when the data were made for another version. The maths
    // snap to the rules' collision grid, world positions wrap at the rules'
    // level size, and model offsets are measured in the rules' tiles.
    {"gameData",
     SystemStage::GameData,
     [](const SystemOptions&) {
         // The data have to exist before the three calls below copy their values into globals of
         // the maths and the models. Those copies do not follow later changes to gGameData.
         GameData::create();
         setGridSettings(gGameData->gridWidth, gGameData->gridHeight, gGameData->gridOffsetX);
         setLevelSize(gGameData->levelWidth, gGameData->levelHeight);
         gModelRules = ModelRules{gGameData->tileSize, gGameData->gridWidth};
     },
     [] {
         // Zero is the "not set" value that hooksLeftSet looks for. The world and the game are
         // created in rows after this one, so in a full run they are gone before the grid and the
         // level size vanish.
         gModelRules = ModelRules{};
         setLevelSize(0.0f, 0.0f);
         setGridSettings(0.0f, 0.0f, 0.0f);
         deleteSystem(gGameData);
     },
     [] { return gGameData != nullptr; },
     {startAt(SystemStage::GameData, 10, [] { printDeveloper("Version %s\n\n", gGameData->dataVersion.c_str()); })}},
    // Positions and the game data find the levels through the world; its
    // reset sets the level generators' name table.
    {"world",
     SystemStage::World,
     [](const SystemOptions&) {
         // gWorldGrid is a second pointer to the world under a narrower role. The ground source
         // gets a reference to the world, so it must not outlive it.
         createSystemOnce(gWorld);
         gWorldGrid = gWorld;
         // The frame draws the world's ground.
         if (!gGroundSource) gGroundSource = new WorldGround(*gWorld);
         GraphicsSystem::frameHooks.rebuildGroundDetail = &WorldGround::rebuildGroundDetail;
     },
     [] {
         // The ground source refers to the world and goes first; then the grid pointer and the
         // world itself. The name table is emptied last because resetting the world fills it.
         GraphicsSystem::frameHooks.rebuildGroundDetail = nullptr;
         deleteSystem(gGroundSource);
         gWorldGrid = nullptr;
         deleteSystem(gWorld);
         clearRandomGeneratorTable();
     },
     [] { return gWorld != nullptr; },
     {startAt(SystemStage::World, 10, [] { gWorld->registerResources(); })}},
    // The spawn tables come from the whole database, the game data's item
    // variants included; the server's game installs the host later.
    {"spawnSystem", SystemStage::World,
     [](const SystemOptions&) {
         // init builds the spawn tables and runs only for a new object, so a second run of the row
         // does not build them again.
         if (gSpawnSystem) return;
         gSpawnSystem = new SpawnSystem();
         gSpawnSystem->init();
     },
     [] { deleteSystem(gSpawnSystem); }, [] { return gSpawnSystem != nullptr; }},
    // The heroes fallen in earlier worlds outlive every world of the run: made
    // empty here, filled when a game starts, written with the saved game.
    {"fallenHeroes",
     SystemStage::World,
     [](const SystemOptions&) { createSystemOnce(gFallenHeroes); },
     [] { deleteSystem(gFallenHeroes); },
     [] { return gFallenHeroes != nullptr; },
     {},
     "game"},
    // The server's module: the game, which reads its rules from the data and
    // answers the spawn system's questions from here on, the registry of game
    // systems told about kills, the combat, faction and statistics systems,
    // and the server's listener classes. Naming "game" makes them all.
    // Its baselines are written once the listener classes stand, so that
    // the prototypes are whole objects.
    {"game",
     SystemStage::World,
     [](const SystemOptions&) {
         // initModule runs just once, together with the Game it prepares. The other rows that
         // carry the module name "game" and stand below are made after this one and destroyed
         // before it.
         if (!gGame) {
             gGame = new Game();
             Game::initModule();
         }
         // Points at the spawner that belongs to the Game, so it is valid only as long as the Game
         // is. Destroy clears it before the delete for that reason.
         gSpawnHost = &gGame->spawner();
     },
     [] {
         gSpawnHost = nullptr;
         deleteSystem(gGame);
     },
     [] { return gGame != nullptr; },
     {startAt(SystemStage::Game, 12, [] { gGame->netRecords().buildBaselines(); })},
     "game"},
    // The client's picture of the game the server sends; it reads the rules'
    // sounds, so it comes with the database, and goes before the Game.
    {"gameClient",
     SystemStage::World,
     [](const SystemOptions&) {
         // The profile hooks come after the client is set up and are removed before it is deleted,
         // so they do not outlast it.
         GameClient::setup();
         UserProfile::installHooks();
     },
     [] {
         UserProfile::removeHooks();
         deleteSystem(gGameClient);
     },
     [] { return gGameClient != nullptr; },
     // The user UserName names at start is the current one; its profile is
     // saved on the way down.
     {startAt(SystemStage::Game, 40, [] { UserProfile::selectUser(""); }),
      stopAt(SystemStage::Game, 40, [] { UserProfile::saveAndDropCurrent(); })}},
    {"gameSystems",
     SystemStage::World,
     [](const SystemOptions&) {
         // The list holds plain pointers: deleting it frees the list but not the game systems it
         // names, which are deleted elsewhere.
         if (!gGameSystems) gGameSystems = new std::vector<GameSystem*>();
     },
     [] { deleteSystem(gGameSystems); },
     [] { return gGameSystems != nullptr; },
     {},
     "game"},
    {"combat",
     SystemStage::World,
     [](const SystemOptions&) { CombatSystem::create(); },
     [] { CombatSystem::destroy(); },
     [] { return gCombatSystem != nullptr; },
     {},
     "game"},
    {"factions",
     SystemStage::World,
     [](const SystemOptions&) { createSystemOnce(gFactionSystem); },
     [] { deleteSystem(gFactionSystem); },
     [] { return gFactionSystem != nullptr; },
     {},
     "game"},
    {"stats",
     SystemStage::World,
     [](const SystemOptions&) { StatSystem::create(); },
     [] { deleteSystem(gStatSystem); },
     [] { return gStatSystem != nullptr; },
     {},
     "game"},
    {"serverListeners",
     SystemStage::World,
     [](const SystemOptions&) { Game::registerListenerClasses(); },
     [] { Game::releaseListenerClasses(); },
     [] { return Entity::listenerClass != nullptr; },
     {},
     "game"},
    // Movers' paths; its node pool is allocated once, here.
    {"pathFinder", SystemStage::Game,
     [](const SystemOptions&) {
         // init allocates the node pool and so must run once for each object, not each time the
         // row runs.
         if (gPathFinder) return;
         gPathFinder = new PathFinder();
         gPathFinder->init();
     },
     [] {
         // shutdown goes through the pointer and needs the test; the delete that follows would
         // accept null by itself.
         if (gPathFinder) gPathFinder->shutdown();
         deleteSystem(gPathFinder);
     },
     [] { return gPathFinder != nullptr; }},
};
}  // namespace

// Gives read access to the table. The rows have static storage and do not move, which is why live_
// and started_ may keep pointers to them.
const std::vector<SystemRow>& systemRows() { return kRows; }

namespace {
// A row is named by its own name or by its module's. "game" matches the game row and each row
// whose module is "game", such as combat and stats, while "combat" matches one row. Most rows have
// no module, and the null test is needed because comparing a string_view with a null pointer is
// undefined. An empty list names nothing.
bool named(const SystemRow& row, const std::vector<std::string_view>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return name == row.name || (row.module && name == row.module); });
}

// Turns a step's kind into the second half of its name. Any kind other than Register and Start is
// called "stop", so a new kind needs a case of its own here.
const char* kindName(StepKind kind) {
    switch (kind) {
        case StepKind::Register:
            return "register";
        case StepKind::Start:
            return "start";
        default:
            return "stop";
    }
}

// Compares the stage first and the order number only within one stage. Two steps at the same place
// count as equal, and the stable sorts below then keep the order in which they were collected.
bool placedBefore(const SystemStep& a, const SystemStep& b) {
    return a.stage != b.stage ? a.stage < b.stage : a.order < b.order;
}
}  // namespace

// Gives names such as "debug.register". The name is not unique: the files row has two register
// steps, at 20 and at 40, and both are "files.register", so choosing that name in runSteps runs
// both.
std::string stepName(const SystemRow& row, const SystemStep& step) {
    return std::string(row.name) + "." + kindName(step.kind);
}

// Runs create first and records the row afterwards, so a row whose create throws is not in live_
// and will not be destroyed. The created list gets an entry each time, repeats included, while
// live_ holds a row once.
void SystemTable::createRow(const SystemRow& row) {
    row.create(options);
    // A row run twice (the bootstrap again) is still deleted once.
    if (!isCreated(row.name)) live_.push_back(&row);
    created.emplace_back(row.name);
}

// Creates the rows of one stage in table order, which makes the table the place where dependencies
// are expressed: a row may use what stands above it. An empty list means no filter here and makes
// the whole stage.
void SystemTable::createStage(SystemStage stage, const std::vector<std::string_view>& only) {
    for (const SystemRow& row : kRows) {
        if (row.stage != stage) continue;
        if (!only.empty() && !named(row, only)) continue;
        createRow(row);
    }
}

// Ignores the stages and follows the table's order, not the order of the names given. Unlike
// createStage, an empty list creates nothing. Rows that a chosen one depends on are not added by
// themselves, so the caller has to name them too.
void SystemTable::createRows(const std::vector<std::string_view>& names) {
    for (const SystemRow& row : kRows)
        if (named(row, names)) createRow(row);
}

// Runs the register and start steps of one stage for the rows that live, sorted by order number. A
// row of an earlier stage takes part when one of its steps is placed in this stage. Nothing
// remembers that a step has run, so a second call for the same stage runs its steps again.
void SystemTable::runSteps(SystemStage stage, const std::vector<std::string_view>& only) {
    // The steps are collected before the first one runs, so a step that created another row would
    // not disturb the loop over live_, nor would the new row join this pass.
    std::vector<std::pair<const SystemRow*, const SystemStep*>> due;
    for (const SystemRow* row : live_)
        for (const SystemStep& step : row->steps) {
            // Stop steps carry a stage too, but there it is only their place in the shutdown
            // order, so they must be left out here.
            if (step.kind == StepKind::Stop || step.stage != stage) continue;
            // The filter accepts a row name, a module name or a single step's name: "graphics"
            // picks all of that row's steps for the stage, "graphics.start" just its start steps.
            const std::string name = stepName(*row, step);
            if (!only.empty() && !named(*row, only) &&
                std::find(only.begin(), only.end(), std::string_view(name)) == only.end())
                continue;
            due.emplace_back(row, &step);
        }
    // Stable, so steps with equal places run in the order their rows were created.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return placedBefore(*a.second, *b.second); });
    for (const auto& [row, step] : due) {
        // The row is noted before its step runs, so a step that fails halfway still gets its row's
        // stop steps later. A row counts as started after any step, a register step included: the
        // input row's shutdown runs even if its start step was never reached.
        if (std::find(started_.begin(), started_.end(), row) == started_.end()) started_.push_back(row);
        // Written before the call, so while a step runs its name is the last entry of the list.
        stepsRun.push_back(stepName(*row, *step));
        step->run();
    }
}

// Runs the stop steps of the rows that have run a step, latest place first. Within the Game stage
// that gives the resource loader at 65535, the client host at 65534, the server host at 65533, the
// movies at 90 and the game client at 40.
void SystemTable::stopAll() {
    std::vector<std::pair<const SystemRow*, const SystemStep*>> due;
    for (const SystemRow* row : started_)
        for (const SystemStep& step : row->steps)
            if (step.kind == StepKind::Stop) due.emplace_back(row, &step);
    // Cleared before the stops run, so a second call finds nothing to do. appShutdown depends on
    // this: it calls stopAll itself and destroyAll calls it again.
    started_.clear();
    // The arguments are swapped to sort downwards. Stops at an equal place keep the order in which
    // their rows started; they are not reversed.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return placedBefore(*b.second, *a.second); });
    for (const auto& [row, step] : due) {
        stepsRun.push_back(stepName(*row, *step));
        step->run();
    }
}

// Deletes the live rows from the last created to the first, after the stops. Calling it again does
// nothing, as live_ is empty by then. Only the rows created through this table are touched.
void SystemTable::destroyAll() {
    // Does the stopping for callers that did not; after appShutdown's own call there is nothing
    // left for it to stop.
    stopAll();
    while (!live_.empty()) {
        const SystemRow* row = live_.back();
        // The row leaves the list before its destroy runs, so isCreated already answers false for
        // it meanwhile and the loop gets shorter with each pass.
        live_.pop_back();
        row->destroy();
        destroyed.emplace_back(row->name);
    }
}

// Tells whether a row lives now, not whether it was ever made; the created list keeps that. It
// compares the row's own name and does not know module names.
bool SystemTable::isCreated(std::string_view name) const {
    return std::any_of(live_.begin(), live_.end(), [&](const SystemRow* row) { return name == row->name; });
}

// Collects a label for each hook or global that is still set, so after destroyAll an empty list
// means that the rows undid what they wired. A hook added to a row should get a check here as well
// as a line in that row's destroy.
std::vector<std::string> hooksLeftSet() {
    std::vector<std::string> left;
    auto check = [&](bool set, const char* name) {
        if (set) left.emplace_back(name);
    };
    // destroyAll puts back the factory that was there before the platform row, so this entry shows
    // up whenever the process had installed one of its own.
    check(CriticalSection::factory() != nullptr, "CriticalSection factory");
    check(DebugSystem::hooks.keyWentDown != nullptr, "DebugSystem::hooks.keyWentDown");
    check(DebugSystem::hooks.keyToChar != nullptr, "DebugSystem::hooks.keyToChar");
    check(DebugSystem::hooks.setKeyHook != nullptr, "DebugSystem::hooks.setKeyHook");
    check(DebugSystem::hooks.translate != nullptr, "DebugSystem::hooks.translate");
    check(DebugSystem::hooks.drawImage != nullptr, "DebugSystem::hooks.drawImage");
    check(DebugSystem::hooks.drawText != nullptr, "DebugSystem::hooks.drawText");
    check(GraphicsSystem::frameHooks.drawInterface != nullptr, "GraphicsSystem::frameHooks.drawInterface");
    check(GraphicsSystem::frameHooks.drawDragObjectAndCursor != nullptr,
          "GraphicsSystem::frameHooks.drawDragObjectAndCursor");
    check(GraphicsSystem::frameHooks.updateCursor != nullptr, "GraphicsSystem::frameHooks.updateCursor");
    {
        // Two labels for one set of hooks, because two rows fill it: the first group is the ui
        // row's, the second the clientHost row's. The label tells which destroy function to look
        // at.
        const GraphicsSystem::TextEventHooks& t = GraphicsSystem::textEventHooks;
        check(t.drawUI != nullptr || t.maxShown != nullptr || t.eventTextAlpha != nullptr,
              "GraphicsSystem::textEventHooks interface");
        check(t.connected != nullptr || t.paused != nullptr, "GraphicsSystem::textEventHooks client");
        check(ClientSystem::textEventPoster != nullptr, "ClientSystem::textEventPoster");
    }
    {
        const GraphicsSystem::FrameHooks& f = GraphicsSystem::frameHooks;
        check(f.localView != nullptr, "GraphicsSystem::frameHooks.localView");
        check(f.localHeroModel != nullptr, "GraphicsSystem::frameHooks.localHeroModel");
        check(f.renderEntities != nullptr, "GraphicsSystem::frameHooks.renderEntities");
        check(f.updateEntityVisuals != nullptr, "GraphicsSystem::frameHooks.updateEntityVisuals");
        check(f.queueEffects != nullptr, "GraphicsSystem::frameHooks.queueEffects");
        check(f.fullScreenMenuShown != nullptr, "GraphicsSystem::frameHooks.fullScreenMenuShown");
        // One label for hooks of two rows: drawMiniMap is the miniMap row's, the others are the
        // worldMap row's.
        check(f.updateWorldMap != nullptr || f.worldMapOpen != nullptr || f.drawWorldMap != nullptr ||
                  f.drawMiniMap != nullptr || worldMapButtonTaker != nullptr || gAfterVideoRestart != nullptr,
              "GraphicsSystem::frameHooks world map");
        check(gUIMapHooks.worldMapCursor != nullptr || gUIMapHooks.toolTip != nullptr ||
                  gUIMapHooks.menusLoaded != nullptr,
              "gUIMapHooks");
        // No row of this table sets the editor hooks, so an entry here points to code outside it.
        check(f.areaEditorActive != nullptr || f.editorPasses != nullptr || f.modelEditorActive != nullptr,
              "GraphicsSystem::frameHooks editors");
        check(f.rebuildGroundDetail != nullptr, "GraphicsSystem::frameHooks.rebuildGroundDetail");
    }
    check(gGroundSource != nullptr, "gGroundSource");
    check(WeatherView::source != nullptr, "WeatherView::source");
    check(WeatherClient::hooks.precacheEffects != nullptr, "WeatherClient::hooks.precacheEffects");
    check(gLightingSystem != nullptr, "gLightingSystem");
    check(gEffectHost != nullptr, "gEffectHost");
    check(LightingSystem::hooks.visibilityFactor != nullptr || LightingSystem::hooks.exploredAt != nullptr,
          "LightingSystem::hooks");
    check(gGameClientContract != nullptr, "gGameClientContract");
    check(uiClientInstalled(), "setUIClientAccess");
    check(gServerHostContract != nullptr, "gServerHostContract");
    check(DebugSystem::hooks.requestBeep != nullptr, "DebugSystem::hooks.requestBeep");
    check(DebugSystem::hooks.playBeep != nullptr, "DebugSystem::hooks.playBeep");
    check(SoundSystem::hooks.busyCursorShown != nullptr, "SoundSystem::hooks.busyCursorShown");
    // Three hooks stand for the whole set, which is enough because the movies row sets and resets
    // the set together.
    check(MoviePlayer::soundHooks.running != nullptr || MoviePlayer::soundHooks.openPcmStream != nullptr ||
              MoviePlayer::soundHooks.update != nullptr,
          "MoviePlayer::soundHooks");
    check(GraphicsSystem::frameHooks.screenHeldElsewhere != nullptr, "GraphicsSystem::frameHooks.screenHeldElsewhere");
    // The pointer is read with load() because it is atomic. The sound row's destroy calls
    // releaseDriver, after which no driver should be left.
    check(gSoundDriver.load() != nullptr, "gSoundDriver");
    check(TextParser::codePage() != nullptr, "TextParser code page");
    check(UserVarSystem::keyBindingReader != nullptr, "UserVarSystem::keyBindingReader");
    check(UserVarSystem::keyBindingWriter != nullptr, "UserVarSystem::keyBindingWriter");
    check(VirtualKeySystem::clearKeyWentDown != nullptr, "VirtualKeySystem::clearKeyWentDown");
    check(VirtualKeySystem::keyNames != nullptr, "VirtualKeySystem::keyNames");
    check(inputKeyHook != nullptr, "inputKeyHook");
    check(InputSystem::centresOnWideScreens != nullptr, "InputSystem::centresOnWideScreens");
    // The hooks live inside the resource system and can only be asked for while it exists; once
    // its row is destroyed this check passes by itself.
    check(gResourceSystem && gResourceSystem->contextHooks().enter != nullptr, "ResourceSystem context hooks");
    check(LocalizationSystem::reloadTexts != nullptr, "LocalizationSystem::reloadTexts");
    check(printSink() != nullptr, "print sink");
    check(gModelShaderLoader != nullptr, "gModelShaderLoader");
    check(Shader::stageBuilder != nullptr, "Shader::stageBuilder");
    check(Shader::textureExtension != nullptr, "Shader::textureExtension");
    check(TextureResource::device != nullptr, "TextureResource::device");
    // The table has no pointer to test, so its number of entries is used. The world row empties it
    // after deleting the world.
    check(gRandomGeneratorTable.count() != 0, "RandomGenerator table");
    check(gWorldGrid != nullptr, "gWorldGrid");
    // Zeros are what the gameData row's destroy writes back, so one value that is not zero is
    // enough to report the settings. The level size and the model rules below work the same way.
    check(gGridSizeX != 0.0f || gGridSizeY != 0.0f || gGridOffset != 0.0f, "grid settings");
    check(gLevelWidthUnits != 0.0f || gLevelHeightUnits != 0.0f, "level size");
    check(gModelRules.tileSize != 0.0f || gModelRules.gridSize != 0.0f, "model rules");
    check(SkillDefinition::statusEffectMaker != nullptr, "SkillDefinition::statusEffectMaker");
    check(gStatusEffectTemplates != nullptr, "gStatusEffectTemplates");
    check(gModifierTemplates != nullptr, "gModifierTemplates");
    check(gSpawnHost != nullptr, "gSpawnHost");
    check(gServerSystem != nullptr, "gServerSystem");
    check(gGameSystems != nullptr, "gGameSystems");
    // The listener class is also what the serverListeners row reads to tell whether it is created,
    // so an entry here means that releaseListenerClasses did not run or left something behind.
    check(Entity::listenerClass != nullptr || Entity::deleteEventType != nullptr, "Entity listener class");
    // One label covers three rows: combat, stats and factions. The entry says that at least one of
    // the three still exists, not which.
    check(gCombatSystem != nullptr || gStatSystem != nullptr || gFactionSystem != nullptr, "server game systems");
    return left;
}
