// The client's world mirror: one GameClient::update over a full table of
// 1,500 mirrors (300 of them gliding, each fifth attached to a parent) and
// 20 covenants ranked every frame; and what one mirror costs.
//   targets: update <= 0.6 ms; one mirror without its resources <= 4 KB,
//            the full table <= 8 MB
#include <benchmark/benchmark.h>

#include "client/GameClient.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "support/TestSupport.h"

namespace {
SystemsSetup setup() {
    SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "gameClient"});
    s.prefix = "thornvale-clientmirrorbench-";
    s.steps = {"resources"};
    return s;
}

void fillTable(GameClient& game) {
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        EntityClient* e = game.makeEntity(n);
        e->position = e->networkPosition = WorldPosition{0, float(n % 40) * 20.0f, float(n / 40) * 20.0f, true};
        e->fadeIn = e->appearance = 1.0f;
        if (n % 5 == 4) e->parent = n - 1;
    }
    for (int32_t c = 0; c < 20; ++c)
        game.getCovenant(c, true)->stats.set(CovenantStat::AbsoluteInfluence, (c * 7) % 11);
}

// Every fifth mirror gets a new network place half a tile away.
void moveSome(GameClient& game, int32_t round) {
    const float half = gGameData->tileSize * 0.5f;
    for (int32_t n = round % 5; n < GameClient::kEntitySlots; n += 5) {
        EntityClient* e = game.getEntity(n);
        e->moveStart = e->position;
        e->networkPosition.x = e->position.x + (round % 2 ? half : -half);
        e->moving = true;
        e->moveSpeed = half;
    }
}

void BM_GameClientUpdate(benchmark::State& state) {
    SystemsEnvironment env(setup());
    GameClient& game = *gGameClient;
    fillTable(game);
    int32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moveSome(game, round++);
        state.ResumeTiming();
        game.update(0.016f);
    }
    state.counters["mirror_bytes"] = double(sizeof(EntityClient));
    state.counters["table_bytes"] = double(sizeof(EntityClient)) * GameClient::kEntitySlots;
}
BENCHMARK(BM_GameClientUpdate)->Unit(benchmark::kMicrosecond);
}  // namespace
