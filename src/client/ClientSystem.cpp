// The client host's connection: the socket, the state machine from Join to
// the first ServerData, its timers, the receive dispatch and leaving.
#include "client/ClientSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "client/CharacterFile.h"
#include "client/GameClient.h"
#include "client/MiniMap.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/SharedStashFiles.h"
#include "client/WorldMap.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/Memory.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "netplay/PlayerCovenantRecord.h"
#include "netplay/ServerHost.h"
#include "sound/SoundSystem.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"
#include "worldgen/World.h"

// Carries one client through a connection, from opening the port to saving the hero on leaving.
// startGame sends Join, or ReadyToConnect when already joined; each accepted answer makes its
// handler send the next request and enter the next state, until the first ServerData ends the
// handshake. receiveAll feeds datagrams to handleServerMessage, which filters by state and sender
// before dispatching, while updateConnection repeats unanswered requests and gives up on a silent
// server. The ways out save first and then call clearGameState, which drops the hero. The
// accessors at the end read the player list, the hero and the entity mirrors kept up to date by
// handleServerData.
ClientSystem* gClientSystem = nullptr;

namespace {
// The client's own observer, on the level it joined: a negative key makes
// the levels it holds load their textures for display, which the hero's key
// does not, and until the hero has a place it is the only holder the client
// has (the server's heroes use their entity numbers, the town counts down
// from -2).
constexpr int32_t kClientObserverKey = -1;

// The live player list read as the join's baseline of kind 15.
bool readBaselinePlayerList(BitStream& stream) {
    // Reads straight into the live list, which sendJoin has just emptied. It reaches the list
    // through the global because buildBaselines takes it as a plain callback without an object.
    // With no client system it returns false.
    return gClientSystem && readPlayerList(stream, gClientSystem->playerList);
}

void showMenu(const char* name) {
    if (gUISystem) gUISystem->setMenuVisible(name, true);
}
void hideMenu(const char* name) {
    if (gUISystem) gUISystem->setMenuVisible(name, false);
}
}  // namespace

ClientSystem::ClientSystem() : master(std::make_unique<MasterServerClient>()) {}

ClientSystem::~ClientSystem() {
    // Done while the socket member still exists, so the network system keeps no packets for a
    // socket that is about to go.
    if (gNetworkSystem) gNetworkSystem->forgetHeldPackets(socket);
    // The budget is this system's setting: it goes with it.
    MemorySystem::setBudget(0);
}

void ClientSystem::logSent(const std::string& text, const SocketAddress& address) {
    if (gNetworkSystem) gNetworkSystem->logMessage(text + "\n", address);
}

// Falls back to kPortServer when there is no network system to ask for the configured port.
SocketAddress ClientSystem::localServerAddress() const {
    SocketAddress a;
    makeSocketAddress("127.0.0.1", gNetworkSystem ? gNetworkSystem->portOf(NetVarPortServer) : kPortServer, a);
    return a;
}

// Entering the state already held changes nothing, so a resend that passes through here again
// keeps its timer and its retry count. A real change restarts both, and turns resending off for
// the three states in which the client waits for no answer.
void ClientSystem::enterState(ClientState next) {
    if (next == state) return;
    state = next;
    stateTimer = kStateSeconds;
    retryCount = 0;
    resendsSuppressed = next == ClientState::Idle || next == ClientState::Joined || next == ClientState::InGame;
}

// ---------------------------------------------------------------------------
// Socket and joining

void ClientSystem::setupSocket(bool multi) {
    // Repeated calls for the same mode keep the open socket. Leaving through a disconnect clears
    // socketSetUp, so the next call comes past this line and replaces the socket.
    if (socketSetUp && multiplayer == multi) return;
    if (!gNetworkSystem) return;
    multiplayer = multi;
    gNetworkSystem->localOnly = !multi;
    gNetworkSystem->init();
    // A disconnect only clears socketSetUp and leaves the socket open, so the old one is closed
    // here, before its port is tried again. Its held packets are dropped first.
    if (socket.isOpen) {
        gNetworkSystem->forgetHeldPackets(socket);
        gNetworkSystem->closeSocket(socket);
    }
    serverAddress = localServerAddress();
    // A second program on this machine finds the port taken by the first:
    // it takes the next free one, passing over the ports this program's own
    // server and master-server client use.
    const int32_t wanted = gNetworkSystem->portOf(NetVarPortClient);
    const int32_t ownServer = gNetworkSystem->portOf(NetVarPortServer);
    const int32_t ownMaster = gNetworkSystem->portOf(NetVarPortMSClient);
    int32_t port = wanted;
    bool opened = false;
    // With a wanted port of 2000, a server port of 2001 and a master port of 2002, the ports tried
    // are 2000 and then 2003. Skipped ports do not use up a try, and the wanted port is tried even
    // if it equals one of the other two. The loop also ends at 65535, the last valid port.
    for (int32_t tried = 0; tried < kClientPortTries && port <= 65535; ++port) {
        if (port != wanted && (port == ownServer || port == ownMaster)) continue;
        ++tried;
        NetworkSocket::setAddress(socket.address, port, false, true);
        if ((opened = socket.open(true))) break;
    }
    if (!opened) {
        // socketSetUp stays false here, so a later startGame tries to open the socket again.
        if (gPlatformSystem) gPlatformSystem->fatalError("Failed to setup networking socket!");
        return;
    }
    if (port != wanted) printMessage("Client port %d is taken: the client uses port %d\n", wanted, port);
    gNetworkSystem->flushSocket(socket);
    socketSetUp = true;
}

// Serves both orders of joining. From the network menus the client may already be in Joined and
// waiting for a hero, so only ReadyToConnect is left to send. Otherwise Join goes out now, and
// handleJoinResponse sees gameStarted and continues without a second call.
void ClientSystem::startGame(bool multi, bool networkJoin) {
    if (!socketSetUp || multiplayer != multi) setupSocket(multi);
    if (gUISystem) {
        gUISystem->hideAllMenus();
        gUISystem->showDefaultMenus();
    }
    if (state == ClientState::Joined) {
        sendReadyToConnect();
    } else {
        // A local game aims at this machine's server again, whatever server was joined before.
        if (!networkJoin) serverAddress = localServerAddress();
        sendJoin(serverAddress, networkJoin);
    }
    gameStarted = true;
    silenceTimer = kSilenceAfterJoinSeconds;
}

