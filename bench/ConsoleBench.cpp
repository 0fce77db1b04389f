// The console's hot paths: printing a message (console lines and log.txt,
// with logfile 1: no flush per message) and running a command line.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/Print.h"
#include "engine/files/FileSystem.h"
#include "platform/linux/LinuxCriticalSection.h"

namespace {
class TempFileSystem : public FileSystem {
public:
    explicit TempFileSystem(const std::string& folder) { folders_[WritableUser] = folder; }
    void listSubdirectories(const std::string&, std::vector<std::string>&, int32_t) override {}
    void listFiles(const std::string&, const std::string&, std::vector<std::string>&, int32_t, bool, bool, bool,
                   bool) override {}
    void setupUserFolders(const std::string&) override {}
};

struct Console {
    Console() {
        CriticalSection::setFactory(&LinuxCriticalSection::make);
        char pattern[] = "/tmp/thornvale-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        gFileSystem = new TempFileSystem(folder);
        gCommandSystem = new CommandSystem();
        gUserVarSystem = new UserVarSystem();
        gUserVarSystem->ready = true;
        gDebugSystem = new DebugSystem();
        gDebugSystem->registerCommands();
        gUserVarSystem->registerCommands();
        gCommandSystem->registerCommand([](const CommandArgs& args) { benchmark::DoNotOptimize(args.data()); }, "sif",
                                        "useSkillLike", "a b c", "");
    }
    ~Console() {
        delete gDebugSystem;
        delete gUserVarSystem;
        delete gCommandSystem;
        delete gFileSystem;
        gDebugSystem = nullptr;
        gUserVarSystem = nullptr;
        gCommandSystem = nullptr;
        gFileSystem = nullptr;
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    std::string folder;
};

void BM_PrintMessage(benchmark::State& state) {
    Console console;
    for (auto _ : state) printMessage("Loaded %s in %d ms\n", "Models/hero.mdl", 12);
}
BENCHMARK(BM_PrintMessage);

void BM_PrintWarning(benchmark::State& state) {
    Console console;
    for (auto _ : state) printWarning("Unknown %s name %s\n", "DamageType", "Frost");
}
BENCHMARK(BM_PrintWarning);

void BM_ExecuteLine(benchmark::State& state) {
    Console console;
    for (auto _ : state) gCommandSystem->executeLine("useSkillLike \"two words\" 12 0.5", true);
}
BENCHMARK(BM_ExecuteLine);
}  // namespace
