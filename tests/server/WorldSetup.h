#pragma once
// The small world of tests/fixtures/server/world with its database loaded,
// seed 7; each test names the rows and start-up steps it needs.
#include "support/TestSupport.h"

inline SystemsSetup smallWorldSetup() {
    SystemsSetup setup;
    setup.base = fixturePath("server/world");
    setup.prefix = "thornvale-world-";
    setup.console = true;
    setup.readConfigFiles = true;
    setup.colors = true;
    setup.random = true;
    setup.seed = 7;
    setup.database = true;
    setup.loadDatabase = true;
    return setup;
}

// The same with a Game over the world: the rows a new or continued world
// needs, the listeners started.
inline SystemsSetup smallGameSetup() {
    SystemsSetup setup = smallWorldSetup();
    setup.rows = {"names", "listeners", "events", "gameData", "world", "spawnSystem", "game"};
    setup.steps = {"listeners"};
    return setup;
}
