// The local hero on the client: the hover pick over a full table, the screen
// and world conversions, the hero's two records with full bags, one frame of a
// walking hero among 300 solid mirrors near it, one position test against
// them, and what a hero with empty bags holds on the heap.
//   targets: the hover pick over 1,500 occupied slots, 300 on screen <= 0.4 ms;
//            worldToScreen <= 30 ns; isometric screenToWorld <= 60 ns,
//            perspective <= 1 us; readPlayerState and writeNewCharacter of a
//            hero with full bags <= 100 us each; PlayerClient::update <= 0.15 ms;
//            testPosition <= 4 us; a hero with empty bags <= 64 KB of heap
#include <benchmark/benchmark.h>

#include <memory>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "shared/ItemBase.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
SystemsSetup heroSetup() {
    SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "clientHost", "gameClient"});
    s.prefix = "thornvale-clientherobench-";
    s.steps = {"resources"};
    return s;
}

// The leading 1 must match the one fillTable stores in its knights' positions. HeroGame further
// down works in 0 instead.
const WorldPosition kHeroAt{1, 1000.0f, 1000.0f, true};

// Sets the client's in-game flags by hand, with no server joined. It goes through gClientSystem,
// so the caller's SystemsEnvironment must already stand.
void placeHero() {
    gClientSystem->hero = std::make_unique<PlayerClient>();
    // The hero takes the last slot number. fillTable makes an entity for that number too, so the
    // table is full with no gap left for the hero.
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
        // Every fifth slot is near, and the integer divisions lay these out twenty to a row, 30
        // apart, with rows 40 apart. Slot 105 is near: 105 / 5 % 20 = 1 gives x = 730, and 105 /
        // 100 = 1 gives y = 740. Slot 106 is far: x = 5000 + 26 * 20 = 5520, y = 5000 + 2 * 20 =
        // 5040.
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
        // The group is sized before the loop puts items in slots 0 to 29, so this 30 and the
        // loop's bound must change together.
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
    // The sum is handed over once, after the loop: it keeps the picks' results in use without
    // adding a barrier to each pass.
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_HoverPick)->Unit(benchmark::kMicrosecond);

void BM_WorldToScreen(benchmark::State& state) {
    SystemsEnvironment env(heroSetup());
    placeHero();
    WorldPosition at{1, 1100.0f, 950.0f, true};
    float sum = 0.0f;
    for (auto _ : state) {
        // A new point each pass keeps the conversion from being computed once and reused. Near
        // 1100 neighbouring floats lie about 0.00012 apart, so a step of 0.001 is not rounded
        // away.
        at.x += 0.001f;
        sum += gClientSystem->worldToScreen(at, true, false).x;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_WorldToScreen);

void BM_ScreenToWorld(benchmark::State& state) {
    SystemsEnvironment env(heroSetup());
    placeHero();
    // Written for both arguments, 0 as well as 1, so neither run depends on the variable's
    // default.
    gUserVarSystem->getVar("r_perspectiveView")->setText(state.range(0) ? "1" : "0");
    float sum = 0.0f, x = 100.0f;
    for (auto _ : state) {
        // Sweeps across the screen in whole steps: 101, 102 and so on up to 601, which is the
        // first value above 600 and sends x back to 100.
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
        // A fresh stream each pass, so its growth from empty is part of the measured time.
        BitStream m;
        m.setBitPacked(true);
        hero.writeNewCharacter(m, 1, 2);
        benchmark::DoNotOptimize(m.size());
    }
}
BENCHMARK(BM_WriteNewCharacter)->Unit(benchmark::kMicrosecond);

void BM_ReadPlayerState(benchmark::State& state) {
    SystemsEnvironment env(heroSetup());
    // The bags come from a second hero, so the one that reads the record starts with none of these
    // items.
    placeHero();
    // The state record of a hero with full bags, in the byte form.
    PlayerClient source;
    fillBags(source);
    BitStream record;
    // The values carry no names, so their order and widths must follow what readPlayerState
    // expects. A change to that reader has to be repeated here, or the benchmark reports that the
    // record did not read.
    record.writeInt(32, 7);
    record.writeString("Heroes/warrior.mdl");
    // 71 integers, numbered 0 to 70.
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
        // Reading moves the stream's position to the end of the record; without the rewind the
        // second pass would find nothing left to read.
        record.rewind();
        if (!hero.readPlayerState(record)) state.SkipWithError("the record did not read");
    }
}
BENCHMARK(BM_ReadPlayerState)->Unit(benchmark::kMicrosecond);
}  // namespace

namespace {
constexpr float kFrame = 0.05f;
constexpr int32_t kNear = 300;
// The mirrors take numbers 1000 to 1299, which must stay below GameClient::kEntitySlots. They are
// made on the client alone; the server never hears of them.
constexpr int32_t kFirstMirror = 1000;

// A joined local game with a clear row to walk and the mirrors beside it. The constructor returns
// early when a step of joining fails and leaves hero null, so each benchmark checks hero before
// using anything else here.
struct HeroGame {
    std::unique_ptr<SystemsEnvironment> env;
    PlayerClient* hero = nullptr;
    WorldPosition west, east;

