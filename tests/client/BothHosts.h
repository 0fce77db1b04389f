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
