#pragma once
// What the tests share: temporary folders, whole files, fixture trees, child
// programs, and one environment that brings the core systems up on a base
// folder and takes them down again in reverse order.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/console/HostContracts.h"
#include "engine/core/WorldPosition.h"

class FileSystem;
class GraphicsSystem;
class InputSystem;
class NetworkSystem;
class PlatformSystem;
class SystemTable;
class TimerSystem;

// A copy of the position with one coordinate changed, for moving an entity
// through storePosition.
inline WorldPosition withPositionLevel(WorldPosition p, int32_t level) {
    p.level = level;
    return p;
}
inline WorldPosition withPositionX(WorldPosition p, float x) {
    p.x = x;
    return p;
}
inline WorldPosition withPositionY(WorldPosition p, float y) {
    p.y = y;
    return p;
}

// A new empty folder under $TMPDIR (or /tmp) named prefix + six letters; ""
// when it cannot be made.
std::string makeTempFolder(const std::string& prefix);
// Removes a folder made by makeTempFolder (nothing outside the temporary folder).
// One not removed goes when the process exits, however it ends through exit().
void removeTempFolder(const std::string& folder);
// Leaves a folder made by makeTempFolder in place past the process's exit.
void keepTempFolder(const std::string& folder);
// A test program's run folder: while it is set (in this process and, through
// the environment, in the processes it starts) every temporary folder is
// made inside it. Begun by the first program of a run; "" when inherited or
// not made. Ending it removes it whole.
constexpr const char* kTestRunFolderVariable = "THORNVALE_TEST_RUN_FOLDER";
std::string beginTestRunFolder();
void endTestRunFolder(const std::string& folder);
// The bytes of a file; "" when it cannot be read.
std::string readWholeFile(const std::string& path);
// A folder made by makeTempFolder and removed with the object.
struct TempFolder {
    explicit TempFolder(const std::string& prefix) : path(makeTempFolder(prefix)) {}
    ~TempFolder() { removeTempFolder(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string path;
};

// Writes a file, making its folders; false when that fails.
bool writeWholeFile(const std::string& path, const std::string& bytes);
// Writes each (relative path, bytes) under root.
bool writeFileTree(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files);
// A path under tests/fixtures.
std::string fixturePath(const std::string& relative);
// How often needle occurs in text.
int countOccurrences(const std::string& text, const std::string& needle);
// Expects text to equal the golden file under tests/fixtures; with
// THORNVALE_WRITE_GOLDEN set the file is written anew from text first.
void expectMatchesGolden(const std::string& fixtureRelative, const std::string& text);

// Runs program with args in a child process, its stderr written to errFile;
// returns its exit status, -1 when it did not exit normally.
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile);

// Keeps what a test may change of the process: the working folder and the
// variables XDG_DATA_HOME, HOME and THORNVALE_HEADLESS are put back as they
// were when the guard goes.
class ProcessStateGuard {
public:
    ProcessStateGuard();
    ~ProcessStateGuard();
    ProcessStateGuard(const ProcessStateGuard&) = delete;
    ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

private:
    std::string folder_;
    std::vector<std::pair<const char*, std::optional<std::string>>> variables_;
};

// Which systems a SystemsEnvironment brings up: rows of the program's system
// table (the platform, the file system, the debug console, the command
// registry and user variables, the colour table, the random streams, the
// database, and any named in `rows`), made in the table's order and deleted
// in the reverse, with the steps of those named in `steps` run between them
// as start-up runs them; `beforeSteps` runs once the rows that need no
// loaded database are made (with the folders entered), before any step;
// `startMore` runs after them and `stopMore` before they go.
// Only one environment may live at a time. The working folder and the
// environment variables are put back, and the temporary folders it made
// removed, when it goes.
struct SystemsSetup {
    std::string base{};                      // folder the systems run in; when empty and entered, a new temporary one
    bool ownsBase = false;                   // base is a temporary folder made for these systems: removed with them
    std::string prefix = "thornvale-test-";  // of the temporary folders
    bool enterBase = true;                   // make base the working folder while the systems live
    bool platform = true;
    bool dialogs = true;                      // platform dialogs (fatal error boxes)
    PlatformSystem* givenPlatform = nullptr;  // taken over by the "platform" row, in place of the Linux one
    // A file system on a fresh XDG_DATA_HOME: fileSystem, taken over, or a
    // LinuxFileSystem when null.
    bool files = true;
    FileSystem* fileSystem = nullptr;
    TimerSystem* timer = nullptr;          // taken over by the "timer" row, in place of the platform's
    NetworkSystem* network = nullptr;      // taken over by the "network" row, in place of the platform's
    GraphicsSystem* graphics = nullptr;    // taken over by the "graphics" row, in place of the platform's
    InputSystem* input = nullptr;          // taken over by the "input" row, in place of the platform's
    bool console = false;                  // command registry and user variables (ready)
    bool readConfigFiles = false;          // the user variables read default.cfg ... user.cfg
    bool registerCommands = false;         // the debug console's commands ("debug.register")
    bool registerConsoleCommands = false;  // the command registry's and user variables' ("commands.register", ...)
    bool colors = false;
    bool random = false;
    uint32_t seed = 12345u;
    bool database = false;
    bool loadDatabase = false;        // database.dbl of the base folder's Assets ("database.start")
    std::vector<std::string> rows{};  // more rows of the system table by name ("gameData", ...)
    // Rows whose steps run too, at their places: a row's name ("resources",
    // "world", "listeners", ...) for all of them, "row.register" or
    // "row.start" for one kind; their stops run when the systems go.
    std::vector<std::string> steps{};
    std::function<void()> beforeSteps{};
    std::function<void()> startMore{};
    std::function<void()> stopMore{};
};

// Only the debug console and the named rows: no platform, no files, the
// working folder left alone.
SystemsSetup rowsOnly(std::vector<std::string> rows);

// A base folder's whole database with the console (its configuration files
// and commands) and the random streams, then the named rows.
SystemsSetup databaseSetup(std::string base, std::vector<std::string> rows);

class SystemsEnvironment {
public:
    explicit SystemsEnvironment(SystemsSetup setup);
    ~SystemsEnvironment();
    SystemsEnvironment(const SystemsEnvironment&) = delete;
    SystemsEnvironment& operator=(const SystemsEnvironment&) = delete;

