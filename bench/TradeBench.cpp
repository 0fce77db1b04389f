// Trades and the fallen on the hero fixture: a trade of 20 terms between two
// heroes carried out (under 50 us), and a fallen heroes file of 1,000 records
// of 20 items each written safely (under 100 ms), read (under 100 ms) and the
// heap the list holds (under 32 MB, reported as megabytes).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Memory.h"
#include "server/FallenHeroes.h"
#include "server/HeroWorld.h"
#include "server/PlayerTrades.h"

namespace {
namespace Group = InventoryGroupIndex;

constexpr int32_t kBags = 4;
constexpr int32_t kTradedItems = 18;

// Two heroes with four bags each; Ann offers 18 swords and 100 money for
// Bob's 30.
struct Traders {
    HeroWorld world;
    Player* ann = world.addHero(HeroTiles::at(3, 3, HeroTiles::kTown));
    Player* bob = world.addHero(HeroTiles::at(6, 3, HeroTiles::kTown));
    std::vector<TradeTerm> terms;

    Traders() {
        for (Player* hero : {ann, bob})
            for (int32_t slot = 0; slot < kBags; ++slot)
                hero->inventory()->putItem(Group::Main, slot, newFixtureItem("FixtureBag"));
        for (int32_t i = 0; i < kTradedItems; ++i) terms.push_back({0, 7, (Group::Bag1 + i / 8) | ((i % 8) << 16)});
        terms.push_back({0, 6, 100});
        terms.push_back({1, 6, 30});
    }
    // Ann holds the swords again and Bob's bags are empty.
    void reset() {
        for (Player* hero : {ann, bob})
            for (int32_t group = Group::Bag1; group <= Group::Bag4; ++group) {
                InventorySlotGroup* bag = hero->inventory()->getGroup(group);
                for (int32_t slot = 0; slot < bag->slotCount; ++slot) bag->deleteItem(slot);
            }
        for (int32_t i = 0; i < kTradedItems; ++i)
            ann->inventory()->putItem(Group::Bag1 + i / 8, i % 8, newFixtureItem("SwordUniqueStarter"));
        ann->stats().set(CharacterStat::Money, 1000);
        bob->stats().set(CharacterStat::Money, 1000);
    }
};

void BM_ExecutePlayerTrade20Terms(benchmark::State& state) {
    Traders traders;
    for (auto _ : state) {
        state.PauseTiming();
        traders.reset();
        std::vector<TradeTerm> terms = traders.terms;
        state.ResumeTiming();
        if (!gGame->trades().execute(terms, traders.ann, traders.bob)) state.SkipWithError("the trade was refused");
    }
}
BENCHMARK(BM_ExecutePlayerTrade20Terms)->Unit(benchmark::kMicrosecond);

// 1,000 deaths of a Hardcore hero carrying four bags and sixteen rare swords.
void recordThousand(Player* hero) {
    hero->setFlag(PlayerFlag::Hardcore, true);
    for (int32_t slot = 0; slot < kBags; ++slot)
        hero->inventory()->putItem(Group::Main, slot, newFixtureItem("FixtureBag"));
    for (int32_t i = 0; i < 16; ++i)
        hero->inventory()->putItem(Group::Bag1 + i / 8, i % 8, newFixtureItem("SwordUniqueStarter"));
    for (int32_t i = 0; i < 1000; ++i) Player::recordFallenHero(hero, nullptr);
}

void BM_SaveFallenHeroes1000(benchmark::State& state) {
    HeroWorld world;
    recordThousand(world.addHero(HeroTiles::at(4, 4)));
    for (auto _ : state)
        if (!gFallenHeroes->save()) state.SkipWithError("the file was not written");
}
BENCHMARK(BM_SaveFallenHeroes1000)->Unit(benchmark::kMillisecond);

void BM_LoadFallenHeroes1000(benchmark::State& state) {
    HeroWorld world;
    recordThousand(world.addHero(HeroTiles::at(4, 4)));
    gFallenHeroes->save();
    for (auto _ : state) gFallenHeroes->load();
    if (gFallenHeroes->size() != 1000) state.SkipWithError("the file did not read back whole");
}
BENCHMARK(BM_LoadFallenHeroes1000)->Unit(benchmark::kMillisecond);

void BM_FallenHeroesHeap1000(benchmark::State& state) {
    HeroWorld world;
    Player* hero = world.addHero(HeroTiles::at(4, 4));
    double megabytes = 0.0;
    for (auto _ : state) {
        gFallenHeroes->clear();
        const int64_t before = MemorySystem::totalBytes();
        recordThousand(hero);
        megabytes = double(MemorySystem::totalBytes() - before) / (1024.0 * 1024.0);
        state.PauseTiming();
        for (int32_t group = Group::Main; group <= Group::Bag4; ++group) {
            InventorySlotGroup* slots = hero->inventory()->getGroup(group);
            for (int32_t slot = 0; slots && slot < slots->slotCount; ++slot) slots->deleteItem(slot);
        }
        state.ResumeTiming();
    }
    state.counters["heapMB"] = megabytes;
}
BENCHMARK(BM_FallenHeroesHeap1000)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
