// Fuzz input as server messages reaching the client host in any connection
// state: nothing may crash, trip a sanitizer, allocate beyond what the input
// holds or grow the shared-handle table past its bound.
//
// Input: a set-up byte (bits 0-2 the ClientState, 0..6; bit 3 the sender is
// the loop-back server; bit 4 local-only network; bit 5 in game), then up to
// eight messages separated by "\xF0\x0D".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "client/ClientSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "netplay/ServerHost.h"

// Runs client message handling against arbitrary server bytes, using one ClientSystem that lives
// for the whole process. Initialization writes the database files and creates the systems, and has
// to come first, as an input run without them aborts. Each input then overwrites the client's
// connection fields from its first byte, passes its messages to handleServerMessage in order,
// checks the handle table and clears what the messages left behind. The seeds are built apart from
// this: well-formed messages, each paired with every connection state.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kSeparator = "\xF0\x0D";
// Used both in the seeds' messages and as the client's own id for each input, so a seeded message
// carries the id the client holds.
constexpr uint32_t kClientId = 0x5EED1234u;

std::vector<uint8_t> bytesOf(const BitStream& s) { return std::vector<uint8_t>(s.data(), s.data() + s.size()); }

// The type fills the first 8 bits in packed form, so byte 0 of a message is its type. Callers
// append the body to the returned stream.
BitStream typed(int32_t type) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, uint32_t(type));
    return m;
}

std::vector<BitStream> wellFormed() {
    std::vector<BitStream> out;
    BitStream ok = typed(NetMessage::JoinResponse);
    ok.writeInt(32, JoinResult::Ok);
    ok.writeUInt(32, kClientId);
    out.push_back(ok);
    BitStream full = typed(NetMessage::JoinResponse);
    full.writeInt(32, JoinResult::ServerFull);
    out.push_back(full);
    WorldDescription world;
    world.name = "World";
    world.seed = 42;
    BitStream ready = typed(NetMessage::ReadyToConnectResponse);
    writeWorldDescription(ready, world, false);
    out.push_back(ready);
    BitStream connect = typed(NetMessage::ConnectResponse);
    writeConnectResponseHead(connect, ConnectResponseHead{0, 0, world});
    writeTextCommandBlock(connect, {TextCommand{0, "hnd 3 Models/a.mdl"}, TextCommand{0, "quit"}});
    out.push_back(connect);
    BitStream newWorld = typed(NetMessage::NewWorld);
    writeWorldDescription(newWorld, world, true);
    out.push_back(newWorld);
    // Writes the same body in both forms. The switch comes after typed(), so the type stays a
    // packed 8-bit field and only what follows it changes form.
    for (bool bytes : {false, true}) {
        BitStream data = typed(NetMessage::ServerData);
        data.setBitPacked(!bytes);
        writeSequenceHead(data, SequenceHead{0, 1});
        writeTextCommandBlock(data, {TextCommand{1, "hnd 70000 x"}});
        out.push_back(data);
    }
    for (int32_t type : {NetMessage::Disconnect, NetMessage::Alive, NetMessage::LeaveGame}) {
        BitStream m;
        writeShortMessage(m, type, kClientId);
        out.push_back(m);
    }
    out.push_back(typed(NetMessage::JoinInvite));
    BitStream summary = typed(NetMessage::FindServerResponse);
    writeServerSummary(summary, ServerSummary{"Server", 1, 4, false, -1});
    out.push_back(summary);
    return out;
}
}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    const std::vector<BitStream> messages = wellFormed();
    for (uint8_t state = 0; state <= 6; ++state) {
        for (const BitStream& m : messages) {
            // States 5 and 6 also get the in-game bit: state 4 gives 0x04, state 5 gives 0x25.
            // Each seed holds a single message, so no separator is written.
            std::vector<uint8_t> seed{uint8_t(state | (state >= 5 ? 0x20 : 0))};
            const std::vector<uint8_t> bytes = bytesOf(m);
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            seeds.push_back(seed);
        }
    }
    return seeds;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    for (const char* file : {"database.dbl", "world.gdb", "worlds.gdb"}) {
        const std::vector<uint8_t> bytes =
            sourceFile(std::string("tests/fixtures/worldgen/base/Assets/Database/") + file);
        fuzzWriteFile(std::string("Assets/Database/") + file, bytes.data(), bytes.size());
    }
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.options.readConfigFiles = false;
    systems.createRows(
        {"commands", "uservars", "colors", "random", "fieldRecords", "database", "network", "clientHost"});
    // The load sits between the two createRows calls: it needs the database row from the first and
    // the files written above, and the rows created next come after the data is in.
    gDatabase->load();
    systems.createRows({"listeners", "events", "sharedModels", "gameData", "world"});
    gNetworkSystem->registerVars();
    gClientSystem->registerCommands();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gClientSystem) {
        std::fprintf(stderr, "The client host target needs its systems: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    const uint8_t setup = data[0];
    ClientSystem& client = *gClientSystem;
    gNetworkSystem->localOnly = (setup & 16) != 0;
    SocketAddress sender;
    makeSocketAddress("127.0.0.1", 40002, sender);
    client.serverAddress = sender;
    // Changed only after serverAddress was set, so with bit 3 the sender differs from the known
    // server in its address family alone.
    if (setup & 8) sender.family = kAddressFamilyLoopback;
    // Three bits reach 7 but the states end at 6, so 7 is folded into 6. Set-up byte 0x2D, for
    // example, gives state 5, a loop-back sender, multiplayer and in game.
    client.state = ClientState(std::min(setup & 7, 6));
    client.clientId = kClientId;
    client.inGame = (setup & 32) != 0;
    client.multiplayer = !gNetworkSystem->localOnly;
    for (const std::string& part : fuzzSplit(data + 1, size - 1, kSeparator, 8)) {
        BitStream message;
        message.setBitPacked(true);
        message.appendBytes(reinterpret_cast<const uint8_t*>(part.data()), part.size());
        if (!message.empty()) client.handleServerMessage(sender, message);
    }
    // Has to run before the clean-up below, which empties this table.
    if (client.sharedHandleNames.size() > size_t(ClientSystem::kMaxSharedHandles))
        fuzzFail("the shared-handle table grew past its bound");
    // The client outlives the input, so handles, partial messages and sequence numbers would
    // otherwise leak into the next one and a failure would depend on the inputs before it.
    client.clearGameState();
    client.assembler.reset();
    client.channel.clear();
    client.sharedHandleNames.clear();
    client.lastServerReceived = client.lastServerApplied = -1;
    // What the client answered waits in the loop-back queue: drop it.
    NetworkSocket drain;
    drain.address = sender;
    // Undoes the loop-back family bit 3 may have set, so the drained address is the same for every
    // input.
    drain.address.family = kAddressFamilyIPv4;
    gNetworkSystem->flushSocket(drain);
    return 0;
}
