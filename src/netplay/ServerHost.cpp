// The server host's connections: receive dispatch, the acceptance table and
// the join sequence up to playing.
#include "netplay/ServerHost.h"

#include <sys/random.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/console/CommandSystem.h"
#include "engine/console/ProfileSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "gamedata/GameData.h"
#include "netplay/MasterListing.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerCovenant.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "shared/PlayerNames.h"
#include "worldgen/PathFinder.h"
#include "worldgen/World.h"

// Null when there is no listing, so the uses below test it first; without one, AssistedJoin
// messages are ignored.
MasterListing* gMasterListing = nullptr;
// setSendInterval reads the server's rate cap through this and falls back to 10000 while it is
// null.
ServerHost* gServerHost = nullptr;

namespace {
// A client identifier nobody can predict from what the game draws; never 0.
uint32_t newClientId() {
    uint32_t id = 0;
    // Zero doubles as the retry mark: a failed or partial read puts id back to 0, so the loop ends
    // only on four filled bytes that are not all zero.
    while (id == 0)
        if (getrandom(&id, sizeof id, 0) != ssize_t(sizeof id)) id = 0;
    return id;
}

// The cursor kind whose target is an index into the covenants.
constexpr int32_t kCursorCovenant = 30;

// The port is part of a connection's identity, so two clients on one machine stay apart.
// addPendingJoin leaves the port out when it counts joins per machine.
bool isSameAddress(const SocketAddress& a, const SocketAddress& b) {
    return a.family == b.family && a.port == b.port && a.address == b.address;
}
}  // namespace

// Without a world the defaults go out, with adventure number -1. The secret value is always filled
// in here; the withSecret argument of the writer decides whether it travels.
WorldDescription describeWorld() {
    WorldDescription d;
    if (!gWorld) return d;
    d.adventureNumber = gWorld->worldSizeEntry;
    d.seed = uint32_t(gWorld->seed);
    d.name = gWorld->name;
    d.startingLevel = gWorld->startLevelOffset;
    d.secretValue = uint32_t(gWorld->secretSeed);
    d.difficulty = gWorld->difficulty;
    d.sixth = gWorld->mapMask;
    return d;
}

// ---------------------------------------------------------------------------
// Connections

bool NetConnection::isLocal() const {
    // Local connections get messages of any size unfragmented, send at the shortest interval and
    // count as the host in isHost.
    return address.isLoopbackMarker() || (gNetworkSystem && gNetworkSystem->localOnly);
}

ServerHost::ServerHost() = default;

ServerHost::~ServerHost() {
    if (gNetworkSystem) gNetworkSystem->forgetHeldPackets(socket);
}

// Gives a slot at once, which handleJoin does for local clients only. Others wait in pendingJoins
// and reach placeConnection from handlePendingMessage.
NetConnection* ServerHost::addConnection(const SocketAddress& address) {
    auto made = std::make_unique<NetConnection>();
    made->address = address;
    return placeConnection(std::move(made));
}

// Takes the first empty slot before growing the table, so with slots A, empty, C the newcomer gets
// index 1. The returned pointer outlives a growth of the vector, because it points to the
// connection and not to the slot.
NetConnection* ServerHost::placeConnection(std::unique_ptr<NetConnection> made) {
    NetConnection* c = made.get();
    for (auto& slot : slots) {
        if (!slot) {
            slot = std::move(made);
            return c;
        }
    }
    slots.push_back(std::move(made));
    return c;
}

// The slot is emptied, not erased, so the indices of the other connections stay as they are. The
// connection itself is destroyed here: callers that still hold its pointer may only compare it, as
// slotOf does.
void ServerHost::removeConnection(NetConnection* connection) {
    for (auto& slot : slots)
        if (slot.get() == connection) slot.reset();
}

NetConnection* ServerHost::findConnectionByAddress(const SocketAddress& address) const {
    for (const auto& slot : slots)
        if (slot && isSameAddress(slot->address, address)) return slot.get();
    return nullptr;
}

// Pending joins live outside the slots, so getConnectionCount and findConnectionByName do not see
// them.
NetConnection* ServerHost::findPendingJoin(const SocketAddress& address) const {
    for (const auto& pending : pendingJoins)
        if (isSameAddress(pending->address, address)) return pending.get();
    return nullptr;
}

NetConnection* ServerHost::addPendingJoin(const SocketAddress& address) {
    // The newest join wins: a flood ages out its own joins, never a slot.
    size_t fromAddress = 0;
    // Counted without the port: joins from many ports of one machine share one allowance.
    for (const auto& pending : pendingJoins)
        fromAddress += pending->address.address == address.address && pending->address.family == address.family;
    if (fromAddress >= kPendingJoinsPerAddress) {
        // Joins are only appended, so the first match is this address's oldest. The break is
        // needed because erase invalidates the iterator.
        for (auto it = pendingJoins.begin(); it != pendingJoins.end(); ++it)
            if ((*it)->address.address == address.address && (*it)->address.family == address.family) {
                pendingJoins.erase(it);
                break;
            }
    }
    // Runs after the per-address step, so a sender over its own allowance has already made room
    // from its own joins. The front is the oldest join of any address.
    if (pendingJoins.size() >= kPendingJoins) pendingJoins.erase(pendingJoins.begin());
    auto made = std::make_unique<NetConnection>();
    made->address = address;
    made->pendingTimer = kPendingJoinSeconds;
    pendingJoins.push_back(std::move(made));
    return pendingJoins.back().get();
}

// Destroys the pending connection, so the caller's pointer is dead afterwards.
void ServerHost::removePendingJoin(NetConnection* pending) {
    pendingJoins.erase(
        std::remove_if(pendingJoins.begin(), pendingJoins.end(), [&](const auto& p) { return p.get() == pending; }),
        pendingJoins.end());
}

