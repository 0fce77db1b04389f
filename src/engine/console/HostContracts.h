#pragma once
// What the rest of the program asks of the two hosts of network play, each in
// one place: the game client (the interface, the graphics, the sound and the
// console ask it) and the server host (the console asks it). A host's rows of
// the system table install its contract while it lives. Without them the
// answers are those of no game: nothing runs, nothing is paused, there is no
// player, typed server commands go nowhere and no one hosts.
#include <cstdint>
#include <string>

#include "engine/core/WorldPosition.h"

class CommandSender;

class GameClientContract {
public:
    virtual ~GameClientContract() = default;
    // A game runs; it is paused.
    virtual bool gameRunning() { return false; }
    virtual bool gamePaused() { return false; }
    // A menu that pauses the game opens and closes.
    virtual void autoPause() {}
    virtual void autoUnpause() {}
    // The throw-object and fill-object modes: asked, and switched off.
    virtual bool throwMode() { return false; }
    virtual bool fillMode() { return false; }
    virtual void endThrowMode() {}
    virtual void endFillMode() {}
    // The start-up has finished (the interface chooses the cursor only then).
    virtual bool startupDone() { return true; }
    // The local player's entity number; -1 without one.
    virtual int32_t localPlayerNumber() { return -1; }
    // The local player's client entity and position while a game runs and the
    // area editor is off.
    virtual bool localPlayer(int32_t& entity, WorldPosition& position) {
        (void)entity, (void)position;
        return false;
    }
    // The position of the client's entity; false when it has none at that index.
    virtual bool entityPosition(int32_t entity, WorldPosition& position) {
        (void)entity, (void)position;
        return false;
    }
    // Sends a typed server command to the server (ClientSystem::sendCommand).
    virtual void forwardCommand(const std::string& line) { (void)line; }
};

class ServerHostContract {
public:
    virtual ~ServerHostContract() = default;
    // Whether the client `clientIndex` / `player` hosts the game.
    virtual bool isHost(int32_t clientIndex, CommandSender* player) {
        (void)clientIndex, (void)player;
        return false;
    }
};

// The installed contracts; null while no host is installed.
extern GameClientContract* gGameClientContract;
extern ServerHostContract* gServerHostContract;

// The installed contract, or the answers of no host.
GameClientContract& gameClient();
ServerHostContract& serverHost();
