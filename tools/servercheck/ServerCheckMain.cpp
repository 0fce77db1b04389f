// Links the simulation on its own: engine, game data, shared, world and
// server, with no graphics, sound, interface or platform window. Every object
// of those libraries is linked in, so a call that reaches for the picture
// fails this link.
#include "server/Game.h"

int main() { return &Game::registerListenerClasses != nullptr ? 0 : 1; }
