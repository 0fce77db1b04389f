// Fuzz input as LAN discovery traffic: FindServer into the server host and
// FindServerResponse into the client's browser. Nothing may crash or trip a
// sanitizer, the browser never holds more than its bound, and every entry's
// name is cut and free of the marks the interface would act on.
//
// Input: a set-up byte (bit 0: the messages go to the client, else to the
// server; bit 1: the server runs a game), then up to 100 messages separated
// by "\xF0\x0D", each from its own port of 127.0.0.1.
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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kSeparator = "\xF0\x0D";

std::vector<uint8_t> bytesOf(const BitStream& s) { return std::vector<uint8_t>(s.data(), s.data() + s.size()); }

BitStream typed(int32_t type) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, uint32_t(type));
    return m;
}
}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t request : {1, 0, 2}) {
        BitStream find = typed(NetMessage::FindServer);
        find.writeInt(32, request);
        for (uint8_t setup : {0, 2}) {
            std::vector<uint8_t> seed{setup};
            const std::vector<uint8_t> bytes = bytesOf(find);
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            seeds.push_back(seed);
        }
    }
    std::vector<std::string> answers;
    for (const char* name : {"Alpha", "$$Quit$$^c001", "a \"quoted\"\nname that runs on past thirty-two bytes"}) {
        for (int32_t level : {-1, 12}) {
            BitStream m = typed(NetMessage::FindServerResponse);
            writeServerSummary(m, ServerSummary{name, 1, 4, level > 0, level});
            answers.emplace_back(reinterpret_cast<const char*>(m.data()), m.size());
        }
    }
    std::vector<uint8_t> seed = joinParts(answers, kSeparator);
    seed.insert(seed.begin(), uint8_t(1));
    seeds.push_back(seed);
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
    systems.createRows({"commands", "uservars", "colors", "random", "fieldRecords", "database", "network", "clientHost",
                        "serverHost"});
    gDatabase->load();
    systems.createRows({"listeners", "events", "sharedModels", "gameData", "world", "game"});
    gNetworkSystem->registerVars();
    gClientSystem->registerCommands();
    gServerHost->registerCommands();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gClientSystem || !gServerHost) {
        std::fprintf(stderr, "The LAN target needs its systems: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    const bool toClient = (data[0] & 1) != 0;
    // Answers stay in this process: the server's go to the loop-back queue.
    gNetworkSystem->localOnly = true;
    gServerHost->running = (data[0] & 2) != 0;
    ClientSystem& client = *gClientSystem;
    client.state = ClientState::Idle;
    client.clearServerList();
    client.findServerAge = 0.0f;
    int32_t port = 40000;
    for (const std::string& part : fuzzSplit(data + 1, size - 1, kSeparator, 100)) {
        SocketAddress sender;
        makeSocketAddress("127.0.0.1", port++, sender);
        BitStream message;
        message.setBitPacked(true);
        message.appendBytes(reinterpret_cast<const uint8_t*>(part.data()), part.size());
        if (message.empty()) continue;
        if (toClient)
            client.handleServerMessage(sender, message);
        else
            gServerHost->handleClientMessage(sender, message);
    }
    if (client.serverList.size() > size_t(ClientSystem::kMaxServerEntries)) fuzzFail("the browser grew past its bound");
    for (const ServerListEntry& e : client.serverList) {
        const std::string name = e.text.substr(0, e.text.rfind(" - ", e.text.rfind(" / ")));
        if (name.size() > 32 || name.find("$$") != std::string::npos || name.find('\n') != std::string::npos)
            fuzzFail("an entry shows an uncleaned name: " + e.text);
    }
    gServerHost->running = false;
    NetworkSocket drain;
    for (int32_t p = 40000; p < port; ++p) {
        makeSocketAddress("127.0.0.1", p, drain.address);
        gNetworkSystem->flushSocket(drain);
    }
    return 0;
}
