// What a client of a busy game receives: four heroes in one fight on a
// fixture level, 40 orcs circling them, each striking a hero through the
// combat system once a second, and arrows in flight between them; four
// scripted clients over 127.0.0.1 acknowledge every ServerData at once. Both
// rate limits stand at 100000, so each connection gets 20 messages a second.
// One iteration is one 50 ms frame of the game. The fixture has no models:
// every fighter and arrow counts as shown, as its model would make it.
//   target: <= 12 KB/s received per client, 28 header bytes per packet
//   included. The counters split the ServerData by block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Projectile.h"
#include "shared/DamageRangeList.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"

namespace {
// The number is also built into join(), which lists four names and sets the heroes on a grid of
// two by two.
constexpr int kPlayers = 4;
constexpr int kOrcs = 40;
// Twenty frames make one second. step() spells that out as frame % 20, so a change here has to
// change those lines too, or the strike rate shifts.
constexpr float kFrameSeconds = 0.05f;
// 20 bytes of IPv4 header and 8 of UDP, added to the peers' byte counts once per packet in the
// report.
constexpr int kHeaderBytes = 28;

SystemsSetup setup() {
    SystemsSetup s = databaseSetup(fixturePath("netplay/game"),
                                   {"names", "fieldRecords", "resources", "network", "serverHost", "listeners",
                                    "events", "gameData", "world", "spawnSystem", "game", "combat"});
    s.prefix = "thornvale-bandwidthbench-";
    s.colors = true;
    s.seed = 1;
    s.steps = {"listeners", "network", "serverHost", "game"};
    s.startMore = [] {
        gUserVarSystem->setTextByName("PortServer", std::to_string(freeUdpPort()));
        gUserVarSystem->setTextByName("n_serverMaxDataRate", "100000");
    };
    return s;
}

// A scripted client: it joins, and answers every new ServerData with a
// ClientData that acknowledges it.
struct Client {
    std::unique_ptr<ProtocolPeer> peer;
    size_t seen = 0;
    // -1 lies below the first sequence, so a ServerData numbered 0 counts as new.
    int32_t lastServerData = -1;
    int32_t ownSequence = 0;

    // Answers at most once per call, with the highest sequence found. If ServerData 7 and 8 wait
    // together, only 8 is acknowledged; an older or repeated one brings no answer.
    void acknowledge() {
        peer->receive();
        bool fresh = false;
        for (; seen < peer->replies.size(); ++seen) {
            ProtocolPeer::Reply& r = peer->replies[seen];
            if (r.type != NetMessage::ServerData) continue;
            SequenceHead head;
            if (readSequenceHead(r.message, head) && head.sequence > lastServerData) {
                lastServerData = head.sequence;
                fresh = true;
            }
        }
        // The replies are not kept: only their count matters from here.
        peer->replies.clear();
        // Goes with the clear above: an index left at the old count would skip the next replies.
        seen = 0;
        if (fresh) peer->sendClientData(lastServerData, ownSequence++, {});
    }
};

// The heroes and orcs are borrowed pointers that Fight never deletes. The frame count drives all
// motion and timing in step(), so the fight does not depend on the machine's clock.
struct Fight {
    std::vector<Client> clients;
    std::vector<Player*> heroes;
    std::vector<Actor*> orcs;
    WorldPosition centre;
    int64_t frame = 0;
    DamageRangeList arrowDamage;

