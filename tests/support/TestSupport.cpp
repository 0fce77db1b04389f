/*
 * Gives tests temporary folders that clean up after themselves, file and child process helpers,
 * and an environment that starts chosen systems of the program. Folders are recorded in one locked
 * list per process, which removal and the exit handler both work from. SystemsEnvironment saves
 * the process state, enters its folders, then creates rows and runs steps in two halves around the
 * loading of the database; its destructor undoes this in the opposite order. Because the systems
 * live in program-wide globals, gLiveEnvironment lets only one environment be active.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>

#include "app/SystemTable.h"
#include "engine/console/DebugSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/net/NetworkSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"

namespace {
std::string tempRoot() {
    // A test program's own folder, which it removes at its end: what its
    // death tests' children made (they end without unwinding) goes with it.
    if (const char* run = getenv(kTestRunFolderVariable); run && *run) return run;
    // An empty TMPDIR counts as unset.
    const char* tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// The environment alive now; a second one would share its globals.
const SystemsEnvironment* gLiveEnvironment = nullptr;

// The folders this process made and has not removed, with the process that
// made each: those still there at a normal exit (a benchmark's static
// fixture, say) go then. A forked child leaves its parent's alone. A death
// test's child ends in _Exit, past any handler: its folders go with the run
// folder.
struct MadeFolders {
    std::mutex lock;
    std::vector<std::pair<std::string, pid_t>> folders;
};
MadeFolders& madeFolders() {
    // Never destroyed: the exit handler may run after static destructors.
    static MadeFolders* made = new MadeFolders();
    return *made;
}
// A folder that is not in the list is no error; nothing is erased then.
void forgetMadeFolder(const std::string& folder) {
    MadeFolders& made = madeFolders();
    std::lock_guard<std::mutex> guard(made.lock);
    std::erase_if(made.folders, [&](const auto& f) { return f.first == folder; });
}
// The check uses the temporary root as it is now, and a folder name that starts with "thornvale-".
// A folder made with another prefix, or under a root that has since changed, is left in place.
// Errors during removal are ignored.
void removeBareFolder(const std::string& folder) {
    // Only what makeTempFolder made: never a path that climbs out.
    if (folder.rfind(tempRoot() + "/thornvale-", 0) != 0 || folder.find("..") != std::string::npos) return;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
void removeFoldersLeftAtExit() {
    MadeFolders& made = madeFolders();
    // The lock is held through the loop, so this calls removeBareFolder and not removeTempFolder,
    // which would take the same mutex again and hang.
    std::lock_guard<std::mutex> guard(made.lock);
    for (const auto& [folder, maker] : made.folders)
        if (maker == getpid()) removeBareFolder(folder);
    made.folders.clear();
}
}  // namespace

std::string beginTestRunFolder() {
    // An inherited folder belongs to the program that began it. The empty result makes
    // endTestRunFolder do nothing here, so only the beginner removes it.
    if (const char* inherited = getenv(kTestRunFolderVariable); inherited && *inherited) return std::string();
    const std::string folder = makeTempFolder("thornvale-run-");
    if (folder.empty()) return folder;
    keepTempFolder(folder);  // removed by endTestRunFolder, after the tests
    // Set only after the folder exists: from here on tempRoot returns it, in this process and in
    // those it starts.
    setenv(kTestRunFolderVariable, folder.c_str(), 1);
    return folder;
}

void endTestRunFolder(const std::string& folder) {
    if (folder.empty()) return;
    // The variable must go first. With it set, tempRoot would be the run folder itself, say
    // /tmp/thornvale-run-abc123, and removeBareFolder would refuse that path because it does not
    // lie inside that root.
    unsetenv(kTestRunFolderVariable);
    removeTempFolder(folder);
}

std::string makeTempFolder(const std::string& prefix) {
    std::string pattern = tempRoot() + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable buffer that ends in a zero byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data())) return std::string();
    std::string folder(buffer.data());
    // The static makes the registration happen once per process, at the first folder made.
    static const bool handlerSet = std::atexit(removeFoldersLeftAtExit) == 0;
    (void)handlerSet;
    MadeFolders& made = madeFolders();
    std::lock_guard<std::mutex> guard(made.lock);
    made.folders.emplace_back(folder, getpid());
    return folder;
}

void removeTempFolder(const std::string& folder) {
    forgetMadeFolder(folder);
    removeBareFolder(folder);
}

void keepTempFolder(const std::string& folder) { forgetMadeFolder(folder); }

// A missing file and an empty one both give an empty string.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    size_t slash = path.rfind('/');
    // A bare name or a file directly under "/" has no folder to make. A failure to make the
    // folders is not tested here; it shows when the file cannot be opened.
    if (slash != std::string::npos && slash > 0) {
        std::error_code error;
        std::filesystem::create_directories(path.substr(0, slash), error);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a write that fails only at that point is still seen by the
    // test below.
    out.close();
    return !out.fail();
}

bool writeFileTree(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files) {
    bool ok = true;
    // The write stands left of && so that the remaining files are still written after one has
    // failed.
    for (const auto& [relative, bytes] : files) ok = writeWholeFile(root + "/" + relative, bytes) && ok;
    return ok;
}

std::string fixturePath(const std::string& relative) { return std::string(THORNVALE_FIXTURES) + "/" + relative; }

// Matches do not overlap, since the search goes on behind each one: "aa" occurs twice in "aaaa"
// and once in "aaa". The needle must not be empty, because its length is what moves the search
// forward.
int countOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

// The program is given as a path, as execv does not search PATH.
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& errFile) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // When errFile cannot be opened the child keeps the parent's stderr.
        if (fd >= 0) dup2(fd, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv failed. _exit skips the exit handlers copied from the parent,
        // and the caller sees status 98.
        _exit(98);
    }
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProcessStateGuard::ProcessStateGuard() {
    char cwd[4096];
    folder_ = getcwd(cwd, sizeof cwd) ? cwd : "";
    for (const char* name : {"XDG_DATA_HOME", "HOME", "THORNVALE_HEADLESS"}) {
        const char* value = getenv(name);
        // An unset variable is kept as nullopt, apart from one set to an empty string, so that the
        // destructor can unset it again.
        variables_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
}

ProcessStateGuard::~ProcessStateGuard() {
    for (const auto& [name, value] : variables_) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // The folder is empty when getcwd failed; there is then nowhere to go back to.
    if (!folder_.empty() && chdir(folder_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << folder_;
}

SystemsSetup rowsOnly(std::vector<std::string> rows) {
    return SystemsSetup{.enterBase = false, .platform = false, .files = false, .rows = std::move(rows)};
}

// The platform and files stay on by default. The base is given and not owned, so it outlives the
// environment.
SystemsSetup databaseSetup(std::string base, std::vector<std::string> rows) {
    return SystemsSetup{.base = std::move(base),
                        .console = true,
                        .readConfigFiles = true,
                        .registerCommands = true,
                        .random = true,
                        .database = true,
                        .loadDatabase = true,
                        .rows = std::move(rows)};
}

SystemsEnvironment::SystemsEnvironment(SystemsSetup setup) : setup_(std::move(setup)) {
    // The rejected environment has no table: its methods that need one do nothing, and its
    // destructor leaves the first environment's mark alone.
    if (gLiveEnvironment) {
        ADD_FAILURE() << "A SystemsEnvironment was made while another one lives; environments share the "
                         "program's globals and cannot nest. Delete the first before making the second.";
        dropGivenSystems();
        return;
    }
    // Taken before any variable or the working folder changes, or the guard would restore the
    // changed values.
    processState_ = std::make_unique<ProcessStateGuard>();
    // Tells the destructor whether to remove base: yes for a folder made here or handed over with
    // ownsBase, no for any other given base.
    madeBase_ = (setup_.base.empty() && setup_.enterBase) || setup_.ownsBase;
    base = setup_.base.empty() && setup_.enterBase ? makeTempFolder(setup_.prefix) : setup_.base;
    if (setup_.files) {
        dataHome = makeTempFolder(setup_.prefix + "home-");
        // Set before the rows are created, so that the file system starts on the fresh folder.
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    }
    setenv("THORNVALE_HEADLESS", "1", 1);
    // The environment is not marked live yet, so after a failure here another one can still be
    // made.
    if (setup_.enterBase && chdir(base.c_str()) != 0) {
        ADD_FAILURE() << "cannot enter " << base;
        dropGivenSystems();
        return;
    }
    gLiveEnvironment = this;
    table_ = std::make_unique<SystemTable>();
    table_->options.fileSystem = setup_.fileSystem;
    table_->options.timer = setup_.timer;
    table_->options.network = setup_.network;
    table_->options.randomSeed = setup_.seed;
    table_->options.readConfigFiles = setup_.readConfigFiles;
    table_->options.graphics = setup_.graphics;
    table_->options.input = setup_.input;
    table_->options.platform = setup_.givenPlatform;
    // A platform given by the test is used as it is; dialogs is only applied to one built here.
    if (setup_.platform && !setup_.dialogs && !setup_.givenPlatform) {
        auto* platform = new LinuxPlatformSystem();
        platform->setDialogsEnabled(false);
        table_->options.platform = platform;
    }
    // The views point at literals or at strings in setup_, which lives as long as the environment.
    std::vector<std::string_view> rows{"debug"};
    if (setup_.platform) rows.push_back("platform");
    if (setup_.files) rows.push_back("files");
    if (setup_.console) rows.insert(rows.end(), {"commands", "uservars"});
    if (setup_.colors) rows.push_back("colors");
    if (setup_.random) rows.push_back("random");
    if (setup_.database) rows.push_back("database");
    for (const std::string& row : setup_.rows) rows.push_back(row);
    // Rows that need the loaded database come after the load.
    std::vector<std::string_view> early, late;
    // Each name is looked up in the system table: a stage of GameData or beyond puts it in the
    // late half. A name the table does not know stays in the early one.
    for (std::string_view row : rows) {
        bool afterLoad = false;
        for (const SystemRow& known : systemRows())
            if (row == known.name) afterLoad = known.stage >= SystemStage::GameData;
        (afterLoad ? late : early).push_back(row);
    }
    std::vector<std::string> stepNames = setup_.steps;
    if (setup_.registerCommands) stepNames.emplace_back("debug.register");
    if (setup_.registerConsoleCommands && setup_.console)
        stepNames.insert(stepNames.end(), {"commands.register", "uservars.register"});
    if (setup_.database && setup_.loadDatabase) stepNames.emplace_back("database.start");
    // The views are taken only once stepNames is complete, since adding a name could move the
    // strings they point at.
    const std::vector<std::string_view> steps(stepNames.begin(), stepNames.end());
    table_->createRows(early);
    // gFileSystem exists only once the early rows are created.
    if (setup_.files) logPath = gFileSystem->getFullPath("log.txt", WritableUser);
    if (setup_.beforeSteps) setup_.beforeSteps();
    if (!steps.empty()) {
        // These two stages run before the late rows are created, so the late rows find what their
        // steps have set up.
        table_->runSteps(SystemStage::Bootstrap, steps);
        table_->runSteps(SystemStage::Portal, steps);
    }
    table_->createRows(late);
    // The later stages run one after another, from GameData up to but not including Count, now
    // that both halves exist.
    if (!steps.empty())
        for (int stage = int(SystemStage::GameData); stage < int(SystemStage::Count); ++stage)
            table_->runSteps(SystemStage(stage), steps);
    // What was given for rows that were not named goes now.
    if (!table_->isCreated("graphics")) delete setup_.graphics;
    if (!table_->isCreated("input")) delete setup_.input;
    setup_.graphics = nullptr;
    setup_.input = nullptr;
    if (setup_.startMore) setup_.startMore();
}

SystemsEnvironment::~SystemsEnvironment() {
    if (table_) {
        // Runs while the systems still exist, so the test can let go of what it built on them.
        if (setup_.stopMore) setup_.stopMore();
        table_->destroyAll();
        table_.reset();
        // Cleared only by an environment that has a table, which is the one that set it.
        gLiveEnvironment = nullptr;
    }
    // Back to the folder the test was in before the folders go.
    processState_.reset();
    if (madeBase_) removeTempFolder(base);
    if (!dataHome.empty()) removeTempFolder(dataHome);
}

void SystemsEnvironment::dropGivenSystems() {
    delete setup_.givenPlatform;
    delete setup_.fileSystem;
    delete setup_.timer;
    delete setup_.network;
    delete setup_.graphics;
    delete setup_.input;
}

void SystemsEnvironment::createRows(const std::vector<std::string_view>& names) {
    if (table_) table_->createRows(names);
}

std::string SystemsEnvironment::log() const {
    // Flushed first, so that lines still buffered are in the file when it is read. Without files
    // logPath is empty, and so is the result.
    DebugSystem::flushLog();
    return readWholeFile(logPath);
}

bool SystemsEnvironment::writeFile(const std::string& relativePath, const std::string& bytes) const {
    return writeWholeFile(base + "/" + relativePath, bytes);
}

void expectMatchesGolden(const std::string& fixtureRelative, const std::string& text) {
    const std::string golden = fixturePath(fixtureRelative);
    // It is enough that the variable exists, even empty. The file is read back after writing, so a
    // failed write still shows as a mismatch.
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) writeWholeFile(golden, text);
    EXPECT_EQ(text, readWholeFile(golden)) << golden;
}
