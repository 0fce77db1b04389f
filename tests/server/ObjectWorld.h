#pragma once
// The world-object fixture world (tests/fixtures/server/objects): the
// landing and the kiln's dungeon level below it built from a seed, their
// gates placed as a new world places them, and a hero that fills the
// kiln's cells around it.
#include <string>

#include "gamedata/GameData.h"
#include "server/CapturingServer.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/LevelIndex.h"
#include "server/Player.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

inline SystemsSetup objectWorldSetup(uint32_t seed = 1) {
    SystemsSetup s = databaseSetup(fixturePath("server/objects"),
                                   {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game",
                                    "combat", "factions", "stats", "pathFinder", "spawnSystem"});
    s.colors = true;
    s.seed = seed;
    s.steps = {"resources", "shaders", "world", "listeners"};
    return s;
}

// The kiln's tiles (column x, row y from the level's corner) and its cells
// (three by three blocks of eight tiles; cell = row x 3 + column).
struct KilnTiles {
    static constexpr float kTile = 64.0f;
    static constexpr int32_t kLevel = 1;
    static constexpr int32_t kVaultCell = 4;
    static WorldPosition at(int32_t column, int32_t row, int32_t level = kLevel) {
        return WorldPosition{level, (float(column) + 0.5f) * kTile, (float(row) + 0.5f) * kTile, true};
    }
};

class ObjectWorld {
public:
    // worldSeed builds the layout, drawSeed seeds the draws that follow.
    // Without rewardChests no level places its reward chest when a hero
    // comes (as if each had been opened), so that tests count only their own.
    explicit ObjectWorld(uint32_t drawSeed = 1, int32_t worldSeed = 1, bool rewardChests = false)
        : env_(objectWorldSetup(drawSeed)) {
        gServerSystem = &server_;
        gWorld->seed = worldSeed;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        built_ = gWorld->build("World", 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->spawner().resetBonusChests(gWorld->getLevelCount());
        for (int32_t level = 0; !rewardChests && level < gWorld->getLevelCount(); ++level)
            gGame->spawner().markBonusChestOpened(level);
        gGame->setStarted(0);
        gWorld->addObserver(0, 0);
        gWorld->addObserver(1, KilnTiles::kLevel);
        gWorld->generatePendingLevels();
        gGame->town().createGates();
    }
    ~ObjectWorld() {
        gGame->clear();
        gServerSystem = nullptr;
    }
    ObjectWorld(const ObjectWorld&) = delete;
    ObjectWorld& operator=(const ObjectWorld&) = delete;

    bool built() const { return built_; }
    CapturingServer& server() { return server_; }
    // What the systems printed so far.
    std::string log() const { return env_.log(); }

    // A warrior standing at the position, connected to the capturing host.
    Player* addHero(const WorldPosition& where) {
        Player* hero = addClassedHero("Warrior", where);
        server_.connect(hero);
        return hero;
    }

private:
    CapturingServer server_;
    SystemsEnvironment env_;
    bool built_ = false;
};
