#pragma once
// The hero fixture world (tests/fixtures/server/hero): the town (level 0)
// and the field below it (level 1), both the monster tests' hall, built from
// a seed; fixture warriors connected to the capturing host, and the rats and
// brutes they fight.
#include <array>
#include <memory>
#include <string>

#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Quest.h"
#include "server/ServerSystem.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"
#include "support/HeroRecords.h"
#include "support/TestSupport.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/World.h"

// With `recordPool`, state records come from the "fieldRecords" row's pool,
// as in the game.
inline SystemsSetup heroWorldSetup(uint32_t seed = 1, bool recordPool = false) {
    SystemsSetup s = databaseSetup(fixturePath("server/hero"),
                                   {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game",
                                    "combat", "factions", "stats", "pathFinder", "spawnSystem"});
    s.colors = true;
    s.seed = seed;
    s.steps = {"resources", "shaders", "world", "listeners"};
    if (recordPool) s.rows.push_back("fieldRecords");
    return s;
}

// The class index of the fixture's warrior.
inline int32_t fixtureWarriorClass() { return gGameData->findCharacterClassIndex("FixtureWarrior"); }

// A new item of the entry, set up as the game makes one.
inline Item* newFixtureItem(const char* entry) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(entry));
    item->applyModifiers();
    item->finishSetup();
    return item;
}

// The hall's tiles (column x, row y from the level's corner) on the town or
// the field: rock all round, pillars on row 7 at the even columns 2..12, and
// a sealed cell whose inside is columns 11..12 of rows 3..4.
// The state record as a client decodes it, with its mirrors.
struct StateReader {
    Inventory inventory{nullptr};
    std::array<std::unique_ptr<Quest>, HeroRecords::kQuestSlots> quests;
    AreaFlagList gates;
    PlayerStateRecord record;
    StateReader() {
        for (auto& quest : quests) quest = std::make_unique<Quest>();
        gates.rebuild();
    }
    bool read(BitStream& stream) {
        std::array<QuestBase*, HeroRecords::kQuestSlots> slots{};
        for (size_t i = 0; i < slots.size(); ++i) slots[i] = quests[i].get();
        return readPlayerStateRecord(stream, record, inventory, slots, gates);
    }
};

struct HeroTiles {
    static constexpr float kTile = 64.0f;
    static constexpr int32_t kTown = 0;
    static constexpr int32_t kField = 1;
    static WorldPosition at(int32_t column, int32_t row, int32_t level = kField) {
        return WorldPosition{level, (float(column) + 0.5f) * kTile, (float(row) + 0.5f) * kTile, true};
    }
};

class HeroWorld {
public:
    explicit HeroWorld(uint32_t seed = 1, bool recordPool = false) : env_(heroWorldSetup(seed, recordPool)) {
        gServerSystem = &server_;
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        built_ = gWorld->build("World", 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->setStarted(0);
        gWorld->addObserver(0, HeroTiles::kTown);
        gWorld->addObserver(1, HeroTiles::kField);
        gWorld->generatePendingLevels();
    }
    ~HeroWorld() {
        gGame->clear();
        gServerSystem = nullptr;
    }
    HeroWorld(const HeroWorld&) = delete;
    HeroWorld& operator=(const HeroWorld&) = delete;

    bool built() const { return built_; }
    CapturingServer& server() { return server_; }
    // What the systems printed so far.
    std::string log() const { return env_.log(); }

    // A fixture warrior with its skill trees standing at the position,
    // connected to the host.
    Player* addHero(const WorldPosition& where) {
        Player* hero = addClassedHero("FixtureWarrior", where);
        hero->skills()->rebuild(hero, hero->characterClass());
        server_.connect(hero);
        return hero;
    }

    // A monster of the type ("FixtureRat", "FixtureBrute") at home there.
    static Actor* addMonster(const char* typeName, const WorldPosition& where, int32_t level = 1) {
        auto* actor = new Actor();
        actor->storePosition(where);
        actor->setOrigin(where);
        actor->setupFromMonsterEntry(gGameData->findMonsterType(typeName), level, false);
        actor->setHomePosition(where);
        gGame->addEntity(actor, 0, false);
        return actor;
    }

private:
    CapturingServer server_;
    SystemsEnvironment env_;
    bool built_ = false;
};
