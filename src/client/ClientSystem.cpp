// The client host's connection: the socket, the state machine from Join to
// the first ServerData, its timers, the receive dispatch and leaving.
#include "client/ClientSystem.h"

#include <cstdio>

#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "gamedata/GameData.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"
#include "ui/widgets/UIWidget.h"
#include "worldgen/World.h"

ClientSystem* gClientSystem = nullptr;

namespace {
// The client's hero keeps its levels alive under this observer key (the
// server's heroes use their entity numbers, the town counts down from -2).
constexpr int32_t kClientObserverKey = -1;

void showMenu(const char* name) {
    if (gUISystem) gUISystem->setMenuVisible(name, true);
}
void hideMenu(const char* name) {
    if (gUISystem) gUISystem->setMenuVisible(name, false);
}
}  // namespace

ClientSystem::ClientSystem() = default;

ClientSystem::~ClientSystem() {
    if (gNetworkSystem) gNetworkSystem->forgetHeldPackets(socket);
}

void ClientSystem::logSent(const std::string& text, const SocketAddress& address) {
    if (gNetworkSystem) gNetworkSystem->logMessage(text + "\n", address);
}

SocketAddress ClientSystem::localServerAddress() const {
    SocketAddress a;
    makeSocketAddress("127.0.0.1", gNetworkSystem ? gNetworkSystem->portOf(NetVarPortServer) : kPortServer, a);
    return a;
}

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
    if (socketSetUp && multiplayer == multi) return;
    if (!gNetworkSystem) return;
    multiplayer = multi;
    gNetworkSystem->localOnly = !multi;
    gNetworkSystem->init();
    if (socket.isOpen) {
        gNetworkSystem->forgetHeldPackets(socket);
        gNetworkSystem->closeSocket(socket);
    }
    NetworkSocket::setAddress(socket.address, gNetworkSystem->portOf(NetVarPortClient), false, true);
    serverAddress = localServerAddress();
    if (gNetworkSystem->localOnly)
        makeSocketAddress("127.0.0.1", kPortServer, lanBroadcast);
    else
        makeSocketAddress("255.255.255.255", kPortServer, lanBroadcast);
    if (!socket.open(true)) {
        if (gPlatformSystem) gPlatformSystem->fatalError("Failed to setup networking socket!");
        return;
    }
    gNetworkSystem->flushSocket(socket);
    socketSetUp = true;
}

void ClientSystem::startGame(bool multi, bool networkJoin) {
    if (!socketSetUp || multiplayer != multi) setupSocket(multi);
    if (gUISystem) {
        gUISystem->hideAllMenus();
        gUISystem->showDefaultMenus();
    }
    if (state == ClientState::Joined) {
        sendReadyToConnect();
    } else {
        if (!networkJoin) serverAddress = localServerAddress();
        sendJoin(serverAddress, networkJoin);
    }
    gameStarted = true;
    silenceTimer = kSilenceAfterJoinSeconds;
}

void ClientSystem::sendToServer(BitStream& message, const SocketAddress& address) {
    if (!gNetworkSystem || message.empty()) return;
    aliveTimer = kAliveSeconds;
    message.rewind();
    message.setBitPacked(true);
    const int32_t type = int32_t(message.readUInt(8));
    const bool local = gNetworkSystem->localOnly || address.isLoopbackMarker();
    if (gNetworkSystem->needsScramble(type, address)) message.scramble(clientId);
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

void ClientSystem::sendJoin(const SocketAddress& address, bool networkJoin) {
    serverAddress = address;
    if (!networkJoin) serverAddress.family = kAddressFamilyLoopback;
    const bool expansion = gPlatformSystem && gPlatformSystem->expansionPresent;
    JoinRequest join;
    join.protocol = protocolNumber(expansion);
    join.name = gUserVarSystem ? gUserVarSystem->textByName("PlayerName") : std::string();
    join.dataRate = recvDataRate_.get() ? recvDataRate_.get()->intValue : 6000;
    join.lowBandwidth = lowBandwidth_.get() && lowBandwidth_.get()->intValue != 0;
    join.password = gUserVarSystem ? gUserVarSystem->textByName("ClientPassword") : std::string();
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::Join);
    writeJoin(m, join);
    sendToServer(m, serverAddress);
    logSent("CS - Join", serverAddress);
    showMessages = networkJoin;
    lastServerReceived = -1;
    lastServerApplied = -1;
    ownSequence = 0;
    channel.clear();
    playerList = PlayerList();
    resetSendTimer();
    enterState(ClientState::Joining);
    if (showMessages) showMenu("WaitingForServer");
}