// Prints at most one line per kind and second and counts the rest for flushRefusals. Refusals of
// one kind at 10.0, 10.3 and 10.9 seconds print the first; a flush from 11.0 on reports 2 more and
// quotes the third. If another refusal is printed before that flush, the count stays and waits a
// further second.
void ServerHost::logRefusal(const char* kind, const std::string& line) {
    auto it = std::find_if(refusals_.begin(), refusals_.end(), [&](const RefusalCount& r) { return r.kind == kind; });
    if (it == refusals_.end()) {
        // The -1 means never logged, so the first refusal of a kind is printed whatever the clock
        // says.
        refusals_.push_back(RefusalCount{kind, std::string(), -1.0f, 0});
        // push_back may have moved the storage, so the iterator is taken anew.
        it = refusals_.end() - 1;
    }
    // A peer that sends thousands must not write thousands of lines.
    if (it->loggedAt >= 0.0f && networkSeconds_ - it->loggedAt < 1.0f) {
        ++it->unlogged;
        it->lastLine = line;
        return;
    }
    printMessage("%s\n", line.c_str());
    it->loggedAt = networkSeconds_;
}

// Reports what logRefusal held back, once a second has passed since the kind's last line.
// Restarting loggedAt here makes the summary count as that second's line.
void ServerHost::flushRefusals() {
    for (RefusalCount& r : refusals_) {
        if (r.unlogged == 0 || networkSeconds_ - r.loggedAt < 1.0f) continue;
        printMessage("SR - %d more refused (%s), the last: %s\n", r.unlogged, r.kind.c_str(), r.lastLine.c_str());
        r.unlogged = 0;
        r.loggedAt = networkSeconds_;
    }
}

// Finds the connection by its hero, so a client that has joined but has no hero yet is not found
// this way.
ServerConnection* ServerHost::findConnection(const Player* player) {
    if (!player) return nullptr;
    for (const auto& slot : slots)
        if (slot && slot->hero.get() == player) return slot.get();
    return nullptr;
}

// Ignores case, so "Kay" and "kay" are the same name to makeUniqueName as well.
NetConnection* ServerHost::findConnectionByName(const std::string& name) const {
    for (const auto& slot : slots)
        if (slot && compareNoCase(slot->name(), name) == 0) return slot.get();
    return nullptr;
}

// Emptied slots stay in the vector, so its size would count clients that have left.
int32_t ServerHost::getConnectionCount() const {
    return int32_t(std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s != nullptr; }));
}

// Gives 4 when the variable does not exist. Zero or less becomes 1, both in the result and in the
// variable.
int32_t ServerHost::getMaxPlayers() {
    int32_t n = maxPlayers_.get() ? maxPlayers_.get()->intValue : 4;
    if (n <= 0) {
        // The corrected value at once: a bad setting must not refuse the
        // first player.
        if (UserVar* var = maxPlayers_.get()) var->setInt(1);
        n = 1;
    }
    return n;
}

std::string ServerHost::getPlayerName(const Player* player) const {
    for (const auto& slot : slots)
        if (slot && player && slot->hero.get() == player) return slot->name();
    return std::string();
}

// Returns -1 both when no local client is connected and when the local client has no hero yet.
int32_t ServerHost::getLocalPlayerIndex() const {
    for (const auto& slot : slots)
        if (slot && slot->isLocal()) return slot->hero.get() ? slot->hero.get()->entityNumber() : -1;
    return -1;
}

// A missing variable and an empty value both mean that no password is asked.
bool ServerHost::hasPassword() const { return password_.get() && !password_.get()->value.empty(); }

bool ServerHost::checkPassword(const std::string& text) const {
    // The order matters: hasPassword has already established that the variable exists before its
    // value is read. The comparison is exact, case included.
    return !hasPassword() || password_.get()->value == text;
}

// Appends 2 to 99 until no slot holds the name: with "Kay" and "Kay2" taken, the result is "Kay3".
// When all of these are taken the name comes back unchanged, so callers cannot count on
// uniqueness.
std::string ServerHost::makeUniqueName(const std::string& name) const {
    if (!findConnectionByName(name)) return name;
    for (int32_t n = 2; n <= 99; ++n) {
        std::string candidate = name + std::to_string(n);
        if (!findConnectionByName(candidate)) return candidate;
    }
    return name;
}

// Compares the pointer and never follows it. dispatch and handleClientData use this to ask whether
// a connection survived the handling of its own message.
int32_t ServerHost::slotOf(const NetConnection* connection) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (connection && slots[i].get() == connection) return int32_t(i);
    return -1;
}

// Null for an emptied slot as well as for an index outside the table, -1 included.
NetConnection* ServerHost::connectionAt(int32_t slot) const {
    return slot >= 0 && size_t(slot) < slots.size() ? slots[size_t(slot)].get() : nullptr;
}

int32_t ServerHost::clientIndexOf(const ServerConnection* connection) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (connection && slots[i].get() == connection) return int32_t(i);
    return -1;
}

// The message goes first, because it needs the connection's address and identifier; then the hero
// leaves the game, and last the connection is destroyed. A connection that holds no slot is
// ignored.
void ServerHost::disconnect(ServerConnection* connection) {
    const int32_t slot = clientIndexOf(connection);
    if (slot < 0) return;
    NetConnection* c = slots[size_t(slot)].get();
    sendSimpleMessage(c, NetMessage::Disconnect);
    logSent("SS - Disconnect", c->address);
    releasePlayer(c);
    removeConnection(c);
}

// Tries the slot first and falls back to the hero who sent the command. The downcast holds because
// findConnection returns only pointers taken from slots, and those are NetConnections.
bool ServerHost::isHost(int32_t slot, CommandSender* player) {
    const NetConnection* c = connectionAt(slot);
    if (!c) {
        if (const auto* hero = dynamic_cast<const Player*>(player))
            c = static_cast<const NetConnection*>(findConnection(hero));
    }
    return c && c->isLocal();
}