    HeroGame() {
        env = std::make_unique<SystemsEnvironment>(localHeroSetup(fixturePath("client/world"), "thornvale-herobench-"));
        Player* server = joinLocalGame(kFrame);
        if (!server) return;
        // This base's hero class shows no model: sent as one would be.
        server->setAlwaysRelevant(true);
        // The player's entity reaches the client some frames after joining, so both hosts are run
        // until it is there, for at most 100 frames, or 5 s of game time.
        for (int i = 0; i < 100 && !gClientSystem->getPlayerEntity(); ++i) frameBothHosts(kFrame);
        if (!gClientSystem->getPlayerEntity()) return;
        hero = gClientSystem->hero.get();
        if (!hero) return;
        gCommandSystem->executeLine("warp 0 512 512", true);
        frameBothHosts(kFrame);
        gWorld->generatePendingLevels();
        hero->stats.set(PlayerClient::kMovementStat, 160);
        // A row clear for ten cells to walk to and fro on.
        for (int32_t row = 0; row < 20; ++row) {
            // Rows are tried 32 apart from y = 192, and the first whose eleven spots, x offsets 0
            // to 320, all pass is kept. This runs before the mirrors exist, so only the world
            // itself can block a row.
            west = WorldPosition{0, 352.0f, 192.0f + float(row) * 32.0f, true};
            snapToGrid(west.x, west.y);
            bool clear = true;
            for (int32_t cell = 0; cell <= 10 && clear; ++cell)
                clear = hero->testPosition(WorldPosition{0, west.x + float(cell) * 32.0f, west.y, true},
                                           PlayerClient::kMoveMask);
            if (clear) break;
        }
        // Ten cells of 32, the same span the loop tested.
        east = WorldPosition{0, west.x + 320.0f, west.y, true};
        hero->teleportTo(west);
        // Solid mirrors in a ring round the walk, none on it.
        for (int32_t i = 0; i < kNear; ++i) {
            EntityClient* e = gGameClient->makeEntity(kFirstMirror + i);
            e->setSolid(true);
            e->setSolidType(0);
            e->setRadius(10.0f);
            e->setMaxHealth(10);
            e->setHealth(10);
            const float x = west.x - 200.0f + float(i % 30) * 24.0f;
            // Odd mirrors go to one side of the row and even ones to the other, 8 further out for
            // every sixty. Mirror 61 stands at west.x - 176 and west.y + 104. The nearest centres
            // are 96 away and the radius is 10, which leaves 86 free on either side of the walk.
            const float y = west.y + (i % 2 ? 96.0f : -96.0f) + float(i / 60) * 8.0f * (i % 2 ? 1.0f : -1.0f);
            const WorldPosition at{0, x, y, true};
            e->storePosition(at);
            e->storeOrigin(at);
        }
    }
};

// Built on the first call and kept until the program ends. The library may call a benchmark
// function several times while it settles the iteration count, and joining a game each time would
// be slow. The hero therefore stays wherever the previous run left him.
HeroGame& game() {
    static HeroGame g;
    return g;
}

void BM_HeroUpdateWalking(benchmark::State& state) {
    HeroGame& g = game();
    if (!g.hero) return state.SkipWithError("no hero");
    bool toEast = true;
    g.hero->moveTo(g.east);
    int64_t frames = 0, moved = 0;
    for (auto _ : state) {
        g.hero->update(kFrame);
        ++frames;
        if (g.hero->movedThisFrame) ++moved;
        // The walk is over only when no move is waiting, the path's steps are used up and no
        // waypoint is active. Turning round then keeps the hero walking for as long as the loop
        // lasts.
        if (!g.hero->moveRequested && g.hero->path.stepCount <= g.hero->path.currentStep && !g.hero->waypointActive) {
            toEast = !toEast;
            g.hero->moveTo(toEast ? g.east : g.west);
        }
    }
    // Shows how much of the measured time was real walking: a hero stuck in place would make the
    // update look cheaper than it is.
    state.counters["walking_share"] = frames ? double(moved) / double(frames) : 0.0;
}
BENCHMARK(BM_HeroUpdateWalking)->Unit(benchmark::kMicrosecond);

void BM_TestPosition(benchmark::State& state) {
    HeroGame& g = game();
    if (!g.hero) return state.SkipWithError("no hero");
    // Two cells along the row that was found clear, so the test should have to pass every mirror
    // near it.
    const WorldPosition spot{0, g.west.x + 64.0f, g.west.y, true};
    int64_t free = 0;
    for (auto _ : state) {
        const bool ok = g.hero->testPosition(spot, PlayerClient::kMoveMask);
        free += ok;
        benchmark::DoNotOptimize(ok);
    }
    // A refused spot would time a different answer from the one meant, so a run without a single
    // free result is reported as an error.
    if (free == 0) state.SkipWithError("the spot is not free");
}
BENCHMARK(BM_TestPosition)->Unit(benchmark::kNanosecond);

void BM_HeroHeap(benchmark::State& state) {
    HeroGame& g = game();
    if (!g.hero) return state.SkipWithError("no hero");
    int64_t bytes = 0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::totalBytes();
        auto hero = std::make_unique<PlayerClient>();
        // Taken while the new hero is alive; he is freed at the end of the pass, so each pass
        // starts level. The count covers the whole program, so nothing else may allocate between
        // the two readings.
        bytes = MemorySystem::totalBytes() - before;
        benchmark::DoNotOptimize(hero.get());
    }
    state.counters["heap_kb"] = double(bytes) / 1024.0;
}
// The heap figure needs no timing precision, so a fixed 20 passes are enough; the counter shows
// the last one.
BENCHMARK(BM_HeroHeap)->Unit(benchmark::kMicrosecond)->Iterations(20);
}  // namespace
