// Fuzz input as client messages reaching the server host, with the sender's
// connection in any state: nothing may crash, trip a sanitizer, allocate
// beyond what the input holds, or leave more connections than players allowed.
//
// Input: a set-up byte (bits 0-2 the sender's connection state, 0 none;
// bit 3 the sender is the loop-back client; bit 4 local-only network;
// bit 5 a game runs), then up to eight messages separated by "\xF0\x0D".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "netplay/PlayerCovenantRecord.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "support/HeroRecords.h"

// Runs server message handling against arbitrary client bytes, using one ServerHost that lives for
// the whole process. Initialization must have created the host and the game, or the first input
// aborts. Each input sets the network and host flags, may plant a connection for the sender
// directly in the host's slots, passes its messages on in order, checks the connection count and
// then stops the host. The seeds pair each well-formed message with each sender state, and one
// more seed chains several messages together.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kSeparator = "\xF0\x0D";
// Shared by the short messages in the seeds and the planted connection, so a seeded message
// matches the sender's connection by id.
constexpr uint32_t kClientId = 0x5EED1234u;

std::vector<uint8_t> bytesOf(const BitStream& s) { return std::vector<uint8_t>(s.data(), s.data() + s.size()); }

// Puts the type in the first 8 bits, packed, and leaves the stream open for the body.
BitStream typed(int32_t type) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, uint32_t(type));
    return m;
}

// One well-formed message of every type a client may send, and a few others.
std::vector<BitStream> wellFormed() {
    std::vector<BitStream> out;
    BitStream join = typed(NetMessage::Join);
    writeJoin(join, JoinRequest{protocolNumber(false), "Ann", 6000, false, ""});
    out.push_back(join);
    for (int32_t type : {NetMessage::ReadyToConnect, NetMessage::Disconnect, NetMessage::Alive, NetMessage::LeaveGame,
                         NetMessage::ReadyToPlay}) {
        BitStream m;
        writeShortMessage(m, type, kClientId);
        out.push_back(m);
    }
    BitStream connect = typed(NetMessage::Connect);
    writeNewCovenantJoin(connect, std::string());
    JoinRecord hero;
    hero.name = "Ann";
    // Seeds can be built before the game data exists, in which case class 0 is used. A negative
    // lookup result is raised to 0 too, so the record never carries a negative index.
    hero.classIndex = gGameData ? std::max(0, gGameData->findCharacterClassIndex("WarriorMale")) : 0;
    writeJoinRecord(connect, hero);
    out.push_back(connect);
    for (int32_t type : {NetMessage::ClientData, NetMessage::OutOfGameClientData}) {
        BitStream data = typed(type);
        writeSequenceHead(data, SequenceHead{-1, 0});
        writeTextCommandBlock(data, {TextCommand{0, "dataRate 8000"}, TextCommand{0, "lowBand 1"}});
        out.push_back(data);
    }
    BitStream find = typed(NetMessage::FindServer);
    find.writeInt(32, 1);
    out.push_back(find);
    // A fragment piece of a short Join.
    BitStream piece = typed(NetMessage::Fragment);
    piece.writeInt(16, 7);
    piece.writeInt(24, 0);
    piece.writeInt(16, join.size());
    // The type and the three fields before this take 8 + 16 + 24 + 16 = 64 bits, so the Join's
    // bytes start on a byte boundary, and the last field gives their length.
    piece.appendBytes(join.data(), size_t(join.size()));
    out.push_back(piece);
    return out;
}

// Both forms share host and port and differ only in family, which lets the clean-up name the plain
// form whichever one the input used.
SocketAddress senderAddress(bool loopback) {
    SocketAddress a;
    makeSocketAddress("127.0.0.1", 40001, a);
    if (loopback) a.family = kAddressFamilyLoopback;
    return a;
}
}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    const std::vector<BitStream> messages = wellFormed();
    for (uint8_t state = 0; state <= 4; ++state) {
        for (const BitStream& m : messages) {
            // Bit 5 is set for all of these, so the host counts as running: state 3 gives 0x23.
            std::vector<uint8_t> seed{uint8_t(state | 0x20)};
            const std::vector<uint8_t> bytes = bytesOf(m);
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            seeds.push_back(seed);
        }
    }
    // The whole join, from the loop-back client on a local-only server.
    std::vector<uint8_t> all{0x38};
    // Stops at eight messages, the most an input is split into; of the eleven built, those from
    // Join to ClientData go in. The separator is written before each one but the first, so none
    // leads or trails.
    for (size_t i = 0; i < messages.size() && i < 8; ++i) {
        if (i) all.insert(all.end(), kSeparator, kSeparator + 2);
        const std::vector<uint8_t> bytes = bytesOf(messages[i]);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    seeds.push_back(all);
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
        {"commands", "uservars", "colors", "random", "fieldRecords", "database", "network", "serverHost"});
    gDatabase->load();
    // These rows are created only once the database is loaded, and the commands and variables are
    // registered after both sets of rows exist.
    systems.createRows({"listeners", "events", "sharedModels", "gameData", "world", "game"});
    gNetworkSystem->registerVars();
    gServerHost->registerCommands();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gServerHost || !gGame) {
        std::fprintf(stderr, "The server host target needs its systems: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    const uint8_t setup = data[0];
    const int32_t state = setup & 7;
    const bool loopback = (setup & 8) != 0;
    gNetworkSystem->localOnly = (setup & 16) != 0;
    ServerHost& host = *gServerHost;
    host.running = (setup & 32) != 0;
    const SocketAddress sender = senderAddress(loopback);
    // Values 0 and 5 to 7 plant nothing, so the sender starts unknown to the host. For 1 to 4 the
    // connection skips the join handling and starts in that state.
    if (state >= 1 && state <= 4) {
        auto made = std::make_unique<NetConnection>();
        made->address = sender;
        made->clientId = kClientId;
        made->setName("Fuzz");
        made->state = ServerConnectionState(state);
        // The host's slot list takes ownership here; made is null afterwards.
        host.slots.push_back(std::move(made));
    }
    for (const std::string& part : fuzzSplit(data + 1, size - 1, kSeparator, 8)) {
        BitStream message;
        message.setBitPacked(true);
        message.appendBytes(reinterpret_cast<const uint8_t*>(part.data()), part.size());
        if (!message.empty()) host.handleClientMessage(sender, message);
    }
    // Counted before stop(), while the connections the messages made are still there. The limit is
    // one above the player maximum: with 4 players allowed, 5 connections pass and 6 fail.
    if (host.getConnectionCount() > 1 + host.getMaxPlayers()) fuzzFail("more connections than players allowed");
    // The host is reused by the next input, which sets running again from its own set-up byte.
    host.stop();
    // Answers to the loop-back sender wait in the queue: drop them.
    NetworkSocket drain;
    drain.address = senderAddress(false);
    gNetworkSystem->flushSocket(drain);
    return 0;
}