void ClientSystem::sendReadyToConnect() {
    sendSimpleMessage(NetMessage::ReadyToConnect);
    logSent("CS - ReadyToConnect", serverAddress);
    enterState(ClientState::ReadyToConnectSent);
    if (showMessages) showMenu("WaitingForServer");
}

void ClientSystem::sendConnect(const SocketAddress& address, bool isResend) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::Connect);
    // The covenant's part comes first once covenant mirrors exist.
    if (hero)
        hero->writeNewCharacter(m);
    else
        writeNewCharacter(m, NewCharacter{});
    const bool local = (gNetworkSystem && gNetworkSystem->localOnly) || address.isLoopbackMarker();
    // A resent Connect keeps its fragment identifier, so the server sees the
    // same message again.
    if (isResend && !local && m.size() > kFragmentPayloadBytes && gNetworkSystem)
        gNetworkSystem->forcedFragmentId = gNetworkSystem->nextFragmentId - 1;
    sendToServer(m, address);
    if (gNetworkSystem) gNetworkSystem->forcedFragmentId = -1;
    logSent("CS - Connect", address);
    serverAddress = address;
    enterState(ClientState::Connecting);
}

void ClientSystem::retryJoin(int32_t count) {
    // The master server's join variants come with the server browser; until
    // then every retry is a plain Join.
    (void)count;
    sendJoin(serverAddress, showMessages);
}

// ---------------------------------------------------------------------------
// Receiving

void ClientSystem::receiveAll() {
    if (!gNetworkSystem) return;
    for (int32_t i = 0; i < 10000 && socket.hasData(); ++i) {
        SocketAddress sender;
        BitStream message;
        gNetworkSystem->receivePacket(sender, message, socket);
        if (!message.empty()) handleServerMessage(sender, message);
    }
}

bool ClientSystem::isMessageAcceptable(int32_t type, const SocketAddress& sender) const {
    using namespace NetMessage;
    if ((gNetworkSystem && gNetworkSystem->localOnly) || sender.isLoopbackMarker()) return true;
    if (type == NotLoggedIntoMasterServer) return true;
    // Only the server's host; its port may differ. Pieces too: a stranger's
    // would join the server's message.
    const bool fromServerHost = sender.address == serverAddress.address && sender.family == serverAddress.family;
    if (type == Fragment) return fromServerHost;
    if (type != FindServerResponse && !fromServerHost) return false;
    switch (state) {
        case ClientState::Idle:
            if (type == FindServerResponse) return true;
            break;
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
    const int32_t s = int32_t(state);
    if (type == NewWorld) return s > int32_t(ClientState::ReadyToConnectSent);
    if (type == Disconnect || type == Alive || type == OutOfGameServerData) return s >= int32_t(ClientState::Joined);
    if (type == LeaveGame) return s >= int32_t(ClientState::ReadyToConnectSent);
    return false;
}

void ClientSystem::dropBadMessage(int32_t type, const char* reason) {
    printMessage("CR - Dropped %s: %s\n", NetMessage::name(type), reason);
    showMessages = true;
    disconnectFromServer(true, true);
}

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
            if (id != clientId) break;
            if (type == LeaveGame) {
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
                assembler.reset();
                if (!whole.empty() && whole.data()[0] != Fragment) handleServerMessage(sender, whole);
            }
            return;
        }
        case JoinInvite:
            sendJoin(sender, true);
            break;
        default:
            // Discovery and the master server come with their own work.
            break;
    }
    if (type != Alive) assembler.reset();
}

