#pragma once
// What the interface tests share: the interface's rows on a headless display
// and mouse, a clock moved by hand, and the test command "note".
#include <string>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/TimerSystem.h"
#include "support/TestSupport.h"

// The graphics, interface, input and game data rows over a base folder.
inline SystemsSetup headlessUiSetup(const std::string& base) {
    return SystemsSetup{.base = base,
                        .graphics = new HeadlessGraphicsSystem(),
                        .input = new HeadlessInputSystem(),
                        .console = true,
                        .registerCommands = true,
                        .colors = true,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"graphics", "ui", "input", "gameData"}};
}

// A clock the test moves by hand.
class StepTimer : public TimerSystem {
public:
    uint32_t now = 1000;
    uint32_t currentTimeMs() override { return now; }
};

// The test command "note": each run adds its text to `notes`, emptied here.
inline void registerNoteCommand(std::vector<std::string>& notes) {
    notes.clear();
    gCommandSystem->registerCommand([&notes](const CommandArgs& args) { notes.push_back(args.empty() ? "" : args[0]); },
                                    "S", "note", "text", "Notes a text for the test", true);
}
