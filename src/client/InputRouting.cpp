/*
 * Passes key, mouse button and wheel events to the parts of the client that may want them, and
 * registers the console commands that feed the same routes or call the client system directly.
 * Each route asks its takers in a fixed order and stops at the first that answers true, so the
 * order of the tests decides who wins. The global pointers let other code join in; they start out
 * null and are tested before each call. Events nobody wants return false to the caller.
 */
#include "client/InputRouting.h"

#include <cstdlib>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/movie/MoviePlayer.h"
#include "ui/core/UISystem.h"

InputKeyHook inputKeyHook = nullptr;
InputButtonHook inputButtonHook = nullptr;
InputButtonHook heroButtonTaker = nullptr;
InputButtonHook worldMapButtonTaker = nullptr;
InputButtonHook editorButtonTaker = nullptr;
InputKeyTaker editorKeyTaker = nullptr;

namespace {
enum : int32_t {
    KeyEscape = 1,
    KeyTabCode = 15,
    KeyEnterCode = 28,
    // The right-hand codes are the left-hand ones plus 128: 29 + 128 = 157 for Ctrl and 56 + 128 =
    // 184 for Alt. Both sides are tested wherever a modifier matters.
    KeyLeftCtrl = 29,
    KeyLeftAlt = 56,
    KeyRightCtrl = 157,
    KeyRightAlt = 184,
};

bool held(int32_t keyCode) { return gInputSystem && gInputSystem->isKeyDown(keyCode); }

bool consoleKey(int32_t keyCode, bool down) { return gDebugSystem && gDebugSystem->onKey(keyCode, down); }

// A missing argument and one that does not start with a number both read as 0, so the flags of a
// shortened command default to false.
int32_t argument(const CommandArgs& args, size_t index) {
    return index < args.size() ? int32_t(std::strtol(args[index].c_str(), nullptr, 10)) : 0;
}
}  // namespace

// Installing replaces whatever key hook was there. Removing clears the pointer only if it is still
// the console's, so a hook set by someone else in the meantime survives.
void setConsoleKeyHook(bool installed) {
    if (installed)
        inputKeyHook = &consoleKey;
    else if (inputKeyHook == &consoleKey)
        inputKeyHook = nullptr;
}

bool routeKey(int32_t keyCode, bool down, bool repeat) {
    // Alt+Tab and Alt+Return belong to the window, Ctrl+Escape to the desktop.
    if ((held(KeyLeftAlt) || held(KeyRightAlt)) && (keyCode == KeyTabCode || keyCode == KeyEnterCode)) return false;
    // False tells the caller that the key was not used here. These combinations are tested first,
    // before even the console hook could swallow them.
    if ((held(KeyLeftCtrl) || held(KeyRightCtrl)) && keyCode == KeyEscape) return false;
    // The hook may decline: on false the key travels on to the movie, the menus, the editor and
    // the key bindings.
    if (inputKeyHook && inputKeyHook(keyCode, down)) return true;
    // A press skips the splashes or the playing movie before the menus see it.
    if (gMoviePlayer && gMoviePlayer->handleSkipInput(down)) return true;
    if (gUISystem && gUISystem->keyInput(keyCode, down, repeat)) return true;
    if (editorKeyTaker && editorKeyTaker(keyCode, down, repeat)) return true;
    // Repeats from a held key stop here, so a bound command runs once per press. The menus and the
    // editor above do get them, for example for repeated typing.
    if (!repeat && gVirtualKeySystem) return gVirtualKeySystem->runKeyCommand(keyCode, down);
    return false;
}

bool routeButton(int32_t button, bool down, int32_t x, int32_t y) {
    // Unlike the key hook, a button hook takes over completely: its answer is final, and on false
    // no other taker is asked.
    if (inputButtonHook) return inputButtonHook(button, down, x, y);
    // The open console covers the upper half of the screen.
    if (gDebugSystem && gDebugSystem->isOpen() && y < 240) return true;
    if (gMoviePlayer && gMoviePlayer->handleSkipInput(down)) return true;
    if (gUISystem && gUISystem->mouseButtonInput(button, down, x, y)) return true;
    // The world map and the editor are asked before the full-screen test below, so they still
    // receive clicks while such a menu is shown.
    if (worldMapButtonTaker && worldMapButtonTaker(button, down, x, y)) return true;
    if (editorButtonTaker && editorButtonTaker(button, down, x, y)) return true;
    // A full-screen menu keeps the world from its clicks.
    if (gUISystem && gUISystem->isFullScreenMenuShown()) return false;
    // The hero comes last, so a click reaches the world only when nothing lying over it has
    // claimed it.
    return heroButtonTaker && heroButtonTaker(button, down, x, y);
}

namespace {
// The wheel and the zoom commands step the zoom alike.
bool stepZoom(bool in) {
    if (!gGraphicsSystem) return false;
    // Zooming in lowers the value: from 1.00 one step in gives 0.92 and one step out gives 1.08.
    // No limit is applied at this point.
    gGraphicsSystem->setZoom(gGraphicsSystem->getZoom(true) + (in ? -0.08f : 0.08f));
    return true;
}
}  // namespace

