/*
 * Brings up the systems from the scene fixture, generates and holds level 0, and aims the frame's
 * local view at that level's centre. The constructor's order matters: the environment comes first
 * because the world and resource calls after it go through the systems it sets up. The destructor
 * takes the hook and the layout hold away before dropping the environment.
 */
#include "support/FixtureScene.h"

#include <utility>

#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

WorldPosition FixtureScene::lookAt;

namespace {
SystemsSetup sceneSetup(GraphicsSystem* graphics, uint32_t seed, std::function<void()> beforeSteps) {
    SystemsSetup setup;
    setup.base = fixturePath("graphics/scene");
    setup.prefix = "thornvale-scene-";
    setup.graphics = graphics;
    setup.console = true;
    setup.readConfigFiles = true;
    setup.registerCommands = true;
    setup.registerConsoleCommands = true;
    setup.colors = true;
    setup.random = true;
    setup.seed = seed;
    setup.database = true;
    setup.loadDatabase = true;
    setup.rows = {"names", "resources", "shaders", "graphics", "effects", "lighting", "gameData", "world"};
    setup.steps = {"resources", "shaders", "graphics", "effects", "lighting", "world"};
    setup.beforeSteps = std::move(beforeSteps);
    return setup;
}
}  // namespace

FixtureScene::FixtureScene(GraphicsSystem* graphics, uint32_t seed, std::function<void()> beforeSteps)
    : env(std::make_unique<SystemsEnvironment>(sceneSetup(graphics, seed, std::move(beforeSteps)))) {
    // A contract that is already present stays in place; installedGame_ tells the destructor
    // whether there is one to take back.
    if (!gGameClientContract) {
        gGameClientContract = &game_;
        installedGame_ = true;
    }
    gWorld->seed = int32_t(seed);
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    gWorld->build("World", 0, 0, "Standard", 1);
    Level* level = gWorld->getLevel(0);
    level->acquireLayout(-1);
    level->ensureGenerated();
    gResourceSystem->waitUntilLoaded();
    lookAt = WorldPosition{0, levelWidth() / 2.0f, levelHeight() / 2.0f, true};
    // The hook reads lookAt when it is called, so a test that moves the point later is followed
    // without reinstalling anything.
    GraphicsSystem::frameHooks.localView = [](WorldPosition& hero) {
        hero = lookAt;
        return true;
    };
}

FixtureScene::~FixtureScene() {
    GraphicsSystem::frameHooks.localView = nullptr;
    if (gWorld && gWorld->getLevel(0)) gWorld->getLevel(0)->releaseLayout(-1);
    // Reset by hand because members are destroyed in reverse order: game_ would go before env
    // while gGameClientContract still pointed at it.
    env.reset();
    if (installedGame_) gGameClientContract = nullptr;
}

float FixtureScene::levelWidth() const { return gGameData->levelWidth; }

float FixtureScene::levelHeight() const { return gGameData->levelHeight; }
