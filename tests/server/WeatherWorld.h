/*
 * Builds a started game world on the weather fixture, then puts a recording spawner in gSpawnHost
 * so that a test can see what the weather asks of its host. A call through that host reaches
 * RecordingSpawner, which stores a WeatherRecord and forwards to the Spawner method it overrides.
 * WeatherWorld works through globals (gWorld, gGame, gSpawnHost, gServerSystem, gPlatformSystem),
 * so two of them must not overlap. Its destructor puts back what it changed, and the recorder is
 * gone after that.
 */
#pragma once
// The weather fixture world (tests/fixtures/server/weather): the landing and
// the kiln below it, both under weather, the kiln's south-eastern block
// sheltered, and a "Weather" entry of short times and high chances. A
// spawner in place of the game's own as the spawn host writes down what the
// weather makes, and passes every call on.
#include <string>
#include <vector>

#include "engine/core/PlatformSystem.h"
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
#include "worldgen/SpawnHost.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/World.h"

// The seed given here belongs to the setup; WeatherWorld sets the world's own seed apart from it.
inline SystemsSetup weatherWorldSetup(uint32_t seed) {
    SystemsSetup s = databaseSetup(fixturePath("server/weather"),
                                   {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game",
                                    "combat", "factions", "stats", "pathFinder", "spawnSystem"});
    s.colors = true;
    s.seed = seed;
    s.steps = {"resources", "shaders", "world", "listeners"};
    return s;
}

// What the weather made, one record per call.
struct WeatherRecord {
    std::string what;  // "damage", "monster", "object", "message"
    // Holds the model file of an effect, the projectile entry of a monster, the entry name of an
    // object or the text of a message; it is empty for damage.
    std::string name;
    // The damage dealt or the monster's level; 0 for the other kinds.
    int32_t amount = 0;
    WorldPosition position;
    EntityBase* entity = nullptr;  // may be gone by the next call
    int32_t number = -1;           // its entity number when it was made
};

class RecordingSpawner : public Spawner {
public:
    explicit RecordingSpawner(Game& game) : Spawner(game) {}
    int32_t dealAreaDamage(int32_t amount, EntityBase* source, const WorldPosition& position, float radius,
                           int32_t damageType) override {
        // Recorded before the damage is dealt, so the source's number is read before the call can
        // change anything.
        records.push_back({"damage", "", amount, position, source, numberOf(source)});
        return Spawner::dealAreaDamage(amount, source, position, radius, damageType);
    }
    EntityBase* spawnWeatherEntity(const std::string& modelFile, const WorldPosition& position, float scale,
                                   float lightFalloff, float lifeSeconds) override {
        EntityBase* made = Spawner::spawnWeatherEntity(modelFile, position, scale, lightFalloff, lifeSeconds);
        // Filed as "effect", so count("effect") keeps these apart from monsters and objects. The
        // record follows the base call because it needs the entity that call returns.
        records.push_back({"effect", modelFile, 0, position, made, numberOf(made)});
        return made;
    }
    EntityBase* spawnWeatherMonster(MonsterTypeDefinition* type, int32_t level, const WorldPosition& position,
                                    float lifeSeconds, const std::string& projectileEntry) override {
        EntityBase* made = Spawner::spawnWeatherMonster(type, level, position, lifeSeconds, projectileEntry);
        records.push_back({"monster", projectileEntry, level, position, made, numberOf(made)});
        return made;
    }
    EntityBase* createObjectOfType(const WorldPosition& position, ModelResource* model, int32_t facing,
                                   const std::string& entryName, bool loading, bool search) override {
        EntityBase* made = Spawner::createObjectOfType(position, model, facing, entryName, loading, search);
        records.push_back({"object", entryName, 0, position, made, numberOf(made)});
        return made;
    }
    void sendToAllPlayers(const std::string& line) override {
        records.push_back({"message", line, 0, WorldPosition{}, nullptr, -1});
        Spawner::sendToAllPlayers(line);
    }
    // A null entity gives -1, the same value a fresh WeatherRecord has, so a failed spawn is still
    // recorded.
    static int32_t numberOf(const EntityBase* entity) { return entity ? entity->entityNumber() : -1; }
    int32_t count(const std::string& what) const {
        int32_t n = 0;
        // The comparison adds 1 or 0: for records of damage, effect, damage, count("damage") gives
        // 2.
        for (const WeatherRecord& r : records) n += r.what == what;
        return n;
    }
    // In the order recorded, and never emptied by this class, so a test that wants one step's
    // records must clear it or compare counts.
    std::vector<WeatherRecord> records;
};

class WeatherWorld {
public:
    explicit WeatherWorld(uint32_t drawSeed = 1) : env_(weatherWorldSetup(drawSeed)) {
        gServerSystem = &server_;
        // Fixed at 1 whatever drawSeed is; drawSeed reaches the setup alone.
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        built_ = gWorld->build("World", 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->spawner().resetBonusChests(gWorld->getLevelCount());
        // Runs after the reset, which is given the same level count, and covers levels 0 to count
        // - 1.
        for (int32_t level = 0; level < gWorld->getLevelCount(); ++level) gGame->spawner().markBonusChestOpened(level);
        gGame->setStarted(0);
        gWorld->addObserver(0, 0);
        gWorld->addObserver(1, 1);
        gWorld->generatePendingLevels();
        // Only what the weather makes stands in the blocks.
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        // This is a second Spawner beside the game's own, so the populator has to be set on it
        // too. It is installed after the levels are generated, which keeps the building of the
        // world out of the records.
        recorder_ = std::make_unique<RecordingSpawner>(*gGame);
        recorder_->setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        savedHost_ = gSpawnHost;
        gSpawnHost = recorder_.get();
        if (gPlatformSystem) {
            savedExpansion_ = gPlatformSystem->expansionPresent;
            gPlatformSystem->expansionPresent = true;
        }
    }
    ~WeatherWorld() {
        if (gPlatformSystem) gPlatformSystem->expansionPresent = savedExpansion_;
        // The old host returns before the recorder is freed, so gSpawnHost never points at a dead
        // object. The game is cleared while the recorder and the server still exist.
        gSpawnHost = savedHost_;
        gGame->clear();
        recorder_.reset();
        gServerSystem = nullptr;
    }
    WeatherWorld(const WeatherWorld&) = delete;
    WeatherWorld& operator=(const WeatherWorld&) = delete;

    bool built() const { return built_; }
    std::string log() const { return env_.log(); }
    CapturingServer& server() { return server_; }
    RecordingSpawner& recorder() { return *recorder_; }
    // The game's own weather, whose calls reach the recorder.
    static WeatherSystem& weather() { return gGame->spawner().weather(); }

    Player* addHero(const WorldPosition& where) {
        Player* hero = addClassedHero("Warrior", where);
        server_.connect(hero);
        return hero;
    }

private:
    // Declared before env_, so it is destroyed after env_.
    CapturingServer server_;
    SystemsEnvironment env_;
    std::unique_ptr<RecordingSpawner> recorder_;
    SpawnHost* savedHost_ = nullptr;
    bool savedExpansion_ = false;
    bool built_ = false;
};
