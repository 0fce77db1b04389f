#pragma once
// The server host: the server socket and one connection per client. It
// accepts joins, walks each client through the connection states to playing,
// keeps connections alive, drops silent ones, paces what it sends to each and
// runs the server's clock in fixed 50 ms ticks. The local player of a
// single-player game is a client like any other, over the loop-back queue.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/HostContracts.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/TickAccumulator.h"
#include "engine/data/SafeClass.h"
#include "engine/net/FragmentAssembler.h"
#include "engine/net/NetworkSystem.h"
#include "engine/resources/Resource.h"
#include "netplay/BaselineStore.h"
#include "netplay/NetProtocol.h"
#include "netplay/TextCommandChannel.h"
#include "server/ServerSystem.h"

class Entity;
class Player;

// One queued sound: it keeps its file's resource slot referenced while it
// waits to be written.
struct SoundEvent {
    ResourceHandle handle;
    SoundEventRecord record;
};

enum class ServerConnectionState : int32_t { Joined = 1, ReadyToConnect = 2, Connected = 3, Playing = 4 };

class NetConnection : public ServerConnection {
public:
    // Text commands the game sends the player ride in its channel.
    void queueText(const std::string& text) override { channel.queue(text, ownSequence); }
    // In this process (loop-back) or on a local-only network.
    bool isLocal() const;
    // Seconds to the next message after one of `bytes`, from the data rate.
    void setSendInterval(int32_t bytes);
    // The client has everything up to ack: its text commands and removals
    // go, and a first ServerData held for resending is let go.
    void acknowledge(int32_t ack);
    // A new Join from the same address: the client counts its messages from
    // the start again and holds no record, so the old session's sequence
    // numbers, acknowledgement, commands and records must not outlive it.
    // The own sequence goes on, so that a late message of the old session
    // never looks newer than one of the new.
    void restartExchange();

    SocketAddress address;
    SafePointer<Player> hero;
    FragmentAssembler assembler;
    int32_t dataRate = 0;
    bool lowBandwidth = false;
    int32_t ownSequence = 0;
    int32_t lastReceived = -1;
    int32_t lastRun = -1;
    int32_t clientAck = -1;
    TextCommandChannel channel;
    float keepAliveTimer = 10.0f;
    float silenceTimer = 60.0f;
    // A Join not yet followed by ReadyToConnect holds no player slot and
    // goes when this runs out.
    float pendingTimer = 0.0f;
    // When the hero's reported position was last taken (network clock).
    float positionTakenAt = 0.0f;
    // The reported position was refused since the last one taken: said once.
    bool positionRefused = false;
    float sendTimer = 0.0f;
    ServerConnectionState state = ServerConnectionState::Joined;
    uint32_t clientId = 0;
    // The ConnectResponse held for resending until ReadyToPlay, then the
    // first ServerData until the client acknowledges it.
    BitStream pending;
    int32_t pendingType = NetMessage::None;
    int32_t pendingFragmentId = -1;
    int32_t pendingServerDataSequence = -1;
    // The in-game exchange: the records both ends hold, the removals not yet
    // acknowledged (entity number, the message they were first due in) and
    // the sounds for the next message.
    BaselineStore baselines;
    struct Removal {
        int32_t entity = -1;
        int32_t sequence = 0;
    };
    std::vector<Removal> removals;
    std::vector<SoundEvent> sounds;
    // What the last ServerData built for it held: its entity records and
    // its bytes by block (head and text commands, player list, game state,
    // removals, entities, hero and sounds).
    struct ServerDataShape {
        int32_t entityRecords = 0;
        int32_t blockBytes[6] = {};
        bool byteForm = false;
    } lastServerData;
};

class ServerHost : public ServerSystem, public ServerHostContract {
public:
    static constexpr float kKeepAliveSeconds = 10.0f;
    static constexpr float kSilenceSeconds = 60.0f;
    static constexpr float kSilenceAfterReadySeconds = 90.0f;
    // Joins from other machines wait here, without a player slot, until
    // their ReadyToConnect; a client in the menus keeps its own alive with
    // an Alive every 10 s, of which two may be lost.
    static constexpr float kPendingJoinSeconds = 30.0f;
    static constexpr size_t kPendingJoinsPerAddress = 4;
    static constexpr size_t kPendingJoins = 64;
    // What a hero may cover beyond its run since the last position taken:
    // a lost message, a knock-back, a warp confirmed late.
    static constexpr float kMoveSlackTiles = 8.0f;
    static constexpr float kMoveSpeedMargin = 1.5f;

    ServerHost();
    ~ServerHost() override;
    ServerHost(const ServerHost&) = delete;
    ServerHost& operator=(const ServerHost&) = delete;