// The one way out for messages to the server. It reads the type back from the first 8 bits, so the
// message must begin with its type byte. An empty message is dropped without touching the timer.
void ClientSystem::sendToServer(BitStream& message, const SocketAddress& address) {
    if (!gNetworkSystem || message.empty()) return;
    // Any message counts as a sign of life, so Alive goes out only after kAliveSeconds without
    // other traffic.
    aliveTimer = kAliveSeconds;
    message.rewind();
    message.setBitPacked(true);
    const int32_t type = int32_t(message.readUInt(8));
    const bool local = gNetworkSystem->localOnly || address.isLoopbackMarker();
    if (gNetworkSystem->needsScramble(type, address)) message.scramble(clientId);
    // A local message goes out whole whatever its size; only a network message above
    // kFragmentPayloadBytes is cut into pieces.
    if (!local && message.size() > kFragmentPayloadBytes)
        gNetworkSystem->sendFragmented(socket, address, message);
    else
        gNetworkSystem->sendPacket(message, socket, address);
}

void ClientSystem::sendSimpleMessage(int32_t type) {
    BitStream m;
    writeShortMessage(m, type, clientId);
    sendToServer(m, serverAddress);
}

// Starts a join from nothing: besides sending the request it forgets the sequence numbers, queued
// commands and player list of any earlier server. A repeat while already in Joining does the same
// but keeps the retry count, because enterState ignores an unchanged state.
void ClientSystem::sendJoin(const SocketAddress& address, bool networkJoin) {
    serverAddress = address;
    // The loopback family marks the address as local. The checks for fragments, accepted senders
    // and silence all look at this mark.
    if (!networkJoin) serverAddress.family = kAddressFamilyLoopback;
    const bool expansion = gPlatformSystem && gPlatformSystem->expansionPresent;
    JoinRequest join;
    join.protocol = protocolNumber(expansion);
    // The user's name when a profile is chosen, else the hero's.
    if (gGameClient)
        join.name = gGameClient->getUserPlayerName();
    else if (gUserVarSystem)
        join.name = gUserVarSystem->textByName("PlayerName");
    join.dataRate = recvDataRate_.get() ? recvDataRate_.get()->intValue : 6000;
    join.lowBandwidth = lowBandwidth_.get() && lowBandwidth_.get()->intValue != 0;
    join.password = gUserVarSystem ? gUserVarSystem->textByName("ClientPassword") : std::string();
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::Join);
    writeJoin(m, join);
    sendToServer(m, serverAddress);
    logSent("CS - Join", serverAddress);
    // Remembers whether this is a network join. retryJoin passes it back as networkJoin, and the
    // message boxes and the waiting menu depend on it.
    showMessages = networkJoin;
    // Sequence -1 means nothing received yet, so a first message numbered 0 still counts as new.
    lastServerReceived = -1;
    lastServerApplied = -1;
    serverAck = -1;
    ownSequence = 0;
    channel.clear();
    playerList = PlayerList();
    resetSendTimer();
    enterState(ClientState::Joining);
    if (showMessages) showMenu("WaitingForServer");
}

// Sent once the join is accepted and a hero is to play, and again by updateConnection until the
// server describes its world.
void ClientSystem::sendReadyToConnect() {
    sendSimpleMessage(NetMessage::ReadyToConnect);
    logSent("CS - ReadyToConnect", serverAddress);
    enterState(ClientState::ReadyToConnectSent);
    // The server starts this game with none of our records; so do we.
    baselines.clear();
    if (showMessages) showMenu("WaitingForServer");
}

// Sends the covenant and the hero for the world named in ReadyToConnectResponse. The covenant
// comes before the hero in the message. The same method serves the resend, which builds the
// message again from the current state.
void ClientSystem::sendConnect(const SocketAddress& address, bool isResend) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::Connect);
    // The covenant's section comes first; without a mirror the server builds
    // a new covenant.
    if (const PlayerCovenantClient* covenant = covenantMirror())
        covenant->writeForConnect(m);
    else
        writeNewCovenantJoin(m, std::string());
    if (hero) {
        hero->writeNewCharacter(m, joinAdventureNumber, joinWorldNumber);
    } else {
        // Without a hero a default one is written, so the message still has its hero section.
        PlayerClient newHero;
        newHero.writeNewCharacter(m, joinAdventureNumber, joinWorldNumber);
    }
    // The same test as in sendToServer, since an identifier may be forced only on a message that
    // will really be cut into fragments.
    const bool local = (gNetworkSystem && gNetworkSystem->localOnly) || address.isLoopbackMarker();
    // A resent Connect keeps its fragment identifier, so the server sees the
    // same message again.
    if (isResend && !local && m.size() > kFragmentPayloadBytes && gNetworkSystem)
        gNetworkSystem->forcedFragmentId = gNetworkSystem->nextFragmentId - 1;
    sendToServer(m, address);
    // Cleared at once, or the next fragmented message would go out under the identifier of this
    // one.
    if (gNetworkSystem) gNetworkSystem->forcedFragmentId = -1;
    logSent("CS - Connect", address);
    serverAddress = address;
    enterState(ClientState::Connecting);
}

// For a server known through the master server, the retries take turns at four routes: count 0
// sends to the primary address, 1 asks the master server for help, 2 tries a range of ports, 3
// uses the alternate address, and 4 begins again with the primary. Other servers simply get the
// same Join again.
void ClientSystem::retryJoin(int32_t count) {
    const bool viaMaster = master && master->isLoggedIn() && findServerIdentifier(serverAddress) != -1;
    if (!viaMaster) {
        sendJoin(serverAddress, showMessages);
        return;
    }
    const bool show = showMessages;
    // The addresses and the identifier are looked up before a route is chosen, because sendJoin
    // overwrites the serverAddress they are found by.
    const SocketAddress primary = findPrimaryAddress(serverAddress);
    const SocketAddress alternate = findAlternateAddress(serverAddress);
    const int32_t id = findServerIdentifier(serverAddress);
    // The remainder of a negative count is negative in C++, so the sign is removed to stay within
    // 0 to 3.
    int32_t variant = count % 4;
    if (variant < 0) variant = -variant;
    switch (variant) {
        case 0:
            sendJoin(primary, true);
            break;
        case 1:
            master->sendAssistedJoin(primary, id);
            break;
        case 2:
            sendJoinToPortRange(primary, true);
            break;
        default:
            sendJoin(alternate, true);
            break;
    }
    // Every variant is a network join; none changes whether it speaks.
    showMessages = show;
}

