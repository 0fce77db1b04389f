// The server browser's and the master-server client's cost: one
// FindServerResponse handled by the client host, the heap a full browser
// holds (64 entries with names of 32 bytes), a whole login (both sides'
// ECIES), sealing and opening a 1 KB payload, a ServerList of 256 rows read
// and listed, and the master-server client's idle frame.
//   targets: one answer handled <= 5 us, a full browser <= 64 KB, login
//            <= 5 ms of CPU, seal and open <= 10 us, 256 rows <= 300 us,
//            idle frame <= 2 us
#include <benchmark/benchmark.h>

#include <string>

#include "client/ClientSystem.h"
#include "client/MasterServerClient.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "netplay/MasterChannel.h"
#include "netplay/MasterProtocol.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"

namespace {
// Answers and server lists are built in memory and handed straight to the client's handlers
// instead of arriving over a socket. The browser and master-client runs make a SystemsEnvironment
// from this one setup, with a fixed seed and n_lanBroadcast set to 0, and reach the client through
// gClientSystem, so the environment must exist before that pointer is read. The two key and
// sealing runs need no environment: they pass keys between a client channel and a master channel.
SystemsSetup browserSetup() {
    SystemsSetup s = databaseSetup(fixturePath("server/world"), {"names", "network", "clientHost"});
    s.prefix = "thornvale-browserbench-";
    s.seed = 7;
    s.steps = {"network", "clientHost"};
    s.startMore = [] { gUserVarSystem->setTextByName("n_lanBroadcast", "0"); };
    return s;
}

// The message type goes in first as 8 bits, then the summary. The name is padded with x to exactly
// 32 characters, so the heap a name takes does not depend on the digits of n: "Server 7" gets 24
// of them.
BitStream answer(int32_t n) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::FindServerResponse);
    std::string name = "Server " + std::to_string(n);
    name.resize(32, 'x');
    writeServerSummary(m, ServerSummary{name, 3, 4, n % 2 == 0, 12});
    return m;
}

void BM_FindServerResponseHandled(benchmark::State& state) {
    SystemsEnvironment env(browserSetup());
    ClientSystem& client = *gClientSystem;
    SocketAddress sender;
    makeSocketAddress("127.0.0.1", 30000, sender);
    const BitStream message = answer(1);
    int32_t n = 0;
    for (auto _ : state) {
        // Each answer a new server: the duplicate scan runs over a full list.
        if (client.serverList.size() >= size_t(ClientSystem::kMaxServerEntries)) {
            state.PauseTiming();
            client.clearServerList();
            state.ResumeTiming();
        }
        // Set back before each answer, so that all of them are handled at the same search age.
        client.findServerAge = 0.0f;
        // The ports run from 30000 to 31023 and then wrap. The list is emptied long before 1,024
        // answers, so no address repeats within one fill.
        sender.setHostPort(30000 + (n++ & 1023));
        // Handling reads from the stream, so each pass needs an unread copy. The cost of the copy
        // is part of the timed figure.
        BitStream m = message;
        client.handleServerMessage(sender, m);
    }
    benchmark::DoNotOptimize(client.serverList.size());
}
BENCHMARK(BM_FindServerResponseHandled);

void BM_FullBrowserHeap(benchmark::State& state) {
    SystemsEnvironment env(browserSetup());
    ClientSystem& client = *gClientSystem;
    int64_t bytes = 0;
    for (auto _ : state) {
        client.clearServerList();
        // Clearing a vector keeps its capacity. Without giving that back before the baseline is
        // taken, the second and later passes would leave the list's own array out of the count.
        client.serverList.shrink_to_fit();
        const int64_t before = MemorySystem::totalBytes();
        client.findServerAge = 0.0f;
        for (int32_t i = 0; i < ClientSystem::kMaxServerEntries; ++i) {
            SocketAddress sender;
            makeSocketAddress("127.0.0.1", 30000 + i, sender);
            BitStream m = answer(i);
            client.handleServerMessage(sender, m);
        }
        // Taken after the loop's messages and addresses are destroyed, so their heap does not
        // count. The value reported is that of the last pass.
        bytes = MemorySystem::totalBytes() - before;
    }
    state.counters["entries"] = double(client.serverList.size());
    state.counters["browserBytes"] = double(bytes);
}
BENCHMARK(BM_FullBrowserHeap)->Iterations(20);

