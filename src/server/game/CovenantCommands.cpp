// The commands that act on the sender's covenant: its members, its raids
// and the confirmation of the world's win.
#include "engine/core/Print.h"
#include "server/game/ServerCommandTable.h"

ServerCommandHandler covenantCommand(const char* name) {
    return [name](const CommandArgs&, int32_t, CommandSender*) { printDeveloper("%s is not handled yet\n", name); };
}
