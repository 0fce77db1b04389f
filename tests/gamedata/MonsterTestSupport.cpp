#include "MonsterTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/console/DebugSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "gamedata/GameData.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"

std::string monsterFixture(const std::string& name) {
    return std::string(THORNVALE_FIXTURES) + "/gamedata/monsters/" + name;
}

MonsterRegistry::MonsterRegistry(const std::string& name) : base(monsterFixture(name)) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/thornvale-monsters-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    dataHome = mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
    char cwd[4096];
    previousFolder_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("THORNVALE_HEADLESS", "1", 1);
    if (chdir(base.c_str()) != 0) return;
    gPlatformSystem = new LinuxPlatformSystem();
    FileSystem::install(new LinuxFileSystem(), "Assets");
    gDebugSystem = new DebugSystem();
    gDebugSystem->registerCommands();
    gRandomSystem = new RandomSystem(20240601u);
    gDatabase = new Database();
    gDatabase->load();
    GameData::create();
}

MonsterRegistry::~MonsterRegistry() {
    gWorldGrid = nullptr;
    delete gGameData;
    gGameData = nullptr;
    delete gDatabase;
    gDatabase = nullptr;
    delete gRandomSystem;
    gRandomSystem = nullptr;
    delete gDebugSystem;
    gDebugSystem = nullptr;
    delete gFileSystem;
    gFileSystem = nullptr;
    delete gPlatformSystem;
    gPlatformSystem = nullptr;
    if (chdir(previousFolder_.c_str()) != 0) return;
}

void MonsterRegistry::setDifficulty(int32_t difficulty) {
    world_.difficulty = difficulty;
    gWorldGrid = &world_;
}

void MonsterRegistry::removeWorld() { gWorldGrid = nullptr; }

std::string MonsterRegistry::log() const {
    DebugSystem::flushLog();
    std::ifstream in(dataHome + "/Thornvale/User/log.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
