#include "GameDataTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/console/DebugSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "gamedata/GameData.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"

namespace {
std::string makeFolder(const std::string& prefix) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}
}  // namespace

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string gameDataFixture(const std::string& name) {
    return readTextFile(std::string(THORNVALE_FIXTURES) + "/gamedata/" + name);
}

GameDataEnvironment::GameDataEnvironment(const std::vector<std::string>& databaseTexts, bool createRegistry) {
    base = makeFolder("thornvale-gamedata-");
    dataHome = makeFolder("thornvale-gamedata-home-");
    std::filesystem::create_directories(base + "/Assets/Database");
    std::ofstream list(base + "/Assets/Database/database.dbl");
    for (size_t i = 0; i < databaseTexts.size(); ++i) {
        std::string name = "part" + std::to_string(i) + ".gdb";
        list << name << " " << i << "\n";
        std::ofstream(base + "/Assets/Database/" + name, std::ios::binary) << databaseTexts[i];
    }
    list.close();
    char cwd[4096];
    previousFolder_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("THORNVALE_HEADLESS", "1", 1);
    if (chdir(base.c_str()) != 0) return;
    gPlatformSystem = new LinuxPlatformSystem();
    FileSystem::install(new LinuxFileSystem(), "Assets");
    gDebugSystem = new DebugSystem();
    gDebugSystem->registerCommands();
    gRandomSystem = new RandomSystem(12345u);
    gDatabase = new Database();
    gDatabase->load();
    if (createRegistry) GameData::create();
}

GameDataEnvironment::~GameDataEnvironment() {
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

std::string GameDataEnvironment::log() const {
    DebugSystem::flushLog();
    return readTextFile(dataHome + "/Thornvale/User/log.txt");
}

DatabaseEntry* GameDataEnvironment::entry(const std::string& name) const {
    return gDatabase ? gDatabase->findEntry(name) : nullptr;
}
