#pragma once
// The systems a server host runs on in tests: a small world database, the
// Game, the network and the host, with every message-name line in the log.
// The tests drive the host's clock themselves.
#include <string>

#include "engine/console/UserVarSystem.h"
#include "engine/net/NetworkSystem.h"
#include "netplay/ServerHost.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"

class NetHostSystems : public SystemsEnvironment {
public:
    NetHostSystems() : SystemsEnvironment(setup()) {}

    // Text logged since the previous call.
    std::string newLog() {
        std::string all = log();
        std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
        seen_ = all.size();
        return fresh;
    }
    // The server on its own free port, for network play or local-only.
    void startServer(bool network) {
        gUserVarSystem->setTextByName("PortServer", std::to_string(freeUdpPort()));
        gServerHost->setupSocket(network);
        gServerHost->running = true;
    }
    // One frame of the host with no time passing, then every peer's mail.
    void pump() { gServerHost->update(0, false); }

private:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(
            fixturePath("worldgen/base"),
            {"fieldRecords", "resources", "network", "serverHost", "listeners", "events", "gameData", "world", "game"});
        s.prefix = "thornvale-nethost-";
        s.steps = {"network.register", "serverHost.register"};
        s.startMore = [] {
            gUserVarSystem->setTextByName("logfile", "2");
            gUserVarSystem->setTextByName("n_printMessageNames", "2");
        };
        return s;
    }
    size_t seen_ = 0;
};