// Tries the nine ports above the given one and then the port itself. For port 4000 that is 4001 to
// 4009 and finally 4000. The order matters: each sendJoin replaces serverAddress, so ending on the
// base port leaves the client aimed at the address it was given.
void ClientSystem::sendJoinToPortRange(const SocketAddress& address, bool networkJoin) {
    const int32_t base = address.hostPort();
    for (int32_t i = 1; i <= 10; ++i) {
        SocketAddress to = address;
        const int32_t port = i == 10 ? base : base + i;
        // Near the top of the range the ports past 65535 are left out; the base port still gets
        // its turn.
        if (port > 65535) continue;
        to.setHostPort(port);
        sendJoin(to, networkJoin);
    }
}

// ---------------------------------------------------------------------------
// Receiving

void ClientSystem::receiveAll() {
    if (!gNetworkSystem) return;
    // The count limits one call, so a steady stream of packets cannot keep the program in this
    // loop. What is left waits for the next call.
    for (int32_t i = 0; i < 10000 && socket.hasData(); ++i) {
        SocketAddress sender;
        BitStream message;
        gNetworkSystem->receivePacket(sender, message, socket);
        if (!message.empty()) handleServerMessage(sender, message);
    }
}

// Decides by sender and state whether a type may be handled now. The switch admits the answer that
// the current state waits for, so a repeated ConnectResponse is refused once the client has moved
// on to ReadyToPlaySent. The rules after it cover messages that may come in several states.
bool ClientSystem::isMessageAcceptable(int32_t type, const SocketAddress& sender) const {
    using namespace NetMessage;
    // In a local game every type passes in every state, so handlers must not rely on this filter
    // for their order. This is why handleServerData checks inGame itself.
    if ((gNetworkSystem && gNetworkSystem->localOnly) || sender.isLoopbackMarker()) return true;
    if (type == NotLoggedIntoMasterServer) return true;
    // Only the server's host; its port may differ. Pieces too: a stranger's
    // would join the server's message.
    const bool fromServerHost = sender.address == serverAddress.address && sender.family == serverAddress.family;
    if (type == Fragment) return fromServerHost;
    if (type != FindServerResponse && !fromServerHost) return false;
    // The browser's answers fill the list in every state: a player looks for
    // servers while joined to one, or while a join of an earlier pick waits.
    if (type == FindServerResponse) return true;
    switch (state) {
        case ClientState::Joining:
            if (type == JoinResponse || type == JoinInvite) return true;
            break;
        case ClientState::ReadyToConnectSent:
            if (type == ReadyToConnectResponse) return true;
            break;
        case ClientState::Connecting:
            if (type == ConnectResponse) return true;
            break;
        case ClientState::ReadyToPlaySent:
        case ClientState::InGame:
            if (type == ServerData) return true;
            break;
        default:
            break;
    }
    // The comparisons use the numeric order of ClientState. A state added or moved in the
    // enumeration changes which messages are accepted here, and also what isConnected reports.
    const int32_t s = int32_t(state);
    if (type == NewWorld) return s > int32_t(ClientState::ReadyToConnectSent);
    if (type == Disconnect || type == Alive || type == OutOfGameServerData) return s >= int32_t(ClientState::Joined);
    if (type == LeaveGame) return s >= int32_t(ClientState::ReadyToConnectSent);
    return false;
}

// Ends the connection after a message that cannot be read to its end. The rest of the stream has
// no known position, and part of the message may already have been applied. showMessages is
// switched on so that the player is told even after a join that was silent.
void ClientSystem::dropBadMessage(int32_t type, const char* reason) {
    printMessage("CR - Dropped %s: %s\n", NetMessage::name(type), reason);
    showMessages = true;
    disconnectFromServer(true, true);
}

// Entry for each datagram and, through the Fragment case, for each message put together from
// pieces. A reassembled message runs through the same type check, state check and descrambling as
// one that came whole.
void ClientSystem::handleServerMessage(const SocketAddress& sender, BitStream& message) {
    using namespace NetMessage;
    silenceTimer = kSilenceSeconds;
    message.rewind();
    message.setBitPacked(true);
    const int32_t type = int32_t(message.readUInt(8));
    if (message.hasFailed()) return;
    if (!isMessageAcceptable(type, sender)) {
        printMessage("CR - Unacceptable message %d\n", type);
        return;
    }
    if (gNetworkSystem && gNetworkSystem->needsScramble(type, sender)) message.scramble(clientId);
    if (type != ServerData && type != Fragment && type < None) logSent(std::string("CR - ") + name(type), sender);
    switch (type) {
        case ServerData:
            handleServerData(sender, message);
            break;
        case JoinResponse:
            handleJoinResponse(sender, message);
            // Set after the handler, so it replaces the ordinary allowance given at the top of
            // this method.
            silenceTimer = kSilenceAfterJoinSeconds;
            break;
        case ReadyToConnectResponse:
            handleReadyToConnectResponse(sender, message);
            break;
        case ConnectResponse:
            handleConnectResponse(sender, message);
            break;
        case NewWorld:
            handleNewWorld(message);
            break;
        case Disconnect:
        case LeaveGame: {
            const uint32_t id = message.readUInt(32);
            if (message.hasFailed()) return dropBadMessage(type, "cut short");
            // A message that names another identifier is not meant for this join and is ignored.
            if (id != clientId) break;
            if (type == LeaveGame) {
                // LeaveGame ends the game but keeps the join, so the client goes back to Joined.
                // Disconnect ends both and marks the socket for reopening.
                leaveGame(false);
            } else {
                saveGame(false);
                clearGameState();
                socketSetUp = false;
                endConnection(true);
            }
            break;
        }
        case Fragment: {
            assembler.receivePiece(message);
            if (assembler.isComplete()) {
                BitStream whole = assembler.stream();
                // Emptied before the whole message is handled, so the nested call starts with no
                // old pieces.
                assembler.reset();
                // A reassembled message that claims to be a fragment again is dropped, which keeps
                // the nesting to one level.
                if (!whole.empty() && whole.data()[0] != Fragment) handleServerMessage(sender, whole);
            }
            return;
        }
        case JoinInvite:
            // Joins the address the invitation came from. The filter has matched its host but not
            // its port, so this can move the join to another port of the same server.
            sendJoin(sender, true);
            break;
        case FindServerResponse:
            handleFindServerResponse(sender, message);
            break;
        case NotLoggedIntoMasterServer:
            if (master) master->handleNotLoggedIn(sender, message);
            break;
        default:
            break;
    }
    // A whole message of another type means that an unfinished set of pieces is given up. Alive is
    // the exception, as it may arrive between the pieces of a longer message. The Fragment case
    // returns earlier and so keeps its pieces.
    if (type != Alive) assembler.reset();
}

