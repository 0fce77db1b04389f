// Actors on the monster fixture base: setting up a level-10 Rare raider (two
// enhancements, three skills, two items) and adding it to the game (the
// target: under 60 us), saving one actor and loading it back (under 20 us),
// and the heap one such monster holds through the tracked allocator
// (under 32 KB, reported as bytesPerMonster); and the target choice of an
// actor with ten hated entities, walls and a sealed cell among them, so that
// the reachability checks plan paths as their timers run out, amortised over
// 2 s of ticks (under 20 us per actor per tick). A necromancer's summon of
// four husks, each made, placed, set up, made a follower and enhanced (under
// 0.5 ms), and a raiser's, an eater's and a gold-seeker's search among 300
// entities of the level (under 20 us each); a retreat started with every
// ring round its spot blocked (under 1 ms); and the hostile sub-folder run
// for 6,000 ticks (p99 tick under 5 ms, the heap flat after the first 1,000
// ticks, the live entities never above the purge threshold).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/MonsterWorld.h"
#include "server/Sentient.h"
#include "server/behaviors/BehaviorCorpse.h"
#include "server/behaviors/BehaviorRetreat.h"
#include "server/behaviors/BehaviorUseObject.h"
#include "server/creatures/Skill.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

SystemsSetup benchSetup() {
    SystemsSetup s =
        databaseSetup(fixturePath("server/monsters"),
                      {"names", "resources", "shaders", "fieldRecords", "listeners", "events", "sharedModels",
                       "gameData", "world", "game", "combat", "factions", "stats", "spawnSystem"});
    s.colors = true;
    s.seed = 1;
    s.steps = {"resources", "shaders", "world", "listeners"};
    return s;
}

Actor* makeRaider(float x) {
    auto* raider = new Actor();
    raider->setupFromMonsterEntry(gGameData->findMonsterType("MonsterFixtureRaider"), 10, false);
    gSpawnSystem->changeMonsterRarity(raider, MonsterRarity::Rare);
    raider->recalculateStats(true);
    raider->storePosition(WorldPosition{0, x, 300.0f, true});
    gGame->addEntity(raider, 0, false);
    return raider;
}

