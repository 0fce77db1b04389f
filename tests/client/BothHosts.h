#pragma once
// Both hosts of network play in one process on a fixture base, each on a
// free loopback port; the tests drive the clock.
#include <cstdint>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "engine/console/UserVarSystem.h"
#include "netplay/ServerHost.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"

inline SystemsSetup bothHostsSetup(const std::string& base, std::vector<std::string> rows, const char* prefix,
                                   uint32_t seed) {
    SystemsSetup s = databaseSetup(base, std::move(rows));
    s.prefix = prefix;
    s.colors = true;
    s.seed = seed;
    s.steps = {"listeners", "network", "clientHost", "serverHost", "game"};
    s.startMore = [] {
        gUserVarSystem->setTextByName("logfile", "2");
        gUserVarSystem->setTextByName("n_printMessageNames", "2");
        gUserVarSystem->setTextByName("PortServer", std::to_string(freeUdpPort()));
        gUserVarSystem->setTextByName("PortClient", std::to_string(freeUdpPort()));
    };
    return s;
}

// One frame of both hosts, `seconds` long.
inline void frameBothHosts(float seconds) {
    gServerHost->update(uint32_t(seconds * 1000.0f), false);
    gClientSystem->beginFrame();
    gClientSystem->update(seconds);
    gServerHost->runTicks(seconds);
}

// The rows of a local game whose hero walks: both hosts, the world and the
// path finder.
inline SystemsSetup localHeroSetup(const std::string& base, const char* prefix) {
    return bothHostsSetup(base,
                          {"names", "fieldRecords", "resources", "network", "clientHost", "serverHost", "gameClient",
                           "listeners", "events", "gameData", "world", "pathFinder", "spawnSystem", "game"},
                          prefix, 1);
}

// Starts a single-player world on the server host and joins it from the
// client host, a frame of `seconds` at a time (at most 2,000 frames). The
// server's hero; nullptr when the client did not get into the game.
inline Player* joinLocalGame(float seconds) {
    gServerHost->start(false, false, 1, 1, 0, 0, "World", "", 1);
    gClientSystem->loadGame(false);
    gClientSystem->startGame(false, false);
    for (int i = 0; i < 2000 && gClientSystem->state != ClientState::InGame; ++i) frameBothHosts(seconds);
    if (gClientSystem->state != ClientState::InGame) return nullptr;
    NetConnection* connection = gServerHost->connectionAt(0);
    return connection ? connection->hero.get() : nullptr;
}
