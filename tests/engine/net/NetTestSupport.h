#pragma once
// Shared set-up of the network tests: the systems a network system uses, and
// the console output read back from the real log file.
#include <string>

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/net/FieldRecord.h"
#include "engine/net/NetworkSystem.h"
#include "platform/linux/LinuxNetworkSystem.h"
#include "support/TestSupport.h"

class NetSystems : public SystemsEnvironment {
public:
    // network, when given, stands in for the platform's (taken over).
    explicit NetSystems(NetworkSystem* network = nullptr) : SystemsEnvironment(setup(network)) {}

    // Text printed since the previous call.
    std::string newLog() {
        std::string all = log();
        std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
        seen_ = all.size();
        return fresh;
    }

private:
    static SystemsSetup setup(NetworkSystem* network) {
        SystemsSetup setup{.prefix = "thornvale-net-",
                           .enterBase = false,
                           .platform = false,
                           .console = true,
                           .registerCommands = true,
                           .registerConsoleCommands = true,
                           .random = true,
                           .seed = 2024};
        setup.network = network;
        setup.rows = {"fieldRecords", "network"};
        setup.steps = {"network"};
        // Every message reaches log.txt at once.
        setup.startMore = [] { gUserVarSystem->setTextByName("logfile", "2"); };
        return setup;
    }

    size_t seen_ = 0;
};

// A bit-packed message of the given type byte followed by `count` ints.
inline BitStream makeMessage(uint32_t type, int count, int seed = 1) {
    BitStream s;
    s.setBitPacked(true);
    s.writeUInt(8, type);
    for (int i = 0; i < count; ++i) s.writeInt(32, i * 7919 + seed);
    return s;
}
