// The console's hot paths: printing a message (console lines and log.txt,
// with logfile 1: no flush per message) and running a command line.
#include <benchmark/benchmark.h>

#include "engine/console/CommandSystem.h"
#include "engine/core/Print.h"
#include "support/TestSupport.h"

namespace {
// The platform, the files, the command registry, the user variables and the
// debug console, made by the program's own rows; log.txt in a fresh user folder.
struct Console {
    Console() {
        gCommandSystem->registerCommand([](const CommandArgs& args) { benchmark::DoNotOptimize(args.data()); }, "sif",
                                        "useSkillLike", "a b c", "");
    }
    SystemsEnvironment systems{SystemsSetup{.prefix = "thornvale-bench-",
                                            .enterBase = false,
                                            .console = true,
                                            .registerCommands = true,
                                            .registerConsoleCommands = true}};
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
