#include "client/InputRouting.h"

#include <cstdlib>

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "graphics/InputSystem.h"
#include "graphics/movie/MoviePlayer.h"
#include "ui/core/UISystem.h"

InputKeyHook inputKeyHook = nullptr;

namespace {
enum : int32_t {
    KeyEscape = 1,
    KeyTabCode = 15,
    KeyEnterCode = 28,
    KeyLeftCtrl = 29,
    KeyLeftAlt = 56,
    KeyRightCtrl = 157,
    KeyRightAlt = 184,
};

bool held(int32_t keyCode) { return gInputSystem && gInputSystem->isKeyDown(keyCode); }

bool consoleKey(int32_t keyCode, bool down) { return gDebugSystem && gDebugSystem->onKey(keyCode, down); }

int32_t argument(const CommandArgs& args, size_t index) {
    return index < args.size() ? int32_t(std::strtol(args[index].c_str(), nullptr, 10)) : 0;
}
}  // namespace

void setConsoleKeyHook(bool installed) {
    if (installed)
        inputKeyHook = &consoleKey;
    else if (inputKeyHook == &consoleKey)
        inputKeyHook = nullptr;
}

bool routeKey(int32_t keyCode, bool down, bool repeat) {
    // Alt+Tab and Alt+Return belong to the window, Ctrl+Escape to the desktop.
    if ((held(KeyLeftAlt) || held(KeyRightAlt)) && (keyCode == KeyTabCode || keyCode == KeyEnterCode)) return false;
    if ((held(KeyLeftCtrl) || held(KeyRightCtrl)) && keyCode == KeyEscape) return false;
    if (inputKeyHook && inputKeyHook(keyCode, down)) return true;
    // A press skips the splashes or the playing movie before the menus see it.
    if (gMoviePlayer && gMoviePlayer->handleSkipInput(down)) return true;
    if (gUISystem && gUISystem->keyInput(keyCode, down, repeat)) return true;
    if (!repeat && gVirtualKeySystem) return gVirtualKeySystem->runKeyCommand(keyCode, down);
    return false;
}

bool routeButton(int32_t button, bool down, int32_t x, int32_t y) {
    // The open console covers the upper half of the screen.
    if (gDebugSystem && gDebugSystem->isOpen() && y < 240) return true;
    if (gMoviePlayer && gMoviePlayer->handleSkipInput(down)) return true;
    // The menus before the world map.
    if (gUISystem && gUISystem->mouseButtonInput(button, down, x, y)) return true;
    return false;
}

bool routeWheel(bool up) {
    // The menus first; the hero's target cycling and the zoom follow once
    // they exist.
    return gUISystem && gUISystem->mouseWheel(up ? 1 : 0);
}

void registerInputCommands() {
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) { routeKey(argument(args, 0), argument(args, 1) != 0, argument(args, 2) != 0); },
        "ibb", "keyPress", "key down repeat", "Tells the client about a key press event", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            routeButton(argument(args, 0), argument(args, 1) != 0, argument(args, 2), argument(args, 3));
        },
        "ibii", "buttonPress", "button down posX posY", "Tells the client about a key press event", true);
    gCommandSystem->registerCommand([](const CommandArgs&) { routeWheel(true); }, "", "mouseScrollUp", "",
                                    "Mouse scroll up command", true);
    gCommandSystem->registerCommand([](const CommandArgs&) { routeWheel(false); }, "", "mouseScrollDown", "",
                                    "Mouse scroll down command", true);
}