// The last part of leaving, after the caller has saved and cleared the game. The message is shown
// before showMessages is switched off, because it depends on that flag.
void ClientSystem::endConnection(bool showDisconnect) {
    if (gUISystem) gUISystem->resetToMainMenu();
    if (showDisconnect && showMessages) showNetworkMessage("$$NetworkMessageServerDisconnect$$");
    showMessages = false;
    state = ClientState::Idle;
    multiplayer = false;
}

// Reads the outcome of the join. On success the client stops in Joined, where nothing is resent,
// until a hero is chosen; if startGame has already run, ReadyToConnect follows at once. A refusal
// ends the connection and shows its reason.
void ClientSystem::handleJoinResponse(const SocketAddress& sender, BitStream& message) {
    const int32_t result = message.readInt(32);
    uint32_t id = 0;
    // The identifier is present only after an accepted join; reading it on a refusal would run
    // past the end.
    if (result == JoinResult::Ok) id = message.readUInt(32);
    if (message.hasFailed()) return dropBadMessage(NetMessage::JoinResponse, "cut short");
    // The type baselines follow the identifier: every record of the game
    // is read against them.
    if (result == JoinResult::Ok && gGameClient && !gGameClient->buildBaselines(message, &readBaselinePlayerList))
        return dropBadMessage(NetMessage::JoinResponse, "bad baselines");
    // Later messages go to the address that answered, which may have another port than the one
    // asked.
    serverAddress = sender;
    hideMenu("WaitingForServer");
    hideMenu("MultInternet");
    // A join from the network menus goes on to the hero who plays there: the
    // user's heroes, or first the users while none is chosen; the hero menus
    // then start the game as this server's client.
    if (result == JoinResult::Ok && showMessages && !gameStarted && gUISystem && gUserVarSystem) {
        if (UserVar* path = gUserVarSystem->getVar("MultiplayerUIPath", "0", true)) path->setText("1");
        gUISystem->pushMenuByName(gUserVarSystem->textByName("UserName").empty() ? "Users" : "Characters");
    }
    if (showMessages) showNetworkMessage("$$NetworkMessageJoinedServer$$");
    if (result == JoinResult::Ok) {
        clientId = id;
        // The type baselines of the game's records follow the identifier
        // once the in-game exchange reads them.
        enterState(ClientState::Joined);
        if (gameStarted) sendReadyToConnect();
        return;
    }
    // A result outside the known refusals is ignored. The state is still Joining then, so the
    // retries go on.
    if (result < JoinResult::IncorrectProtocol || result > JoinResult::ServerFull) return;
    saveGame(false);
    clearGameState();
    socketSetUp = false;
    endConnection(true);
    // Shown after endConnection so that the reason replaces the general disconnect text in the
    // same message box.
    showNetworkMessage(JoinResult::text(result));
}

void ClientSystem::handleReadyToConnectResponse(const SocketAddress& sender, BitStream& message) {
    WorldDescription world;
    if (!readWorldDescription(message, world, false))
        return dropBadMessage(NetMessage::ReadyToConnectResponse, "bad world description");
    // Kept in members because a resent Connect must name the same world, and because the hero
    // takes them over once the Connect is accepted.
    joinAdventureNumber = world.adventureNumber;
    joinWorldNumber = world.seed;
    if (gWorld)
        gWorld->buildIfChanged(world.name, world.adventureNumber, int32_t(world.seed), world.startingLevel,
                               world.difficulty, world.sixth);
    sendConnect(sender, false);
}

// Moves from handshake to game. The world, its secret seed and the observed level are prepared
// before the server's commands run, and ReadyToPlay goes out last, when the client can take
// ServerData.
void ClientSystem::handleConnectResponse(const SocketAddress& sender, BitStream& message) {
    ConnectResponseHead head;
    std::vector<TextCommand> commands;
    if (!readConnectResponseHead(message, head) || !readTextCommandBlock(message, commands))
        return dropBadMessage(NetMessage::ConnectResponse, "cut short");
    lastServerReceived = head.sequence;
    if (gWorld) {
        gWorld->buildIfChanged(head.world.name, head.world.adventureNumber, int32_t(head.world.seed),
                               head.world.startingLevel, head.world.difficulty, head.world.sixth);
        gWorld->applySecretSeed(int32_t(head.world.secretValue));
        if (gMiniMap) gMiniMap->invalidate();
        if (gWorld->isBuilt() && head.level >= 0 && head.level < gWorld->getLevelCount())
            gWorld->addObserver(kClientObserverKey, head.level);
    }
    if (head.level >= 0) currentLevel = head.level;
    // The hero now plays in this world: its file names the world, so that a
    // later Connect to it sends the hero's place, gates and quests as kept.
    // Taken only once accepted, so that a resent Connect says what the first did.
    if (hero) {
        hero->lastAdventureNumber = joinAdventureNumber;
        hero->lastWorldNumber = joinWorldNumber;
    }
    runServerCommands(commands);
    // Moved forward only after the commands have run, since runServerCommands passes it on as the
    // mark of what has already been applied.
    lastServerApplied = lastServerReceived;
    inGame = true;
    enterState(ClientState::ReadyToPlaySent);
    sendSimpleMessage(NetMessage::ReadyToPlay);
    logSent("CS - ReadyToPlay", sender);
    hideMenu("WaitingForServer");
    // A help topic is offered only while the game runs: this one waits for
    // the first state of the game.
    offerMultiplayerHelp = isNetworkGame();
}

// Server lines run through their own entry of the command system, and an unknown one is only
// printed. The caller moves lastServerApplied afterwards.
void ClientSystem::runServerCommands(const std::vector<TextCommand>& commands) {
    TextCommandChannel::runNew(commands, lastServerApplied, [](const std::string& line) {
        if (gCommandSystem && !gCommandSystem->executeFromServer(line))
            printMessage("Unknown command - %s\n", line.c_str());
    });
}