// Takes the hero and its covenant out of the game but keeps the connection, back in the Joined
// state. LeaveGame ends here, and the client may send ReadyToConnect again without a new Join;
// callers that want the connection gone follow with removeConnection.
void ServerHost::releasePlayer(NetConnection* connection) {
    if (!connection) return;
    Player* leaver = connection->hero.get();
    // Looked up before the hero is deleted, since the covenant is reached through the hero and is
    // removed after it.
    auto* covenant = leaver ? dynamic_cast<PlayerCovenant*>(leaver->covenant()) : nullptr;
    if (Player* hero = connection->hero.get()) {
        // The others hear of it while the hero still has its connection.
        if (gGame) {
            gGame->roster().onPlayerLeft(hero);
            gGame->deleteEntity(hero, false);
        }
    }
    connection->hero = nullptr;
    // The leaver's covenant goes with it: its town, members and entry.
    if (gGame && covenant) gGame->diplomacy().removePlayerCovenant(covenant);
    connection->state = ServerConnectionState::Joined;
}

// ---------------------------------------------------------------------------
// Sending

void ServerHost::logSent(const std::string& text, const SocketAddress& address) {
    if (gNetworkSystem) gNetworkSystem->logMessage(text + "\n", address);
}

// Sends one finished message whole or in pieces. The stream is the caller's own and may be
// scrambled in place, so whoever wants to send the same bytes again must copy them first. A null
// connection or an empty message sends nothing.
void ServerHost::sendToConnection(BitStream& message, NetConnection* connection) {
    if (!connection || !gNetworkSystem || message.empty()) return;
    ProfileScope send(ProfileNetworkSend);
    // Whatever is sent restarts the keep-alive wait.
    connection->keepAliveTimer = kKeepAliveSeconds;
    message.rewind();
    message.setBitPacked(true);
    // The type is read back from the stream because it helps decide whether this message is
    // scrambled. That needs the rewind and the bit-packed mode set just before.
    const int32_t type = int32_t(message.readUInt(8));
    const SocketAddress& to = connection->address;
    if (gNetworkSystem->needsScramble(type, to)) message.scramble(connection->clientId);
    if (!connection->isLocal() && message.size() > kFragmentPayloadBytes)
        gNetworkSystem->sendFragmented(socket, to, message);
    else
        gNetworkSystem->sendPacket(message, socket, to);
}

void ServerHost::sendSimpleMessage(NetConnection* connection, int32_t type) {
    if (!connection) return;
    BitStream m;
    writeShortMessage(m, type, connection->clientId);
    sendToConnection(m, connection);
}

// Sets the wait before the next send so that the bytes just sent fit the data rate. At a rate of
// 5000, 472 bytes give (472 + 28) / 5000 = 0.1 seconds, while 100 bytes give 0.0256 and are raised
// to the minimum of 0.05.
void NetConnection::setSendInterval(int32_t bytes) {
    int32_t rate = dataRate;
    const int32_t serverMax = gServerHost ? gServerHost->maxDataRate() : 10000;
    if (serverMax < rate) rate = serverMax;
    // The rate comes from the client's Join, so zero or a negative number can arrive here. The
    // lower bound keeps the division below meaningful: a rate of 0 counts as 1000.
    rate = std::clamp(rate, 1000, 100000);
    // Until the client has acknowledged sequence 5 it gets no more than 5000, whatever rate it
    // asked for.
    if (clientAck < 5) rate = std::min(rate, 5000);
    float interval = float(bytes + 28) / float(rate);
    if (isLocal() || interval < 0.05f) interval = 0.05f;
    sendTimer = interval;
}

// Drops what the client has confirmed. Messages can arrive out of order, so clientAck only rises:
// an acknowledgement of 7 after one of 9 leaves it at 9.
void NetConnection::acknowledge(int32_t ack) {
    clientAck = std::max(clientAck, ack);
    channel.acknowledge(ack);
    removals.erase(
        std::remove_if(removals.begin(), removals.end(), [ack](const Removal& r) { return r.sequence <= ack; }),
        removals.end());
    // Only a pending ServerData is released by its sequence. A pending ConnectResponse stays for
    // resending until handleReadyToPlay clears it.
    if (pendingType == NetMessage::ServerData && pendingServerDataSequence <= ack) {
        pending.clear();
        pendingType = NetMessage::None;
        pendingFragmentId = -1;
    }
}

// Forgets everything tied to the old numbering, so a client that starts again at sequence 0 is
// newer than lastReceived at -1. The identifier, name, data rate, state and ownSequence are left
// as they are.
void NetConnection::restartExchange() {
    lastReceived = -1;
    lastRun = -1;
    clientAck = -1;
    channel.clear();
    baselines.clear();
    removals.clear();
    sounds.clear();
    pending.clear();
    pendingType = NetMessage::None;
    pendingFragmentId = -1;
    pendingServerDataSequence = -1;
    positionRefused = false;
}

// Reaches only clients with a hero, so joined clients still waiting to enter the game hear
// nothing.
void ServerHost::broadcastText(const std::string& text) {
    for (const auto& slot : slots)
        if (slot && slot->hero.get()) slot->queueText(text);
}

// ---------------------------------------------------------------------------
// Receiving

void ServerHost::receiveAll() {
    if (!gNetworkSystem) return;
    // Bounded, so that a flood cannot hold the frame.
    for (int32_t i = 0; i < 10000 && socket.hasData(); ++i) {
        SocketAddress sender;
        BitStream message;
        gNetworkSystem->receivePacket(sender, message, socket);
        // receivePacket can leave the message empty; such a turn still counts towards the bound of
        // the loop.
        if (!message.empty()) handleClientMessage(sender, message);
    }
}