bool routeWheel(bool up) {
    // The interface sees the wheel first, so a list that scrolls under the pointer keeps the
    // setting below from acting.
    if (gUISystem && gUISystem->mouseWheel(up ? 1 : 0)) return true;
    // The interface's setting, read by name: it holds without the menus.
    const UserVar* setting = gUserVarSystem ? gUserVarSystem->findVar("ui_mouseWheelAction") : nullptr;
    // A variable that does not exist reads as 0, which falls to the default case and zooms.
    const int32_t action = setting ? setting->intValue : 0;
    PlayerClient* hero = gClientSystem ? gClientSystem->hero.get() : nullptr;
    switch (action) {
        case 1:
        case 3:
            // Cycles the hero's target: any enemy, or the near ones in sight.
            if (!hero) return false;
            // Action 1 passes a distance of 0 and action 3 one of 500, with the two flags the
            // other way round. Up selects the next target and down the previous one, and the wheel
            // counts as used whether or not a target was found.
            if (action == 1)
                up ? hero->selectNextTarget(true, 0.0f, false) : hero->selectPreviousTarget(true, 0.0f, false);
            else
                up ? hero->selectNextTarget(false, 500.0f, true) : hero->selectPreviousTarget(false, 500.0f, true);
            return true;
        case 2:
            // The same two slot numbers are given in opposite order for up and down, which turns
            // the rotation round. Without a command system the event is reported as unused.
            return gCommandSystem &&
                   gCommandSystem->executeLine(up ? "rotateUserSlots 20 22" : "rotateUserSlots 22 20", true);
        default:
            return stepZoom(up);
    }
}

// To be called once the command system exists; before that it registers nothing. The handlers look
// up the other systems when they run, so those may be created later, and until then the commands
// do nothing.
void registerInputCommands() {
    if (!gCommandSystem) return;
    // In each registration the string of letters has one letter per name in the argument list, as
    // "ibb" for key, down and repeat. The two have to be changed together.
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) { routeKey(argument(args, 0), argument(args, 1) != 0, argument(args, 2) != 0); },
        "ibb", "keyPress", "key down repeat", "Tells the client about a key press event", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            // Goes through the same route as a real click, hooks and menus included. The answer is
            // dropped, as a command has nobody to return it to.
            routeButton(argument(args, 0), argument(args, 1) != 0, argument(args, 2), argument(args, 3));
        },
        "ibii", "buttonPress", "button down posX posY", "Tells the client about a key press event", true);
    gCommandSystem->registerCommand([](const CommandArgs&) { routeWheel(true); }, "", "mouseScrollUp", "",
                                    "Mouse scroll up command", true);
    gCommandSystem->registerCommand([](const CommandArgs&) { routeWheel(false); }, "", "mouseScrollDown", "",
                                    "Mouse scroll down command", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            std::string line;
            // Puts the arguments back into one line with single spaces. Empty ones are skipped, so
            // "drop", "", "3" is sent as "drop 3"; if nothing is left, nothing is sent.
            for (const std::string& part : args) {
                if (part.empty()) continue;
                if (!line.empty()) line += ' ';
                line += part;
            }
            if (gClientSystem && !line.empty()) gClientSystem->sendCommand(line);
        },
        "sSSSSSSSS", "serverCommand", "commandName parm1 parm2 parm3 parm4 parm5 parm6 parm7 parm8",
        "Server command so just forward it along", true);
    // Zooms directly, without asking the interface or the wheel setting as mouseScrollUp does.
    gCommandSystem->registerCommand([](const CommandArgs&) { stepZoom(true); }, "", "zoomIn", "", "Zoom in command",
                                    true);
    gCommandSystem->registerCommand([](const CommandArgs&) { stepZoom(false); }, "", "zoomOut", "", "Zoom out command",
                                    true);
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            if (!args.empty()) ClientSystem::openWebAddress(args[0]);
        },
        "s", "openBrowser", "webAddress", "Opens the default browser to the specified page", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            // The argument is the name of a user variable holding the address, not the address
            // itself as with openBrowser.
            if (!args.empty() && gUserVarSystem) ClientSystem::openWebAddress(gUserVarSystem->textByName(args[0]));
        },
        "s", "visitWebsite", "userVarName", "Visits the website for the game", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->buildFakePlayer();
        },
        "", "buildFakePlayer", "", "Builds a fake player for use in UI", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            // The class name is passed on as typed; a call without one is ignored.
            if (gClientSystem && !args.empty()) gClientSystem->setFakePlayerClass(args[0]);
        },
        "s", "setFakePlayerClass", "className", "Sets the class name for the fake player", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->deleteFakePlayer();
        },
        "", "deleteFakePlayer", "", "Deletes the fake player for use in UI", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->updateFakePlayer();
        },
        "", "updateFakePlayer", "", "Updates the fake player for use in UI", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->setPlayerChosenHybridTree();
        },
        "", "setPlayerChosenHybridTree", "", "Sets the chosen tree for the player", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->setDefaultPlayerChosenHybridTree();
        },
        "", "setDefaultPlayerChosenHybridTree", "", "Sets the default chosen tree for the player", true);
    gCommandSystem->registerCommand(
        [](const CommandArgs& args) {
            // The flag is compared as text here: a missing argument or exactly "0" gives false,
            // and anything else gives true, even "00".
            if (gClientSystem) gClientSystem->setupSocket(!args.empty() && args[0] != "0");
        },
        "b", "startClient", "multiplayer", "Starts the client", true);
}
