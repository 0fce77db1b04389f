#pragma once
// The server commands a client may send, in the order they are registered.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"

class Entity;
class Player;
class ServerConnection;

struct ServerCommandRow {
    const char* name;
    const char* types;
    const char* argNames;
    const char* help;
    bool needsPlayer;
    bool internalOnly;
    uint32_t flags;
    ServerCommandHandler handler;
};

const std::vector<ServerCommandRow>& serverCommandRows();

// What the handlers share: a float argument read without the locale (a
// text that is no number reads 0; false for one that is not finite), and
// chat text made safe to show to every client.
bool readFloatArgument(const std::string& text, float& out);
std::string cleanChatText(const std::string& text);
// The number of the entity an argument selects; -1 for none.
int32_t entityNumberArgument(const std::string& text);
// A check refused the command: a log line through the command gate.
void refuseCommand(int32_t client, const char* command, const std::string& why);

// The handlers of the commands that act on the sender's covenant (its
// members, raids and the world's win), by command name.
ServerCommandHandler covenantCommand(const char* name);
