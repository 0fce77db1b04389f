// The local hero on the client: the hover pick over a full table, the screen
// and world conversions, and the hero's two records with full bags.
//   targets: the hover pick over 1,500 occupied slots, 300 on screen <= 0.4 ms;
//            worldToScreen <= 30 ns; isometric screenToWorld <= 60 ns,
//            perspective <= 1 us; readPlayerState and writeNewCharacter of a
//            hero with full bags <= 100 us each
#include <benchmark/benchmark.h>

#include <memory>

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "shared/ItemBase.h"
#include "support/TestSupport.h"

namespace {
SystemsSetup heroSetup() {
    SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "clientHost", "gameClient"});
    s.prefix = "thornvale-clientherobench-";
    s.steps = {"resources"};
    return s;
}

const WorldPosition kHeroAt{1, 1000.0f, 1000.0f, true};

void placeHero() {
    gClientSystem->hero = std::make_unique<PlayerClient>();
    gClientSystem->hero->setEntityNumber(GameClient::kEntitySlots - 1);
    gClientSystem->hero->teleportTo(kHeroAt);
    gClientSystem->inGame = true;
    gClientSystem->gameStarted = true;
}

// Knights in every slot: 300 around the hero, the rest far off.
void fillTable() {
    const DatabaseEntry* knight = gDatabase->findEntry("TestKnight");
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        EntityClient* e = gGameClient->makeEntity(n);
        e->definition = int32_t(knight->index);
        e->definitionEntry = gDatabase->getEntry(e->definition);
        e->loadFromDatabase(e->definitionEntry);
        e->setMaxHealth(10);
        e->setHealth(10);
        e->fadeIn = 1.0f;
        const bool near = n % 5 == 0;
        const float x = near ? 700.0f + float(n / 5 % 20) * 30.0f : 5000.0f + float(n % 40) * 20.0f;
        const float y = near ? 700.0f + float(n / 100) * 40.0f : 5000.0f + float(n / 40) * 20.0f;
        e->storePosition(WorldPosition{1, x, y, true});
    }
}

// Every group of the hero's bags filled with knights' blades.
void fillBags(PlayerClient& hero) {
    const DatabaseEntry* blade = gDatabase->findEntry("TestBlade");
    for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
        hero.inventory->setGroupSize(group, 30);
        for (int32_t slot = 0; slot < 30; ++slot) {
            ItemBase* item = hero.inventory->createItem();
            item->setEntry(const_cast<DatabaseEntry*>(blade));
            hero.inventory->putItem(group, slot, item);
        }
    }
}

void BM_HoverPick(benchmark::State& state) {
    SystemsEnvironment env(heroSetup());
    placeHero();
    fillTable();
    int64_t found = 0;
    for (auto _ : state) {
        const EntityClient* e = gClientSystem->pickEntity(400, 300, gClientSystem->hero.get(), true);
        found += e ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_HoverPick)->Unit(benchmark::kMicrosecond);

void BM_WorldToScreen(benchmark::State& state) {
    SystemsEnvironment env(heroSetup());
    placeHero();
    WorldPosition at{1, 1100.0f, 950.0f, true};
    float sum = 0.0f;
    for (auto _ : state) {
        at.x += 0.001f;
        sum += gClientSystem->worldToScreen(at, true, false).x;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_WorldToScreen);

void BM_ScreenToWorld(benchmark::State& state) {
    SystemsEnvironment env(heroSetup());
    placeHero();
    gUserVarSystem->getVar("r_perspectiveView")->setText(state.range(0) ? "1" : "0");
    float sum = 0.0f, x = 100.0f;
    for (auto _ : state) {
        x = x > 600.0f ? 100.0f : x + 1.0f;
        sum += gClientSystem->screenToWorld(x, 300.0f, true).x;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ScreenToWorld)->Arg(0)->Arg(1)->ArgNames({"perspective"});

void BM_WriteNewCharacter(benchmark::State& state) {
    SystemsEnvironment env(heroSetup());
    placeHero();
    PlayerClient& hero = *gClientSystem->hero;
    fillBags(hero);
    hero.loadedFromFile = true;
    for (auto _ : state) {
        BitStream m;
        m.setBitPacked(true);
        hero.writeNewCharacter(m, 1, 2);
        benchmark::DoNotOptimize(m.size());
    }
}
BENCHMARK(BM_WriteNewCharacter)->Unit(benchmark::kMicrosecond);

void BM_ReadPlayerState(benchmark::State& state) {
    SystemsEnvironment env(heroSetup());
    placeHero();
    // The state record of a hero with full bags, in the byte form.
    PlayerClient source;
    fillBags(source);
    BitStream record;
    record.writeInt(32, 7);
    record.writeString("Heroes/warrior.mdl");
    for (int32_t i = 0; i < 3 + 68; ++i) record.writeInt(32, i);
    for (int32_t i = 0; i < 2; ++i) {
        record.writeInt(32, 1);
        record.writeFloat(64.0f);
        record.writeFloat(64.0f);
    }
    for (int32_t i = 0; i < 60; ++i) record.writeInt(32, 1);
    record.writeUInt(32, 0);
    source.inventory->write(record, false);
    record.writeString("Eve");
    record.writeIntList({1, 2, 3});
    for (int32_t i = 0; i < 33; ++i) record.writeInt(32, i);
    record.writeUInt(32, 0);
    for (int32_t i = 0; i < PlayerClient::kQuestSlots; ++i) QuestClient().write(record, false);
    for (int32_t v : {-1, -1, -1, 1, -1}) record.writeInt(32, v);
    record.writeBitSet(std::vector<bool>(64, true));
    record.writeBitSet(std::vector<bool>(80, false));
    record.writeInt(32, -1);
    record.writeFloat(0.0f);
    record.writeBool(false);
    PlayerClient& hero = *gClientSystem->hero;
    for (auto _ : state) {
        record.rewind();
        if (!hero.readPlayerState(record)) state.SkipWithError("the record did not read");
    }
}
BENCHMARK(BM_ReadPlayerState)->Unit(benchmark::kMicrosecond);
}  // namespace