void ClientSystem::endConnection(bool showDisconnect) {
    if (gUISystem) gUISystem->resetToMainMenu();
    if (showDisconnect && showMessages) showNetworkMessage("$$NetworkMessageServerDisconnect$$");
    showMessages = false;
    state = ClientState::Idle;
    multiplayer = false;
}

void ClientSystem::handleJoinResponse(const SocketAddress& sender, BitStream& message) {
    const int32_t result = message.readInt(32);
    uint32_t id = 0;
    if (result == JoinResult::Ok) id = message.readUInt(32);
    if (message.hasFailed()) return dropBadMessage(NetMessage::JoinResponse, "cut short");
    serverAddress = sender;
    hideMenu("WaitingForServer");
    hideMenu("MultInternet");
    if (showMessages) showNetworkMessage("$$NetworkMessageJoinedServer$$");
    if (result == JoinResult::Ok) {
        clientId = id;
        // The type baselines of the game's records follow the identifier
        // once the in-game exchange reads them.
        enterState(ClientState::Joined);
        if (gameStarted) sendReadyToConnect();
        return;
    }
    if (result < JoinResult::IncorrectProtocol || result > JoinResult::ServerFull) return;
    saveGame(false);
    clearGameState();
    socketSetUp = false;
    endConnection(true);
    showNetworkMessage(JoinResult::text(result));
}

void ClientSystem::handleReadyToConnectResponse(const SocketAddress& sender, BitStream& message) {
    WorldDescription world;
    if (!readWorldDescription(message, world, false))
        return dropBadMessage(NetMessage::ReadyToConnectResponse, "bad world description");
    if (gWorld)
        gWorld->buildIfChanged(world.name, world.adventureNumber, int32_t(world.seed), world.startingLevel,
                               world.difficulty, world.sixth);
    sendConnect(sender, false);
}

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
        if (gWorld->isBuilt() && head.level >= 0 && head.level < gWorld->getLevelCount())
            gWorld->addObserver(kClientObserverKey, head.level);
    }
    if (head.level >= 0) {
        currentLevel = head.level;
        if (hero) hero->position.level = head.level;
    }
    runServerCommands(commands);
    lastServerApplied = lastServerReceived;
    inGame = true;
    enterState(ClientState::ReadyToPlaySent);
    sendSimpleMessage(NetMessage::ReadyToPlay);
    logSent("CS - ReadyToPlay", sender);
    hideMenu("WaitingForServer");
}

void ClientSystem::runServerCommands(const std::vector<TextCommand>& commands) {
    TextCommandChannel::runNew(commands, lastServerApplied, [](const std::string& line) {
        if (gCommandSystem && !gCommandSystem->executeFromServer(line))
            printMessage("Unknown command - %s\n", line.c_str());
    });
}

void ClientSystem::handleServerData(const SocketAddress& sender, BitStream& message) {
    if (!inGame) return;
    enterState(ClientState::InGame);
    if ((gNetworkSystem && gNetworkSystem->localOnly) || sender.isLoopbackMarker()) message.setBitPacked(false);
    SequenceHead head;
    std::vector<TextCommand> commands;
    if (!readSequenceHead(message, head) || !readTextCommandBlock(message, commands))
        return dropBadMessage(NetMessage::ServerData, "cut short");
    channel.acknowledge(head.acknowledged);
    serverAck = head.acknowledged;
    if (gNetworkSystem) gNetworkSystem->reportSequenceGap(sender, head.sequence, lastServerReceived);
    if (head.sequence <= lastServerReceived) return;
    lastServerReceived = head.sequence;
    runServerCommands(commands);
    // The player list, the game state, the entities, the hero and the sounds
    // follow with the in-game exchange.
    lastServerApplied = lastServerReceived;
}

