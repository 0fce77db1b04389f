#pragma once
// Shared set-up of the network tests: the systems a network system uses, and
// the console output read back from the real log file.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/net/FieldRecord.h"
#include "engine/net/NetworkSystem.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxNetworkSystem.h"

class NetSystems {
public:
    NetSystems() {
        char folder[] = "/tmp/thornvale-net-XXXXXX";
        if (mkdtemp(folder)) setenv("XDG_DATA_HOME", folder, 1);
        FileSystem::install(new LinuxFileSystem(), "Assets");
        gCommandSystem = new CommandSystem();
        gUserVarSystem = new UserVarSystem();
        gUserVarSystem->ready = true;
        gDebugSystem = new DebugSystem();
        gDebugSystem->registerCommands();
        gCommandSystem->registerCommands();
        gUserVarSystem->registerCommands();
        // Every message reaches log.txt at once.
        gUserVarSystem->setTextByName("logfile", "2");
        gRandomSystem = new RandomSystem(2024);
        gFieldRecordPool = new FieldRecordPool();
        gNetworkSystem = new LinuxNetworkSystem();
        gNetworkSystem->registerVars();
    }
    ~NetSystems() {
        gNetworkSystem->shutdown();
        delete gNetworkSystem;
        gNetworkSystem = nullptr;
        delete gFieldRecordPool;
        gFieldRecordPool = nullptr;
        RandomSystem::destroy();
        delete gDebugSystem;
        gDebugSystem = nullptr;
        delete gUserVarSystem;
        gUserVarSystem = nullptr;
        delete gCommandSystem;
        gCommandSystem = nullptr;
        delete gFileSystem;
        gFileSystem = nullptr;
    }
    NetSystems(const NetSystems&) = delete;
    NetSystems& operator=(const NetSystems&) = delete;

    // Everything printed so far.
    std::string log() const {
        std::ifstream in(gFileSystem->getFullPath("log.txt", WritableUser));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Text printed since the previous call.
    std::string newLog() {
        std::string all = log();
        std::string fresh = all.substr(seen_ < all.size() ? seen_ : all.size());
        seen_ = all.size();
        return fresh;
    }

private:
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
