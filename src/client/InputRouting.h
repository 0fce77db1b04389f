#pragma once
// Where the input's command lines enter the game: the internal commands
// keyPress, buttonPress, mouseScrollUp and mouseScrollDown offer each event
// to its takers in a fixed order. The client host registers them.
#include <cstdint>

// A handler that sees every key event before the game; true when it took it.
using InputKeyHook = bool (*)(int32_t keyCode, bool down);
extern InputKeyHook inputKeyHook;
// A handler that takes every mouse-button event while installed.
using InputButtonHook = bool (*)(int32_t button, bool down, int32_t x, int32_t y);
extern InputButtonHook inputButtonHook;
// The last taker of a button event: the local hero's mouse handling, which
// the hero installs; true when it took the event.
extern InputButtonHook heroButtonTaker;
// The world map and the area editor take the events the menus leave, before
// the hero; each installs itself while it runs.
extern InputButtonHook worldMapButtonTaker;
extern InputButtonHook editorButtonTaker;
using InputKeyTaker = bool (*)(int32_t keyCode, bool down, bool repeat);
extern InputKeyTaker editorKeyTaker;

// Registers the client host's input commands, internal only: typed lines and key bindings
// cannot run them.
void registerInputCommands();
// DebugSystem::hooks.setKeyHook: the console's key handler becomes the key
// hook (true) or stops being it (false, only while it is still the console's).
void setConsoleKeyHook(bool installed);

// The routing of each command; true when a taker took the event.
bool routeKey(int32_t keyCode, bool down, bool repeat);
bool routeButton(int32_t button, bool down, int32_t x, int32_t y);
bool routeWheel(bool up);