// Decides by connection state what a sender may send, before a handler sees the message. The usual
// path is Join, ReadyToConnect, Connect, ReadyToPlay, then ClientData, and repeats of the earlier
// steps are let through where an answer may have been lost.
bool ServerHost::isMessageAcceptable(int32_t type, const NetConnection* c, const SocketAddress& sender) const {
    using namespace NetMessage;
    // Local senders pass with any type in any state, even without a connection, so the handlers
    // have to test for a null connection themselves.
    if ((gNetworkSystem && gNetworkSystem->localOnly) || sender.isLoopbackMarker()) return true;
    if (type == FindServer || type == Fragment || type == AssistedJoin || type == NotLoggedIntoMasterServer)
        return true;
    // A sender without a connection can only begin with Join, apart from the types let through
    // above.
    if (!c) return type == Join;
    switch (c->state) {
        case ServerConnectionState::Joined:
            if (type == Join || (type == ReadyToConnect && running)) return true;
            break;
        case ServerConnectionState::ReadyToConnect:
            if ((type == ReadyToConnect || type == Connect) && running) return true;
            break;
        // Connect is still accepted here so that handleConnect can repeat its answer instead of
        // building a second hero.
        case ServerConnectionState::Connected:
            if ((type == Connect || type == ReadyToPlay) && running) return true;
            break;
        case ServerConnectionState::Playing:
            if (type == ClientData && running) return true;
            break;
    }
    // Reached by a break from each state: these three are accepted whatever the state is.
    if (type == Disconnect || type == Alive || type == OutOfGameClientData) return true;
    // A LeaveGame that arrives twice is refused the second time, since releasePlayer has put the
    // state back to Joined.
    return type == LeaveGame && c->state != ServerConnectionState::Joined;
}

// Logs the reason and ends the connection, if there is one. A connection held in a slot is
// destroyed on return, which is why callers return at once. With a null connection only the log
// line is written.
void ServerHost::dropBadMessage(NetConnection* connection, const SocketAddress& sender, int32_t type,
                                const char* reason) {
    logRefusal(NetMessage::name(type), std::string("SR - Dropped ") + NetMessage::name(type) + " from " +
                                           socketAddressToText(sender) + ": " + reason);
    if (!connection) return;
    sendSimpleMessage(connection, NetMessage::Disconnect);
    logSent("SS - Disconnect", connection->address);
    releasePlayer(connection);
    removeConnection(connection);
}

// Entry for each received message and again for each one put together from fragments. The sender's
// address picks the connection; a sender with only a pending join is handled apart. The others
// pass the state gate, are unscrambled with the connection's identifier and go to dispatch.
void ServerHost::handleClientMessage(const SocketAddress& sender, BitStream& message) {
    NetConnection* connection = findConnectionByAddress(sender);
    message.rewind();
    message.setBitPacked(true);
    const int32_t type = int32_t(message.readUInt(8));
    // A message shorter than the 8 bits of its type is ignored without a log line.
    if (message.hasFailed()) return;
    if (!connection) {
        if (NetConnection* pending = findPendingJoin(sender))
            return handlePendingMessage(pending, sender, message, type);
    }
    if (!isMessageAcceptable(type, connection, sender)) {
        logRefusal("unacceptable", "SR - Unacceptable message " + std::to_string(type));
        return;
    }
    // Only what the connection may send keeps it alive.
    if (connection) connection->silenceTimer = kSilenceSeconds;
    if (connection && gNetworkSystem && gNetworkSystem->needsScramble(type, sender))
        message.scramble(connection->clientId);
    dispatch(connection, sender, message, type);
}

// Hands the message to its handler; the connection may be null. Cases that break reach the
// assembler reset at the end, so a whole message discards a half-received set of pieces. Cases
// that return skip it, which Fragment must do or each piece would wipe the ones before it.
void ServerHost::dispatch(NetConnection* connection, const SocketAddress& sender, BitStream& message, int32_t type) {
    using namespace NetMessage;
    if (type != ClientData && type != Fragment && type < None)
        logSent(std::string("SR - ") + NetMessage::name(type), sender);
    switch (type) {
        case ClientData:
        case OutOfGameClientData:
            handleClientData(connection, sender, message);
            break;
        case Join:
            handleJoin(connection, sender, message);
            break;
        case ReadyToConnect:
            handleReadyToConnect(connection);
            // Replaces the wait handleClientMessage has just set, so it has to come after it.
            // handleReadyToConnect never removes the connection, so the pointer still holds here.
            if (connection) connection->silenceTimer = kSilenceAfterReadySeconds;
            break;
        case Connect:
            handleConnect(connection, sender, message);
            break;
        case ReadyToPlay:
            handleReadyToPlay(connection);
            break;
        case Disconnect:
        case LeaveGame: {
            if (!connection) return;
            const uint32_t id = message.readUInt(32);
            if (message.hasFailed()) return dropBadMessage(connection, sender, type, "cut short");
            // The identifier must be the one given in JoinResponse. A wrong one is ignored and
            // leaves the connection as it was, while a message too short to hold one ends it.
            if (id != connection->clientId) return;
            releasePlayer(connection);
            // LeaveGame keeps the slot and the identifier, so the client can enter another game
            // over the same connection.
            if (type == Disconnect) removeConnection(connection);
            return;
        }
        case Fragment: {
            if (!connection) return;
            const int32_t offset = connection->assembler.receivePiece(message);
            if (connection->assembler.isComplete()) {
                // Copied out and the assembler reset before the message is handled, because the
                // handling may destroy the connection that owns the assembler.
                BitStream whole = connection->assembler.stream();
                connection->assembler.reset();
                // Pieces of pieces are nobody's messages.
                if (!whole.empty() && whole.data()[0] != NetMessage::Fragment) handleClientMessage(sender, whole);
            } else if (offset == 0 && connection->state == ServerConnectionState::Connected) {
                // The client resends its Connect: it never saw our answer.
                sendConnectResponse(connection, false);
            }
            return;
        }
        case FindServer:
            handleFindServer(sender, message);
            break;
        case AssistedJoin:
            handleAssistedJoin(sender, message);
            break;
        case NotLoggedIntoMasterServer:
            if (gMasterListing) gMasterListing->takeNotLoggedIn(sender, message);
            break;
        default:
            break;
    }
    // The handling may have removed the connection.
    if (connection && slotOf(connection) >= 0) connection->assembler.reset();
}

