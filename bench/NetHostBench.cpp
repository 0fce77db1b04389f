// The two hosts' own cost: a whole join from Join to ReadyToPlay between a
// client host and a server host over 127.0.0.1, with 500 shared handles in
// the ConnectResponse (fragmented, and sent once more for a resent Connect);
// a server frame with four idle playing connections; and the heap a
// connection holds.
//   targets: join <= 5 ms of CPU for both hosts, idle frame <= 10 us,
//            <= 64 KB per connection
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"

namespace {
SystemsSetup hostsSetup() {
    SystemsSetup s = databaseSetup(fixturePath("server/world"),
                                   {"names", "fieldRecords", "resources", "network", "clientHost", "serverHost",
                                    "listeners", "events", "gameData", "world", "spawnSystem", "game"});
    s.prefix = "thornvale-nethostbench-";
    s.colors = true;
    s.seed = 7;
    s.steps = {"listeners", "network", "clientHost", "serverHost", "game"};
    s.startMore = [] {
        gUserVarSystem->setTextByName("PortServer", std::to_string(freeUdpPort()));
        gUserVarSystem->setTextByName("PortClient", std::to_string(freeUdpPort()));
    };
    return s;
}

void pump() {
    gServerHost->update(0, true);
    gClientSystem->beginFrame();
    gClientSystem->update(0.0f);
    gServerHost->runTicks(0.0f);
}

void BM_JoinToReadyToPlay(benchmark::State& state) {
    SystemsEnvironment env(hostsSetup());
    gServerHost->setupSocket(true);
    gServerHost->start(true, false, 1, 1, 0, 3, "World", "Ann", 1);
    for (int i = 0; i < 500; ++i) gServerHost->getSharedHandle("Models/Things/thing" + std::to_string(i) + ".mdl");
    ClientSystem& client = *gClientSystem;
    client.loadGame(false);
    client.setupSocket(true);
    int64_t spins = 0;
    for (auto _ : state) {
        client.startGame(true, true);
        bool resent = false;
        while (client.state != ClientState::ReadyToPlaySent && spins < (int64_t(1) << 40)) {
            if (client.state == ClientState::Connecting && !resent) {
                // The Connect again: the server sends its stored answer once more.
                client.sendConnect(client.serverAddress, true);
                resent = true;
            }
            pump();
            ++spins;
        }
        while (gServerHost->connectionAt(0) && gServerHost->connectionAt(0)->state != ServerConnectionState::Playing)
            pump();
        state.PauseTiming();
        // Back to the start: the server forgets the client, which is idle.
        gServerHost->stop();
        gServerHost->running = true;
        client.clearGameState();
        client.state = ClientState::Idle;
        gNetworkSystem->flushSocket(client.socket);
        gNetworkSystem->flushSocket(gServerHost->socket);
        state.ResumeTiming();
    }
    state.counters["frames"] = benchmark::Counter(double(spins), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_JoinToReadyToPlay)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_HostFrameFourIdleConnections(benchmark::State& state) {
    SystemsEnvironment env(hostsSetup());
    gServerHost->setupSocket(true);
    gServerHost->running = true;
    std::vector<std::unique_ptr<ProtocolPeer>> peers;
    for (int i = 0; i < 4; ++i) peers.push_back(std::make_unique<ProtocolPeer>());
    // What a connection itself holds: measured over the joins, before the
    // heroes (the Game's) exist.
    const int64_t before = MemorySystem::totalBytes();
    for (auto& peer : peers) {
        peer->sendJoin("Player");
        gServerHost->update(0, true);
    }
    const int64_t perConnection = (MemorySystem::totalBytes() - before) / 4;
    for (auto& peer : peers) {
        peer->receive();
        peer->takeClientId();
        peer->sendShort(NetMessage::ReadyToConnect);
        gServerHost->update(0, true);
        peer->sendConnect("Player", "");
        gServerHost->update(0, true);
        peer->sendShort(NetMessage::ReadyToPlay);
        gServerHost->update(0, true);
    }
    // Idle: no message due and no peer to fall silent (the peers answer
    // nothing here); the keep-alive still runs.
    for (auto& slot : gServerHost->slots) {
        slot->sendTimer = 1e9f;
        slot->silenceTimer = 1e9f;
    }
    for (auto _ : state) {
        gServerHost->update(1, true);
        gServerHost->runTicks(0.001f);
    }
    state.counters["connections"] = double(gServerHost->getConnectionCount());
    state.counters["bytesPerConnection"] = double(perConnection);
}
BENCHMARK(BM_HostFrameFourIdleConnections);
}  // namespace