// Applies one update from the server. The blocks have no lengths of their own here, so they must
// be read in exactly this order: acknowledgement, commands, player list, game state, covenant,
// player state and sounds. Even a block that nobody needs is read, to bring the stream to the next
// one. A failed read ends the connection.
void ClientSystem::handleServerData(const SocketAddress& sender, BitStream& message) {
    if (!inGame) return;
    // The first update shows that ReadyToPlay arrived, and entering this state stops its resends.
    // Later calls change nothing.
    enterState(ClientState::InGame);
    // After the type byte a local server's update is read unpacked. That also makes delta false
    // below, so a local game reads whole records and stores no baselines.
    if ((gNetworkSystem && gNetworkSystem->localOnly) || sender.isLoopbackMarker()) message.setBitPacked(false);
    SequenceHead head;
    std::vector<TextCommand> commands;
    if (!readSequenceHead(message, head)) return dropBadMessage(NetMessage::ServerData, "cut short");
    // Acknowledgements are taken even from a late message, because they can release queued
    // commands, and awaitCommandAcknowledgement waits for that.
    channel.acknowledge(head.acknowledged);
    serverAck = std::max(serverAck, head.acknowledged);
    // Has to come before lastServerReceived changes: the gap is measured between the old value and
    // the new one. After 41, an arriving 44 is reported against 41.
    if (gNetworkSystem) gNetworkSystem->reportSequenceGap(sender, head.sequence, lastServerReceived);
    // An older or repeated message only acknowledges.
    if (head.sequence <= lastServerReceived) return;
    if (!readTextCommandBlock(message, commands)) return dropBadMessage(NetMessage::ServerData, "cut short");
    lastServerReceived = head.sequence;
    runServerCommands(commands);
    const bool delta = message.isBitPacked();
    // A packed record is read against the last stored one, and the complete result is recorded
    // during the read. It becomes the next baseline only if the read succeeded.
    if (delta) message.beginReadRecord(baselines.find(NetObjectType::PlayerList, -1, gGameClient), true);
    const bool listRead = readPlayerList(message, playerList);
    if (delta) {
        message.stopRecording();
        if (listRead) baselines.store(NetObjectType::PlayerList, -1, message.takeRecord());
    }
    // Checked after recording has stopped, so the stream is not left in the middle of a record.
    if (!listRead) return dropBadMessage(NetMessage::ServerData, "bad player list");
    if (gGameClient && !gGameClient->readServerState(message, baselines, head.sequence))
        return dropBadMessage(NetMessage::ServerData, "bad game state or entities");
    if (offerMultiplayerHelp) {
        offerMultiplayerHelp = false;
        GameClient::showHelpTopic("Multiplayer");
    }
    // The own covenant's block, into the covenant mirror; without one it is
    // read and dropped.
    covenantRaided = covenantRaiding = false;
    // One bit says whether a covenant block follows; when it is clear, the next thing in the
    // stream is the player state.
    if (message.readBool()) {
        PlayerCovenantClient* mirror = covenantMirror();
        std::unique_ptr<PlayerCovenantClient> scratch;
        // The temporary mirror lives until the end of this block, so the two flags below can still
        // be read from it.
        if (!mirror) mirror = (scratch = std::make_unique<PlayerCovenantClient>()).get();
        if (!mirror->readUpdate(message)) return dropBadMessage(NetMessage::ServerData, "bad covenant block");
        covenantRaided = mirror->underAttack;
        covenantRaiding = mirror->raiding;
    }
    if (message.hasFailed()) return dropBadMessage(NetMessage::ServerData, "cut short");
    if (delta) message.beginReadRecord(baselines.find(NetObjectType::PlayerState, -1, gGameClient), true);
    PlayerClient stand;
    // Without a hero the state is read into a temporary one, which brings the stream to the sound
    // events.
    PlayerClient& reader = hero ? *hero : stand;
    const bool stateRead = reader.readPlayerState(message);
    if (delta) {
        message.stopRecording();
        if (stateRead) baselines.store(NetObjectType::PlayerState, -1, message.takeRecord());
    }
    std::vector<SoundEventRecord> sounds;
    if (!stateRead) {
        printMessage("CR - Broken player state: %s\n", reader.stateFault ? reader.stateFault : "cut short");
        return dropBadMessage(NetMessage::ServerData, reader.stateFault ? reader.stateFault : "cut short");
    }
    if (!readSoundEvents(message, sounds)) return dropBadMessage(NetMessage::ServerData, "cut short");
    playSoundEvents(sounds);
    // Reached only when the whole message was read and applied. A message dropped on the way
    // leaves this mark behind lastServerReceived.
    lastServerApplied = lastServerReceived;
    if (PlayerCovenantClient* mirror = covenantMirror()) mirror->refreshListEntry();
}

// Replaces the world while the connection and its state stay as they are. What belonged to the old
// world goes: the observed level, the entity mirrors, the covenant's contents, the hero's place
// and the stored records.
void ClientSystem::handleNewWorld(BitStream& message) {
    WorldDescription world;
    if (!readWorldDescription(message, world, true)) return dropBadMessage(NetMessage::NewWorld, "bad world");
    if (gWorld) {
        gWorld->buildIfChanged(world.name, world.adventureNumber, int32_t(world.seed), world.startingLevel,
                               world.difficulty, world.sixth);
        gWorld->applySecretSeed(int32_t(world.secretValue));
        // The observer is removed even if the new world was not built, so it does not stay behind
        // on a level of the old one.
        gWorld->removeObserver(kClientObserverKey);
        if (gWorld->isBuilt()) gWorld->addObserver(kClientObserverKey, 0);
    }
    currentLevel = 0;
    if (gGameClient) gGameClient->clearForNewWorld();
    if (PlayerCovenantClient* covenant = covenantMirror()) covenant->reset();
    // Level -1 means that the hero has no place, so getPlayerPosition reports none until the
    // server sends one.
    if (hero) hero->storePosition(WorldPosition{-1, 0.0f, 0.0f, false});
    // Every record of the next ServerData is read against the type baselines.
    baselines.clear();
}

// ---------------------------------------------------------------------------
// Timers, leaving and the state of a game

void ClientSystem::updateConnection(float seconds) {
    findServerAge += seconds;
    // Alive carries the identifier given by JoinResponse, so it is not sent before the join is
    // accepted. Sending it also restarts its own timer through sendToServer.
    if (state != ClientState::Idle && state != ClientState::Joining) {
        aliveTimer -= seconds;
        if (aliveTimer < 0.0f) {
            sendSimpleMessage(NetMessage::Alive);
            logSent("CS - Alive", serverAddress);
        }
    }
    const bool local = (gNetworkSystem && gNetworkSystem->localOnly) || serverAddress.isLoopbackMarker();
    // A local server is not timed, so a long load on this machine does not end the game.
    if (state != ClientState::Idle && !local) {
        silenceTimer -= seconds;
        if (silenceTimer < 0.0f) {
            disconnectFromServer(true, true);
            return;
        }
    }
    if (resendsSuppressed) return;
    stateTimer -= seconds;
    if (stateTimer > 0.0f) return;
    // The count is taken before the resend and written back after it, so a sender that changes
    // state and thereby clears retryCount cannot restart the cycle of routes in retryJoin. Counts
    // 0, 1, 2 and 3 each pick a different one.
    const int32_t retries = retryCount;
    switch (state) {
        case ClientState::Joining:
            retryJoin(retries);
            break;
        case ClientState::ReadyToConnectSent:
            sendReadyToConnect();
            break;
        case ClientState::Connecting:
            sendConnect(serverAddress, true);
            break;
        case ClientState::ReadyToPlaySent:
            sendSimpleMessage(NetMessage::ReadyToPlay);
            logSent("CS - ReadyToPlay", serverAddress);
            break;
        default:
            break;
    }
    retryCount = retries + 1;
    stateTimer = kRetrySeconds;
}

