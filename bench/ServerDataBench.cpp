// Building one ServerData for a connection whose hero sees 300 of 1,500 live
// entities, a tenth of whose fields changed since the client's last
// acknowledgement; the relevance walk alone; and the client's reading of
// such a message.
//   targets: bit-packed build <= 0.5 ms, byte form <= 1 ms,
//            collectRelevantEntities <= 50 us, client read <= 0.5 ms
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "support/TestSupport.h"

namespace {
// The server's connection and the client must carry the same id, and messages are scrambled with
// it before the client reads them.
constexpr uint32_t kClientId = 0x5EED1234u;

SystemsSetup setup() {
    SystemsSetup s = databaseSetup(fixturePath("netplay/game"),
                                   {"names", "fieldRecords", "resources", "network", "clientHost", "serverHost",
                                    "gameClient", "listeners", "events", "gameData", "world", "spawnSystem", "game"});
    s.prefix = "thornvale-serverdatabench-";
    s.colors = true;
    s.seed = 1;
    s.steps = {"listeners", "network", "clientHost", "serverHost", "game"};
    return s;
}

// Holds plain pointers: the connection belongs to gServerHost->slots, so a Scene must not be used
// once that slot or the SystemsEnvironment is gone. near lists only rocks that were added
// successfully, not the hero.
struct Scene {
    NetConnection* connection = nullptr;
    std::vector<Entity*> near;
    SocketAddress address;
};

// The hero, 300 rocks around it and 1,200 far away; a connection that plays
// over UDP (bit-packed) or in this process (byte form).
Scene makeScene(bool bytes) {
    Scene scene;
    gServerHost->start(false, false, 1, 1, 0, 0, "World", "", 1);
    gNetworkSystem->localOnly = false;
    makeSocketAddress("127.0.0.1", 40010, scene.address);
    // Only the address family differs between the two forms; the rest of the scene is the same, so
    // their timings can be compared.
    if (bytes) scene.address.family = kAddressFamilyLoopback;
    auto c = std::make_unique<NetConnection>();
    c->address = scene.address;
    c->clientId = kClientId;
    c->state = ServerConnectionState::Playing;
    c->setName("Ann");
    auto* hero = new Player();
    gGame->addEntity(hero, 0, true);
    hero->setPosition(WorldPosition{0, 500.0f, 500.0f, true});
    c->hero = hero;
    gServerHost->slots.push_back(std::move(c));
    // Taken from the slot because c is empty after the move.
    scene.connection = gServerHost->slots.back().get();
    DatabaseEntry* rock = gDatabase->findEntry("TestRock");
    // With the hero these make 1,500 entities: 299 near rocks plus the hero are the 300 in view,
    // and 1,200 rocks lie far off.
    for (int i = 0; i < 1499; ++i) {
        auto* e = new Entity();
        e->setEntry(rock);
        e->loadFromDatabase(rock);
        e->setAlwaysRelevant(true);
        const bool isNear = i < 299;
        WorldPosition at = hero->position();
        // Near rocks form a grid 20 wide with 30 units between them. Rock 298 has column 18 and
        // row 14, so it is offset by 240 and 220 and stands at 740, 720. Far rocks start 3,299
        // units along x.
        at.x += isNear ? float(i % 20) * 30.0f - 300.0f : 3000.0f + float(i);
        at.y += isNear ? float(i / 20) * 30.0f - 200.0f : 0.0f;
        e->setPosition(at);
        // The add comes first in the condition so that it runs for far rocks too; a negative
        // result means the rock was not added.
        if (gGame->addEntity(e, 0, false) >= 0 && isNear) scene.near.push_back(e);
    }
    return scene;
}

// A tenth of the fields of every relevant entity: its place and health.
void changeSome(Scene& scene, int round) {
    // Odd rounds step right and even rounds step back, so the rocks never drift out of view
    // however many rounds run. Health cycles through 0 to 49, so two rounds in a row always set
    // different values.
    for (Entity* e : scene.near) {
        WorldPosition at = e->position();
        at.x += (round & 1) ? 1.0f : -1.0f;
        e->setPosition(at);
        e->setHealth(round % 50);
    }
}

// Callers raise ownSequence after a build, so one less is the number of the last message built.
// Calling this before that increment would acknowledge an older message.
void acknowledgeAll(NetConnection* c) { c->acknowledge(c->ownSequence - 1); }

void BM_BuildServerData(benchmark::State& state) {
    SystemsEnvironment env(setup());
    Scene scene = makeScene(state.range(0) != 0);
    NetConnection* c = scene.connection;
    BitStream m;
    // Built before the loop so that the first timed round already has a message to acknowledge and
    // is measured as a change against it.
    gServerHost->buildServerData(c, m);
    ++c->ownSequence;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        acknowledgeAll(c);
        changeSome(scene, ++round);
        state.ResumeTiming();
        gServerHost->buildServerData(c, m);
        ++c->ownSequence;
    }
    state.counters["bytes"] = double(m.size());
    state.counters["records"] = double(c->lastServerData.entityRecords);
}
// Arg 0 is the bit-packed form and 1 the byte form, as makeScene reads them.
BENCHMARK(BM_BuildServerData)->Arg(0)->Arg(1)->ArgNames({"bytes"})->Unit(benchmark::kMicrosecond);

void BM_CollectRelevantEntities(benchmark::State& state) {
    SystemsEnvironment env(setup());
    Scene scene = makeScene(false);
    std::vector<Entity*> out;
    for (auto _ : state) {
        gServerHost->collectRelevantEntities(scene.connection, scene.connection->hero.get(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["relevant"] = double(out.size());
}
BENCHMARK(BM_CollectRelevantEntities)->Unit(benchmark::kMicrosecond);

void BM_ClientReadsServerData(benchmark::State& state) {
    SystemsEnvironment env(setup());
    Scene scene = makeScene(false);
    NetConnection* c = scene.connection;
    ClientSystem& client = *gClientSystem;
    BitStream baselines;
    gGame->netRecords().writeBaselines(baselines);
    baselines.rewind();
    gGameClient->buildBaselines(baselines, nullptr);
    client.loadGame(false);
    // The client's side of the connection is set by hand, since no handshake runs here; id and
    // address match those of the server's slot.
    client.inGame = true;
    client.state = ClientState::InGame;
    client.clientId = kClientId;
    client.serverAddress = scene.address;
    client.multiplayer = true;
    // The client first holds what the server holds.
    BitStream m;
    gServerHost->buildServerData(c, m);
    ++c->ownSequence;
    // Scrambling changes the stream in place, so it is done on a copy.
    BitStream first = m;
    first.scramble(kClientId);
    client.handleServerMessage(scene.address, first);
    acknowledgeAll(c);
    changeSome(scene, 1);
    gServerHost->buildServerData(c, m);
    m.scramble(kClientId);
    int64_t entities = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BitStream copy = m;
        // ownSequence was not raised after the second build, so this is the number of the first
        // message. If that was 1, the timed message is 2, and setting the client back to 1 makes
        // the same message new to it in each round.
        client.lastServerReceived = c->ownSequence - 1;
        state.ResumeTiming();
        client.handleServerMessage(scene.address, copy);
        entities = gGameClient->countEntities();
    }
    state.counters["mirrors"] = double(entities);
}
BENCHMARK(BM_ClientReadsServerData)->Unit(benchmark::kMicrosecond);
}  // namespace