    // Runs the named rows again: a replace row makes its system anew, as a
    // second bootstrap does; each is still deleted once.
    void createRows(const std::vector<std::string_view>& names);
    // Everything logged so far (log.txt of the writable user folder).
    std::string log() const;
    // Writes a file under the base folder, making its folders.
    bool writeFile(const std::string& relativePath, const std::string& bytes) const;

    std::string base;
    std::string dataHome;  // XDG_DATA_HOME, a new temporary folder
    std::string logPath;

private:
    // Deletes the objects the setup gave, when no row will take them over.
    void dropGivenSystems();

    SystemsSetup setup_;
    std::unique_ptr<ProcessStateGuard> processState_;
    std::unique_ptr<SystemTable> table_;
    bool madeBase_ = false;
};

// A game client's contract whose answers a test sets (the answers of no
// client where it sets none), installed while it lives as the client's rows
// will install the client's.
class TestClient : public GameClientContract {
public:
    TestClient() { gGameClientContract = this; }
    ~TestClient() override { gGameClientContract = nullptr; }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    std::function<bool()> paused;
    std::function<bool(int32_t& entity, WorldPosition& position)> player;
    std::function<bool(int32_t entity, WorldPosition& position)> entity;
    std::function<void(const std::string& line)> forward;

    bool gamePaused() override { return paused && paused(); }
    bool localPlayer(int32_t& number, WorldPosition& position) override { return player && player(number, position); }
    bool entityPosition(int32_t number, WorldPosition& position) override { return entity && entity(number, position); }
    void forwardCommand(const std::string& line) override {
        if (forward) forward(line);
    }
};

// The same for the server host: who hosts.
class TestServerHost : public ServerHostContract {
public:
    TestServerHost() { gServerHostContract = this; }
    ~TestServerHost() override { gServerHostContract = nullptr; }
    TestServerHost(const TestServerHost&) = delete;
    TestServerHost& operator=(const TestServerHost&) = delete;

    std::function<bool(int32_t clientIndex, CommandSender* player)> host;

    bool isHost(int32_t clientIndex, CommandSender* player) override { return host && host(clientIndex, player); }
};