// Goes back from the game to Joined without ending the connection. sendMessage is true when the
// player leaves and false when the server has ended the game; only in the second case are a notice
// and the open end-of-game menus shown.
void ClientSystem::leaveGame(bool sendMessage) {
    static const char* const kKept[] = {"WinGame", "Encyclopedia", "Awards", "Awards2"};
    bool shown[4] = {};
    for (int i = 0; i < 4; ++i) {
        const UIMenu* menu = gUISystem ? gUISystem->findMenu(kKept[i]) : nullptr;
        // Recorded now because resetToMainMenu closes the menus; those that were open are put back
        // at the end.
        shown[i] = menu && menu->isShown();
    }
    // What the server did with our last commands (a trade) belongs in the save.
    if (sendMessage) awaitCommandAcknowledgement(kLeaveAckSeconds);
    saveGame(false);
    clearGameState();
    // clearGameState has just set Idle, so the state is put back here. In this order the client
    // can start another game on the same server without a new Join.
    state = ClientState::Joined;
    if (sendMessage) {
        sendSimpleMessage(NetMessage::LeaveGame);
        logSent("CS - LeaveGame", serverAddress);
    }
    if (gUISystem) gUISystem->resetToMainMenu();
    if (!sendMessage && showMessages) {
        showNetworkMessage("$$NetworkMessageServerLeftGame$$");
        for (int i = 0; i < 4; ++i)
            if (shown[i] && gUISystem) gUISystem->pushPopMenu(kKept[i]);
    }
}

// Ends the connection and the game. The order is fixed: wait for the last commands, save while the
// hero still exists, clear, then send Disconnect, which needs only the identifier and address that
// clearGameState leaves alone.
void ClientSystem::disconnectFromServer(bool sendMessage, bool showMessage) {
    if (sendMessage) awaitCommandAcknowledgement(kLeaveAckSeconds);
    saveGame(false);
    clearGameState();
    if (sendMessage) {
        sendSimpleMessage(NetMessage::Disconnect);
        logSent("CS - Disconnect", serverAddress);
    }
    // The socket itself stays open, so Disconnect can still go out through it. setupSocket closes
    // it at the next start.
    socketSetUp = false;
    if (gUISystem) gUISystem->resetToMainMenu();
    // A disconnect that sends nothing is announced whenever showMessages is on; one that sends a
    // message is announced only if the caller asks as well.
    if (showMessages && (!sendMessage || showMessage)) showNetworkMessage("$$NetworkMessageServerDisconnect$$");
    showMessages = false;
    state = ClientState::Idle;
    multiplayer = false;
}

// During Joining the whole attempt is given up without a message box. Once joined, only the game
// is left and the connection stays.
void ClientSystem::cmdCancelWaitingForServer() {
    if (state == ClientState::Idle) return;
    if (state != ClientState::Joining) {
        leaveGame(true);
        return;
    }
    saveGame(false);
    clearGameState();
    sendSimpleMessage(NetMessage::Disconnect);
    logSent("CS - Disconnect", serverAddress);
    socketSetUp = false;
    if (gUISystem) gUISystem->resetToMainMenu();
    showMessages = false;
    state = ClientState::Idle;
    multiplayer = false;
}

// A network connection counts from Joined onwards, so it is true before the hero is in the world.
// Otherwise the answer is whether a game is running.
bool ClientSystem::isConnected() const {
    if (multiplayer && state != ClientState::Idle) return int32_t(state) >= int32_t(ClientState::Joined);
    return inGame;
}

bool ClientSystem::isNetworkGame() const { return multiplayer && state != ClientState::Idle; }

// The text goes into both the user variable and the widget, and then the box is opened. A second
// call replaces the text, so the latest message is the one seen.
void ClientSystem::showNetworkMessage(const std::string& text) {
    if (UserVar* var = networkMessage_.get()) var->setText(text);
    if (UIWidget* message = gUISystem ? gUISystem->findWidgetIn("MultUserMessage", "Message") : nullptr)
        message->text = text;
    showMenu("MultUserMessage");
}

// Drops the hero, the covenant and the mirrors without saving, so callers that want to keep the
// hero must call saveGame first. It always ends in Idle; a caller that stays connected sets its
// own state afterwards. Address, identifier and socket are left alone.
void ClientSystem::clearGameState() {
    if (gGameClient) gGameClient->setPlayerCovenant(nullptr);
    hero.reset();
    if (gGameClient) gGameClient->reset();
    baselines.clear();
    inGame = false;
    offerMultiplayerHelp = false;
    gameStarted = false;
    state = ClientState::Idle;
    if (gWorld) gWorld->removeObserver(kClientObserverKey);
}

// Builds the hero and the covenant mirror for the next game. existing asks for the saved hero;
// with persistent characters the file is tried in either case. A missing file gives a new hero and
// true, while a file that cannot be used clears everything and returns false.
bool ClientSystem::loadGame(bool existing) {
    const std::string playerName = gUserVarSystem ? gUserVarSystem->textByName("PlayerName") : std::string();
    const bool sharedStash = gGameData && gGameData->useSharedStash;
    // The mirror must exist before the character file is read, because the file's covenant block
    // is read through it.
    PlayerCovenantClient* covenant = makeCovenantMirror();
    if (covenant) {
        // A stash that was refused leaves inventoryLoaded false, and saveGame then does not write
        // over its file with the empty inventory held here.
        if (sharedStash && covenant->inventory)
            covenant->inventoryLoaded =
                sharedstash::loadCovenantStash(*covenant->inventory) != sharedstash::LoadResult::Refused;
        else
            covenant->inventoryLoaded = true;
        if (existing && !playerName.empty()) covenant->loadHistory(playerName);
    }
    hero = std::make_unique<PlayerClient>();
    if (gUserVarSystem) {
        hero->setName(playerName);
        hero->className = gUserVarSystem->textByName("PlayerClass");
    }
    bool fromFile = false;
    if ((gGameData && gGameData->persistentCharacters) || existing) {
        CharacterCovenantBlock block = PlayerCovenantClient::characterBlockOf(covenant);
        CharacterReadOptions options;
        options.placeHero = true;
        options.covenant = &block;
        const CharacterFileStatus status = loadCharacterFile(*hero, playerName, options);
        // A file that is there but cannot be read must not become a new
        // hero that the next save writes over it.
        if (status == CharacterFileStatus::Newer || status == CharacterFileStatus::Unreadable) {
            clearGameState();
            return false;
        }
        fromFile = status == CharacterFileStatus::Loaded;
    }
    if (!fromFile) {
        // Only a new hero takes the covenant name from the user variable.
        if (covenant && gUserVarSystem) covenant->name = gUserVarSystem->textByName("CovenantName");
        existing = false;
    }
    hero->loadSharedStash();
    // A new hero starts with an empty map, never the last hero's.
    if (gWorldMap && fromFile)
        gWorldMap->load(playerName);
    else if (gWorldMap)
        gWorldMap->reset(-1, 0);
    // A hero taken from its file into a new world while its saved world
    // could have been loaded leaves that world behind.
    if (fromFile && !existing && gUserVarSystem && gUserVarSystem->boolByName("WorldAvailableToLoad"))
        ++hero->funStats[CharacterFunStat::GamesAbandoned];
    // True only if a saved hero was asked for and found: existing was cleared above when nothing
    // came from the file.
    characterLoaded = existing;
    if (gUISystem) gUISystem->notifyPlayerChanged();
    return true;
}