    // Plays one frame in a fixed order: move and strike, restore health, let the server run, then
    // let the clients answer. The server can therefore see these answers in the next frame's
    // update at the earliest.
    void step() {
        ++frame;
        const float t = float(frame) * kFrameSeconds;
        for (size_t i = 0; i < orcs.size(); ++i) {
            Actor* orc = orcs[i];
            if (gGame->getEntity(orc->entityNumber()) != orc) continue;
            // 0.157 is about a 40th of a full turn in radians, so the 40 orcs spread evenly around
            // a circle that turns 0.8 radians a second. The i % 4 below puts them on rings of 120,
            // 160, 200 and 240 units.
            const float angle = float(i) * 0.157f + t * 0.8f;
            const float radius = 120.0f + float(i % 4) * 40.0f;
            orc->setPosition(WorldPosition{centre.level, centre.x + radius * std::cos(angle),
                                           centre.y + radius * std::sin(angle), true});
            // Orc i goes for hero i % 4. The orcs that also shoot have numbers divisible by four,
            // so their arrows are all meant for hero 0.
            Player* hero = heroes[i % heroes.size()];
            // Spreads the strikes over the second, two a frame: orcs 0 and 20 attack in frame 20,
            // orcs 1 and 21 in frame 21.
            if (frame % 20 == int64_t(i % 20)) gCombatSystem->attack(hero, orc, nullptr, true, 1.0f);
            // An arrow from every fourth orc, a volley a second.
            if (i % 4 == 0 && frame % 20 == int64_t(i % 20))
                if (Projectile* arrow = Projectile::spawn("BaseProj", &arrowDamage, false, false, orc, hero,
                                                          makeWorldPosition(hero->position()), nullptr, 1, 0.0f,
                                                          nullptr, nullptr, 0.0f, false))
                    arrow->setAlwaysRelevant(true);
        }
        for (Player* hero : heroes) {
            // Refilling each frame keeps damage from adding up to a death, which would change the
            // load being measured.
            hero->setHealth(hero->maxHealth());
            // A new facing every ten frames, half a second, keeps the heroes' state changing:
            // frame 25 gives 2, and frame 80 is back at 0.
            hero->setFacing(int32_t(frame / 10 % 8));
        }
        for (auto& orc : orcs) orc->setHealth(orc->maxHealth());
        gServerHost->update(uint32_t(kFrameSeconds * 1000.0f), false);
        gServerHost->runTicks(kFrameSeconds);
        for (Client& c : clients) c.acknowledge();
    }
};

// Takes one client after another through the handshake, with a server update of zero milliseconds
// after each message so that it is handled before the next is sent. Returns false when a client
// gets no id, a connection has no hero or is not playing, or an orc cannot be added.
bool join(Fight& fight) {
    gServerHost->setupSocket(true);
    gServerHost->start(true, false, 1, 1, 0, 0, "World", "", 1);
    const char* const names[kPlayers] = {"Ann", "Bo", "Cy", "Di"};
    for (int i = 0; i < kPlayers; ++i) {
        Client c;
        c.peer = std::make_unique<ProtocolPeer>();
        ProtocolPeer& p = *c.peer;
        p.sendJoin(names[i], "", -1, 100000);
        gServerHost->update(0, true);
        p.receive();
        if (!p.takeClientId()) return false;
        p.sendShort(NetMessage::ReadyToConnect);
        gServerHost->update(0, true);
        p.sendConnect(names[i], "");
        gServerHost->update(0, true);
        p.sendShort(NetMessage::ReadyToPlay);
        gServerHost->update(0, true);
        p.receive();
        p.replies.clear();
        fight.clients.push_back(std::move(c));
    }
    // The measuring loop reads connections 0 to 3 by index, so all four have to be present and
    // playing here.
    for (int i = 0; i < kPlayers; ++i) {
        NetConnection* c = gServerHost->connectionAt(i);
        if (!c || !c->hero.get() || c->state != ServerConnectionState::Playing) return false;
        fight.heroes.push_back(c->hero.get());
    }
    // The orcs circle the spot where hero 0 stood on joining. The heroes form a square with sides
    // of 60 units from there: hero 3 goes to +60, +60, about 85 units out and still inside the
    // innermost ring.
    fight.centre = fight.heroes[0]->position();
    for (int i = 0; i < kPlayers; ++i) {
        Player* hero = fight.heroes[size_t(i)];
        hero->setPosition(WorldPosition{fight.centre.level, fight.centre.x + float(i % 2) * 60.0f,
                                        fight.centre.y + float(i / 2) * 60.0f, true});
        hero->setMaxHealth(1000000);
        hero->setAlwaysRelevant(true);
    }
    MonsterTypeDefinition* orcType = gGameData->findMonsterType("MonsterOrc1");
    for (int i = 0; i < kOrcs; ++i) {
        auto* orc = new Actor();
        orc->setupFromMonsterEntry(orcType, 3, true);
        orc->setPosition(fight.centre);
        // A refused orc still belongs to this function, which has to delete it.
        if (gGame->addEntity(orc, 0, false) < 0) {
            delete orc;
            return false;
        }
        orc->setMaxHealth(1000000);
        orc->setAlwaysRelevant(true);
        fight.orcs.push_back(orc);
    }
    fight.arrowDamage.add(DamageType::Physical, 1, 2);
    return true;
}

void BM_FourPlayerFightBandwidth(benchmark::State& state) {
    // Declared before the fight and so destroyed after it: the systems outlive the clients.
    SystemsEnvironment env(setup());
    Fight fight;
    if (!join(fight)) {
        state.SkipWithError("the four clients did not reach play");
        return;
    }
    // Two seconds in: the first full states are out of the way.
    for (int i = 0; i < 40; ++i) fight.step();
    // Totals so far, subtracted after the loop so that the join and the warm-up do not count.
    int64_t packets0 = 0, bytes0 = 0;
    for (const Client& c : fight.clients) packets0 += c.peer->packetsReceived, bytes0 += c.peer->bytesReceived;
    double blocks[6] = {};
    int64_t messages = 0;
    std::vector<int32_t> sequences(kPlayers);
    for (int i = 0; i < kPlayers; ++i) sequences[size_t(i)] = gServerHost->connectionAt(i)->ownSequence;
    int64_t frames = 0;
    for (auto _ : state) {
        fight.step();
        ++frames;
        for (int i = 0; i < kPlayers; ++i) {
            NetConnection* c = gServerHost->connectionAt(i);
            // An unchanged sequence means no new ServerData for this client; lastServerData would
            // still be the one already counted.
            if (c->ownSequence == sequences[size_t(i)]) continue;
            sequences[size_t(i)] = c->ownSequence;
            ++messages;
            for (int b = 0; b < 6; ++b) blocks[b] += c->lastServerData.blockBytes[b];
        }
    }
    int64_t packets = -packets0, bytes = -bytes0;
    for (const Client& c : fight.clients) packets += c.peer->packetsReceived, bytes += c.peer->bytesReceived;
    // Client-seconds of game time, not of real time: 400 frames * 0.05 s * 4 clients = 80. With
    // 800000 bytes in 2000 packets, the next line gives (800000 + 2000 * 28) / 80 = 10700 bytes a
    // second per client.
    const double seconds = double(frames) * kFrameSeconds * kPlayers;
    const double perClient = seconds > 0.0 ? double(bytes + packets * kHeaderBytes) / seconds : 0.0;
    state.counters["bytesPerSecondPerClient"] = perClient;
    // 12288, shown for comparison only: going over it does not fail the benchmark.
    state.counters["targetBytesPerSecond"] = 12.0 * 1024.0;
    state.counters["packetsPerSecondPerClient"] = seconds > 0.0 ? double(packets) / seconds : 0.0;
    const char* const names[6] = {"headAndText", "playerList", "gameState", "removals", "entities", "heroAndSounds"};
    for (int b = 0; b < 6; ++b)
        state.counters[std::string("perMessage_") + names[b]] = messages > 0 ? blocks[b] / double(messages) : 0.0;
    state.counters["entities"] = double(gGame->countLiveEntities());
    // Taken from the last message to connection 0, not an average like the block counters.
    state.counters["relevantRecords"] = double(gServerHost->connectionAt(0)->lastServerData.entityRecords);
}
// The fixed count makes each run cover 20 s of game time, whatever the machine's speed.
BENCHMARK(BM_FourPlayerFightBandwidth)->Iterations(400)->Unit(benchmark::kMillisecond);
}  // namespace