// Handles a sender whose Join was answered but who has no slot yet. Join, Alive and an early
// ReadyToConnect keep the join waiting, and Disconnect with the right identifier drops it. A
// ReadyToConnect while the game runs moves the connection into a slot.
void ServerHost::handlePendingMessage(NetConnection* pending, const SocketAddress& sender, BitStream& message,
                                      int32_t type) {
    using namespace NetMessage;
    const bool accepted = type == Join || type == Alive || type == Disconnect || type == ReadyToConnect;
    if (!accepted) {
        // Servers are found and master-server notes taken from anyone.
        if (type == FindServer || type == AssistedJoin || type == NotLoggedIntoMasterServer)
            return dispatch(nullptr, sender, message, type);
        logRefusal("unacceptable", "SR - Unacceptable message " + std::to_string(type));
        return;
    }
    if (gNetworkSystem && gNetworkSystem->needsScramble(type, sender)) message.scramble(pending->clientId);
    // Restarted by each accepted message, so a client that keeps sending Alive while it waits
    // keeps its join.
    pending->pendingTimer = kPendingJoinSeconds;
    switch (type) {
        case Join:
            logSent("SR - Join", sender);
            handleJoin(pending, sender, message);
            return;
        case Disconnect: {
            logSent("SR - Disconnect", sender);
            const uint32_t id = message.readUInt(32);
            if (!message.hasFailed() && id == pending->clientId) removePendingJoin(pending);
            return;
        }
        case ReadyToConnect:
            // Before a game runs the client repeats it, which keeps its join.
            if (!running) return;
            break;
        default:
            return;
    }
    logSent("SR - ReadyToConnect", sender);
    // Checked again because pending joins reserve nothing. With a maximum of 4 and 3 connected,
    // two clients can both be told Ok; the first ReadyToConnect takes the last slot and the second
    // finds 4 of 4.
    if (getConnectionCount() >= getMaxPlayers()) {
        // Full since the Join was answered: the client is told to go.
        sendSimpleMessage(pending, Disconnect);
        logSent("SS - Disconnect", sender);
        removePendingJoin(pending);
        return;
    }
    // The pointer came from findPendingJoin in this same call and nothing has removed it since, so
    // the search finds it and the dereference holds.
    auto it = std::find_if(pendingJoins.begin(), pendingJoins.end(), [&](const auto& p) { return p.get() == pending; });
    // Ownership is taken out before the erase, which would otherwise destroy the connection along
    // with its entry.
    std::unique_ptr<NetConnection> made = std::move(*it);
    pendingJoins.erase(it);
    // The name is made unique only now. At Join it was merely cleaned, since a pending name is not
    // compared with others and someone may have taken it meanwhile.
    made->setName(makeUniqueName(made->name()));
    made->silenceTimer = kSilenceAfterReadySeconds;
    NetConnection* connection = placeConnection(std::move(made));
    handleReadyToConnect(connection);
}

// Gives -1 while no game runs, 1 when one runs without a world, and otherwise the monster level of
// level 0.
int32_t ServerHost::levelValue() const {
    if (!running) return -1;
    return gWorld ? gWorld->getLevelMonsterLevel(0) : 1;
}

// Answers a server search from any sender, connected or not; a request other than 1 gets no reply.
// The reply goes straight through sendPacket, since the sender need not have a connection whose
// identifier could scramble it.
void ServerHost::handleFindServer(const SocketAddress& sender, BitStream& message) {
    const int32_t request = message.readInt(32);
    if (message.hasFailed() || request != 1) return;
    ServerSummary summary;
    summary.name = serverName_.get() ? serverName_.get()->value : std::string();
    summary.players = getConnectionCount();
    summary.maxPlayers = getMaxPlayers();
    summary.password = hasPassword();
    summary.level = levelValue();
    BitStream reply;
    reply.setBitPacked(true);
    reply.writeUInt(8, NetMessage::FindServerResponse);
    writeServerSummary(reply, summary);
    if (gNetworkSystem) gNetworkSystem->sendPacket(reply, socket, sender);
    logSent("SS - FindServerResponse", sender);
}

void ServerHost::handleAssistedJoin(const SocketAddress& sender, BitStream& message) {
    SocketAddress invite;
    // The listing judges the message and fills in the address to invite; without a listing nothing
    // happens.
    if (!gMasterListing || !gMasterListing->takeAssistedJoin(sender, message, invite)) return;
    // Whoever forged one cannot make us a source of floods.
    invites_.erase(std::remove_if(invites_.begin(), invites_.end(),
                                  [&](const Invite& i) { return networkSeconds_ - i.at >= kInviteSeconds; }),
                   invites_.end());
    // Expired invites are already gone, so a match here means this address was invited less than
    // kInviteSeconds ago and is not sent another.
    for (const Invite& i : invites_)
        if (i.address == invite) return;
    // Limits the invites remembered at once; further addresses get none until old entries expire.
    if (invites_.size() >= 256) return;
    invites_.push_back(Invite{invite, networkSeconds_});
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::JoinInvite);
    if (gNetworkSystem) gNetworkSystem->sendPacket(m, socket, invite);
    logSent("SS - JoinInvite", invite);
}

