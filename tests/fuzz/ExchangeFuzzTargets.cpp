// Fuzz input as the in-game exchange's messages, one target per reader
// (picked by EXCHANGE_TARGET): nothing may crash, trip a sanitizer,
// allocate beyond what the input holds, or leave a mirror outside the
// entity table.
//
//   1 serverdata   a set-up byte (bit 0: byte form), then a ServerData body
//                  read by the client host in game
//   2 clientdata   a ClientData body read by the server host for a playing
//                  client with a hero
//   3 baselines    a JoinResponse's prototypes after the identifier
//   4 textcommands a set-up byte (bit 0: the server runs them, for a
//                  client that does not host), then a text-command block
//
// Seeds are real messages of the hosts on a small world.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "netplay/ServerHost.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "worldgen/World.h"

#ifndef EXCHANGE_TARGET
#define EXCHANGE_TARGET 1
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
constexpr uint32_t kClientId = 0x5EED1234u;

std::vector<uint8_t> bytesOf(const BitStream& s, size_t from = 0) {
    return std::vector<uint8_t>(s.data() + from, s.data() + s.size());
}

SocketAddress udpSender() {
    SocketAddress a;
    makeSocketAddress("127.0.0.1", 40004, a);
    return a;
}

[[maybe_unused]] SocketAddress loopSender() {
    SocketAddress a = udpSender();
    a.family = kAddressFamilyLoopback;
    return a;
}

// The server's playing client: a hero in the game behind a UDP address, so
// that it never hosts.
[[maybe_unused]] NetConnection* playingConnection() {
    NetConnection* c = gServerHost->connectionAt(0);
    if (c && c->hero.get()) return c;
    gServerHost->slots.clear();
    auto made = std::make_unique<NetConnection>();
    made->address = udpSender();
    made->clientId = kClientId;
    made->state = ServerConnectionState::Playing;
    made->setName("Ann");
    auto* hero = new Player();
    if (gGame->addEntity(hero, 0, true) < 0) {
        delete hero;
        return nullptr;
    }
    hero->setPosition(WorldPosition{0, 100.0f, 100.0f, true});
    made->hero = hero;
    gServerHost->slots.push_back(std::move(made));
    return gServerHost->connectionAt(0);
}

// The client in game with the join's baselines.
[[maybe_unused]] void clientInGame() {
    ClientSystem& client = *gClientSystem;
    client.clearGameState();
    client.loadGame(false);
    client.inGame = true;
    client.state = ClientState::InGame;
    client.clientId = kClientId;
    client.serverAddress = udpSender();
    client.multiplayer = true;
    client.lastServerReceived = client.lastServerApplied = -1;
    BitStream baselines;
    gGame->netRecords().writeBaselines(baselines);
    baselines.rewind();
    gGameClient->buildBaselines(baselines, nullptr);
}

}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
#if EXCHANGE_TARGET == 1
    // A ServerData as the server writes it: built here through the same
    // writers (the host's own message leaves scrambled).
    NetConnection* c = playingConnection();
    if (!c) return seeds;
    for (int i = 0; i < 3; ++i) {
        auto* rock = new Entity();
        rock->setAlwaysRelevant(true);
        WorldPosition at = c->hero.get()->position();
        at.x += float(i * 40);
        rock->setPosition(at);
        if (gGame->addEntity(rock, 0, false) < 0) delete rock;
    }
    c->queueText("hnd 1 Sounds/a.wav");
    gServerHost->broadcastSound("Sounds/a.wav", c->hero.get()->entityNumber(), c->hero.get()->position(), 100.0f, 0.0f,
                                false);
    for (bool bytes : {false, true}) {
        c->address = bytes ? loopSender() : udpSender();
        c->baselines.clear();
        c->lastServerData = NetConnection::ServerDataShape{};
        BitStream m;
        gServerHost->buildServerData(c, m);
        std::vector<uint8_t> seed{uint8_t(bytes ? 1 : 0)};
        const std::vector<uint8_t> body = bytesOf(m, 1);
        seed.insert(seed.end(), body.begin(), body.end());
        seeds.push_back(seed);
    }
    c->address = udpSender();
#elif EXCHANGE_TARGET == 2
    for (int32_t level : {0, -1, 999}) {
        BitStream d;
        d.setBitPacked(true);
        writeSequenceHead(d, SequenceHead{0, 1});
        d.beginRecordWithStamps(nullptr, false);
        ClientUpdate u;
        u.level = level;
        u.x = 120.0f;
        u.y = 80.0f;
        u.target = level == 999 ? 1499 : -1;
        writeClientUpdate(d, u);
        d.stopRecording();
        d.record()->write(false);
        writeTextCommandBlock(d, {TextCommand{1, "dataRate 5000"}, TextCommand{1, "newWorld 0 Easy Normal 1 1"}});
        seeds.push_back(bytesOf(d));
    }
    // Places off every level, and commands naming groups and slots that do
    // not exist.
    for (float far : {1e30f, -1e30f, 3.4e38f, 2147483648.0f}) {
        BitStream d;
        d.setBitPacked(true);
        writeSequenceHead(d, SequenceHead{0, 1});
        d.beginRecordWithStamps(nullptr, false);
        ClientUpdate u;
        u.level = 0;
        u.x = far;
        u.y = -far;
        u.originLevel = 0;
        u.originX = far;
        u.originY = far;
        writeClientUpdate(d, u);
        d.stopRecording();
        d.record()->write(false);
        writeTextCommandBlock(d, {TextCommand{1, "moveItem 2 0 3 5"}, TextCommand{1, "forceUse 0 15 0"},
                                  TextCommand{1, "dropItem 15 2147483647"}, TextCommand{1, "buyItem 15 -1 40 99"}});
        seeds.push_back(bytesOf(d));
    }