// Returns a pointer that GameClient owns; it is valid until the next setPlayerCovenant, which
// clearGameState also calls. When covenants are not in use, any earlier mirror is removed as well.
PlayerCovenantClient* ClientSystem::makeCovenantMirror() {
    if (!gGameClient) return nullptr;
    if (!gGameData || !gGameData->usingCovenants) {
        gGameClient->setPlayerCovenant(nullptr);
        return nullptr;
    }
    auto covenant = std::make_unique<PlayerCovenantClient>();
    PlayerCovenantClient* made = covenant.get();
    gGameClient->setPlayerCovenant(std::move(covenant));
    return made;
}

// Gives null when there is no covenant or when it is of another class, so callers test the result
// each time.
PlayerCovenantClient* ClientSystem::covenantMirror() const {
    return gGameClient ? dynamic_cast<PlayerCovenantClient*>(gGameClient->getPlayerCovenant()) : nullptr;
}

void ClientSystem::saveGame(bool withTextExport) {
    // The text export and the statistics files come with their own screens.
    (void)withTextExport;
    // Does nothing without a real, named hero. That also makes a second call harmless after
    // clearGameState has dropped the hero.
    if (!hero || !gGameClient || hero->name().empty() || hero->fake || hero->previewHero) return;
    PlayerCovenantClient* covenant = covenantMirror();
    if (covenant) {
        if (gGameData && gGameData->useSharedStash && covenant->inventory && covenant->inventoryLoaded)
            sharedstash::saveCovenantStash(*covenant->inventory);
        covenant->saveHistory(hero->name());
    }
    // Done before the block is taken and the file is written, so that both hold the current
    // recruits.
    hero->rebuildRecruitSlots(covenant);
    const CharacterCovenantBlock block = PlayerCovenantClient::characterBlockOf(covenant);
    saveCharacterFile(*hero, covenant ? &block : nullptr);
    hero->saveSharedStash();
    if (gWorldMap) gWorldMap->save(hero->name());
    hero->flushMessageLog();
}

// Holds the program for up to the given seconds so that the server's answer to our last commands
// gets into the save. It returns true at once when there is nothing to wait for, and false when
// time runs out or the game ends meanwhile. Acknowledgements arrive through handleServerData, so
// the loop has to send and receive by itself.
bool ClientSystem::awaitCommandAcknowledgement(float seconds) {
    if (!inGame || !isNetworkGame() || channel.outgoing().empty()) return true;
    // A server of this program runs in this loop: it cannot answer while we wait.
    const bool local = (gNetworkSystem && gNetworkSystem->localOnly) || serverAddress.isLoopbackMarker() ||
                       (gServerHost && gServerHost->running);
    if (local) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<float>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        // The timer is emptied because the update is called with no elapsed time and would
        // otherwise not be due.
        sendTimer = 0.0f;
        sendClientUpdate(0.0f);
        receiveAll();
        if (channel.outgoing().empty()) return true;
        // Handling a message can end the game, for example a Disconnect, and then no
        // acknowledgement can follow.
        if (!inGame) break;
        // A short pause between rounds keeps the wait from using a whole processor core.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    printMessage("CS - No answer to the last command before leaving: saving what the client holds\n");
    return false;
}

void ClientSystem::setSharedHandle(int32_t index, const std::string& name) {
    // The index and the name come from the server: bounded before anything
    // grows, and only a file inside the asset folders.
    if (index < 0 || index >= kMaxSharedHandles) {
        printMessage("CR - Refused shared handle %d\n", index);
        return;
    }
    // Refuses empty names, paths from the root, a step up through two dots and drive letters, so
    // "../a" and "C:a" are both turned away.
    const bool outside = name.empty() || name[0] == '/' || name[0] == '\\' || name.find("..") != std::string::npos ||
                         name.find(':') != std::string::npos;
    if (outside) {
        printMessage("CR - Refused shared handle %d: %s\n", index, name.c_str());
        return;
    }
    // Names and handles grow together, so an index that is valid in one is valid in the other.
    // Index 5 on empty lists makes both six long, with the entries before it left empty.
    if (sharedHandleNames.size() <= size_t(index)) {
        sharedHandleNames.resize(size_t(index) + 1);
        sharedHandles.resize(size_t(index) + 1);
    }
    sharedHandleNames[size_t(index)] = name;
    if (gResourceSystem) gResourceSystem->request(name, sharedHandles[size_t(index)]);
}

std::string ClientSystem::getSharedHandleName(int32_t index) const {
    return index >= 0 && size_t(index) < sharedHandleNames.size() ? sharedHandleNames[size_t(index)] : std::string();
}

// Returns -1 for an index outside the list. playSoundEvents uses this as its range check before it
// takes the handle.
int32_t ClientSystem::getLocalHandle(int32_t index) const {
    return index >= 0 && size_t(index) < sharedHandles.size() ? sharedHandles[size_t(index)].index : -1;
}