// Answers a Join. A new client is checked for protocol, room and password, then gets a slot or a
// pending join with a fresh identifier. A client already known by its address keeps its identifier
// and only restarts its exchange. Either way an accepted client gets its identifier and, while a
// game exists, the baselines.
void ServerHost::handleJoin(NetConnection* connection, const SocketAddress& sender, BitStream& message) {
    JoinRequest join;
    int32_t result = JoinResult::Ok;
    const bool expansion = gPlatformSystem && gPlatformSystem->expansionPresent;
    // Only the protocol number is read at first, so that a client whose later fields may be laid
    // out differently is still told IncorrectProtocol and not dropped for a bad message.
    if (!readJoin(message, join, true)) return dropBadMessage(connection, sender, NetMessage::Join, "cut short");
    if (join.protocol != protocolNumber(expansion)) {
        result = JoinResult::IncorrectProtocol;
    } else if (!connection) {
        // Back to byte 1, bit 0, just after the 8-bit type, because the full read takes the
        // protocol number again.
        message.setCursor(1, 0);
        if (!readJoin(message, join) || join.protocol != protocolNumber(expansion))
            return dropBadMessage(nullptr, sender, NetMessage::Join, "bad fields");
        if (getConnectionCount() >= getMaxPlayers()) {
            result = JoinResult::ServerFull;
            if (gMasterListing) gMasterListing->noteServerFull();
        }
        const bool local = (gNetworkSystem && gNetworkSystem->localOnly) || sender.isLoopbackMarker();
        // Tested after the room, so a wrong password on a full server answers IncorrectPassword.
        // Local clients are not asked for one.
        if (!local && !checkPassword(join.password)) result = JoinResult::IncorrectPassword;
        if (result == JoinResult::Ok) {
            // Another machine's join holds no slot until its ReadyToConnect.
            connection = local ? addConnection(sender) : addPendingJoin(sender);
            connection->silenceTimer = kSilenceSeconds;
            connection->keepAliveTimer = kKeepAliveSeconds;
            connection->state = ServerConnectionState::Joined;
            connection->setName(local ? makeUniqueName(cleanPlayerName(join.name)) : cleanPlayerName(join.name));
            // Kept as the client sent it; setSendInterval brings it into range each time it is
            // used.
            connection->dataRate = join.dataRate;
            connection->lowBandwidth = join.lowBandwidth;
            connection->clientId = newClientId();
        }
    } else {
        // The same client joining again (after leaving, or a lost answer).
        connection->restartExchange();
    }
    BitStream reply;
    reply.setBitPacked(true);
    reply.writeUInt(8, NetMessage::JoinResponse);
    reply.writeInt(32, result);
    if (result != JoinResult::Ok) {
        // A refused client may have no connection at all, so the reply bypasses sendToConnection.
        if (gNetworkSystem) gNetworkSystem->sendPacket(reply, socket, sender);
        logSent("SS - JoinResponseError", sender);
        return;
    }
    reply.writeUInt(32, connection->clientId);
    if (gGame) gGame->netRecords().writeBaselines(reply);
    sendToConnection(reply, connection);
    logSent("SS - JoinResponse", sender);
    connection->setSendInterval(reply.size());
}

void ServerHost::handleReadyToConnect(NetConnection* connection) {
    if (!connection) return;
    // The client starts its game with no record of ours: every object goes
    // to it whole, and nothing it never held is removed.
    connection->baselines.clear();
    connection->removals.clear();
    // This state is what lets a remote client's Connect through isMessageAcceptable.
    connection->state = ServerConnectionState::ReadyToConnect;
    BitStream reply;
    reply.setBitPacked(true);
    reply.writeUInt(8, NetMessage::ReadyToConnectResponse);
    writeWorldDescription(reply, describeWorld(), false);
    sendToConnection(reply, connection);
    logSent("SS - ReadyToConnectResponse", connection->address);
}

// Builds the player from the record: covenant, hero, link between them, start position, then the
// hero's own data. Each failure takes back what was built before it. A repeated Connect in the
// Connected state only has its answer sent again.
void ServerHost::handleConnect(NetConnection* connection, const SocketAddress& sender, BitStream& message) {
    if (!connection) return;
    if (connection->state == ServerConnectionState::Connected) {
        sendConnectResponse(connection, false);
        return;
    }
    if (!gGame) return;
    // The covenant's section of the record comes before the hero's.
    PlayerCovenant* covenant = gGame->diplomacy().readJoiningCovenant(message);
    if (message.hasFailed()) return dropBadMessage(connection, sender, NetMessage::Connect, "bad covenant record");
    auto* hero = new Player();
    // A negative result means the game did not take the hero, so it is deleted directly here. Once
    // it has been added, it must go through deleteEntity instead.
    if (gGame->addEntity(hero, 0, true) < 0) {
        // No slot: the client resends until one frees or it gives up.
        delete hero;
        gGame->diplomacy().removePlayerCovenant(covenant);
        return;
    }
    connection->hero = hero;
    gGame->diplomacy().linkPlayerCovenant(hero, covenant);
    // Comes before readCharacter and the observer call, which needs the level the hero stands on.
    // Position and origin start out equal.
    if (gGameData) {
        hero->storePosition(gGameData->getStartPosition());
        hero->storeOrigin(hero->position());
    }
    if (gWorld && gWorld->isBuilt()) gWorld->addObserver(hero->entityNumber(), hero->position().level);
    // The rest of Connect is the hero's join record: a new hero's choices or
    // everything an existing hero has gained.
    if (!hero->readCharacter(message)) {
        // A hero that never joined goes without a word to the others.
        connection->hero = nullptr;
        gGame->diplomacy().removePlayerCovenant(covenant);
        gGame->deleteEntity(hero, false);
        // The connection's hero is already cleared, so the releasePlayer inside finds nobody to
        // announce or to delete a second time.
        return dropBadMessage(connection, sender, NetMessage::Connect, "bad character record");
    }
    sendConnectResponse(connection, true);
    // The newcomer's own notice rides after its handle table.
    gGame->roster().onPlayerJoined(hero);
}

