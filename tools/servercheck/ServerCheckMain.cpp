// Links the simulation on its own: engine, game data, shared, world and
// server, with no graphics, sound, interface or platform window. Every object
// of those libraries is linked in, so a call that reaches for the picture
// fails this link.
#include "server/Game.h"

int main() {
    // Taking the address keeps the server's objects in the link.
    void (*registerClasses)() = &Game::registerListenerClasses;
    return registerClasses == nullptr ? 1 : 0;
}