    // The user variables and the server commands.
    void registerCommands();

    // Opens the server socket for network play (any address) or local-only
    // play (no operating-system socket); a socket in the other mode is closed
    // first. Failure is fatal.
    void setupSocket(bool networkMode);
    void start(bool networkMode, bool continueWorld, int32_t covenantStartingLevel, int32_t covenantDifficulty,
               int32_t worldDifficulty, int32_t numCovenants, const std::string& adventure,
               const std::string& worldFile, int32_t monsterStartingLevel);
    // Per frame, after the client's receive: frame time into ticks (unless
    // paused or held), then every waiting packet.
    void update(uint32_t elapsedMs, bool hold);
    // Per frame, after the client's update: timers, the pending ticks, and
    // the messages to the playing clients.
    void runTicks(float seconds);
    bool isPaused() const;

    void receiveAll();
    void handleClientMessage(const SocketAddress& sender, BitStream& message);
    bool isMessageAcceptable(int32_t type, const NetConnection* connection, const SocketAddress& sender) const;
    void sendToConnection(BitStream& message, NetConnection* connection);
    void sendSimpleMessage(NetConnection* connection, int32_t type);
    // A FindServer of 1 is answered with this server's summary, one packet
    // from the server socket straight to the asker.
    void handleFindServer(const SocketAddress& sender, BitStream& message);
    // -1 while no game runs, else the monster level of the world's first
    // level (1 without levels).
    int32_t levelValue() const;
    // Type 17: a JoinInvite to the address the master server names, at most
    // once per address in kInviteSeconds.
    static constexpr float kInviteSeconds = 5.0f;
    void handleAssistedJoin(const SocketAddress& sender, BitStream& message);

    NetConnection* findConnectionByAddress(const SocketAddress& address) const;
    NetConnection* findPendingJoin(const SocketAddress& address) const;
    int32_t getPendingJoinCount() const { return int32_t(pendingJoins.size()); }
    ServerConnection* findConnection(const Player* player) override;
    NetConnection* findConnectionByName(const std::string& name) const;
    int32_t getConnectionCount() const;
    // ServerMaxPlayers; a value not above 0 is set to 1 and 1 is the answer.
    int32_t getMaxPlayers();
    std::string getPlayerName(const Player* player) const;
    int32_t getLocalPlayerIndex() const override;
    bool hasPassword() const;
    bool checkPassword(const std::string& text) const;
    std::string makeUniqueName(const std::string& name) const;
    // The slot index of a connection; -1 when it is none of ours.
    int32_t slotOf(const NetConnection* connection) const;
    NetConnection* connectionAt(int32_t slot) const;
    ServerConnection* findConnectionByClient(int32_t clientIndex) override { return connectionAt(clientIndex); }
    int32_t clientIndexOf(const ServerConnection* connection) const override;
    // Disconnect sent, the hero let go, the connection removed.
    void disconnect(ServerConnection* connection) override;
    // Whether the client at that slot (or with that hero) hosts the game.
    bool isHost(int32_t slot, CommandSender* player) override;

    void releasePlayer(NetConnection* connection);
    void removeConnection(NetConnection* connection);
    void updateNetwork(float seconds);
    // Disconnect to every client, the Game cleared, the socket released.
    void disconnectAll();
    // The clock reset, every connection told and deleted, the Game cleared.
    void stop();
    // disconnectAll, a moment for the packets to leave, the socket closed.
    void shutdown();

    void broadcastText(const std::string& text) override;

    // ---- The in-game exchange (ServerHostData.cpp) ----
    // The file's resource handle; a slot newly named goes to every client
    // as "hnd".
    int32_t getSharedHandle(const std::string& fileName) override;
    // "hnd %d %s", the name quoted when it holds a space.
    static std::string handleCommand(int32_t index, const std::string& name);
    void sendHandle(int32_t index);
    // Every named slot, in order, to one connection.
    void sendHandleTable(NetConnection* connection);
    void broadcastSound(const std::string& name, int32_t sourceEntity, const WorldPosition& position, float range,
                        float minimumDistance, bool ownerOnly) override;
    void queueEntityRemoval(int32_t entityNumber) override;
    // Never one that another player alone sees; inside the player's
    // rectangle while its model shows; outside it while it is always
    // relevant (quest object, relevant parent or beam end) or in the
    // player's range. Low-bandwidth clients are sent the same.
    bool isEntityRelevant(const Entity* entity, ServerConnection* connection, const Player* player) override;
    // A networked game: the socket was opened for other machines.
    bool servesRemoteClients() const override { return networkMode; }
    // The relevant entities in slot order, each followed by its dependants.
    void collectRelevantEntities(NetConnection* connection, Player* player, std::vector<Entity*>& out);
    void writePlayerList(BitStream& stream, const Player* receivingPlayer) override;
    // NewWorld to every connection; their records start over.
    void sendNewWorld();
    // A new ServerData for the playing connection (its hero in the game):
    // built, its records kept as the connection's, not sent.
    void buildServerData(NetConnection* connection, BitStream& message);
    // The first ServerData again while unacknowledged, else a new one.
    void sendServerData(NetConnection* connection);

