// The text events of a busy frame through the recording GL table: 100 stored
// history lines, every one still shown, and 20 other lines, both passes
// placed and drawn (target: 0.3 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "WindowlessGraphics.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "support/GlRecorder.h"
#include "support/GridFont.h"
#include "support/TestSupport.h"

namespace {

// Answers both hooks set below. It captures nothing and is a plain function, so its address can go
// straight into the hook table.
bool on() { return true; }
}  // namespace

// Locals are destroyed in reverse order, so the recorder, made first, outlives the environment and
// the graphics system that draws through it.
static void BM_DrawTextEventsWithAFullHistory(benchmark::State& state) {
    GlRecorder recorder(false);
    const std::string base = makeTempFolder("thornvale-textbench-");
    writeFileTree(base, {{"Assets/Database/database.dbl", "system.gdb 0\n"},
                         {"Assets/Database/system.gdb", "GameSystem {\n    Version \"1.029\"\n}\n"},
                         {"Assets/Fonts/Sixteen.fnt", gridFontText(10, 6)},
                         {"Assets/Fonts/Twelve.fnt", gridFontText(12, 8)}});
    SystemsEnvironment env(SystemsSetup{.base = base,
                                        .ownsBase = true,
                                        .graphics = new WindowlessGraphics(),
                                        .console = true,
                                        .registerCommands = true,
                                        .colors = true,
                                        .database = true,
                                        .loadDatabase = true,
                                        .rows = {"resources", "shaders", "graphics", "gameData"},
                                        .steps = {"shaders.register", "graphics.register"}});
    // Three entries over two files: the first two share the larger font and the third is the
    // smaller one. They are set before initialize.
    gGameData->fontNames = {"Fonts/Sixteen.fnt", "Fonts/Sixteen.fnt", "Fonts/Twelve.fnt"};
    gUserVarSystem->setTextByName("autoBuildTextures", "0");
    gGraphicsSystem->initialize(nullptr);
    gResourceSystem->waitUntilLoaded();
    // The hooks are static, so they belong to no environment and would stay set after this
    // benchmark; the last line puts the defaults back.
    GraphicsSystem::textEventHooks.drawUI = &on;
    GraphicsSystem::textEventHooks.connected = &on;
    GraphicsSystem& g = *gGraphicsSystem;
    for (int32_t i = 0; i < 100; ++i)
        g.addTextEvent(formatString("^c002Found %d gold in the reeds", i), 20.0f, 400.0f, 600.0f, 4, false, true);
    // Heights run from 100 to 290 in steps of 10, and the fifth argument alternates between 3 for
    // even i and 0 for odd i.
    for (int32_t i = 0; i < 20; ++i)
        g.addTextEvent(formatString("Notice %d", i), 320.0f, 100.0f + float(i) * 10.0f, 600.0f, i % 2 ? 0 : 3, true,
                       true);
    for (auto _ : state) {
        g.drawTextEvents(1);
        g.drawTextEvents(0);
    }
    // Read after the timed loop: 100 + 20 = 120 events were added, so a lower figure means that
    // some were dropped and the passes drew less.
    state.counters["events"] = double(g.textEvents().size());
    GraphicsSystem::textEventHooks = GraphicsSystem::TextEventHooks{};
}
BENCHMARK(BM_DrawTextEventsWithAFullHistory)->Unit(benchmark::kMillisecond);
