#pragma once
// The small world of tests/fixtures/server/world with its database loaded,
// seed 7; each test names the rows and start-up steps it needs.
#include "engine/data/Database.h"
#include "server/Game.h"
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

// The first entity of a kind made from the named entry on a level.
template <class T>
T* findOnLevel(int32_t level, const char* entryName) {
    const DatabaseEntry* entry = gDatabase->findEntry(entryName);
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* found = dynamic_cast<T*>(slot.entity);
            found && found->position().level == level && found->getEntry() == entry)
            return found;
    return nullptr;
}
