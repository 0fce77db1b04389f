/*
 * Brings up the game's global systems on a fixture folder, without a screen, and takes them down
 * again in reverse order. The constructor changes process-wide state first (working folder,
 * environment variables) and then fills the global pointers, ending with the registry, which is
 * built from the loaded database. Because all of this is shared by the whole process, two such
 * environments must not overlap in time.
 */
#include "DefinitionTestSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/console/DebugSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "gamedata/GameData.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"

namespace {
std::string makeFolder(const std::string& prefix) {
    const char* tmp = getenv("TMPDIR");
    // mkdtemp needs the six X at the end and overwrites them in place, hence the writable,
    // zero-terminated copy. An empty TMPDIR counts as unset, and a failure gives an empty string.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}
}  // namespace

DefinitionTestEnvironment::DefinitionTestEnvironment(const std::string& fixture) {
    base = std::string(THORNVALE_FIXTURES) + "/" + fixture;
    dataHome = makeFolder("thornvale-defs-");
    char cwd[4096];
    // Noted before the chdir below, so that the destructor can return there.
    previousFolder_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    setenv("THORNVALE_HEADLESS", "1", 1);
    if (chdir(base.c_str()) != 0) return;
    gPlatformSystem = new LinuxPlatformSystem();
    FileSystem::install(new LinuxFileSystem(), "Assets");
    gDebugSystem = new DebugSystem();
    gDebugSystem->registerCommands();
    gColorSystem = new ColorSystem();
    gRandomSystem = new RandomSystem(12345u);
    gDatabase = new Database();
    gDatabase->load();
    GameData::create();
}

DefinitionTestEnvironment::~DefinitionTestEnvironment() {
    delete gGameData;
    gGameData = nullptr;
    delete gDatabase;
    gDatabase = nullptr;
    RandomSystem::destroy();
    delete gColorSystem;
    gColorSystem = nullptr;
    delete gDebugSystem;
    gDebugSystem = nullptr;
    delete gFileSystem;
    gFileSystem = nullptr;
    delete gPlatformSystem;
    gPlatformSystem = nullptr;
    if (chdir(previousFolder_.c_str()) != 0) return;
}

std::string DefinitionTestEnvironment::log() const {
    DebugSystem::flushLog();
    std::ifstream in(dataHome + "/Thornvale/User/log.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int countOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    // Moves on by the needle's length, so matches don't overlap: "aa" in "aaaa" counts 2. The
    // needle must not be empty, or the search would never advance.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}
