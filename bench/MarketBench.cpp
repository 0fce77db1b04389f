// The market on the hero fixture: a smith's full restock at 20 tries a slot
// (under 2 ms), a stocked vendor's update while nobody shops (under 2 us), a
// hero's purchase of a basic good and sale of a potion (under 20 us each),
// and the heap five stocked vendors hold, one of each kind and a second
// provisioner, as the town has them (under 1 MB, reported as bytes); a
// hero's pick-up of a pile of gold (under 5 us) and the search for gold
// around it among 1,000 entities (under 10 us).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Memory.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/HeroWorld.h"
#include "server/Player.h"
#include "server/Vendor.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"

namespace {
namespace Group = InventoryGroupIndex;

Vendor* addVendor(const char* type) {
    auto* vendor = new Vendor();
    const WorldPosition where = HeroTiles::at(5, 4, HeroTiles::kTown);
    vendor->storePosition(where);
    vendor->setOrigin(where);
    vendor->setupFromMonsterEntry(gGameData->findMonsterType(type), 1, false);
    gGame->addEntity(vendor, 0, false);
    return vendor;
}

ItemBase* makeItem(const char* entryName, int32_t count) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(entryName));
    item->finishSetup();
    item->setStackCount(count);
    return item;
}

struct Market {
    HeroWorld world;
    Player* hero = world.addHero(HeroTiles::at(4, 4, HeroTiles::kTown));
    Market() { hero->inventory()->putItem(Group::Main, 0, makeItem("MarketSack", 1)); }
};

void BM_RestockAll(benchmark::State& state) {
    Market market;
    Vendor* smith = addVendor("VendorMarketSmith");
    smith->updateForCustomer(market.hero);
    for (auto _ : state) smith->restockAll();
}
BENCHMARK(BM_RestockAll)->Unit(benchmark::kMillisecond);

void BM_VendorUpdateNobodyShopping(benchmark::State& state) {
    Market market;
    Vendor* vendor = addVendor("VendorBasic");
    vendor->updateForCustomer(market.hero);
    for (auto _ : state) vendor->update(0.05f);
}
BENCHMARK(BM_VendorUpdateNobodyShopping)->Unit(benchmark::kMicrosecond);

void BM_BuyBasicGood(benchmark::State& state) {
    Market market;
    Vendor* vendor = addVendor("VendorBasic");
    market.hero->setAction(PlayerActionCode::Loot, vendor->entityNumber());
    InventorySlotGroup* bag = market.hero->inventory()->getGroup(Group::Bag1);
    for (auto _ : state) {
        market.hero->stats().set(CharacterStat::Money, 1000000);
        market.hero->buyItem(Group::Loot, 1, 99, -1);
        state.PauseTiming();
        for (int32_t slot = 0; slot < bag->slotCount; ++slot) bag->deleteItem(slot);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuyBasicGood)->Unit(benchmark::kMicrosecond);

void BM_SellPotion(benchmark::State& state) {
    Market market;
    Vendor* vendor = addVendor("VendorBasic");
    market.hero->setAction(PlayerActionCode::Loot, vendor->entityNumber());
    market.hero->inventory()->putItem(Group::Bag1, 0, makeItem("MarketPotionHealth", 10));
    ItemBase* potions = market.hero->getItem(Group::Bag1, 0);
    for (auto _ : state) {
        market.hero->sellItem(Group::Bag1, 0);
        state.PauseTiming();
        potions->setStackCount(10);
        market.hero->stats().set(CharacterStat::Money, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SellPotion)->Unit(benchmark::kMicrosecond);

void BM_HeapOfStockedVendors(benchmark::State& state) {
    Market market;
    double bytes = 0.0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::totalBytes();
        std::vector<Vendor*> made;
        for (const char* type :
             {"VendorBasic", "VendorMarketSmith", "VendorMarketGambler", "VendorMarketGuard", "VendorBasic"}) {
            made.push_back(addVendor(type));
            made.back()->updateForCustomer(market.hero);
        }
        bytes = double(MemorySystem::totalBytes() - before);
        for (Vendor* vendor : made) {
            gGame->removeEntity(vendor);
            delete vendor;
        }
    }
    state.counters["bytes"] = bytes;
    if (bytes > 1024.0 * 1024.0) state.SkipWithError("the stocked vendors hold more than 1 MB");
}
BENCHMARK(BM_HeapOfStockedVendors)->Iterations(3)->Unit(benchmark::kMillisecond);

// A pile of gold beside the hero, made outside the timing.
int32_t dropGold(const WorldPosition& where) {
    ItemBase* coin = makeItem("Money", 25);
    ItemGround* ground = ItemGround::spawnDropped(where, false, static_cast<Item*>(coin), true, false, false);
    if (!ground) {
        delete coin;
        return -1;
    }
    ground->setPosition(where);
    return ground->entityNumber();
}

void BM_PickUpGold(benchmark::State& state) {
    Market market;
    WorldPosition beside = market.hero->position();
    beside.x += 30.0f;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t pile = dropGold(beside);
        market.hero->stats().set(CharacterStat::Money, 0);
        state.ResumeTiming();
        market.hero->pickUpEntity(pile);
    }
}
BENCHMARK(BM_PickUpGold)->Unit(benchmark::kMicrosecond);

// 1,000 entities on the level, the nearest gold out of reach: the search
// itself is what is timed.
void BM_CollectNearbyGold(benchmark::State& state) {
    Market market;
    const WorldPosition at = market.hero->position();
    for (int32_t i = 0; gGame->countLiveEntities() < 1000 && i < 4000; ++i) {
        const WorldPosition where{at.level, 60.0f + float((i * 37) % 900), 60.0f + float((i * 53) % 900), true};
        if (where.withinDistance(at, 200.0f)) continue;
        if (dropGold(where) < 0) break;
    }
    state.counters["entities"] = double(gGame->countLiveEntities());
    for (auto _ : state) market.hero->collectNearbyGold();
}
BENCHMARK(BM_CollectNearbyGold)->Unit(benchmark::kMicrosecond);

}  // namespace