// The hall standing, as the tests build it, with one rare raider in it: in
// play the rarity effect's model is held by the rare monsters about, so
// the next one finds it. With none held, each set-up would queue its own
// request, which the loader drops only long after the monster is gone.
struct Hall {
    SystemsEnvironment env{benchSetup()};
    Hall() {
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        gWorld->build("World", 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->setStarted(0);
        gWorld->addObserver(0, 0);
        gWorld->generatePendingLevels();
        makeRaider(600.0f);
    }
    ~Hall() { gGame->clear(); }
};

void BM_SetUpAndAddRareRaider(benchmark::State& state) {
    Hall hall;
    for (auto _ : state) {
        Actor* raider = makeRaider(300.0f);
        benchmark::DoNotOptimize(raider);
        state.PauseTiming();
        gGame->removeEntity(raider);
        delete raider;
        // A monster lives longer than a second in a running game: its slot
        // (and its effect's) has rested when the next one comes, as in play.
        gGame->clock().seconds += 1.0f;
        gGame->clock().normalize();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetUpAndAddRareRaider)->Unit(benchmark::kMicrosecond);

void BM_SaveAndLoadActor(benchmark::State& state) {
    Hall hall;
    Actor* raider = makeRaider(300.0f);
    raider->setHealth(raider->maxHealth() / 2);
    MonsterTypeDefinition* type = gGameData->findMonsterType("MonsterFixtureRaider");
    BitStream stream;
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<Actor>();
        copy->setupFromMonsterEntry(type, 10, true);
        stream.clear();
        // The load spawns the rarity's effect: its slot of the last round
        // has rested, as between loads in play.
        gGame->clock().seconds += 1.0f;
        gGame->clock().normalize();
        state.ResumeTiming();
        raider->save(stream);
        stream.rewind();
        if (!copy->load(kSaveFileVersion, stream)) state.SkipWithError("the record did not load back");
        benchmark::DoNotOptimize(copy.get());
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveAndLoadActor)->Unit(benchmark::kMicrosecond);

void BM_HeapPerMonster(benchmark::State& state) {
    Hall hall;
    constexpr int32_t kMonsters = 100;
    double perMonster = 0.0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::totalBytes();
        std::vector<Actor*> made;
        for (int32_t i = 0; i < kMonsters; ++i) made.push_back(makeRaider(100.0f + float(i % 10) * 60.0f));
        perMonster = double(MemorySystem::totalBytes() - before) / kMonsters;
        for (Actor* raider : made) {
            gGame->removeEntity(raider);
            delete raider;
        }
    }
    state.counters["bytesPerMonster"] = perMonster;
    if (perMonster > 32.0 * 1024.0) state.SkipWithError("a monster holds more than 32 KB");
}
BENCHMARK(BM_HeapPerMonster)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- The target choice ----

constexpr float kTick = 0.05f;
constexpr int32_t kTicksPerBatch = 40;  // 2 s

Actor* placeActor(const char* typeName, int32_t column, int32_t row) {
    auto* actor = new Actor();
    actor->storePosition(HallTiles::at(column, row));
    actor->setOrigin(HallTiles::at(column, row));
    actor->setupFromMonsterEntry(MonsterWorld::type(typeName), 3, false);
    gGame->addEntity(actor, 0, false);
    return actor;
}

void BM_ChooseTargetTenEntries(benchmark::State& state) {
    MonsterWorld world;
    Actor* chooser = placeActor("MonsterFixtureHater", 3, 12);
    // Near ones decided by distance, far ones behind the pillar row, one in
    // the sealed cell that no path reaches.
    const int32_t spots[10][2] = {{4, 12}, {3, 11}, {8, 12}, {12, 13}, {5, 5},
                                  {9, 4},  {13, 9}, {11, 3}, {1, 1},   {14, 14}};
    for (int32_t i = 0; i < 10; ++i) {
        Actor* enemy = placeActor("MonsterFixtureBrute", spots[i][0], spots[i][1]);
        chooser->hate().addHate(float(1 + i % 3), HateKind::Plain, enemy);
    }
    if (chooser->hate().hateList().size() != 10) state.SkipWithError("the ten entries were not listed");
    for (auto _ : state)
        for (int32_t t = 0; t < kTicksPerBatch; ++t) benchmark::DoNotOptimize(chooser->hate().chooseTarget(kTick));
    // Seconds per tick.
    state.counters["tick"] =
        benchmark::Counter(kTicksPerBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChooseTargetTenEntries)->Unit(benchmark::kMicrosecond);

// ---- Summons and the search for a body ----

void BM_SummonFourHusks(benchmark::State& state) {
    MonsterWorld world;
    Actor* caller = placeActor("MonsterFixtureNecromancer", 7, 12);
    DatabaseEntry entry("SkillBenchCallFour");
    entry.setValue("Type", "Skill");
    entry.setValue("MonstersToSpawn", "4");
    entry.setValue("MonsterType", "MonsterFixtureHusk");
    entry.setValue("MonsterAddAsFollower", "1");
    entry.setValue("MonsterStatusEffect", "EnhancementRaised");
    SkillDefinition definition;
    definition.setEntry(&entry);
    Skill skill;
    skill.definition = &definition;
    skill.fixedLevel = 1;
    skill.setOwner(caller);
    for (auto _ : state) {
        Skill::performSummon(&skill, caller, nullptr, nullptr);
        state.PauseTiming();
        if (caller->followers().size() != 4) state.SkipWithError("four husks did not come");
        const std::vector<Sentient*> made = caller->followers();
        caller->releaseAllFollowers();
        for (Sentient* husk : made) {
            gGame->removeEntity(husk);
            delete husk;
        }
        gGame->clock().seconds += 1.0f;
        gGame->clock().normalize();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SummonFourHusks)->Unit(benchmark::kMicrosecond);

// 300 actors over the hall, one in six of them dead (grunts, some husks), and
// the searcher in the middle.
struct CrowdedHall {
    MonsterWorld world;
    Actor* searcher = nullptr;
    CrowdedHall() {
        int32_t placed = 0;
        for (int32_t row = 1; row < 15 && placed < 300; ++row)
            for (int32_t column = 1; column < 15 && placed < 300; ++column)
                for (float dx : {-16.0f, 16.0f}) {
                    if (placed == 300 || row == 7 || (column >= 11 && column <= 12 && row >= 3 && row <= 4)) break;
                    const bool husk = placed % 12 == 5;
                    auto* actor = new Actor();
                    WorldPosition at = HallTiles::at(column, row);
                    at.x += dx;
                    actor->storePosition(at);
                    actor->setOrigin(at);
                    actor->setupFromMonsterEntry(
                        MonsterWorld::type(husk ? "MonsterFixtureHusk" : "MonsterFixtureGrunt"), 3, false);
                    gGame->addEntity(actor, 0, false);
                    if (placed % 6 == 5) {
                        actor->setHealth(0);
                        for (int32_t i = 0; i < 40 && actor->death().deathState() < Actor::Dead; ++i)
                            actor->update(0.05f);
                    }
                    ++placed;
                }
        searcher = placeActor("MonsterFixtureScavenger", 7, 10);
    }
};

void BM_RaiseDeadSearch300(benchmark::State& state) {
    CrowdedHall hall;
    DatabaseEntry data("RaiseDeadBench");
    data.setValue("MaxRange", "600");
    data.setValue("RaiseEntity", "MonsterFixtureHusk");
    BehaviorRaiseDead raise;
    raise.loadData(&data);
    raise.setOwner(hall.searcher);
    if (!raise.findCorpse()) state.SkipWithError("no body to raise");
    for (auto _ : state) benchmark::DoNotOptimize(raise.findCorpse());
}
BENCHMARK(BM_RaiseDeadSearch300)->Unit(benchmark::kMicrosecond);

void BM_EatCorpseSearch300(benchmark::State& state) {
    CrowdedHall hall;
    DatabaseEntry data("EatCorpseBench");
    data.setValue("MaxRange", "600");
    BehaviorEatCorpse eat;
    eat.loadData(&data);
    eat.setOwner(hall.searcher);
    if (!eat.findCorpse()) state.SkipWithError("no body to eat");
    for (auto _ : state) benchmark::DoNotOptimize(eat.findCorpse());
}
BENCHMARK(BM_EatCorpseSearch300)->Unit(benchmark::kMicrosecond);

// A dozen piles of coin among the 300, the nearest far from the searcher.
void BM_UseObjectSearch300(benchmark::State& state) {
    CrowdedHall hall;
    for (int32_t i = 0; i < 12; ++i) {
        WorldPosition at = HallTiles::at(1 + i, i % 2 ? 2 : 13);
        at.x += 8.0f;
        gSpawnSystem->createMoneyAmount(10 + i, at);
    }
    DatabaseEntry data("UseObjectBench");
    data.setValue("PickupGold", "1");
    data.setValue("MaxRange", "600");
    BehaviorUseObject use;
    use.loadData(&data);
    use.setOwner(hall.searcher);
    if (!use.search()) state.SkipWithError("no coin found");
    for (auto _ : state) benchmark::DoNotOptimize(use.search());
}
BENCHMARK(BM_UseObjectSearch300)->Unit(benchmark::kMicrosecond);

// The hall covered with solid blockers, one on every other grid spot and
// wide enough to fill the spots between: every ring round the retreat spot
// is taken, so the search runs to the block width and gives up.
void BM_RetreatStartEveryRingBlocked(benchmark::State& state) {
    MonsterWorld world;
    Actor* coward = placeActor("MonsterFixtureGrunt", 7, 10);
    Actor* foe = placeActor("MonsterFixtureBrute", 8, 10);
    const float step = 2.0f * gGameData->gridWidth;
    int32_t blockers = 0;
    for (float y = gGameData->gridOffsetY; y < gGameData->levelHeight; y += step)
        for (float x = gGameData->gridOffsetX; x < gGameData->levelWidth; x += step) {
            auto* blocker = new Entity();
            blocker->setRadius(step);
            blocker->setSolid(true);
            blocker->storePosition(WorldPosition{0, x, y, true});
            if (gGame->addEntity(blocker, 0, false) < 0)
                delete blocker;
            else
                ++blockers;
        }
    DatabaseEntry data("RetreatBench");
    data.setValue("RetreatDistance", "300");
    data.setValue("LowHealth", "0.5");
    BehaviorRetreat retreat;
    retreat.loadData(&data);
    retreat.setOwner(coward);
    coward->hate().setCurrentTarget(foe);
    const WorldPosition start = coward->position();
    WorldPosition probe;
    if (gGame->findOpenSpotInRing(start, 1, probe, coward, false, false, CollisionMask::Teleport))
        state.SkipWithError("a ring is open");
    for (auto _ : state) {
        retreat.start();
        state.PauseTiming();
        coward->movement().stopWalking(false);
        coward->storePosition(start);
        state.ResumeTiming();
    }
    state.counters["blockers"] = blockers;
    state.counters["rings"] = gGameData->blockGridWidth;
}
BENCHMARK(BM_RetreatStartEveryRingBlocked)->Unit(benchmark::kMicrosecond);

// ---- The hostile sub-folder over 6,000 ticks ----

void BM_HostileRun6000Ticks(benchmark::State& state) {
    constexpr int32_t kTicks = 6000;
    constexpr int32_t kSettleTicks = 1000;
    // The whole run is one iteration; its figures are the counters.
    for (auto _ : state) {
        MonsterWorld world(1, "server/monsters/hostile");
        CapturingServer& host = world.server();
        PrintCapture warnings({MessageWarning});
        Player* hero = addClassedHero("Warrior", WorldPosition{0, 300, 300, true});
        hero->setFlags(hero->flags() | EntityFlag::TakeNoDamage);
        MonsterWorld::placeAwakeMonster("MonsterHostileBreeder", 400, 300);
        MonsterWorld::placeAwakeMonster("MonsterHostileBomber", 300, 400);
        MonsterWorld::placeAwakeMonster("MonsterHostileBomber", 200, 400);
        MonsterWorld::placeAwakeMonster("MonsterHostileRaiser", 500, 400);
        MonsterWorld::placeAwakeMonster("MonsterHostileRiser", 200, 250);
        Actor* user = MonsterWorld::placeAwakeMonster("MonsterFixtureGrunt", 550, 250);
        const float threshold = gGame->rules().purgeEntitiesThreshold * float(Game::kEntitySlots);
        while (float(gGame->countLiveEntities()) < threshold - 20.0f) {
            auto* filler = new Entity();
            filler->storePosition(WorldPosition{0, 40, 40, true});
            if (gGame->addEntity(filler, 0, false) < 0) {
                delete filler;
                break;
            }
        }
        Skill* horde = user ? user->addSkillByDefinition("SkillHostileHorde") : nullptr;
        Skill* reroll = user ? user->addSkillByDefinition("SkillHostileReroll") : nullptr;
        if (!horde || !reroll) {
            state.SkipWithError("the hostile data is missing");
            break;
        }
        Skill::use(horde, user, user, 0, true);
        Skill::use(reroll, user, user, 0, true);
        std::vector<double> ticks;
        ticks.reserve(kTicks);
        int64_t settledBytes = 0, midBytes = 0, mostBytesAfter = 0;
        int32_t mostLive = 0;
        for (int32_t tick = 0; tick < kTicks; ++tick) {
            const auto started = std::chrono::steady_clock::now();
            gGame->update(0.05f);
            ticks.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            // A network host sends what a tick broadcast and keeps none of it;
            // the capturing host would keep every sound of the run (a monster
            // calls out each time it picks a target), which is the harness's
            // heap growing, not the game's.
            host.sounds.clear();
            host.broadcast.clear();
            host.removals.clear();
            mostLive = std::max(mostLive, gGame->countLiveEntities());
            if (tick == kSettleTicks) settledBytes = MemorySystem::totalBytes();
            if (tick == (kSettleTicks + kTicks) / 2) midBytes = MemorySystem::totalBytes();
            if (tick > kSettleTicks) mostBytesAfter = std::max(mostBytesAfter, MemorySystem::totalBytes());
        }
        std::sort(ticks.begin(), ticks.end());
        state.counters["p99_ms"] = ticks[ticks.size() * 99 / 100];
        state.counters["slowest_ms"] = ticks.back();
        // Flat: what the first half after tick 1,000 grew, the second half does
        // not grow again.
        state.counters["heap_growth_after_1000"] = double(mostBytesAfter - settledBytes);
        state.counters["heap_growth_last_half"] = double(mostBytesAfter - midBytes);
        state.counters["most_live"] = mostLive;
        state.counters["threshold"] = threshold;
    }
}
BENCHMARK(BM_HostileRun6000Ticks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
