// The server host's frame: the socket, the clock in ticks, the connection
// timers, the paced messages to playing clients, stopping, and the server
// commands of the host.
#include <algorithm>
#include <optional>

#include "engine/console/CommandSystem.h"
#include "engine/console/ProfileSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "gamedata/EnumNames.h"
#include "netplay/MasterListing.h"
#include "netplay/ServerHost.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"

namespace {
struct VarSpec {
    const char* name;
    const char* defaultText;
};
// The server host's settings.
constexpr VarSpec kVars[] = {
    {"paused", "0"},    {"pausedAuto", "0"},    {"n_serverMaxDataRate", "10000"},
    {"ServerName", ""}, {"ServerPassword", ""}, {"ServerMaxPlayers", "4"},
};
}  // namespace

// The fallback matches the default text in kVars, so the rate is the same before the variable is
// registered.
int32_t ServerHost::maxDataRate() const { return maxDataRate_.get() ? maxDataRate_.get()->intValue : 10000; }

void ServerHost::registerCommands() {
    if (gUserVarSystem) {
        // Paired with kVars by position: refs[2] is maxDataRate_ and kVars[2] is
        // "n_serverMaxDataRate". A new setting needs an entry at the same place in both, as the
        // loop runs to the length of kVars and indexes refs with it.
        UserVarRef* refs[] = {&paused_, &pausedAuto_, &maxDataRate_, &serverName_, &password_, &maxPlayers_};
        for (size_t i = 0; i < std::size(kVars); ++i)
            *refs[i] = gUserVarSystem->getVar(kVars[i].name, kVars[i].defaultText, true);
    }
    if (!gCommandSystem) return;
    // The handlers capture nothing and look up gServerHost when they run, so a command that comes
    // while there is no host does nothing. Those that take a slot act on the connection in that
    // slot.
    gCommandSystem->registerServerCommand(
        [](const CommandArgs& a, int32_t, CommandSender*) {
            if (gServerHost) gServerHost->newWorld(stringToInt(a[0]), a[1], a[2], stringToInt(a[3]), stringToInt(a[4]));
        },
        "issii", "newWorld", "startingLevel difficultyLevel worldDifficultyLevel numAiCovenants monsterStartLevel",
        "Starts a new world", true, true, CommandHostOnly);
    gCommandSystem->registerServerCommand(
        [](const CommandArgs& a, int32_t slot, CommandSender*) {
            if (NetConnection* c = gServerHost ? gServerHost->connectionAt(slot) : nullptr)
                c->dataRate = stringToInt(a[0]);
        },
        "i", "dataRate", "dataRate", "Sets a clients data rate");
    gCommandSystem->registerServerCommand(
        [](const CommandArgs& a, int32_t slot, CommandSender*) {
            if (NetConnection* c = gServerHost ? gServerHost->connectionAt(slot) : nullptr)
                c->lowBandwidth = stringToInt(a[0]) != 0;
        },
        "b", "lowBand", "bool", "Sets low bandwidth mode");
    gCommandSystem->registerServerCommand(
        [](const CommandArgs& a, int32_t, CommandSender*) {
            if (gServerHost) gServerHost->kick(a[0]);
        },
        "s", "kick", "clientName", "Kick's the specified client off the server", false, false, CommandHostOnly);
}

void ServerHost::newWorld(int32_t startingLevel, const std::string& difficulty, const std::string& worldDifficulty,
                          int32_t numAiCovenants, int32_t monsterStartLevel) {
    if (!gGame) return;
    // Every hero stays with its connection: the Game keeps the players and
    // their covenants across the new world, and the clients only rebuild
    // their world from NewWorld.
    gGame->restartWorld(startingLevel, covenantDifficultyLevelFromName(difficulty),
                        worldDifficultyLevelFromName(worldDifficulty), numAiCovenants, monsterStartLevel);
    // Sent after the restart, because the description has to be that of the new world.
    sendNewWorld();
    running = true;
}