// Skips an event whose sound is not known, or when no driver or free channel is there; the others
// still play.
void ClientSystem::playSoundEvents(const std::vector<SoundEventRecord>& events) {
    for (const SoundEventRecord& e : events) {
        const int32_t local = getLocalHandle(e.handle);
        if (local < 0 || !gSoundSystem || !gSoundSystem->driver()) continue;
        // This local name hides the member channel, which carries the text commands.
        SoundChannel* channel = gSoundSystem->findFreeChannel();
        if (!channel) continue;
        // The event holds its own reference while it starts.
        ResourceHandle sound;
        sound = sharedHandles[size_t(e.handle)];
        gSoundSystem->startSound(WorldPosition{e.level, e.x, e.y, true}, channel, sound, e.source, 0, false,
                                 e.minDistance, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// The player list

namespace {
// Gives null for an index outside the list, and the accessors below then return a neutral value.
// An empty slot within the list is still returned; it is recognised by entity -1.
const PlayerListEntry* slotAt(const PlayerList& list, int32_t i) {
    return i >= 0 && size_t(i) < list.slots.size() ? &list.slots[size_t(i)] : nullptr;
}
}  // namespace

int32_t ClientSystem::getPlayerEntityIndex(int32_t i) const {
    const PlayerListEntry* e = slotAt(playerList, i);
    return e ? e->entity : -1;
}
std::string ClientSystem::getPlayerListName(int32_t i) const {
    const PlayerListEntry* e = slotAt(playerList, i);
    return e ? e->name : std::string();
}
int32_t ClientSystem::getPlayerLevel(int32_t i) const {
    const PlayerListEntry* e = slotAt(playerList, i);
    return e ? e->heroLevel : 0;
}
int32_t ClientSystem::getPlayerBarValue(int32_t i) const {
    const PlayerListEntry* e = slotAt(playerList, i);
    return e ? e->health : 0;
}
int32_t ClientSystem::getPlayerBarMax(int32_t i) const {
    const PlayerListEntry* e = slotAt(playerList, i);
    return e ? e->maxHealth : 0;
}
std::string ClientSystem::getPlayerLocationName(int32_t i) const {
    const PlayerListEntry* e = slotAt(playerList, i);
    return e && gWorld ? gWorld->getLevelName(e->level) : std::string();
}
// Finds slots only in a network game; in a local one the answer is always -1. The check for -1
// keeps an empty slot from being taken as a match.
int32_t ClientSystem::findPlayerSlot(int32_t entity) const {
    if (!isNetworkGame() || entity == -1) return -1;
    for (size_t i = 0; i < playerList.slots.size(); ++i)
        if (playerList.slots[i].entity == entity) return int32_t(i);
    return -1;
}
std::string ClientSystem::getPlayerNameByEntity(int32_t entity) const {
    if (entity == -1) return std::string();
    for (const PlayerListEntry& e : playerList.slots)
        if (e.entity == entity) return e.name;
    return std::string();
}
// Counts the slots in use, which may be fewer than the size of the list.
int32_t ClientSystem::countPlayers() const {
    int32_t n = 0;
    for (const PlayerListEntry& e : playerList.slots) n += e.entity != -1 ? 1 : 0;
    return n;
}

// Writes one line for each player, indented by two spaces, with the level's name in brackets when
// the level is known.
void ClientSystem::appendPlayerList(std::string& text) const {
    for (size_t i = 0; i < playerList.slots.size(); ++i) {
        const PlayerListEntry& e = playerList.slots[i];
        // An empty slot is no player: no blank line for it.
        if (e.entity == -1) continue;
        text += "  " + e.name;
        if (e.level != -1) text += " (" + getPlayerLocationName(int32_t(i)) + ")";
        text += "\n";
    }
}

void ClientSystem::appendServerPlayers(std::string& text) const {
    text += "\n\n";
    if (!playerList.slots.empty()) text += "$$ServerPlayers$$:\n";
    appendPlayerList(text);
}

// Adds to the text without clearing it. With both flags set, a hero "Ara" of level 12 gives "Ara -
// $$LevelAbrev$$ 12 " followed by the class name. An unknown entity adds nothing, and an unknown
// class leaves the text ending after the number.
void ClientSystem::appendPlayerInfo(int32_t entity, bool withName, bool withLevel, std::string& text) const {
    if (entity == -1) return;
    const PlayerListEntry* e = nullptr;
    for (const PlayerListEntry& slot : playerList.slots)
        if (slot.entity == entity) e = &slot;
    if (!e) return;
    if (withName) text += e->name;
    if (withName && withLevel) text += " - ";
    if (!withLevel) return;
    text += "$$LevelAbrev$$ " + std::to_string(e->heroLevel) + " ";
    // The hero's class is the entry its mirror names.
    const EntityClient* mirror = getEntityByIndex(entity);
    const DatabaseEntry* entry =
        mirror && mirror->definition >= 0 && gDatabase ? gDatabase->getEntry(mirror->definition) : nullptr;
    const CharacterClass* heroClass = entry && gGameData ? gGameData->findCharacterClass(entry->name) : nullptr;
    if (heroClass) text += heroClass->getDisplayName(nullptr, e->skillTree1, e->skillTree2);
}

// ---------------------------------------------------------------------------
// The hero among the mirrors

EntityClient* ClientSystem::getPlayerEntity() const {
    return hero && gGameClient ? gGameClient->getEntity(hero->entityNumber()) : nullptr;
}

EntityClient* ClientSystem::getEntityByIndex(int32_t n) const {
    return gGameClient ? gGameClient->getEntity(n) : nullptr;
}

// Level -1 stands for no position: outside a game, without a hero, or while the area editor is
// active. The hook may be unset, so it is tested before it is called.
WorldPosition ClientSystem::getPlayerPosition() const {
    const auto& editing = GraphicsSystem::frameHooks.areaEditorActive;
    if (!inGame || !hero || (editing && editing())) return WorldPosition{-1, 0.0f, 0.0f, false};
    return hero->position();
}

int32_t ClientSystem::localPlayerNumber() { return inGame && hero ? hero->entityNumber() : -1; }

bool ClientSystem::localPlayer(int32_t& entity, WorldPosition& position) {
    const WorldPosition at = getPlayerPosition();
    // A level of 0 or more also proves that hero exists, because getPlayerPosition gives -1
    // without one. The next line relies on that.
    if (at.level < 0) return false;
    entity = hero->entityNumber();
    position = at;
    return true;
}

// Returns false and leaves position untouched when the entity has no mirror or no place in the
// world. If the hero itself has no place yet, its mirror is tried like any other.
bool ClientSystem::entityPosition(int32_t entity, WorldPosition& position) {
    if (!inGame) return false;
    // The hero moves ahead of its mirror: its own place is the one heard.
    if (hero && entity != -1 && entity == hero->entityNumber() && hero->position().level >= 0) {
        position = hero->position();
        return true;
    }
    const EntityClient* mirror = getEntityByIndex(entity);
    if (!mirror || mirror->position().level < 0) return false;
    position = mirror->position();
    return true;
}
