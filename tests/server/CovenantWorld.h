#pragma once
// The covenant fixture world: the faction and covenant tests' database with
// the factions and the persons' relationship values, the monster tests' hall
// world built (HallTiles places on it), the levels around a hero generated,
// and the expansion on when the fixture's marker is there (it is), as the
// start-up would find it.
#include <memory>
#include <string>

#include "engine/core/PlatformSystem.h"
#include "engine/files/FileSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/MonsterWorld.h"
#include "server/ServerSystem.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

inline SystemsSetup covenantWorldSetup(uint32_t seed = 1) {
    SystemsSetup s = databaseSetup(fixturePath("server/covenants"),
                                   {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game",
                                    "combat", "factions", "stats", "pathFinder", "spawnSystem"});
    s.colors = true;
    s.seed = seed;
    s.steps = {"resources", "shaders", "world", "listeners"};
    return s;
}

class CovenantWorld {
public:
    explicit CovenantWorld(uint32_t seed = 1) : env_(covenantWorldSetup(seed)) {
        gServerSystem = &server_;
        expansionBefore_ = gPlatformSystem->expansionPresent;
        gPlatformSystem->expansionPresent = gFileSystem->fileExists(ExpansionAssets, "expansionPresent.txt");
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        built_ = gWorld->build("World", 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->setStarted(0);
        gWorld->addObserver(0, 0);
        gWorld->generatePendingLevels();
    }
    ~CovenantWorld() {
        gGame->clear();
        gPlatformSystem->expansionPresent = expansionBefore_;
        gServerSystem = nullptr;
    }
    CovenantWorld(const CovenantWorld&) = delete;
    CovenantWorld& operator=(const CovenantWorld&) = delete;

    bool built() const { return built_; }
    CapturingServer& server() { return server_; }

    static MonsterTypeDefinition* type(const char* name) { return gGameData->findMonsterType(name); }
    static int32_t faction(const char* entryName) { return gFactionSystem->findFaction(entryName); }

    // A creature of the type at the level on the hall's tile, in the world's
    // entity table.
    static Actor* spawn(const char* typeName, int32_t level, int32_t column, int32_t row) {
        auto* actor = new Actor();
        actor->storePosition(HallTiles::at(column, row));
        actor->setOrigin(HallTiles::at(column, row));
        actor->setupFromMonsterEntry(type(typeName), level, false);
        gGame->addEntity(actor, 0, false);
        return actor;
    }

private:
    CapturingServer server_;
    SystemsEnvironment env_;
    bool built_ = false;
    bool expansionBefore_ = false;
};
