#pragma once
// The game window's messages, handled on the main thread inside the
// platform's message pump: moves, resizes, activation, close, Alt+Return,
// keys and the mouse.
#include <SDL.h>

// Handles one event; a close request makes the pump report false.
void handleWindowMessage(const SDL_Event& event);