#elif EXCHANGE_TARGET == 3
    BitStream b;
    gGame->netRecords().writeBaselines(b);
    seeds.push_back(bytesOf(b));
#else
    for (uint8_t toServer : {0, 1}) {
        BitStream t;
        t.setBitPacked(true);
        writeTextCommandBlock(t, {TextCommand{1, "hnd 1 Sounds/a.wav"}, TextCommand{2, "hnd 3 \"Sounds/a b.wav\""},
                                  TextCommand{3, "dataRate 5000"}, TextCommand{4, "lowBand 1"},
                                  TextCommand{5, "kick Ann"}, TextCommand{6, "quit"}});
        std::vector<uint8_t> seed{toServer};
        const std::vector<uint8_t> body = bytesOf(t);
        seed.insert(seed.end(), body.begin(), body.end());
        seeds.push_back(seed);
    }
#endif
    return seeds;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzCopyGameFixture();
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.options.readConfigFiles = false;
    systems.createRows({"commands", "uservars", "colors", "random", "names", "fieldRecords", "resources", "database",
                        "network", "clientHost", "serverHost", "gameClient"});
    gDatabase->load();
    systems.createRows({"listeners", "events", "sharedModels", "gameData", "world", "spawnSystem", "game"});
    gNetworkSystem->registerVars();
    gClientSystem->registerCommands();
    gServerHost->registerCommands();
    gGame->netRecords().buildBaselines();
    gServerHost->start(false, false, 1, 1, 0, 0, "World", "", 1);
    gNetworkSystem->localOnly = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gClientSystem || !gServerHost || !gGame || !gGameClient) {
        std::fprintf(stderr, "The exchange targets need their systems: initialize first.\n");
        std::abort();
    }
    gNetworkSystem->localOnly = false;
#if EXCHANGE_TARGET == 1
    if (size < 1) return 0;
    clientInGame();
    const bool bytes = (data[0] & 1) != 0;
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::ServerData);
    m.appendBytes(data + 1, size - 1);
    // As the server sends it: the client undoes the scrambling.
    if (!bytes) m.scramble(kClientId);
    gClientSystem->handleServerMessage(bytes ? loopSender() : udpSender(), m);
    // What the mirrors make of it over the next two frames.
    for (int frame = 0; frame < 2; ++frame) gGameClient->update(0.05f);
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        const EntityClient* e = gGameClient->getEntity(n);
        if (e && e->entityNumber() != n) fuzzFail("a mirror in another slot than its number");
    }
    gClientSystem->clearGameState();
#elif EXCHANGE_TARGET == 2
    NetConnection* c = playingConnection();
    if (!c) return 0;
    c->lastReceived = -1;
    c->lastRun = -1;
    c->baselines.clear();
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::ClientData);
    m.appendBytes(data, size);
    m.scramble(kClientId);
    gServerHost->handleClientMessage(c->address, m);
    // A message cut short disconnects its sender: the connection is gone.
    if (gServerHost->slotOf(c) < 0) return 0;
    if (Player* hero = c->hero.get()) {
        if (!std::isfinite(hero->position().x) || !std::isfinite(hero->position().y)) fuzzFail("a hero at no number");
        if (hero->position().level < 0 || hero->position().level >= gWorld->getLevelCount())
            fuzzFail("a hero outside the world");
    }
#elif EXCHANGE_TARGET == 3
    ClientSystem& client = *gClientSystem;
    client.clearGameState();
    client.state = ClientState::Joining;
    client.serverAddress = udpSender();
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::JoinResponse);
    m.writeInt(32, JoinResult::Ok);
    m.writeUInt(32, kClientId);
    m.appendBytes(data, size);
    client.handleServerMessage(udpSender(), m);
    for (int32_t kind = 16; kind < 20; ++kind)
        if (gGameClient->getBaseline(kind)) fuzzFail("a baseline beyond the 16 kinds");
    client.state = ClientState::Idle;
#else
    if (size < 1) return 0;
    BitStream t;
    t.setBitPacked(true);
    t.appendBytes(data + 1, size - 1);
    std::vector<TextCommand> commands;
    if (readTextCommandBlock(t, commands)) {
        if (commands.size() > size_t(kMaxTextCommands)) fuzzFail("more commands than a message may hold");
        if (data[0] & 1) {
            NetConnection* c = playingConnection();
            for (const TextCommand& command : commands)
                if (c) gCommandSystem->executeFromClient(command.line, 0, c->hero.get());
        } else {
            for (const TextCommand& command : commands) gCommandSystem->executeFromServer(command.line);
        }
    }
    if (gClientSystem->sharedHandleNames.size() > size_t(ClientSystem::kMaxSharedHandles))
        fuzzFail("the shared-handle table grew past its bound");
    gClientSystem->sharedHandleNames.clear();
    gClientSystem->sharedHandles.clear();
#endif
    // What either host answered waits in the loop-back queue or the socket.
    NetworkSocket drain;
    drain.address = udpSender();
    gNetworkSystem->flushSocket(drain);
    return 0;
}
