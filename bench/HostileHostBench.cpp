// What the host's refusals of a hostile client cost, beside the command gate:
// the one check of an inventory place a command names, the check of a
// reported position (off the level, on a wall, further than the hero can
// run), and the check of a recruit; and a server host on 127.0.0.1 flooded
// with 20,000 Joins from 200 ports in 3 s while a player plays.
//   targets: each check <= 1 us; the flooded host >= 19 ticks a second
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/HeroWorld.h"
#include "server/PlayerCovenant.h"
#include "server/Vendor.h"
#include "support/ProtocolPeer.h"

namespace {
namespace Group = InventoryGroupIndex;

void quiet(int, const std::string&) {}

struct Checks {
    HeroWorld world;
    Player* hero = nullptr;
    Vendor* vendor = nullptr;
    Checks() {
        hero = world.addHero(HeroTiles::at(4, 4, HeroTiles::kTown));
        hero->inventory()->putItem(Group::Bag1, 0, newFixtureItem("Sword1-Crude"));
        vendor = new Vendor();
        vendor->storePosition(HeroTiles::at(5, 4, HeroTiles::kTown));
        vendor->setOrigin(vendor->position());
        vendor->setupFromMonsterEntry(gGameData->findMonsterType("VendorBasic"), 1, false);
        gGame->addEntity(vendor, 0, false);
        hero->setAction(PlayerActionCode::Trade, vendor->entityNumber());
    }
};

// A mix of places: own slots, missing slots, the vendor's goods for every
// kind of command.
void BM_ItemPlaceCheck(benchmark::State& state) {
    Checks c;
    using K = Player::ItemCommand;
    struct Place {
        K kind;
        int32_t group, slot;
    };
    const Place mix[] = {{K::Move, Group::Bag1, 0}, {K::Move, Group::Bag2, 5}, {K::Give, Group::Loot, 0},
                         {K::Buy, Group::Loot, 1},  {K::Use, Group::Bag1, 3},  {K::Throw, Group::Loot, 0},
                         {K::Drop, 40, 0},          {K::Split, Group::Loot, 0}};
    size_t i = 0;
    for (auto _ : state) {
        const Place& p = mix[i++ % std::size(mix)];
        benchmark::DoNotOptimize(c.hero->checkItemPlace(p.kind, p.group, p.slot));
    }
}
BENCHMARK(BM_ItemPlaceCheck);

// Taken, on a wall, off the level, too far.
void BM_ReportedPositionCheck(benchmark::State& state) {
    Checks c;
    ServerHost host;
    NetConnection connection;
    const WorldPosition mix[] = {HeroTiles::at(5, 5, HeroTiles::kTown), HeroTiles::at(0, 0, HeroTiles::kTown),
                                 WorldPosition{0, 1e30f, 5.0f, true}, HeroTiles::at(14, 14, HeroTiles::kTown)};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(host.checkReportedPosition(connection, *c.hero, mix[i++ % std::size(mix)]));
}
BENCHMARK(BM_ReportedPositionCheck);

void BM_RecruitCheck(benchmark::State& state) {
    Checks c;
    Actor* rat = HeroWorld::addMonster("FixtureRat", HeroTiles::at(6, 4, HeroTiles::kTown));
    for (auto _ : state) {
        benchmark::DoNotOptimize(mayBeProspect(rat, c.hero));
        benchmark::DoNotOptimize(c.hero->isWithinUseReach(rat));
    }
}
BENCHMARK(BM_RecruitCheck);

// ---- The flood ----

SystemsSetup floodSetup() {
    SystemsSetup s =
        databaseSetup(fixturePath("server/world"), {"names", "fieldRecords", "resources", "network", "serverHost",
                                                    "listeners", "events", "gameData", "world", "spawnSystem", "game"});
    s.prefix = "thornvale-hostilebench-";
    s.seed = 7;
    s.steps = {"listeners", "network", "serverHost", "game"};
    s.startMore = [] { gUserVarSystem->setTextByName("PortServer", std::to_string(freeUdpPort())); };
    return s;
}

void BM_TwentyThousandJoinsInThreeSeconds(benchmark::State& state) {
    SystemsEnvironment env(floodSetup());
    const PrintSink previous = printSink();
    setPrintSink(&quiet);
    gServerHost->setupSocket(true);
    gServerHost->start(true, false, 1, 1, 0, 3, "World", "Ann", 1);
    const int32_t port = gNetworkSystem->portOf(NetVarPortServer);
    // The honest player.
    ProtocolPeer player;
    player.aimAt(port);
    player.sendJoin("Ann");
    gServerHost->update(0, false);
    player.receive();
    player.takeClientId();
    player.sendShort(NetMessage::ReadyToConnect);
    gServerHost->update(0, false);
    player.sendConnect("Ann", "");
    gServerHost->update(0, false);
    player.sendShort(NetMessage::ReadyToPlay);
    gServerHost->update(0, false);
    std::vector<std::unique_ptr<ProtocolPeer>> flooders;
    for (int32_t i = 0; i < 200; ++i) {
        flooders.push_back(std::make_unique<ProtocolPeer>());
        flooders.back()->aimAt(port);
    }
    using Clock = std::chrono::steady_clock;
    double ticksPerSecond = 0.0, longestFrameMs = 0.0;
    int32_t pendingAtEnd = 0, playersAtEnd = 0;
    for (auto _ : state) {
        const uint64_t ticksBefore = gServerHost->tickCount;
        const Clock::time_point start = Clock::now();
        // Frames are whole milliseconds between readings of a millisecond
        // clock, as the program's frame clock has them: a frame shorter than
        // a millisecond leaves its time to the next.
        int64_t lastMs = 0;
        int32_t sent = 0;
        double elapsed = 0.0;
        while (elapsed < 3.0) {
            const int32_t due = std::min(20000, int32_t(20000.0 * elapsed / 3.0) + 1);
            for (; sent < due; ++sent) flooders[size_t(sent) % flooders.size()]->sendJoin("Mallory");
            const Clock::time_point now = Clock::now();
            const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            const uint32_t frameMs = uint32_t(nowMs - lastMs);
            lastMs = nowMs;
            gServerHost->update(frameMs, false);
            gServerHost->runTicks(float(frameMs) / 1000.0f);
            longestFrameMs =
                std::max(longestFrameMs, std::chrono::duration<double, std::milli>(Clock::now() - now).count());
            player.receive();
            player.replies.clear();
            for (auto& f : flooders) {
                f->receive();
                f->replies.clear();
            }
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        }
        ticksPerSecond = double(gServerHost->tickCount - ticksBefore) / elapsed;
        pendingAtEnd = gServerHost->getPendingJoinCount();
        playersAtEnd = gServerHost->getConnectionCount();
    }
    state.counters["ticksPerSecond"] = ticksPerSecond;
    state.counters["longestFrameMs"] = longestFrameMs;
    state.counters["pendingJoins"] = pendingAtEnd;
    state.counters["players"] = playersAtEnd;
    setPrintSink(previous);
    gServerHost->stop();
    gServerHost->shutdown();
}
BENCHMARK(BM_TwentyThousandJoinsInThreeSeconds)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