// Builds the answer to Connect and keeps a copy, or sends that copy again when the client repeats
// itself. A resend does not use a new sequence number or write the text commands anew.
void ServerHost::sendConnectResponse(NetConnection* connection, bool firstTime) {
    if (!firstTime && connection->pendingType == NetMessage::ConnectResponse) {
        // The same pieces again, under the same fragment identifier.
        BitStream copy = connection->pending;
        // Pieces of both sendings then carry one identifier, so the client can complete the
        // message from either. The forced identifier is put back to -1 right after the send, or
        // later messages would go out under it too.
        if (gNetworkSystem && connection->pendingFragmentId >= 0)
            gNetworkSystem->forcedFragmentId = connection->pendingFragmentId;
        sendToConnection(copy, connection);
        if (gNetworkSystem) gNetworkSystem->forcedFragmentId = -1;
        char line[96];
        std::snprintf(line, sizeof line, "SS - ConnectResponse (%d - %d)", copy.size(), connection->pendingFragmentId);
        logSent(line, connection->address);
        return;
    }
    Player* hero = connection->hero.get();
    // Tested before the state changes below, so an answer rebuilt in the Connected state does not
    // bring the handle table again.
    if (connection->state != ServerConnectionState::Connected) sendHandleTable(connection);
    ConnectResponseHead head;
    head.sequence = connection->ownSequence;
    head.level = hero ? hero->position().level : 0;
    head.world = describeWorld();
    BitStream reply;
    reply.setBitPacked(true);
    reply.writeUInt(8, NetMessage::ConnectResponse);
    writeConnectResponseHead(reply, head);
    connection->channel.writeOutgoing(reply);
    // Copied before the send, because sendToConnection may scramble reply in place; a resend of
    // scrambled bytes would be scrambled a second time.
    connection->pending = reply;
    connection->pendingType = NetMessage::ConnectResponse;
    const bool fragmented = !connection->isLocal() && reply.size() > kFragmentPayloadBytes;
    // Read before the send, which may use up this number. It is kept only if the message really
    // goes in pieces.
    const int32_t fragmentId = gNetworkSystem ? gNetworkSystem->nextFragmentId : -1;
    sendToConnection(reply, connection);
    char line[64];
    std::snprintf(line, sizeof line, "SS - ConnectResponse (%d)", connection->pending.size());
    logSent(line, connection->address);
    ++connection->ownSequence;
    connection->state = ServerConnectionState::Connected;
    connection->pendingFragmentId = fragmented ? fragmentId : -1;
}

// The client has the ConnectResponse once it says this, so the copy kept for resending is dropped.
// A repeat while Playing changes nothing.
void ServerHost::handleReadyToPlay(NetConnection* connection) {
    if (!connection || connection->state == ServerConnectionState::Playing) return;
    connection->state = ServerConnectionState::Playing;
    connection->pending.clear();
    connection->pendingType = NetMessage::None;
    connection->pendingFragmentId = -1;
    connection->sendTimer = 0.0f;
}

// Takes both the in-game and the out-of-game message: acknowledgement first, then the hero's
// update if in game, then the text commands. The sequence number is recorded only once the update
// has passed its checks.
void ServerHost::handleClientData(NetConnection* connection, const SocketAddress& sender, BitStream& message) {
    if (!connection) return;
    // The type fills the first byte exactly, so it can be read there without moving the cursor.
    const bool inGame = message.data()[0] == NetMessage::ClientData;
    const int32_t type = inGame ? NetMessage::ClientData : NetMessage::OutOfGameClientData;
    SequenceHead head;
    if (!readSequenceHead(message, head)) return dropBadMessage(connection, sender, type, "cut short");
    // Taken even from a late or duplicate message, since what it confirms is true all the same.
    connection->acknowledge(head.acknowledged);
    if (gNetworkSystem) gNetworkSystem->reportSequenceGap(sender, head.sequence, connection->lastReceived);
    Player* hero = connection->hero.get();
    // With lastReceived at 7, messages 6 and 7 end here and 8 goes on. ClientData without a hero
    // also ends here, as there is nothing to move.
    if (head.sequence <= connection->lastReceived || (inGame && !hero)) return;
    ClientUpdate update;
    if (inGame) {
        // The record is read against the last one accepted from this client. The new one replaces
        // it only after checkClientUpdate, so a refused update never becomes the basis for the
        // next.
        message.beginReadRecord(connection->baselines.find(NetObjectType::ClientData, -1, gGame), false);
        readClientUpdate(message, update);
        message.stopRecording();
    }
    std::vector<TextCommand> commands;
    if (message.hasFailed() || !readTextCommandBlock(message, commands))
        return dropBadMessage(connection, sender, type, "cut short");
    if (inGame) {
        if (const char* fault = checkClientUpdate(update)) {
            // Nothing of it is taken; the client's next message carries its
            // changes again, since they stay unacknowledged.
            logRefusal("ClientData", "SR - Dropped ClientData from " + connection->name() + ": " + fault);
            return;
        }
        connection->baselines.store(NetObjectType::ClientData, -1, message.takeRecord());
        // Positions stay the client's: it moves its hero itself, once it
        // knows where the hero stands (level -1 until then), as far as the
        // hero can stand and run there.
        if (!hero->awaitingWarpConfirm()) takeReportedPosition(*connection, *hero, update);
        hero->setFacing(update.facing);
        hero->setAction(update.cursor, update.target);
    }
    connection->lastReceived = head.sequence;
    const int32_t slot = slotOf(connection);
    // Noted before the commands run, because one of them may confirm the warp; the difference is
    // tested after them.
    const bool warpPending = inGame && hero->awaitingWarpConfirm();
    // lastRun tells runNew which commands were dealt with in earlier messages.
    TextCommandChannel::runNew(commands, connection->lastRun, [&](const std::string& line) {
        // A command may remove this very connection (kick, a new world).
        if (gGame && slotOf(connection) == slot) gGame->runClientCommand(line, connection, connection->hero.get());
    });
    // The connection may have been destroyed by a command, so nothing of it may be touched unless
    // it still holds the same slot.
    if (slotOf(connection) != slot) return;
    connection->lastRun = head.sequence;
    // The message that confirms a warp also says where the hero went since.
    if (warpPending && connection->hero.get() == hero && !hero->awaitingWarpConfirm())
        takeReportedPosition(*connection, *hero, update);
}

