// The client's world mirror: one GameClient::update over a full table of
// 1,500 mirrors (300 of them gliding, each fifth attached to a parent) and
// 20 covenants ranked every frame; 300 visible mirrors wearing four models
// each queued for drawing; one ServerData of 300 changed actor records
// applied; and what one mirror costs.
//   targets: update <= 0.6 ms; drawing <= 0.5 ms; the ServerData <= 0.5 ms;
//            one mirror without its resources <= 4 KB, the full table
//            <= 8 MB
#include <benchmark/benchmark.h>

#include "WindowlessGraphics.h"
#include "client/GameClient.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "netplay/BaselineStore.h"
#include "support/TestSupport.h"

namespace {
constexpr int32_t kShownMirrors = 300;

SystemsSetup setup() {
    SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "gameClient"});
    s.prefix = "thornvale-clientmirrorbench-";
    s.steps = {"resources"};
    return s;
}

SystemsSetup drawingSetup() {
    SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "graphics", "gameData", "gameClient"});
    s.graphics = new WindowlessGraphics();
    s.prefix = "thornvale-clientmirrorbench-";
    s.steps = {"resources"};
    return s;
}

int32_t indexOf(const char* name) { return int32_t(gDatabase->findEntry(name)->index); }

void fillTable(GameClient& game) {
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        EntityClient* e = game.makeEntity(n);
        e->networkPosition = WorldPosition{0, float(n % 40) * 20.0f, float(n / 40) * 20.0f, true};
        e->storePosition(e->networkPosition);
        e->fadeIn = e->appearance = 1.0f;
        if (n % 5 == 4) e->setParentEntity(n - 1);
    }
    for (int32_t c = 0; c < 20; ++c)
        game.getCovenant(c, true)->stats.set(CovenantStat::AbsoluteInfluence, (c * 7) % 11);
}

// Every fifth mirror gets a new network place half a tile away.
void moveSome(GameClient& game, int32_t round) {
    const float half = gGameData->tileSize * 0.5f;
    for (int32_t n = round % 5; n < GameClient::kEntitySlots; n += 5) {
        EntityClient* e = game.getEntity(n);
        e->moveStart = e->position();
        e->networkPosition.x = e->position().x + (round % 2 ? half : -half);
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

// One actor's record in byte form: the full state, four worn items, power
// and its own block.
void writeActor(BitStream& s, int32_t n, int32_t definition, float x, const int32_t worn[4]) {
    s.writeInt(12, n);
    s.writeUInt(4, 4);
    s.writeInt(32, definition);
    s.writeUInt(32, 0);
    s.writeBool(true);
    s.writeInt(32, -1);
    for (int i = 0; i < 2; ++i) {
        s.writeInt(32, 0);
        s.writeFloat(x);
        s.writeFloat(float(n) * 4.0f);
    }
    s.writeInt(12, -1);
    s.writeInt(32, -1);
    for (int i = 0; i < 6; ++i) s.writeFloat(0.0f);
    s.writeBool(false);
    s.writeInt(32, -1);
    s.writeInt(32, 50);
    s.writeInt(32, 50);
    s.writeInt(32, 0);
    s.writeUInt(2, 1);
    s.writeInt(32, 1);
    s.writeUInt(3, uint32_t(n) & 7u);
    s.writeFloat(1.0f);
    s.writeFloat(1.0f);
    s.writeBitSet(BitSet{});
    s.writeBool(false);
    s.writeInt(32, 0);
    const int32_t slots[10] = {worn[0], -1, -1, -1, -1, -1, -1, worn[3], worn[1], worn[2]};
    for (int32_t item : slots) s.writeInt(32, item);
    s.writeInt(32, 10);
    s.writeInt(32, 10);
    // The actor's own block: speed, recruit, rarity, no quests, name seed,
    // level, purse, mood, attack speed, fighting.
    s.writeInt(32, 100);
    s.writeBool(false);
    s.writeInt(32, 0);
    s.writeInt(32, 0);
    s.writeUInt(32, uint32_t(n));
    for (int32_t value : {1, 0, 0, 1000}) s.writeInt(32, value);
    s.writeBool(false);
}

// A ServerData in byte form: the game state, no removals, 300 actors a
// step further on than in the last one.
void writeServerData(BitStream& s, int32_t round, const int32_t worn[4]) {
    s.writeInt(32, 0);
    s.writeInt(32, 0);
    s.writeInt(32, round / 60);
    s.writeFloat(float(round % 60));
    s.writeInt(32, 1);
    s.writeBool(false);
    s.writeBool(false);
    s.writeInt(32, 0);
    s.writeFloat(12.0f);
    s.writeInt(32, 100);
    s.writeInt(32, 0);
    s.writeInt(32, 0);
    for (int i = 0; i < 6; ++i) s.writeFloat(1.0f);
    s.writeInt(32, 0);
    s.writeBool(false);
    s.writeBool(false);
    s.writeFloat(1.0f);
    s.writeFloat(1.0f);
    s.writeBool(false);
    const int32_t knight = indexOf("TestKnight");
    for (int32_t n = 0; n < kShownMirrors; ++n) writeActor(s, n, knight, 100.0f + float(round % 2) * 8.0f, worn);
    s.writeInt(12, -1);
}

const int32_t* wornItems() {
    static int32_t worn[4];
    worn[0] = indexOf("TestHelm");
    worn[1] = indexOf("TestSword");
    worn[2] = indexOf("TestShield");
    worn[3] = indexOf("TestBoots");
    return worn;
}

void BM_ApplyServerData(benchmark::State& state) {
    SystemsEnvironment env(drawingSetup());
    GameClient& game = *gGameClient;
    BaselineStore store;
    BitStream messages[2];
    for (int32_t i = 0; i < 2; ++i) writeServerData(messages[i], i, wornItems());
    int32_t round = 0;
    for (auto _ : state) {
        BitStream& m = messages[round % 2];
        m.rewind();
        if (!game.readServerState(m, store, ++round)) state.SkipWithError("the message was refused");
    }
}
BENCHMARK(BM_ApplyServerData)->Unit(benchmark::kMicrosecond);

void BM_DrawMirrors(benchmark::State& state) {
    SystemsEnvironment env(drawingSetup());
    GameClient& game = *gGameClient;
    BaselineStore store;
    BitStream message;
    writeServerData(message, 0, wornItems());
    message.rewind();
    if (!game.readServerState(message, store, 1)) state.SkipWithError("the message was refused");
    gResourceSystem->waitUntilLoaded();
    game.update(1.0f);
    for (auto _ : state) {
        gGraphicsSystem->clearRenderQueue();
        for (int32_t n = 0; n < kShownMirrors; ++n) game.getEntity(n)->render();
    }
    state.counters["surfaces"] = double(gGraphicsSystem->queuedSurfaces());
}
BENCHMARK(BM_DrawMirrors)->Unit(benchmark::kMicrosecond);
}  // namespace