// Returns the first line that does not start with #. For "# note\nabc\n" the newline at 6 moves
// the start to 7, and the three characters before the newline at 10 are returned. A last line
// without a newline is returned whole, as substr stops at the end of the text.
std::string keyLine(const std::string& file) {
    const std::string text = readWholeFile(fixturePath("master/" + file));
    size_t at = 0;
    while (at < text.size() && text[at] == '#') at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

void BM_LoginKeysBothSides(benchmark::State& state) {
    const std::string privateKey = keyLine("master.key"), publicKey = keyLine("master.pub");
    MasterChannel client, master(true);
    std::vector<uint8_t> block;
    for (auto _ : state) {
        // New keys each pass, so the wrapped block differs every time; the key files are read
        // once, outside the timing.
        client.generate();
        wrapChannelKeys(publicKey, client, block);
        if (!unwrapChannelKeys(privateKey, block, master)) state.SkipWithError("keys did not open");
    }
}
BENCHMARK(BM_LoginKeysBothSides)->Unit(benchmark::kMillisecond);

void BM_SealAndOpen1K(benchmark::State& state) {
    MasterChannel client, master(true);
    client.generate();
    // The master side is given the client's key and nonce directly, which keeps the cost of the
    // key exchange out of this run.
    master.setKeys(client.key, client.nonce);
    BitStream payload;
    payload.setBitPacked(true);
    for (int i = 0; i < 1024; ++i) payload.writeUInt(8, uint8_t(i));
    BitStream plain;
    for (auto _ : state) {
        BitStream m;
        m.setBitPacked(true);
        master.seal(payload, m);
        // Sealing leaves the stream at its end; opening has to read from the start.
        m.rewind();
        if (!client.open(m, plain)) state.SkipWithError("did not open");
    }
}
BENCHMARK(BM_SealAndOpen1K)->Unit(benchmark::kMicrosecond);

void BM_ServerList256Rows(benchmark::State& state) {
    SystemsEnvironment env(browserSetup());
    MasterServerClient& client = *gClientSystem->master;
    MasterChannel master(true);
    client.channel.generate();
    // The client opens what this channel seals, so both must hold the same key and nonce.
    master.setKeys(client.channel.key, client.channel.nonce);
    // The same address is passed as the sender below, so that the list comes from the master
    // server the client has on record.
    makeSocketAddress("127.0.0.1", 26507, client.masterAddress);
    std::vector<MasterServerRow> rows(256);
    for (size_t i = 0; i < rows.size(); ++i) {
        makeSocketAddress("127.0.0.1", 30000 + int32_t(i), rows[i].first);
        rows[i].name = "Server " + std::to_string(i);
        rows[i].serverId = int32_t(i);
        rows[i].level = 5;
        rows[i].maxPlayers = 4;
    }
    BitStream plain;
    plain.setBitPacked(true);
    writeServerRows(plain, rows);
    for (auto _ : state) {
        state.PauseTiming();
        BitStream m = masterMessage(MasterMessage::ServerList);
        // The rows are written once, but each message is sealed anew, outside the timing: the run
        // measures opening, reading and listing.
        master.seal(plain, m);
        gClientSystem->clearServerList();
        state.ResumeTiming();
        client.handleMessage(client.masterAddress, m);
    }
    state.counters["entries"] = double(gClientSystem->serverList.size());
}
BENCHMARK(BM_ServerList256Rows)->Unit(benchmark::kMicrosecond);

void BM_MasterClientIdleFrame(benchmark::State& state) {
    SystemsEnvironment env(browserSetup());
    MasterServerClient& client = *gClientSystem->master;
    // Nothing here gives the client a master address or starts a login, so each step of 16 ms
    // finds it idle.
    for (auto _ : state) client.update(0.016f);
}
BENCHMARK(BM_MasterClientIdleFrame);
}  // namespace
