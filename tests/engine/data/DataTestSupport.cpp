/*
 * Sets up the engine's globals for a database test and takes them down again. The constructor
 * takes or makes a base folder, points user data at a second temporary folder and changes into the
 * base before creating the systems. Tests then write files below the base, load through gDatabase
 * and read the log back. Globals, environment variables and working folder belong to the whole
 * process, so environments must not overlap.
 */
#include "DataTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/console/DebugSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"

std::string makeTestFolder(const std::string& prefix) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer ending in a
    // zero byte.
    buffer.push_back(0);
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

std::string fixturePath(const std::string& relative) { return std::string(THORNVALE_FIXTURES) + "/" + relative; }

DataTestEnvironment::DataTestEnvironment(const std::string& baseFolder) {
    base = baseFolder.empty() ? makeTestFolder("thornvale-db-") : baseFolder;
    dataHome = makeTestFolder("thornvale-db-home-");
    char cwd[4096];
    previousFolder_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("THORNVALE_HEADLESS", "1", 1);
    if (chdir(base.c_str()) != 0) return;
    gPlatformSystem = new LinuxPlatformSystem();
    FileSystem::install(new LinuxFileSystem(), "Assets");
    gDebugSystem = new DebugSystem();
    gDebugSystem->registerCommands();
    gDatabase = new Database();
}

DataTestEnvironment::~DataTestEnvironment() {
    // Deleted in reverse order of creation; each pointer is cleared so that no later test sees a
    // stale one.
    delete gDatabase;
    gDatabase = nullptr;
    delete gDebugSystem;
    gDebugSystem = nullptr;
    delete gFileSystem;
    gFileSystem = nullptr;
    delete gPlatformSystem;
    gPlatformSystem = nullptr;
    if (chdir(previousFolder_.c_str()) != 0) return;
}

void DataTestEnvironment::writeFile(const std::string& relativePath, const std::string& text) const {
    std::string path = base + "/" + relativePath;
    makeFolders(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary) << text;
}

std::string DataTestEnvironment::log() const {
    DebugSystem::flushLog();
    std::ifstream in(dataHome + "/Thornvale/User/log.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
