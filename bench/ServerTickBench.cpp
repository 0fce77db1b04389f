// The server's hot paths: one Game::update with 1,500 live entities on three
// levels and a walking player (the target: at most 5 ms), headless ticks a
// second for that world and for an empty one, a radius-300 query among 1,000
// entities of a level (at most 5 us), 1,400 addEntity calls at clock 0 into
// an empty table (under 20 ms), and a tick's worth of sight lines: 1,000
// Game::isLineBlocked tests across 20 cells of a generated level with 300
// entities nearby (under 2 ms). On a generated level packed full of solid
// objects that hold their place, one blocked entity's relocation searches
// rings up to twice the ring limit (under 50 ms per entity), and a search of
// rings 0 to 4 finds nothing (under 0.2 ms).
// The populated tick on the monster fixture's row of three halls: 1,500
// entities, 300 awake actors with six skills each (half hunting four heroes
// with five behaviours, half idling with four) and 50 stones in flight: the
// p99 Game::update (under 5 ms), the most path searches one tick made (at
// most 16), the heap per awake actor with its behaviours; the selection over
// a five-behaviour stack (under 1 us) and one sight scan among 60 candidates
// (under 10 us).
// The same tick with the four heroes fighting: each attacks an awake actor
// with the attack action (the p99 under 5 ms).
// One tick of a level's objects on the sample content: 60 doors, 40 ground
// traps thinking every 0.4 s, 40 levers that link themselves, 40 trapped
// chests and 20 torches, with four heroes walking among them (under 0.5 ms);
// and the trap views of 50 chests and 50 doors written for one viewer
// (under 50 us).
// The crowd's scaling: 100 to 1,000 awake actors, half of them warders that
// lift their kin with a buff, around four heroes on the three halls: the
// microseconds per awake actor at each size, the per-actor cost at 500 over
// that at 100 (at most 1.3) and the tick at 1,000 over the tick at 100 (at
// most 10).
// The weather with three live fronts: a tick, a query and the state of
// eight players.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/Actor.h"
#include "server/ClassedHero.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/behaviors/BehaviorBase.h"
#include "server/creatures/Projectile.h"
#include "server/creatures/Skill.h"
#include "server/objects/Chest.h"
#include "server/objects/Door.h"
#include "server/objects/GroundTrap.h"
#include "server/objects/Torch.h"
#include "server/objects/Trap.h"
#include "server/objects/Trigger.h"
#include "support/TestSupport.h"
#include "worldgen/Level.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/World.h"