    // The resource handles' file names by handle, with the table's own
    // reference on each, so that a handle keeps its file while clients know it.
    std::vector<std::string> handleNames;
    std::vector<ResourceHandle> handleRefs;

    // The server commands' work: a new world for everyone, and a client
    // turned away by name (never the host's own).
    void newWorld(int32_t startingLevel, const std::string& difficulty, const std::string& worldDifficulty,
                  int32_t numAiCovenants, int32_t monsterStartLevel);
    void kick(const std::string& name);
    int32_t maxDataRate() const;

    bool running = false;
    uint32_t clockMs = 0;
    float clockSeconds = 0.0f;
    TickAccumulator ticks;
    uint64_t tickCount = 0;
    NetworkSocket socket;
    bool socketSetUp = false;
    bool networkMode = false;
    std::vector<std::unique_ptr<NetConnection>> slots;
    std::vector<std::unique_ptr<NetConnection>> pendingJoins;

    // Refusals of the peers' messages: the first of a kind in a second is
    // logged, the rest counted and summed up once the second is over.
    void logRefusal(const char* kind, const std::string& line);
    void flushRefusals();
    // Why the hero may not stand where its client says: off its world, on
    // a wall, or further than it can have run; null when it may.
    const char* checkReportedPosition(const NetConnection& connection, const Player& hero,
                                      const WorldPosition& where) const;

private:
    NetConnection* addConnection(const SocketAddress& address);
    // The connection takes the first empty slot, else a new one.
    NetConnection* placeConnection(std::unique_ptr<NetConnection> made);
    // A reader failed: the message is dropped and its sender disconnected.
    void dropBadMessage(NetConnection* connection, const SocketAddress& sender, int32_t type, const char* reason);
    void logSent(const std::string& text, const SocketAddress& address);
    void keepAlive(NetConnection* connection, float seconds);
    void dispatch(NetConnection* connection, const SocketAddress& sender, BitStream& message, int32_t type);
    void handleJoin(NetConnection* connection, const SocketAddress& sender, BitStream& message);
    // A pending join's messages: Join again, ReadyToConnect (which gives it
    // a player slot when one is free), Alive and Disconnect.
    void handlePendingMessage(NetConnection* pending, const SocketAddress& sender, BitStream& message, int32_t type);
    // The new remote join waits; the oldest of its address, or of all, makes room.
    NetConnection* addPendingJoin(const SocketAddress& address);
    void removePendingJoin(NetConnection* pending);
    void handleReadyToConnect(NetConnection* connection);
    void handleConnect(NetConnection* connection, const SocketAddress& sender, BitStream& message);
    void handleReadyToPlay(NetConnection* connection);
    void handleClientData(NetConnection* connection, const SocketAddress& sender, BitStream& message);
    void sendConnectResponse(NetConnection* connection, bool firstTime);
    void writeEntity(BitStream& message, NetConnection* connection, Entity* entity, Player* player);
    // The client's word on where its hero stands, taken when the hero can
    // stand there and have run there; else the client is put back.
    void takeReportedPosition(NetConnection& connection, Player& hero, const ClientUpdate& update);
    // A ClientData's hero that cannot be ours: why, or null when it is sound.
    const char* checkClientUpdate(const ClientUpdate& update) const;
    std::vector<Entity*> relevant_;
    // The addresses invited lately and when (on the network clock).
    struct Invite {
        SocketAddress address;
        float at = 0.0f;
    };
    std::vector<Invite> invites_;
    float networkSeconds_ = 0.0f;
    struct RefusalCount {
        std::string kind;
        std::string lastLine;
        float loggedAt = -1.0f;
        int32_t unlogged = 0;
    };
    std::vector<RefusalCount> refusals_;

    UserVarRef paused_;
    UserVarRef pausedAuto_;
    UserVarRef maxDataRate_;
    UserVarRef serverName_;
    UserVarRef password_;
    UserVarRef maxPlayers_;
};

// The server host of the program; also installed as gServerSystem.
extern ServerHost* gServerHost;

// The world as the hosts describe it in their messages.
WorldDescription describeWorld();
