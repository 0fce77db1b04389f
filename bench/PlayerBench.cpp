// The hero on the server: Player::update with 30 status effects and five
// combat musics under way (the target: under 20 us), the heap one hero with
// empty bags holds (under 64 KB, reported as bytesPerHero), and its
// character records.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/HeroWorld.h"
#include "server/Player.h"
#include "server/objects/Item.h"
#include "shared/SharedModels.h"
#include "support/HeroRecords.h"
#include "support/TestSupport.h"

namespace {

SystemsSetup benchSetup(const char* base) {
    SystemsSetup s;
    s.base = fixturePath(base);
    s.console = true;
    s.readConfigFiles = true;
    s.random = true;
    s.database = true;
    s.loadDatabase = true;
    s.rows = {"listeners", "events", "gameData", "game"};
    return s;
}

constexpr int32_t kEffects = 30;
constexpr int32_t kMusics = 5;

// A hero under 30 lasting effects from two opponents, with five combat
// musics whose intensities decay and compete.
struct UpdateScene {
    SystemsEnvironment env{benchSetup("server/effects")};
    Player* hero = nullptr;
    Player* foes[2] = {nullptr, nullptr};
    UpdateScene() {
        hero = new Player();
        hero->storePosition(WorldPosition{0, 100.0f, 100.0f, true});
        hero->recalculateStats(true);
        gGame->addEntity(hero, 0, false);
        for (int32_t i = 0; i < 2; ++i) {
            foes[i] = new Player();
            foes[i]->storePosition(WorldPosition{0, 140.0f + 40.0f * float(i), 100.0f, true});
            gGame->addEntity(foes[i], 0, false);
        }
        for (int32_t i = 0; i < kEffects; ++i) hero->addStatusEffectByName("EffectSteady", foes[i % 2], 1.0f);
        for (int32_t i = 0; i < kMusics; ++i) {
            auto music = std::make_unique<IntensitySettings>();
            music->decreasePerSecond = 2.0f;
            music->diffToChange = 3.0f;
            music->maxIntensity = 20.0f;
            music->minVolume = 1.0f;
            music->maxVolume = 10.0f;
            hero->intensity().settings.push_back(std::move(music));
        }
    }
    ~UpdateScene() { gGame->clear(); }
};

void BM_PlayerUpdate(benchmark::State& state) {
    UpdateScene scene;
    Player* hero = scene.hero;
    // The hero's own regeneration, if the fixture gives one, joins the 30.
    if (hero->statusEffects().size() < size_t(kEffects)) state.SkipWithError("the effects did not all join");
    std::vector<IntensitySettings*> musics;
    for (const auto& music : hero->intensity().settings) musics.push_back(music.get());
    int32_t round = 0;
    for (auto _ : state) {
        // The fight goes on: each music is raised in turn, so the dominant
        // one changes now and then.
        for (int32_t i = 0; i < kMusics; ++i) musics[size_t(i)]->current = float(8 + (i + round) % kMusics);
        ++round;
        hero->setHealth(hero->maxHealth() / 2);
        hero->update(0.05f);
        benchmark::DoNotOptimize(hero->intensity().volume());
    }
    state.counters["effects"] = double(hero->statusEffects().size());
}
BENCHMARK(BM_PlayerUpdate)->Unit(benchmark::kMicrosecond);

void BM_HeapPerHero(benchmark::State& state) {
    SystemsEnvironment env{benchSetup("server/monsters")};
    constexpr int32_t kHeroes = 20;
    double perHero = 0.0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::totalBytes();
        std::vector<Player*> made;
        for (int32_t i = 0; i < kHeroes; ++i) made.push_back(new Player());
        perHero = double(MemorySystem::totalBytes() - before) / kHeroes;
        for (Player* hero : made) delete hero;
    }
    state.counters["bytesPerHero"] = perHero;
    if (perHero > 64.0 * 1024.0) state.SkipWithError("a hero holds more than 64 KB");
}
BENCHMARK(BM_HeapPerHero)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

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
    HeroWorld world(1, true);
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
    HeroWorld world(1, true);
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
    // The shared models run, as in the game: the hero's own effects come
    // from their templates.
    installSharedModels();
    // The hero's rules size its main group as full as the bags.
    gGameData->inventorySize = kSlotsPerGroup;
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
    removeSharedModels();
}
// 48 items: a full main group of the sample content's size; 150: the main
// group and four bags of 30.
BENCHMARK(BM_ReadCharacterFullBags)->Arg(48)->Arg(150)->Unit(benchmark::kMicrosecond);
}  // namespace