namespace {
// The walk test's world: fifteen levels of 4 x 4 cells around the town.
SystemsSetup benchSetup() {
    SystemsSetup s;
    s.base = fixturePath("server/base");
    s.console = true;
    s.readConfigFiles = true;
    s.random = true;
    s.seed = 1;
    s.database = true;
    s.loadDatabase = true;
    s.rows = {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game"};
    s.steps = {"resources", "world"};
    s.startMore = [] {
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        gWorld->build("World", 0, 0, "Standard", 1);
    };
    return s;
}

// The sample content with the heath of Standard seed 2 generated.
SystemsSetup contentSetup() {
    SystemsSetup s;
    s.base = std::string(THORNVALE_SOURCE_DIR) + "/content";
    s.prefix = "thornvale-tickbench-";
    s.console = true;
    s.readConfigFiles = true;
    s.colors = true;
    s.random = true;
    s.database = true;
    s.loadDatabase = true;
    s.rows = {"listeners", "events", "names", "resources", "shaders", "gameData", "world", "game"};
    s.steps = {"resources", "shaders", "world", "listeners"};
    return s;
}

// One environment at a time: asking for the other kind replaces it.
std::unique_ptr<SystemsEnvironment>& environment() {
    static std::unique_ptr<SystemsEnvironment> env;
    return env;
}
bool gContentMade = false;
bool gMonstersMade = false;

void systems() {
    if (environment() && !gContentMade && !gMonstersMade) return;
    environment().reset();
    environment() = std::make_unique<SystemsEnvironment>(benchSetup());
    gContentMade = false;
    gMonstersMade = false;
}

constexpr int32_t kHeath = 1;

void contentSystems() {
    if (environment() && gContentMade && !gMonstersMade) return;
    environment().reset();
    environment() = std::make_unique<SystemsEnvironment>(contentSetup());
    gContentMade = true;
    gMonstersMade = false;
    gWorld->seed = 2;
    gWorld->worldSizeEntry = -1;
    gWorld->build("World", 0, 0, "Standard", 1);
    gWorld->applySecretSeed(7);
    gWorld->getLevel(kHeath)->acquireLayout(-1);
    gWorld->getLevel(kHeath)->ensureGenerated();
}

// A started world whose cells count as populated once a player comes near,
// with nothing made in them.
void makeLevels() {
    gGame->clear();
    gGame->levels().createLevelRecords();
    gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
    gGame->setStarted(gGame->startLevel());
}

// Fills the table: a player and plain entities spread over the levels.
Player* fillWorld(int32_t entities, int32_t levels) {
    makeLevels();
    std::mt19937 random(1);
    std::uniform_real_distribution<float> x(0.0f, gGameData->levelWidth);
    std::uniform_real_distribution<float> y(0.0f, gGameData->levelHeight);
    auto* player = new Player();
    player->storePosition(WorldPosition{0, x(random), y(random), true});
    gGame->addEntity(player, 0, false);
    for (int32_t i = 1; i < entities; ++i) {
        auto* entity = new Entity();
        entity->storePosition(WorldPosition{i % levels, x(random), y(random), true});
        gGame->addEntity(entity, 0, false);
    }
    return player;
}

void walk(Player* player) {
    WorldPosition next = player->position();
    next.x += 3.0f;
    if (next.x >= gGameData->levelWidth) next.x = 0.0f;
    player->setPosition(next);
}

void BM_UpdateFullTable(benchmark::State& state) {
    systems();
    Player* player = fillWorld(Game::kEntitySlots, 3);
    for (auto _ : state) {
        walk(player);
        gGame->update(0.05f);
    }
    state.counters["live"] = gGame->countLiveEntities();
    state.counters["ticks_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    gGame->clear();
}
BENCHMARK(BM_UpdateFullTable)->Unit(benchmark::kMillisecond);

void BM_UpdateEmpty(benchmark::State& state) {
    systems();
    gGame->clear();
    for (auto _ : state) gGame->update(0.05f);
    state.counters["ticks_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UpdateEmpty)->Unit(benchmark::kMicrosecond);

void BM_RadiusQuery(benchmark::State& state) {
    systems();
    fillWorld(1000, 1);
    std::mt19937 random(2);
    std::uniform_real_distribution<float> x(0.0f, gGameData->levelWidth);
    std::vector<Entity*> found;
    for (auto _ : state) {
        found.clear();
        const WorldPosition center{0, x(random), x(random), true};
        gGame->findEntitiesInRadius(nullptr, 300.0f, 0x01, center, false, found);
        benchmark::DoNotOptimize(found.data());
    }
    gGame->clear();
}
BENCHMARK(BM_RadiusQuery)->Unit(benchmark::kMicrosecond);

void BM_AddEntities(benchmark::State& state) {
    systems();
    makeLevels();
    std::vector<Entity*> made(1400);
    for (auto _ : state) {
        state.PauseTiming();
        gGame->clear();
        for (Entity*& entity : made) {
            entity = new Entity();
            entity->storePosition(WorldPosition{0, 10.0f, 10.0f, true});
        }
        state.ResumeTiming();
        for (Entity* entity : made) gGame->addEntity(entity, 0, false);
    }
    gGame->clear();
}
BENCHMARK(BM_AddEntities)->Unit(benchmark::kMillisecond);

WorldPosition cellOf(int32_t cx, int32_t cy) {
    WorldPosition p{kHeath, float(cx) * gGameData->gridWidth + gGameData->gridOffsetX,
                    float(cy) * gGameData->gridHeight + gGameData->gridOffsetY, true};
    return p;
}

// Sight lines of 20 cells from the entities on open cells of the heath,
// among 300 entities (a tenth of them solid and blocking sight); each
// iteration is one tick's worth of 1,000 tests.
void BM_LineBlocked(benchmark::State& state) {
    contentSystems();
    gGame->clear();
    gGame->levels().createLevelRecords();
    const LevelGeometry& g = gWorld->getLevel(kHeath)->geometry();
    std::mt19937 random(3);
    auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    std::vector<Entity*> onOpenGround;
    for (int32_t i = 0; i < 300; ++i) {
        auto* entity = new Entity();
        entity->setRadius(10.0f);
        entity->setSolid(i % 10 == 0);
        entity->setBlocksSight(entity->solid());
        const WorldPosition at = cellOf(pick(0, g.levelCellWidth - 21), pick(0, g.levelCellHeight - 1));
        entity->setPosition(at);
        gGame->addEntity(entity, 0, false);
        if (!gWorld->isPositionSightBlocked(at)) onOpenGround.push_back(entity);
    }
    // The viewers are the entities themselves, each looking 20 cells on.
    struct Line {
        Entity* viewer;
        WorldPosition to;
    };
    std::vector<Line> lines;
    const float gridSize = gGameData->gridWidth;
    for (size_t i = 0; i < 1000 && !onOpenGround.empty(); ++i) {
        Entity* viewer = onOpenGround[i % onOpenGround.size()];
        WorldPosition to = viewer->position();
        to.x += 20.0f * gridSize;
        to.y += float(pick(-5, 5)) * gridSize;
        to.normalize();
        lines.push_back({viewer, to});
    }
    int64_t blocked = 0;
    for (auto _ : state) {
        for (const Line& line : lines) {
            Entity* blocker = nullptr;
            blocked += gGame->isLineBlocked(line.viewer->position(), line.to, 1, line.viewer, nullptr, blocker);
        }
    }
    state.counters["lines"] = double(lines.size());
    state.counters["blocked_share"] = double(blocked) / double(lines.size() * size_t(state.iterations()));
    gGame->clear();
}
BENCHMARK(BM_LineBlocked)->Unit(benchmark::kMillisecond);

// The new-world fixture, whose gate objects hold their place: level 1
// generated and covered with them, one on every other grid spot, each wide
// enough to fill the spots between.
constexpr int32_t kBlockedLevel = 1;

SystemsSetup blockedSetup() {
    SystemsSetup s;
    s.base = fixturePath("server/world");
    s.prefix = "thornvale-blockedbench-";
    s.console = true;
    s.readConfigFiles = true;
    s.random = true;
    s.seed = 7;
    s.database = true;
    s.loadDatabase = true;
    s.rows = {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game"};
    s.steps = {"resources", "world", "listeners"};
    s.startMore = [] {
        gWorld->seed = 7;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        gWorld->build("World", 0, 0, "Standard", 1);
        gWorld->getLevel(kBlockedLevel)->acquireLayout(-1);
        gWorld->getLevel(kBlockedLevel)->ensureGenerated();
    };
    return s;
}

Entity* blockLevel() {
    environment().reset();
    environment() = std::make_unique<SystemsEnvironment>(blockedSetup());
    gContentMade = false;
    gGame->clear();
    gGame->levels().createLevelRecords();
    DatabaseEntry* holder = gDatabase->findEntry("ObjectGate");
    const float step = 2.0f * gGameData->gridWidth;
    for (float y = gGameData->gridOffsetY; y < gGameData->levelHeight; y += step) {
        for (float x = gGameData->gridOffsetX; x < gGameData->levelWidth; x += step) {
            auto* blocker = new Entity();
            blocker->setEntry(holder);
            blocker->setRadius(step);
            blocker->setSolid(true);
            blocker->setPosition(WorldPosition{kBlockedLevel, x, y, true});
            if (gGame->addEntity(blocker, 0, false) < 0) delete blocker;
        }
    }
    auto* stuck = new Entity();
    stuck->setRadius(16.0f);
    stuck->setSolid(true);
    stuck->setPosition(WorldPosition{kBlockedLevel, gGameData->levelWidth / 2, gGameData->levelHeight / 2, true});
    gGame->addEntity(stuck, 0, false);
    return stuck;
}

void BM_RelocateOnBlockedLevel(benchmark::State& state) {
    Entity* stuck = blockLevel();
    const WorldPosition start = stuck->position();
    for (auto _ : state) {
        gGame->levels().relocateBlockedEntities(kBlockedLevel);
        state.PauseTiming();
        stuck->setPosition(start);
        state.ResumeTiming();
    }
    state.counters["moved"] = double(stuck->position().x != start.x || stuck->position().y != start.y);
    state.counters["ring_limit"] = double(gGameData->levelGridWidth);
    gGame->clear();
    environment().reset();
}
BENCHMARK(BM_RelocateOnBlockedLevel)->Unit(benchmark::kMillisecond);

void BM_FiveRingSearch(benchmark::State& state) {
    Entity* stuck = blockLevel();
    int64_t found = 0;
    for (auto _ : state) {
        WorldPosition out;
        for (int32_t ring = 0; ring <= 4; ++ring)
            found +=
                gGame->findOpenSpotInRing(stuck->position(), ring, out, stuck, false, false, CollisionMask::Teleport);
    }
    state.counters["found"] = double(found);
    gGame->clear();
    environment().reset();
}
BENCHMARK(BM_FiveRingSearch)->Unit(benchmark::kMicrosecond);
}  // namespace

// ---- The populated tick ----

// The monster fixture's world standing, as the monster tests build it:
// "World" is the hall alone, "HallRow" three halls side by side.
void monsterSystems(const char* adventure = "World") {
    if (!environment() || !gMonstersMade) {
        environment().reset();
        SystemsSetup setup = monsterWorldSetup(1);
        setup.rows.push_back("sharedModels");
        setup.rows.push_back("fieldRecords");
        environment() = std::make_unique<SystemsEnvironment>(setup);
        gMonstersMade = true;
        gContentMade = false;
    }
    gGame->clear();
    gWorld->seed = 1;
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    gWorld->build(adventure, 0, 0, "Standard", 1);
    gGame->levels().createLevelRecords();
    gGame->setStarted(0);
    for (int32_t level = 0; level < gWorld->getLevelCount(); ++level) gWorld->addObserver(level, level);
    gWorld->generatePendingLevels();
}

struct Populated {
    std::vector<Actor*> actors;
    std::vector<Player*> heroes;
    int32_t projectiles = 0;
    double bytesPerActor = 0.0;
};

// A random open spot of a hall, away from its rock rim.
WorldPosition hallSpot(std::mt19937& random, int32_t level = 0) {
    std::uniform_int_distribution<int32_t> column(1, 14), row(1, 6);
    return HallTiles::at(column(random), row(random), level);
}

Actor* makeAwakeActor(const char* typeName, const WorldPosition& where) {
    auto* actor = new Actor();
    actor->setupFromMonsterEntry(gGameData->findMonsterType(typeName), 10, false);
    actor->storePosition(where);
    actor->setOrigin(where);
    actor->setCanSleep(false);
    actor->setAiActive(true);
    gGame->addEntity(actor, 0, false);
    return actor;
}

Populated populate(int32_t entities, int32_t actors, int32_t heroes, int32_t projectiles) {
    monsterSystems();
    Populated world;
    std::mt19937 random(3);
    for (int32_t i = 0; i < heroes; ++i) {
        auto* hero = new Player();
        hero->storePosition(hallSpot(random));
        hero->recalculateStats(true);
        gGame->addEntity(hero, 0, false);
        world.heroes.push_back(hero);
    }
    const int64_t before = MemorySystem::totalBytes();
    // Beasts and the dead, at war with each other, so that the senses see
    // foes and the target choice checks their reach.
    for (int32_t i = 0; i < actors; ++i)
        world.actors.push_back(
            makeAwakeActor(i % 2 == 0 ? "MonsterFixtureBrute" : "MonsterFixtureKiller", hallSpot(random)));
    world.bytesPerActor = double(MemorySystem::totalBytes() - before) / double(std::max(actors, 1));
    if (world.actors.size() > 1 && gFactionSystem)
        gFactionSystem->declareWar(world.actors[0]->factionIndex(), world.actors[1]->factionIndex());
    const bool canThrow = gDatabase->findEntry("ProjFixtureStone") != nullptr;
    for (int32_t i = 0; canThrow && i < projectiles; ++i) {
        Actor* thrower = world.actors[size_t(i) % world.actors.size()];
        Player* target = world.heroes[size_t(i) % world.heroes.size()];
        if (Projectile::spawn("ProjFixtureStone", nullptr, true, false, thrower, target,
                              makeWorldPosition(target->position()), nullptr, 10, 0.0f, nullptr, nullptr, 0.0f, true))
            ++world.projectiles;
    }
    while (gGame->countLiveEntities() < entities) {
        auto* entity = new Entity();
        entity->storePosition(hallSpot(random));
        if (gGame->addEntity(entity, 0, false) < 0) {
            delete entity;
            break;
        }
    }
    return world;
}

// The crowd of the populated tick over the three halls: on each, a hero or
// two who take no damage, hunters of the heroes' foes' faction and idlers of
// a faction at odds with nobody, one of each in turn, and plain entities up
// to the table's size.
Populated populateHallRow(int32_t entities, int32_t actors, int32_t heroes,
                          const char* hunter = "MonsterFixtureMarauder") {
    monsterSystems("HallRow");
    Populated world;
    const int32_t levels = std::max(gWorld->getLevelCount(), 1);
    std::mt19937 random(3);
    for (int32_t i = 0; i < heroes; ++i) {
        Player* hero = addClassedHero("Warrior", hallSpot(random, i % levels));
        hero->setFlags(hero->flags() | EntityFlag::TakeNoDamage);
        world.heroes.push_back(hero);
    }
    const int64_t before = MemorySystem::totalBytes();
    for (int32_t i = 0; i < actors; ++i)
        world.actors.push_back(
            makeAwakeActor(i % 2 == 0 ? hunter : "MonsterFixtureProwler", hallSpot(random, (i / 2) % levels)));
    world.bytesPerActor = double(MemorySystem::totalBytes() - before) / double(std::max(actors, 1));
    while (gGame->countLiveEntities() < entities) {
        auto* entity = new Entity();
        entity->storePosition(hallSpot(random, gGame->countLiveEntities() % levels));
        if (gGame->addEntity(entity, 0, false) < 0) {
            delete entity;
            break;
        }
    }
    return world;
}

// Stones from the hunters at the heroes of their hall until n fly; the
// plain entities give way to them.
int32_t keepStonesFlying(Populated& world, int32_t n) {
    int32_t flying = 0;
    std::vector<Entity*> plain;
    for (const EntitySlot& slot : gGame->entityTable()) {
        if (dynamic_cast<const Projectile*>(slot.entity))
            ++flying;
        else if (slot.entity && typeid(*slot.entity) == typeid(Entity))
            plain.push_back(slot.entity);
    }
    for (size_t i = 0; flying < n && i < world.actors.size(); i += 2) {
        Actor* thrower = world.actors[(size_t(flying) * 2 + i) % world.actors.size()];
        Player* target = nullptr;
        for (Player* hero : world.heroes)
            if (hero->position().level == thrower->position().level) target = hero;
        if (!target) continue;
        if (!plain.empty() && gGame->countLiveEntities() >= Game::kEntitySlots) {
            gGame->removeEntity(plain.back());
            delete plain.back();
            plain.pop_back();
        }
        if (Projectile::spawn("ProjFixtureStone", nullptr, true, false, thrower, target,
                              makeWorldPosition(target->position()), nullptr, 10, 0.0f, nullptr, nullptr, 0.0f, true))
            ++flying;
    }
    return flying;
}

void BM_PopulatedTick(benchmark::State& state) {
    Populated world = populateHallRow(Game::kEntitySlots, 300, 4);
    std::vector<double> ticks;
    int32_t mostSearches = 0, fewestStones = Game::kEntitySlots, fewestLive = Game::kEntitySlots;
    double skills = 0.0, behaviours = 0.0;
    for (const Actor* actor : world.actors) {
        skills += actor->skills() ? double(actor->skills()->skills.size()) : 0.0;
        behaviours += double(actor->behaviors().size());
    }
    for (auto _ : state) {
        state.PauseTiming();
        fewestStones = std::min(fewestStones, keepStonesFlying(world, 50));
        fewestLive = std::min(fewestLive, gGame->countLiveEntities());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        gGame->update(0.05f);
        ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        mostSearches = std::max(mostSearches, gGame->pathSearchesThisTick());
    }
    std::sort(ticks.begin(), ticks.end());
    int32_t awake = 0, hunting = 0;
    for (const Actor* actor : world.actors) {
        awake += actor->isAiActive() ? 1 : 0;
        hunting += actor->getCurrentTarget() != nullptr ? 1 : 0;
    }
    const double actors = double(std::max<size_t>(world.actors.size(), 1));
    state.counters["p99_ms"] = ticks.empty() ? 0.0 : ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
    state.counters["most_path_searches"] = mostSearches;
    state.counters["levels"] = gWorld->getLevelCount();
    state.counters["fewest_live"] = fewestLive;
    state.counters["awake"] = awake;
    state.counters["hunting_at_end"] = hunting;
    state.counters["fewest_stones"] = fewestStones;
    state.counters["skills_per_actor"] = skills / actors;
    state.counters["behaviours_per_actor"] = behaviours / actors;
    state.counters["bytes_per_actor"] = world.bytesPerActor;
    gGame->clear();
}
BENCHMARK(BM_PopulatedTick)->Unit(benchmark::kMillisecond)->Iterations(400);

// The crowd's scaling: 100, 250, 500 and 1,000 awake actors over the three
// halls around four heroes, half of them warders that cry to lift their kin
// (a buff skill), half prowlers; no plain entities. Each size is built anew
// in every round and its ticks timed after a warm-up; the medians over all
// rounds give the microseconds per awake actor. Targets: the per-actor cost
// at 500 at most 1.3x that at 100, and the tick at 1,000 at most 10x that at
// 100.
void BM_CrowdScaling(benchmark::State& state) {
    constexpr int32_t kSizes[] = {100, 250, 500, 1000};
    constexpr int32_t kWarmUp = 40, kTimed = 60, kRounds = 3;
    std::vector<double> ticks[4];
    for (auto _ : state) {
        for (int32_t round = 0; round < kRounds; ++round)
            for (size_t size = 0; size < 4; ++size) {
                Populated world = populateHallRow(0, kSizes[size], 4, "MonsterFixtureWarder");
                for (int32_t tick = 0; tick < kWarmUp; ++tick) gGame->update(0.05f);
                for (int32_t tick = 0; tick < kTimed; ++tick) {
                    const auto start = std::chrono::steady_clock::now();
                    gGame->update(0.05f);
                    ticks[size].push_back(
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
                }
                gGame->clear();
            }
    }
    double median[4];
    for (size_t size = 0; size < 4; ++size) {
        std::sort(ticks[size].begin(), ticks[size].end());
        median[size] = ticks[size].empty() ? 0.0 : ticks[size][ticks[size].size() / 2];
        const double perActor = median[size] / kSizes[size];
        state.counters["us_per_awake_" + std::to_string(kSizes[size])] = perActor;
        std::printf("crowd %4d awake: tick median %9.1f us, %6.2f us per awake actor\n", kSizes[size], median[size],
                    perActor);
    }
    const double perActorRatio = median[0] > 0.0 ? (median[2] / 500.0) / (median[0] / 100.0) : 0.0;
    const double tickRatio = median[0] > 0.0 ? median[3] / median[0] : 0.0;
    state.counters["per_awake_500_over_100"] = perActorRatio;
    state.counters["tick_1000_over_100"] = tickRatio;
    std::printf("crowd per-awake cost 500/100: %.2f (target <= 1.3); tick 1000/100: %.2f (target <= 10)\n",
                perActorRatio, tickRatio);
    state.SetLabel("per-awake 500/100 " + std::to_string(perActorRatio) + " (<= 1.3), tick 1000/100 " +
                   std::to_string(tickRatio) + " (<= 10)");
}
BENCHMARK(BM_CrowdScaling)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SelectOverFiveBehaviours(benchmark::State& state) {
    Populated world = populate(0, 1, 1, 0);
    Actor* actor = world.actors[0];
    actor->behaviors().clear();
    for (int32_t type : {ActorBehavior::Melee, ActorBehavior::Approach, ActorBehavior::Idle, ActorBehavior::ReturnHome,
                         ActorBehavior::Sleep}) {
        BehaviorPtr behavior = createBehavior(type);
        behavior->setOwner(actor);
        actor->behaviors().push_back(std::move(behavior));
    }
    for (auto _ : state) {
        actor->selectBehavior();
        benchmark::DoNotOptimize(actor->currentBehavior());
    }
    state.counters["current"] = actor->currentBehaviorType();
    gGame->clear();
}
BENCHMARK(BM_SelectOverFiveBehaviours)->Unit(benchmark::kNanosecond);

void BM_SightScanAmongSixty(benchmark::State& state) {
    // A beast among 30 beasts, 30 of the dead and a hero.
    Populated world = populate(0, 61, 1, 0);
    Actor* actor = world.actors[0];
    actor->archetype()->baseAggressionRange = 400.0f;
    for (auto _ : state) {
        actor->sensesTimer().running = false;
        actor->hate().setCurrentTarget(nullptr);
        benchmark::DoNotOptimize(actor->senses());
    }
    state.counters["hated"] = double(actor->hate().hateList().size());
    state.counters["candidates"] = double(world.actors.size() + world.heroes.size() - 1);
    gGame->clear();
}
BENCHMARK(BM_SightScanAmongSixty)->Unit(benchmark::kMicrosecond);

// The populated tick with four heroes that fight: each has the attack
// action on an awake actor and strikes it when it is within reach (the
// target: at most 5 ms at the p99).
void BM_PopulatedTickWithAttackingHeroes(benchmark::State& state) {
    Populated world = populate(Game::kEntitySlots, 300, 4, 50);
    gGameData->autoAttack = true;
    for (size_t i = 0; i < world.heroes.size(); ++i) {
        Player* hero = world.heroes[i];
        hero->setClass(gGameData->findCharacterClassIndex("Warrior"), false);
        hero->recalculateStats(true);
        hero->setHealth(hero->maxHealth());
        Actor* foe = world.actors[i * 2];
        WorldPosition beside = foe->position();
        beside.x += 40.0f;
        hero->warpTo(beside);
        hero->setAction(PlayerActionCode::Attack, foe->entityNumber());
    }
    std::vector<double> ticks;
    int32_t tick = 0;
    for (auto _ : state) {
        if (tick++ % 20 == 0)
            for (size_t i = 0; i < world.actors.size(); i += 2)
                world.actors[i]->movement().walkToEntity(world.heroes[(i / 2) % world.heroes.size()]);
        const auto start = std::chrono::steady_clock::now();
        gGame->update(0.05f);
        ticks.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ticks.begin(), ticks.end());
    int32_t dealt = 0;
    for (const Player* hero : world.heroes) dealt += hero->funStats().get(CharacterFunStat::MaxDamageDealt) > 0;
    state.counters["p99_ms"] = ticks.empty() ? 0.0 : ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
    state.counters["heroes_that_struck"] = dealt;
    state.counters["live"] = gGame->countLiveEntities();
    gGameData->autoAttack = false;
    gGame->clear();
}
BENCHMARK(BM_PopulatedTickWithAttackingHeroes)->Unit(benchmark::kMillisecond)->Iterations(400);
// One tick of a level lit by 120 flickering torches that ask the weather
// each second, with 80 closed chests and one player, on the sample content
// (the target: at most 0.2 ms).
void BM_TickChestsAndTorches(benchmark::State& state) {
    contentSystems();
    makeLevels();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> x(0.0f, gGameData->levelWidth);
    std::uniform_real_distribution<float> y(0.0f, gGameData->levelHeight);
    auto* player = new Player();
    player->storePosition(WorldPosition{kHeath, x(random), y(random), true});
    gGame->addEntity(player, 0, false);
    DatabaseEntry* torchEntry = gDatabase->findEntry("ObjectBaseTorch");
    DatabaseEntry* chestEntry = gDatabase->findEntry("ChestIronbound");
    for (int32_t i = 0; i < 120; ++i)
        gGame->addEntity(new Torch(torchEntry, WorldPosition{kHeath, x(random), y(random), true}, 4, 1), 0, false);
    for (int32_t i = 0; i < 80; ++i)
        gGame->addEntity(new Chest(chestEntry, WorldPosition{kHeath, x(random), y(random), true}, 4, 1), 0, false);
    for (auto _ : state) gGame->update(0.05f);
    // The torches that ticked show a light other than their base one.
    int32_t lit = 0, flickered = 0;
    const float base = torchEntry->getFloat("LightFalloff");
    for (const EntitySlot& slot : gGame->entityTable())
        if (const auto* torch = dynamic_cast<const Torch*>(slot.entity)) {
            lit += torch->on();
            flickered += torch->lightFalloff() != base && torch->weatherTimer().running;
        }
    state.counters["lit"] = lit;
    state.counters["flickered"] = flickered;
    state.counters["live"] = gGame->countLiveEntities();
    gGame->clear();
}
BENCHMARK(BM_TickChestsAndTorches)->Unit(benchmark::kMicrosecond);

// The level's objects of the sample content, made as the factory makes them
// (each set up for the level and added), at seeded spots of the heath.
struct LevelObjects {
    std::vector<Player*> heroes;
    std::vector<Chest*> chests;
    std::vector<Door*> doors;
};

LevelObjects makeLevelObjects() {
    contentSystems();
    makeLevels();
    LevelObjects made;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(0.0f, gGameData->levelWidth);
    std::uniform_real_distribution<float> y(0.0f, gGameData->levelHeight);
    auto spot = [&] { return WorldPosition{kHeath, x(random), y(random), true}; };
    auto add = [&](Entity* object, const char* entry) {
        object->setEntry(gDatabase->findEntry(entry));
        const WorldPosition where = spot();
        object->storePosition(where);
        object->setOrigin(where);
        object->setupForLevel(kHeath);
        gGame->addEntity(object, 0, false);
    };
    for (int32_t i = 0; i < 4; ++i) {
        auto* hero = new Player();
        hero->storePosition(spot());
        gGame->addEntity(hero, 0, false);
        made.heroes.push_back(hero);
    }
    for (int32_t i = 0; i < 60; ++i) {
        auto* door = new Door();
        add(door, "ObjectDoorOak");
        made.doors.push_back(door);
    }
    for (int32_t i = 0; i < 40; ++i) {
        auto* trap = new TrapGround();
        trap->setObjectLevel(1);
        add(trap, "TrapTripwire");
        trap->createTrap();
    }
    for (int32_t i = 0; i < 40; ++i) add(new Trigger(), "TriggerKilnVaultLever");
    for (int32_t i = 0; i < 40; ++i) {
        auto* chest = new Chest();
        chest->setLevelCapped(3);
        add(chest, "ChestIronbound");
        // The trap table may give a kind not allowed on objects: ask again.
        for (int32_t tries = 0; tries < 16 && !chest->hasTrap(); ++tries) chest->createTrap();
        made.chests.push_back(chest);
    }
    for (int32_t i = 0; i < 20; ++i) add(new Torch(), "ObjectBaseTorch");
    return made;
}

void BM_TickLevelObjects(benchmark::State& state) {
    LevelObjects made = makeLevelObjects();
    for (auto _ : state) {
        for (Player* hero : made.heroes) walk(hero);
        gGame->update(0.05f);
    }
    int32_t traps = 0, trapped = 0;
    for (const EntitySlot& slot : gGame->entityTable()) {
        traps += dynamic_cast<const TrapGround*>(slot.entity) != nullptr;
        if (const auto* chest = dynamic_cast<const Chest*>(slot.entity)) trapped += chest->hasTrap();
    }
    state.counters["ground_traps_left"] = traps;
    state.counters["trapped_chests"] = trapped;
    state.counters["live"] = gGame->countLiveEntities();
    gGame->clear();
}
BENCHMARK(BM_TickLevelObjects)->Unit(benchmark::kMicrosecond);

void BM_WriteTrapViews(benchmark::State& state) {
    LevelObjects made = makeLevelObjects();
    Player* viewer = made.heroes.front();
    viewer->stats().set(CharacterStat::Perception, 12);
    viewer->stats().set(CharacterStat::LockPicking, 8);
    viewer->stats().set(CharacterStat::DisarmTrap, 6);
    BitStream stream;
    for (auto _ : state) {
        stream.clear();
        for (int32_t i = 0; i < 50; ++i) {
            const Chest* chest = made.chests[size_t(i) % made.chests.size()];
            writeTrapView(stream, kHeath, chest->requiresKey(), chest->trap(), chest->decoyTrap(), 1, viewer);
            const Door* door = made.doors[size_t(i)];
            writeTrapView(stream, kHeath, door->requiresKey(), door->trap(), door->decoyTrap(), 1, viewer);
        }
        benchmark::DoNotOptimize(stream.bytes().data());
    }
    state.counters["bytes"] = double(stream.bytes().size());
    gGame->clear();
}
BENCHMARK(BM_WriteTrapViews)->Unit(benchmark::kMicrosecond);

// The weather of the sample content with three fronts at full rain over the
// heath and nothing they may make (no lightning, tornado or puddle, no change
// of intensity that could end a front): one WeatherSystem::update (the
// target: at most 2 us), one getWeatherAt (at most 100 ns) and the state
// message's three numbers for eight players (at most 2 us).
enum WeatherCase { kWeatherUpdate, kWeatherAt, kWeatherStateEight };

void BM_WeatherTick(benchmark::State& state) {
    contentSystems();
    makeLevels();
    gGame->dayOfYear = 120;
    WeatherSystem& weather = gGame->spawner().weather();
    weather.reset();
    WeatherSettings& settings = weather.settings();
    settings.baseRealLightningChance = settings.baseTornadoChance = settings.basePuddleChance = 0.0f;
    settings.minIntensityChange = settings.maxIntensityChange = 0.0f;
    for (int32_t i = 0; i < 3; ++i) {
        auto front = std::make_unique<WeatherFront>();
        front->system = &weather;
        front->intensity = 0.5f + 0.2f * float(i);
        front->wind = Vec2{2.0f, -1.0f};
        front->innerRadius = 0.5f * gGameData->levelWidth;
        front->outerRadius = 2.0f * gGameData->levelWidth;
        front->position = WorldPosition{kHeath, (0.3f + 0.2f * float(i)) * gGameData->levelWidth,
                                        0.5f * gGameData->levelHeight, true};
        front->velocity = Vec2{1.0f, 0.5f};
        front->frontTime = 1e9f;
        front->frontTimer.running = true;
        front->frontTimer.length = front->frontTimer.remaining = 1e9f;
        weather.addFront(std::move(front));
    }
    std::vector<Player*> players;
    for (int32_t i = 0; i < 8; ++i) {
        auto* player = new Player();
        player->storePosition(WorldPosition{kHeath, float(i + 1) * 0.1f * gGameData->levelWidth,
                                            float(8 - i) * 0.1f * gGameData->levelHeight, true});
        gGame->addEntity(player, 0, false);
        players.push_back(player);
    }
    const auto which = WeatherCase(state.range(0));
    BitStream stream;
    float intensity = 0.0f;
    Vec2 wind{0.0f, 0.0f};
    for (auto _ : state) {
        switch (which) {
            case kWeatherUpdate:
                weather.update(0.05f);
                break;
            case kWeatherAt:
                weather.getWeatherAt(players[3]->position(), intensity, wind);
                benchmark::DoNotOptimize(intensity);
                benchmark::DoNotOptimize(wind);
                break;
            case kWeatherStateEight:
                stream.clear();
                for (const Player* player : players) weather.writeState(player, stream);
                benchmark::DoNotOptimize(stream.bytes().data());
                break;
        }
    }
    const char* const labels[] = {"update, three fronts (target <= 2 us)", "getWeatherAt (target <= 100 ns)",
                                  "writeState x8 players (target <= 2 us)"};
    state.SetLabel(labels[which]);
    state.counters["target_ns"] = which == kWeatherAt ? 100.0 : 2000.0;
    state.counters["fronts"] = weather.getActiveFrontCount();
    weather.getWeatherAt(players[3]->position(), intensity, wind);
    state.counters["intensity"] = intensity;
    weather.reset();
    gGame->clear();
}
BENCHMARK(BM_WeatherTick)->Arg(kWeatherUpdate)->Arg(kWeatherAt)->Arg(kWeatherStateEight)->Unit(benchmark::kNanosecond);
