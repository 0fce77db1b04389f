// The hero on the server: its update, its heap and its character records.
#include <benchmark/benchmark.h>

#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "server/HeroWorld.h"
#include "server/creatures/Player.h"
#include "server/objects/Item.h"
#include "support/HeroRecords.h"
#include "support/TestSupport.h"

// ---- The character records ----
// writeCharacter and the delta coding of an unchanged, acknowledged hero
// (target under 50 us) and of one with one changed stack (under 200 us);
// readCharacter of an existing hero with full bags (under 300 us). The hero
// fixture's world, a warrior whose main group and four bags (30 slots each)
// are full.
namespace {
constexpr int32_t kFullGroups[] = {InventoryGroupIndex::Main, InventoryGroupIndex::Bag1, InventoryGroupIndex::Bag2,
                                   InventoryGroupIndex::Bag3, InventoryGroupIndex::Bag4};
constexpr int32_t kSlotsPerGroup = 30;

// `items` items (swords and shields) group by group, each group 30 slots.
void fillBags(InventoryBase& inventory, int32_t items = kSlotsPerGroup * 5) {
    for (int32_t group : kFullGroups) {
        inventory.setGroupSize(group, kSlotsPerGroup);
        for (int32_t slot = 0; slot < kSlotsPerGroup && items > 0; ++slot, --items) {
            auto* item = new Item();
            item->setEntry(gDatabase->findEntry(slot % 2 ? "SwordFixture" : "ShieldFixture"));
            item->applyModifiers();
            item->finishSetup();
            inventory.putItem(group, slot, item);
        }
    }
}

// The hero's state messages to an acknowledging client.
struct StateMessages {
    FieldRecord* last = nullptr;
    int32_t stamp = 0;
    ~StateMessages() { deleteFieldRecord(last); }
    int32_t send(Player& hero, int32_t acknowledged) {
        BitStream m;
        m.setBitPacked(true);
        m.setStamp(stamp++);
        m.setAckStamp(acknowledged);
        m.setTrackAll(true);
        m.beginRecordWithStamps(last ? last : gGame->getBaseline(0), true);
        hero.writeCharacter(m);
        m.stopRecording();
        m.record()->write(false);
        const int32_t present = m.record()->countPresent();
        deleteFieldRecord(last);
        last = m.takeRecord();
        return present;
    }
};

void BM_WriteCharacterUnchanged(benchmark::State& state) {
    HeroWorld world;
    gGame->netRecords().buildBaselines();
    Player* hero = world.addHero(HeroTiles::at(5, 5, HeroTiles::kTown));
    fillBags(*hero->inventory());
    StateMessages messages;
    messages.send(*hero, -1);
    int32_t present = 0;
    for (auto _ : state) present = messages.send(*hero, messages.stamp - 1);
    state.counters["fields"] = present;
}
BENCHMARK(BM_WriteCharacterUnchanged)->Unit(benchmark::kMicrosecond);

void BM_WriteCharacterOneChangedStack(benchmark::State& state) {
    HeroWorld world;
    gGame->netRecords().buildBaselines();
    Player* hero = world.addHero(HeroTiles::at(5, 5, HeroTiles::kTown));
    fillBags(*hero->inventory());
    ItemBase* stack = hero->inventory()->getItem(InventoryGroupIndex::Bag1, 7);
    StateMessages messages;
    messages.send(*hero, -1);
    int32_t present = 0;
    for (auto _ : state) {
        stack->setStackCount(stack->stackCount == 2 ? 3 : 2);
        present = messages.send(*hero, messages.stamp - 1);
    }
    state.counters["fields"] = present;
}
BENCHMARK(BM_WriteCharacterOneChangedStack)->Unit(benchmark::kMicrosecond);

void BM_ReadCharacterFullBags(benchmark::State& state) {
    HeroWorld world;
    Inventory bags(nullptr);
    fillBags(bags, int32_t(state.range(0)));
    JoinRecord record;
    record.existing = true;
    record.name = "Bench";
    record.classIndex = gGameData->findCharacterClassIndex("FixtureWarrior");
    record.maxHealth = 80;
    record.health = 80;
    record.stats.assign(HeroRecords::kStatCount, 5);
    record.stats[CharacterStat::Class] = record.classIndex;
    record.funStats.assign(HeroRecords::kFunStatCount, 1);
    record.inventory = &bags;
    record.playerFlags.assign(PlayerFlag::Count, false);
    record.worldId = gWorld->worldSizeEntry;
    record.worldStamp = uint32_t(gWorld->seed);
    record.hasPosition = true;
    record.position = HeroTiles::at(5, 5, HeroTiles::kTown);
    BitStream written;
    written.setBitPacked(true);
    writeJoinRecord(written, record);
    for (auto _ : state) {
        state.PauseTiming();
        BitStream stream = written;
        stream.rewind();
        auto* hero = new Player();
        gGame->addEntity(hero, 0, true);
        state.ResumeTiming();
        if (!hero->readCharacter(stream)) state.SkipWithError("the record was refused");
        state.PauseTiming();
        gGame->deleteEntity(hero, true);
        state.ResumeTiming();
    }
}
// 48 items: a full main group of the sample content's size; 150: the main
// group and four bags of 30.
BENCHMARK(BM_ReadCharacterFullBags)->Arg(48)->Arg(150)->Unit(benchmark::kMicrosecond);
}  // namespace