// Moves the server's hero to where its client says it is, if that is plausible. Level -1 means the
// client does not know yet and changes nothing. A refusal leaves positionTakenAt alone, so the
// distance allowed keeps growing with time until a report fits again.
void ServerHost::takeReportedPosition(NetConnection& connection, Player& hero, const ClientUpdate& update) {
    if (update.level == -1) return;
    const WorldPosition where{update.level, update.x, update.y, true};
    WorldPosition origin{update.originLevel, update.originX, update.originY, true};
    if (const char* fault = checkReportedPosition(connection, hero, where)) {
        if (!connection.positionRefused)
            logRefusal("position", "SR - Kept the server's position of " + connection.name() + ": " + fault +
                                       formatString(" (%d %.1f %.1f)", where.level, double(where.x), double(where.y)));
        // Set until a position is accepted, so a run of refusals is logged once and not with each
        // message.
        connection.positionRefused = true;
        // The client is put back where the server has its hero.
        hero.resendPosition();
        return;
    }
    // The origin is the cell the walk steps from, beside the hero.
    const float near = 2.0f * (gGameData ? gGameData->gridWidth : 32.0f);
    // An origin off the level gets an offset that is sure to fail the next test: with near at 64,
    // 64² + 64² = 8192 is more than 64² = 4096.
    const Vec2 apart = isOnLevel(origin) ? where.offsetTo(origin) : Vec2{near, near};
    // An origin too far away is replaced by the hero's own position, not refused. Written as a
    // negated comparison so that a result that is not a number is replaced too.
    if (!(apart.x * apart.x + apart.y * apart.y <= near * near)) origin = where;
    hero.takeReportedPosition(where, origin);
    connection.positionTakenAt = networkSeconds_;
    connection.positionRefused = false;
}

// Returns the fault as text, or null when the fields are in range. It judges only the values;
// whether the hero can be at that place is left to checkReportedPosition.
const char* ServerHost::checkClientUpdate(const ClientUpdate& u) const {
    // Without a built world the count is 0, so only level -1 passes. With 3 levels, -1 to 2 pass.
    const int32_t levels = gWorld && gWorld->isBuilt() ? gWorld->getLevelCount() : 0;
    if (u.level < -1 || u.level >= levels || u.originLevel < -1 || u.originLevel >= levels)
        return "a level outside the world";
    for (float v : {u.x, u.y, u.originX, u.originY})
        if (!std::isfinite(v)) return "a coordinate that is no number";
    // The cursor kind decides what the target counts: covenants up to kMaxCovenants - 1 for this
    // kind, entity numbers for the rest. -1 means no target in both.
    if (u.cursor == kCursorCovenant) {
        if (u.target < -1 || u.target >= kMaxCovenants) return "a covenant outside the list";
    } else if (u.target != -1 && !isEntityNumber(u.target)) {
        return "a target outside the entity table";
    }
    return nullptr;
}

namespace {
// The client tests each step of its walk with the hero's width, the server
// only where the hero's middle is: between two steps the middle may pass
// the corner of a closed cell, so a middle within a quarter cell of an open
// one stands. A level not generated here yet has no cells to judge by.
bool standsOnWall(const Player& hero, const WorldPosition& where) {
    if (hero.flags() & PathFinder::kIgnoresObstaclesFlag) return false;
    if (!gWorld->isLevelLoaded(where.level) || !gWorld->isPositionBlocked(where)) return false;
    const float qx = (gGameData ? gGameData->gridWidth : 32.0f) * 0.25f;
    const float qy = (gGameData ? gGameData->gridHeight : 32.0f) * 0.25f;
    // One open corner point is enough. With cells of 32 the points lie 8 away on each axis: a
    // middle 3 past the edge of a closed cell has points in the open neighbour and stands, while
    // one 10 from each edge has none and is on the wall.
    for (const Vec2 step : {Vec2{-qx, -qy}, Vec2{qx, -qy}, Vec2{-qx, qy}, Vec2{qx, qy}})
        if (!gWorld->isPositionBlocked(offsetWorldPosition(where, step))) return false;
    return true;
}
}  // namespace

// Tests in order: unchanged place, on the level, not in a wall, and within reach since the last
// accepted position. Null means the position may be taken.
const char* ServerHost::checkReportedPosition(const NetConnection& connection, const Player& hero,
                                              const WorldPosition& where) const {
    const WorldPosition& from = hero.position();
    // Where the server has the hero stands, wherever the server put it.
    if (where.level == from.level && std::fabs(where.x - from.x) < 1.0f && std::fabs(where.y - from.y) < 1.0f)
        return nullptr;
    if (!isOnLevel(where)) return "a position off the level";
    if (standsOnWall(hero, where)) return "a position on a wall";
    // A hero the server has not placed yet stands wherever its client says.
    if (!isOnLevel(from)) return nullptr;
    const Vec2 offset = from.offsetTo(where);
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // Falls back to 64 when the game data is absent or gives no positive tile size, so the slack
    // is never zero for lack of data.
    const float tile = gGameData && gGameData->tileSize > 0.0f ? gGameData->tileSize : 64.0f;
    const float elapsed = std::max(0.0f, networkSeconds_ - connection.positionTakenAt);
    // A negative speed counts as standing still, which leaves only the slack.
    const float speed = std::max(hero.getMovementSpeed(), 0.0f);
    // At speed 100 and 0.5 seconds since the last accepted position, the hero may be 50 times the
    // margin away, plus the slack in tiles. The negated comparison also refuses a distance that is
    // not a number.
    if (!(distance <= speed * kMoveSpeedMargin * elapsed + kMoveSlackTiles * tile))
        return "further than the hero can have run";
    return nullptr;
}
