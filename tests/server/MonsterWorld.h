#pragma once
// The monster fixture world: the monster tests' database (or a base folder
// built on it), the hall world built, the levels around a hero generated,
// and actors made from a type.
#include <string>

#include "engine/core/PlatformSystem.h"
#include "engine/files/FileSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/ServerSystem.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

inline SystemsSetup monsterWorldSetup(uint32_t seed = 1, const char* fixture = "server/monsters") {
    SystemsSetup s = databaseSetup(fixturePath(fixture),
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
    // expansionFromMarker: the expansion is on when the base folder's marker
    // is there, as the start-up would find it. adventure: the world entry
    // built ("HallRow": three halls side by side).
    explicit MonsterWorld(uint32_t seed = 1, const char* fixture = "server/monsters", bool expansionFromMarker = false,
                          const char* adventure = "World")
        : env_(monsterWorldSetup(seed, fixture)) {
        gServerSystem = &server_;
        expansionBefore_ = gPlatformSystem->expansionPresent;
        if (expansionFromMarker)
            gPlatformSystem->expansionPresent = gFileSystem->fileExists(ExpansionAssets, "expansionPresent.txt");
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        built_ = gWorld->build(adventure, 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->setStarted(0);
        gWorld->addObserver(0, 0);
        gWorld->generatePendingLevels();
    }
    ~MonsterWorld() {
        gGame->clear();
        gPlatformSystem->expansionPresent = expansionBefore_;
        gServerSystem = nullptr;
    }
    MonsterWorld(const MonsterWorld&) = delete;
    MonsterWorld& operator=(const MonsterWorld&) = delete;

    bool built() const { return built_; }
    CapturingServer& server() { return server_; }

    static MonsterTypeDefinition* type(const char* name) { return gGameData->findMonsterType(name); }
    // A level-5 monster of the type on level 0 at (x, y), at home there, with
    // 100 of 100 health, added to the game.
    static Actor* placeMonster(const char* typeName, float x, float y) {
        Actor* actor = monsterAt(typeName, x, y);
        actor->setMaxHealth(100);
        actor->setHealth(100);
        gGame->addEntity(actor, 0, false);
        return actor;
    }
    // A monster of the type at level 5 with its own health, at home at (x,
    // y) on level 0 and never asleep; nullptr when the game has no room.
    static Actor* placeAwakeMonster(const char* typeName, float x, float y) {
        Actor* actor = monsterAt(typeName, x, y);
        actor->setCanSleep(false);
        if (gGame->addEntity(actor, 0, false) >= 0) return actor;
        delete actor;
        return nullptr;
    }

private:
    static Actor* monsterAt(const char* typeName, float x, float y) {
        auto* actor = new Actor();
        const WorldPosition where{0, x, y, true};
        actor->storePosition(where);
        actor->setOrigin(where);
        actor->setupFromMonsterEntry(type(typeName), 5, false);
        actor->setHomePosition(where);
        return actor;
    }

    CapturingServer server_;
    SystemsEnvironment env_;
    bool built_ = false;
    bool expansionBefore_ = false;
};
