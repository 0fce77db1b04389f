// The player covenant's history: one frame's sample step in a running game
// of four covenants whose clock moves a game second a frame (a new entry
// every sixtieth frame, a new world each game day), and a history file of
// 10,000 minutes of four covenants read into the mirror.
//   targets: a frame's sample <= 2 us; the file read <= 20 ms
#include <benchmark/benchmark.h>

#include "client/GameClient.h"
#include "client/PlayerCovenantClient.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "support/TestSupport.h"

namespace {
constexpr int32_t kCovenants = 4;

SystemsSetup setup() {
    SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "gameClient"});
    s.prefix = "thornvale-covenanthistorybench-";
    s.steps = {"resources"};
    return s;
}

void makeCovenants() {
    for (int32_t c = 0; c < kCovenants; ++c) {
        CovenantClient* covenant = gGameClient->getCovenant(c, true);
        for (int32_t k = 0; k < PlayerCovenantClient::kHistoryStats; ++k)
            covenant->stats.set(PlayerCovenantClient::kHistoryStatIndices[k], c * 31 + k);
    }
}

void BM_SampleHistoryFrame(benchmark::State& state) {
    SystemsEnvironment env(setup());
    makeCovenants();
    gGameClient->inGame = true;
    gGameClient->clock = GameClock{};
    PlayerCovenantClient mirror;
    for (auto _ : state) {
        gGameClient->clock.seconds += 1.0f;
        gGameClient->clock.normalize();
        // A new world each game day, so the history never reaches its bound.
        if (gGameClient->clock.days > 0) {
            state.PauseTiming();
            mirror.reset();
            gGameClient->clock = GameClock{};
            state.ResumeTiming();
        }
        mirror.update(1.0f / 60.0f);
        benchmark::DoNotOptimize(mirror.history.size());
    }
    state.counters["entries"] = double(mirror.historyEntryCount());
}
BENCHMARK(BM_SampleHistoryFrame);

void BM_ReadHistoryFile(benchmark::State& state) {
    SystemsEnvironment env(setup());
    PlayerCovenantClient written;
    written.history.assign(10000, PlayerCovenantClient::HistoryEntry(kCovenants));
    for (size_t e = 0; e < written.history.size(); ++e)
        for (auto& record : written.history[e])
            for (size_t k = 0; k < record.size(); ++k) record[k] = int32_t(e * 7 + k);
    BitStream file;
    file.setBitPacked(false);
    written.writeHistory(file);
    PlayerCovenantClient mirror;
    for (auto _ : state) {
        BitStream s;
        s.setBitPacked(false);
        s.appendBytes(file.data(), size_t(file.size()));
        s.rewind();
        if (!mirror.readHistory(s)) state.SkipWithError("the history did not read");
        benchmark::DoNotOptimize(mirror.history.data());
    }
    state.counters["bytes"] = double(file.size());
}
BENCHMARK(BM_ReadHistoryFile)->Unit(benchmark::kMillisecond);
}  // namespace
