#pragma once
// The monster fixture world: the monster tests' database, the hall world
// built, the levels around a hero generated, and actors made from a type.
#include <string>

#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/ServerSystem.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

inline SystemsSetup monsterWorldSetup(uint32_t seed = 1) {
    SystemsSetup s = databaseSetup(fixturePath("server/monsters"),
                                   {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game",
                                    "combat", "factions", "stats", "pathFinder", "spawnSystem"});
    s.colors = true;
    s.seed = seed;
    s.steps = {"resources", "shaders", "world", "listeners"};
    return s;
}

// The hall's tiles (column x, row y from the level's corner): rock all
// round, pillars on row 7 at the even columns 2..12 with gaps between them,
// and a sealed cell whose inside is columns 11..12 of rows 3..4.
struct HallTiles {
    static constexpr float kTile = 64.0f;
    static WorldPosition at(int32_t column, int32_t row, int32_t level = 0) {
        return WorldPosition{level, (float(column) + 0.5f) * kTile, (float(row) + 0.5f) * kTile, true};
    }
};

class MonsterWorld {
public:
    explicit MonsterWorld(uint32_t seed = 1) : env_(monsterWorldSetup(seed)) {
        gServerSystem = &server_;
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        built_ = gWorld->build("World", 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->setStarted(0);
        gWorld->addObserver(0, 0);
        gWorld->generatePendingLevels();
    }
    ~MonsterWorld() {
        gGame->clear();
        gServerSystem = nullptr;
    }
    MonsterWorld(const MonsterWorld&) = delete;
    MonsterWorld& operator=(const MonsterWorld&) = delete;

    bool built() const { return built_; }

    static MonsterTypeDefinition* type(const char* name) { return gGameData->findMonsterType(name); }

private:
    CapturingServer server_;
    SystemsEnvironment env_;
    bool built_ = false;
};
