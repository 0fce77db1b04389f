/*
 * Gives fuzz targets a throw-away game folder, a platform that does almost nothing, and small
 * helpers for bytes and files. fuzzSetUp has to run before files are written or removed, since
 * those paths are built on the folder it makes; the two fixture loaders call it themselves.
 * Fixtures are read from the source tree, copied below that folder and loaded from there.
 */
#include "FuzzSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/SystemTable.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/PlatformSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "platform/linux/LinuxCriticalSection.h"
#include "platform/linux/LinuxFileSystem.h"

namespace {
class FuzzPlatform : public PlatformSystem {
public:
    void sleep(uint32_t) override {}
    // Throwing keeps the promise not to return, yet lets a target catch the error instead of
    // losing the process.
    [[noreturn]] void fatalError(const std::string& text) override { throw FuzzFatalError{text}; }
    bool pumpMessages() override { return true; }
    // No thread is ever started, which is why currentThreadId can answer with a constant.
    bool startThread(ThreadFunction, void*) override { return false; }
    void endThread() override {}
    uint32_t currentThreadId() override { return 1; }
    int32_t getProcessPriority() override { return 0; }
    void setProcessPriority(int32_t) override {}
    bool copyToClipboard(const std::string&, bool) override { return false; }
    std::string pasteFromClipboard() override { return {}; }
};

// Empty until fuzzSetUp has made the folder, so it also serves as the mark that set-up was done.
std::string gBase;

// Runs at normal exit only: abort skips atexit handlers, so a finding leaves its folder behind.
// The error_code form keeps a failed removal from throwing inside the handler.
void removeBase() {
    if (gBase.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(gBase, ignored);
}
}  // namespace

void fuzzSetUp() {
    if (!gBase.empty()) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/thornvale-fuzz-XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) fuzzFail("cannot make a temporary folder");
    gBase = pattern;
    std::atexit(removeBase);
    std::filesystem::create_directories(gBase + "/Assets");
    std::filesystem::create_directories(gBase + "/home");
    setenv("XDG_DATA_HOME", (gBase + "/home").c_str(), 1);
    // From here on relative paths, such as the "Assets" given to the file system below, resolve
    // inside the temporary folder.
    if (chdir(gBase.c_str()) != 0) fuzzFail("cannot enter the temporary folder");
    CriticalSection::setFactory(&LinuxCriticalSection::make);
    gPlatformSystem = new FuzzPlatform();
    FileSystem::install(new LinuxFileSystem(), "Assets");
}

const std::string& fuzzBaseFolder() { return gBase; }

// Needs fuzzSetUp first: with gBase empty the path would start at the file system's root. Size 0
// leaves an empty file and never touches data.
void fuzzWriteFile(const std::string& relative, const void* data, size_t size) {
    const std::string path = gBase + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) fuzzFail("cannot write " + path);
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
}

void fuzzRemove(const std::string& relative) {
    std::error_code ignored;
    std::filesystem::remove_all(gBase + "/" + relative, ignored);
}

// Splits off at most maxParts - 1 pieces and leaves the rest whole: "a|b|c" with "|" and 2 gives
// "a" and "b|c". Empty input still gives one empty part.
std::vector<std::string> fuzzSplit(const uint8_t* data, size_t size, const std::string& separator, size_t maxParts) {
    std::string all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < maxParts) {
        size_t at = all.find(separator, start);
        if (at == std::string::npos) break;
        parts.push_back(all.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(all.substr(start));
    return parts;
}

void fuzzFail(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

std::vector<uint8_t> sourceFile(const std::string& relative) {
    std::ifstream in(std::string(THORNVALE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Undoes fuzzSplit as long as no part contains the separator and maxParts is not below the number
// of parts.
std::vector<uint8_t> joinParts(const std::vector<std::string>& parts, const std::string& separator) {
    std::string all;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) all += separator;
        all += parts[i];
    }
    return std::vector<uint8_t>(all.begin(), all.end());
}

// Only places the files; the caller creates the systems and loads the database afterwards.
void fuzzCopyGameFixture() {
    fuzzSetUp();
    const std::string fixture = "tests/fixtures/netplay/game/Assets/";
    for (const char* file :
         {"database.dbl", "system.gdb", "world.gdb", "people.gdb", "worldmods.gdb", "prototypes.gdb"}) {
        const std::vector<uint8_t> bytes = sourceFile(fixture + "Database/" + file);
        fuzzWriteFile(std::string("Assets/Database/") + file, bytes.data(), bytes.size());
    }
    const std::vector<uint8_t> level = sourceFile(fixture + "Levels/cave.ara");
    fuzzWriteFile("Assets/Levels/cave.ara", level.data(), level.size());
}

void fuzzLoadFixtureDatabase(const std::string& folder, const std::vector<std::string>& files) {
    fuzzSetUp();
    for (const std::string& file : files) {
        const std::vector<uint8_t> bytes = sourceFile(folder + "/Assets/Database/" + file);
        fuzzWriteFile("Assets/Database/" + file, bytes.data(), bytes.size());
    }
    static SystemTable systems;
    // A fixed seed, so that an input behaves the same on each run.
    systems.options.randomSeed = 1;
    systems.createRows({"colors", "random", "fieldRecords", "database"});
    gDatabase->load();
    // Created after the load, so that these rows start with the database filled.
    systems.createRows({"sharedModels", "gameData"});
}