void ServerHost::kick(const std::string& name) {
    NetConnection* c = findConnectionByName(name);
    // An unknown name is ignored, and the local connection cannot be kicked.
    if (!c || c->isLocal()) return;
    sendSimpleMessage(c, NetMessage::Disconnect);
    logSent("SS - Disconnect", c->address);
    // The Disconnect and the log line need the connection, so they come first; the hero is
    // released next, and c must not be used after removeConnection.
    releasePlayer(c);
    removeConnection(c);
}

// ---------------------------------------------------------------------------
// Socket and start

void ServerHost::setupSocket(bool network) {
    // Asking again for the mode already set up changes nothing. A change of mode first disconnects
    // everyone, which also clears a running Game.
    if (socketSetUp && networkMode == network) return;
    if (socketSetUp) disconnectAll();
    if (!gNetworkSystem) return;
    gNetworkSystem->localOnly = !network;
    gNetworkSystem->init();
    const int32_t port = gNetworkSystem->portOf(NetVarPortServer);
    // Local-only play binds nothing; network play listens on every address.
    NetworkSocket::setAddress(socket.address, port, false, true);
    if (!socket.open(true)) {
        // socketSetUp is still false here, so a later start tries the set-up again.
        if (gPlatformSystem) gPlatformSystem->fatalError("Failed to setup networking socket!");
        return;
    }
    gNetworkSystem->flushSocket(socket);
    socketSetUp = true;
    networkMode = network;
}

void ServerHost::start(bool network, bool continueWorld, int32_t covenantStartingLevel, int32_t covenantDifficulty,
                       int32_t worldDifficulty, int32_t numCovenants, const std::string& adventure,
                       const std::string& worldFile, int32_t monsterStartingLevel) {
    // The socket comes before the game: a change of mode goes through disconnectAll, which would
    // clear a game already started and reset running.
    if (!socketSetUp || networkMode != network) setupSocket(network);
    if (gGame)
        gGame->startGame(continueWorld, covenantStartingLevel, covenantDifficulty, worldDifficulty, numCovenants,
                         adventure, worldFile, monsterStartingLevel);
    running = true;
}

// ---------------------------------------------------------------------------
// The frame

bool ServerHost::isPaused() const {
    if (!running) return false;
    // With more than one player in network play nothing can hold the clock, neither the pause
    // variables nor a lost world. With "paused" at 1, a single player pauses the world and two
    // players do not.
    if (networkMode && gGame && gGame->roster().countPlayers() > 1) return false;
    if ((paused_.get() && paused_.get()->boolValue()) || (pausedAuto_.get() && pausedAuto_.get()->boolValue()))
        return true;
    // A lost world that has ended waits at its end menu, its clock held.
    return gGame && gGame->diplomacy().isLostAndEnded();
}

void ServerHost::update(uint32_t elapsedMs, bool hold) {
    if (running) {
        // Time is handed over in every frame, with a flag that says whether it is held. Messages
        // are received even while paused.
        ticks.add(elapsedMs, isPaused() || hold);
        ProfileScope receive(ProfileServerStart);
        receiveAll();
    } else if (socketSetUp) {
        ProfileScope receive(ProfileServerStart);
        receiveAll();
    }
}

// The order is connection timers, then all due ticks, then the messages, so a ServerData sent in
// this frame shows the state after its last tick.
void ServerHost::runTicks(float seconds) {
    // A host that neither runs a game nor listens has no tick to show.
    std::optional<ProfileScope> tickRun;
    if (running || socketSetUp) tickRun.emplace(ProfileServerRun);
    updateNetwork(seconds);
    while (ticks.takeTick()) {
        // The clock is counted in whole milliseconds and the seconds are derived from it afresh,
        // 1500 giving 1.5, so rounding errors do not add up over a long game. It advances for each
        // tick taken, even when no game is updated.
        clockMs += TickAccumulator::kTickMs;
        clockSeconds = float(clockMs) / 1000.0f;
        if (gGame && running) {
            ProfileScope gameTick(ProfileGame);
            gGame->update(float(TickAccumulator::kTickMs) / 1000.0f);
        }
        ++tickCount;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        NetConnection* c = slots[i].get();
        if (!c || c->state != ServerConnectionState::Playing) continue;
        // Counts frame time rather than ticks, so playing clients are still served while the game
        // is paused. sendServerData sets the next interval from the message size; if it returns
        // without sending, the timer stays at or below zero and the next frame tries again.
        c->sendTimer -= seconds;
        if (c->sendTimer <= 0.0f) sendServerData(c);
    }
}

