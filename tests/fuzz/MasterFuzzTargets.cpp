// Fuzz input as master-server traffic. MASTER_TARGET 1 ("masterreply"):
// messages from the master server into the master-server client; 2
// ("mastersrv"): client messages into our master server. Nothing may crash
// or trip a sanitizer; the client's browser stays within its bound and a
// zone list that reaches it is always a safe one.
//
// Input: a set-up byte (bit 0: seal each message's rest in the test
// session, so the payload readers are reached), then up to eight messages
// separated by "\xF0\x0D". A sealed message is its first byte (the type),
// for a LoginReply result 0 or for the server the login identifier, then the
// rest sealed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MasterServer.h"
#include "app/SystemTable.h"
#include "client/ClientSystem.h"
#include "client/MasterServerClient.h"
#include "engine/data/Database.h"
#include "netplay/NetProtocol.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kSeparator = "\xF0\x0D";
std::unique_ptr<MasterServer> gMaster;
MasterChannel gFuzzChannel(MASTER_TARGET == 1);

std::string keyLine(const std::string& file) {
    const std::vector<uint8_t> bytes = sourceFile("tests/fixtures/master/" + file);
    std::string text(bytes.begin(), bytes.end());
    size_t at = 0;
    while (at < text.size() && text[at] == '#') at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

SocketAddress masterAt() {
    SocketAddress a;
    makeSocketAddress("127.0.0.1", 26507, a);
    return a;
}

std::string bytesOf(const BitStream& m) { return std::string(reinterpret_cast<const char*>(m.data()), m.size()); }
}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::string> plain;
    if (MASTER_TARGET == 1) {
        BitStream rows;
        rows.setBitPacked(true);
        MasterServerRow row;
        row.name = "Row";
        row.hasSecond = true;
        writeServerRows(rows, {row, row});
        BitStream zones;
        zones.setBitPacked(true);
        zones.writeInt(32, 1);
        zones.writeBool(true);
        writeZoneList(zones, MasterZoneList{2, {{"Local", "127.0.0.1"}, {"Bad\"", "a;b"}}});
        plain = {std::string(1, char(MasterMessage::LoginReply)) + bytesOf(zones),
                 std::string(1, char(MasterMessage::ServerList)) + bytesOf(rows),
                 std::string(1, char(MasterMessage::ZoneSelectReply)) + std::string("\0\0\0\1", 4)};
    } else {
        BitStream status;
        status.setBitPacked(true);
        writeServerStatus(status, MasterServerStatus{3, "Host", 1, 4, false, masterAt()});
        BitStream search;
        search.setBitPacked(true);
        search.writeString("ost");
        plain = {std::string(1, char(MasterMessage::ServerStatus)) + bytesOf(status),
                 std::string(1, char(MasterMessage::ListRequest)) + std::string(4, '\0'),
                 std::string(1, char(MasterMessage::Search)) + bytesOf(search),
                 std::string(1, char(MasterMessage::AssistedJoinRequest)) + std::string(10, '\1')};
    }
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<uint8_t> all = joinParts(plain, kSeparator);
    all.insert(all.begin(), uint8_t(1));
    seeds.push_back(all);
    for (const std::string& p : plain) {
        std::vector<uint8_t> one{1};
        one.insert(one.end(), p.begin(), p.end());
        seeds.push_back(one);
    }
    std::vector<uint8_t> raw{0, 0x10, 0, 0, 0, 3};
    seeds.push_back(raw);
    return seeds;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.options.readConfigFiles = false;
    systems.createRows({"commands", "uservars", "colors", "random", "fieldRecords", "network", "clientHost"});
    gNetworkSystem->registerVars();
    gClientSystem->registerCommands();
    gNetworkSystem->localOnly = true;
    MasterServerOptions options;
    options.privateKey = keyLine("master.key");
    options.protocol = protocolNumber(false);
    gMaster = std::make_unique<MasterServer>(options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gClientSystem || !gMaster) {
        std::fprintf(stderr, "The master targets need their systems: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    const bool seal = (data[0] & 1) != 0;
    gNetworkSystem->localOnly = true;
    MasterServerClient& client = *gClientSystem->master;
    // A fresh session each run: the client logged in, the master holding it.
    gFuzzChannel.generate();
    client.channel = MasterChannel(false);
    client.channel.setKeys(gFuzzChannel.key, gFuzzChannel.nonce);
    client.masterAddress = masterAt();
    client.state = MasterState::LoggedIn;
    client.loginId = 1;
    client.pending = MasterRequest::List;
    // Marked set up without a socket: a re-login it starts sends nothing.
    client.socketSetUp = true;
    gMaster->logins.clear();
    auto login = std::make_unique<MasterServer::Login>();
    login->id = 1;
    login->channel.setKeys(gFuzzChannel.key, gFuzzChannel.nonce);
    gMaster->logins.push_back(std::move(login));
    SocketAddress clientAt;
    makeSocketAddress("127.0.0.1", 40003, clientAt);
    for (const std::string& part : fuzzSplit(data + 1, size - 1, kSeparator, 8)) {
        BitStream message;
        message.setBitPacked(true);
        if (seal && !part.empty()) {
            message.writeUInt(4, uint8_t(part[0]) & 15u);
            if (MASTER_TARGET == 1 && (uint8_t(part[0]) & 15u) == MasterMessage::LoginReply) message.writeInt(32, 0);
            if (MASTER_TARGET == 2) message.writeInt(32, 1);
            BitStream rest;
            rest.setBitPacked(true);
            rest.appendBytes(reinterpret_cast<const uint8_t*>(part.data()) + 1, part.size() - 1);
            gFuzzChannel.seal(rest, message);
        } else {
            message.appendBytes(reinterpret_cast<const uint8_t*>(part.data()), part.size());
        }
        if (message.empty()) continue;
        if (MASTER_TARGET == 1)
            client.handleMessage(masterAt(), message);
        else
            gMaster->handle(clientAt, message);
    }
    if (gClientSystem->serverList.size() > size_t(ClientSystem::kMaxServerEntries))
        fuzzFail("the browser grew past its bound");
    if (!isSafeZoneList(client.zones)) fuzzFail("an unsafe zone list reached the client");
    if (gMaster->logins.size() > MasterServer::kMaxLogins) fuzzFail("the master's logins grew past their bound");
    gClientSystem->clearServerList();
    client.state = MasterState::LoggedOut;
    NetworkSocket drain;
    for (const SocketAddress& at : {clientAt, masterAt()}) {
        drain.address = at;
        gNetworkSystem->flushSocket(drain);
    }
    return 0;
}
