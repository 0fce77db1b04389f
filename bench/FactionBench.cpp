// Factions' hot paths on the covenant fixture base: the relation level
// between two creatures of different factions (the target: under 0.1 us),
// between two members of covenants at war (under 0.1 us), and a kill's
// reputation changes among 16 factions that all like the victim's faction
// (under 2 us); and a server tick of eight covenants, each with a lifestone
// that regenerates below its maximum (under 5 us for all eight).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "support/TestSupport.h"

namespace {

SystemsSetup benchSetup() {
    SystemsSetup s;
    s.base = fixturePath("server/covenants");
    s.console = true;
    s.readConfigFiles = true;
    s.random = true;
    s.database = true;
    s.loadDatabase = true;
    s.rows = {"listeners", "events", "gameData", "game", "gameSystems", "factions"};
    return s;
}

Actor* makeActor(const char* type) {
    auto* actor = new Actor();
    actor->setupFromMonsterEntry(gGameData->findMonsterType(type), 3, false);
    gGame->addEntity(actor, 0, false);
    return actor;
}

// The smallest covenant: led by nobody.
class BenchCovenant : public Covenant {
public:
    Entity* getLeader() const override { return nullptr; }
};

void BM_RelationLevelBetweenFactions(benchmark::State& state) {
    SystemsEnvironment env(benchSetup());
    Actor* mireling = makeActor("MonsterMirelingWhelp");
    Actor* villager = makeActor("MonsterTownsperson");
    for (auto _ : state) benchmark::DoNotOptimize(gFactionSystem->getRelationLevel(mireling, villager));
    gGame->clear();
}
BENCHMARK(BM_RelationLevelBetweenFactions);

void BM_RelationLevelBetweenCovenantMembers(benchmark::State& state) {
    SystemsEnvironment env(benchSetup());
    Actor* a = makeActor("MonsterMirelingWhelp");
    Actor* b = makeActor("MonsterMirelingSkulker");
    for (Actor* member : {a, b}) {
        auto* covenant = new BenchCovenant();
        gGame->diplomacy().addCovenant(covenant);
        member->setCovenantIndex(covenant->index);
    }
    a->getCovenant()->setTreaty(b->covenantIndex(), CovenantTreaty::War);
    for (auto _ : state) benchmark::DoNotOptimize(gFactionSystem->getRelationLevel(a, b));
    gGame->clear();
}
BENCHMARK(BM_RelationLevelBetweenCovenantMembers);

void BM_ApplyKillAmong16Factions(benchmark::State& state) {
    SystemsEnvironment env(benchSetup());
    const int32_t mire = gFactionSystem->findFaction("FactionMirefolk");
    const int32_t way = gFactionSystem->findFaction("FactionWayfarers");
    while (gFactionSystem->factionCount() < 16)
        gFactionSystem->addFaction("FactionBench" + std::to_string(gFactionSystem->factionCount()));
    // Every faction likes the mirefolk more than the wayfarers, so that each
    // one's reputation moves.
    for (int32_t f = 0; f < 16; ++f) {
        gFactionSystem->setReputationRecord(f, mire, 90.0f);
        gFactionSystem->setReputationRecord(f, way, 50.0f);
    }
    Actor* victim = makeActor("MonsterMirelingWhelp");
    Actor* killer = makeActor("MonsterTownsperson");
    killer->setFactionIndex(way);
    for (auto _ : state) {
        gFactionSystem->applyKillToReputations(victim, killer, -0.0001f);
        benchmark::ClobberMemory();
    }
    gGame->clear();
}
BENCHMARK(BM_ApplyKillAmong16Factions);

void BM_EightCovenantsTick(benchmark::State& state) {
    SystemsEnvironment env(benchSetup());
    std::vector<Covenant*> covenants;
    for (int32_t i = 0; i < 8; ++i) {
        auto* covenant = new BenchCovenant();
        gGame->diplomacy().addCovenant(covenant);
        auto* stone = new Entity();
        stone->storePosition(WorldPosition{0, 100.0f + 64.0f * float(i), 200.0f, true});
        gGame->addEntity(stone, 0, false);
        stone->setMaxHealth(900);
        stone->setHealth(400);
        covenant->setLifestone(stone);
        covenant->setLifestoneRegen(30);
        covenants.push_back(covenant);
    }
    int64_t ticks = 0;
    for (auto _ : state) {
        for (Covenant* covenant : covenants) covenant->update(0.05f);
        // The stones stay below their maximum, so that every tick regenerates.
        if (++ticks % 1024 == 0)
            for (Covenant* covenant : covenants) covenant->setLifestoneHealth(400);
    }
    gGame->clear();
}
BENCHMARK(BM_EightCovenantsTick);

}  // namespace