// An Alive once the host has sent a connection nothing for a while (any
// message sent resets the timer), or its client gives the host up as silent.
void ServerHost::keepAlive(NetConnection* connection, float seconds) {
    connection->keepAliveTimer -= seconds;
    if (connection->keepAliveTimer >= 0.0f) return;
    sendSimpleMessage(connection, NetMessage::Alive);
    logSent("SS - Alive", connection->address);
}

void ServerHost::updateNetwork(float seconds) {
    networkSeconds_ += seconds;
    // The timer is charged inside the test, once per pending join. With 0.05 seconds left, a frame
    // of 0.1 gives -0.05 and the join is dropped before the Alive loop below.
    pendingJoins.erase(std::remove_if(pendingJoins.begin(), pendingJoins.end(),
                                      [&](const auto& p) { return (p->pendingTimer -= seconds) < 0.0f; }),
                       pendingJoins.end());
    // A player choosing a hero in the menus hears from the host as a joined
    // one did, or its client gives the host up as silent.
    for (auto& pending : pendingJoins) keepAlive(pending.get(), seconds);
    flushRefusals();
    for (size_t i = 0; i < slots.size(); ++i) {
        NetConnection* c = slots[i].get();
        if (!c) continue;
        keepAlive(c, seconds);
        // The local connection gets its Alive like the others but never times out for silence.
        if (c->isLocal()) continue;
        c->silenceTimer -= seconds;
        if (c->silenceTimer < 0.0f) {
            // The name is printed while the connection still exists.
            printMessage("SS - Lost connection to %s\n", c->name().c_str());
            releasePlayer(c);
            removeConnection(c);
        }
    }
}

// ---------------------------------------------------------------------------
// Stopping

void ServerHost::disconnectAll() {
    // Tells every slot goodbye and drops all connections, game and mode. The Disconnects must go
    // out before slots is cleared. Only the flags of the socket change here; shutdown closes it.
    if (!socketSetUp) return;
    if (gMasterListing) gMasterListing->endServerListing();
    for (const auto& slot : slots) {
        if (!slot) continue;
        sendSimpleMessage(slot.get(), NetMessage::Disconnect);
        logSent("SS - Disconnect", slot->address);
    }
    if (running && gGame) gGame->clear();
    running = false;
    slots.clear();
    pendingJoins.clear();
    socketSetUp = false;
    networkMode = false;
}

// Ends the game and resets the clock but leaves socketSetUp and networkMode alone, so a start in
// the same mode goes on with the same socket.
void ServerHost::stop() {
    clockMs = 0;
    clockSeconds = 0.0f;
    ticks.reset();
    running = false;
    for (const auto& slot : slots) {
        if (!slot) continue;
        if (networkMode) {
            sendSimpleMessage(slot.get(), NetMessage::Disconnect);
            logSent("SS - Disconnect", slot->address);
        }
        // Every hero is released in either mode, while its connection and the Game are still
        // there.
        releasePlayer(slot.get());
    }
    slots.clear();
    pendingJoins.clear();
    if (gGame) gGame->clear();
}

void ServerHost::shutdown() {
    disconnectAll();
    // The pause lies between the last Disconnects and the closing of the socket.
    if (gPlatformSystem) gPlatformSystem->sleep(100);
    if (gNetworkSystem) {
        gNetworkSystem->forgetHeldPackets(socket);
        if (socket.isOpen) gNetworkSystem->closeSocket(socket);
    }
    // Cleared here as well, because disconnectAll returns early when no socket was set up.
    slots.clear();
    pendingJoins.clear();
    // Both handle tables go together, as getSharedHandle sizes them by the length of the first.
    handleNames.clear();
    handleRefs.clear();
}