void ClientSystem::handleNewWorld(BitStream& message) {
    WorldDescription world;
    if (!readWorldDescription(message, world, true)) return dropBadMessage(NetMessage::NewWorld, "bad world");
    if (gWorld) {
        gWorld->buildIfChanged(world.name, world.adventureNumber, int32_t(world.seed), world.startingLevel,
                               world.difficulty, world.sixth);
        gWorld->applySecretSeed(int32_t(world.secretValue));
        gWorld->removeObserver(kClientObserverKey);
        if (gWorld->isBuilt()) gWorld->addObserver(kClientObserverKey, 0);
    }
    currentLevel = 0;
    if (hero) hero->position = WorldPosition{0, 0.0f, 0.0f, true};
}

// ---------------------------------------------------------------------------
// Timers, leaving and the state of a game

void ClientSystem::updateConnection(float seconds) {
    if (state != ClientState::Idle && state != ClientState::Joining) {
        aliveTimer -= seconds;
        if (aliveTimer < 0.0f) {
            sendSimpleMessage(NetMessage::Alive);
            logSent("CS - Alive", serverAddress);
        }
    }
    const bool local = (gNetworkSystem && gNetworkSystem->localOnly) || serverAddress.isLoopbackMarker();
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

void ClientSystem::leaveGame(bool sendMessage) {
    static const char* const kKept[] = {"WinGame", "Encyclopedia", "Awards", "Awards2"};
    bool shown[4] = {};
    for (int i = 0; i < 4; ++i) {
        const UIMenu* menu = gUISystem ? gUISystem->findMenu(kKept[i]) : nullptr;
        shown[i] = menu && menu->isShown();
    }
    saveGame(false);
    clearGameState();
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

void ClientSystem::disconnectFromServer(bool sendMessage, bool showMessage) {
    saveGame(false);
    clearGameState();
    if (sendMessage) {
        sendSimpleMessage(NetMessage::Disconnect);
        logSent("CS - Disconnect", serverAddress);
    }
    socketSetUp = false;
    if (gUISystem) gUISystem->resetToMainMenu();
    if (showMessages && (!sendMessage || showMessage)) showNetworkMessage("$$NetworkMessageServerDisconnect$$");
    showMessages = false;
    state = ClientState::Idle;
    multiplayer = false;
}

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

bool ClientSystem::isConnected() const {
    if (multiplayer && state != ClientState::Idle) return int32_t(state) >= int32_t(ClientState::Joined);
    return inGame;
}

bool ClientSystem::isNetworkGame() const { return multiplayer && state != ClientState::Idle; }

void ClientSystem::showNetworkMessage(const std::string& text) {
    if (UserVar* var = networkMessage_.get()) var->setText(text);
    if (UIWidget* message = gUISystem ? gUISystem->findWidgetIn("MultUserMessage", "Message") : nullptr)
        message->text = text;
    showMenu("MultUserMessage");
}

void ClientSystem::clearGameState() {
    hero.reset();
    inGame = false;
    gameStarted = false;
    state = ClientState::Idle;
    if (gWorld) gWorld->removeObserver(kClientObserverKey);
}

bool ClientSystem::loadGame(bool existing) {
    hero = std::make_unique<PlayerClient>();
    if (gUserVarSystem) {
        hero->name = gUserVarSystem->textByName("PlayerName");
        hero->className = gUserVarSystem->textByName("PlayerClass");
    }
    // No character file is kept yet: every character counts as new.
    (void)existing;
    characterLoaded = false;
    if (gUISystem) gUISystem->notifyPlayerChanged();
    return true;
}

void ClientSystem::saveGame(bool withTextExport) {
    // The character, stash and statistics files come with the characters.
    (void)withTextExport;
}

void ClientSystem::setSharedHandle(int32_t index, const std::string& name) {
    // The index comes from the server: bounded before anything grows.
    if (index < 0 || index >= kMaxSharedHandles) return;
    if (sharedHandleNames.size() <= size_t(index)) sharedHandleNames.resize(size_t(index) + 1);
    sharedHandleNames[size_t(index)] = name;
}

std::string ClientSystem::getSharedHandleName(int32_t index) const {
    return index >= 0 && size_t(index) < sharedHandleNames.size() ? sharedHandleNames[size_t(index)] : std::string();
}
